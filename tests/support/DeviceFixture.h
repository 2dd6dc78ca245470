#pragma once

#include "foundation/Bytes.h"
#include "support/DeviceBehaviour.h"
#include "support/LinkFixture.h"

#include <memory>
#include <vector>

/** LinkFixture with the whole emulated device attached: `whole()` is the device's state, notices,
    faults and held replies. Ticks and time-outs stay in the test's hands. */
class DeviceFixture : public LinkFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    DeviceBehaviour& whole() { return *behaviour; }

    /** Delivers the device's queued replies and runs the message loop, over and over, until a few
        rounds in a row bring neither a reply nor a message to the device (or `maxRounds` pass).
        Returns the number of replies delivered. Held replies stay held. */
    int exchange (int maxRounds = 100000);

    /** Delivers the replies the device has queued; returns them as the link received them. */
    std::vector<juce::MidiMessage> deliverReplies();

    /** Sends the message to the device through the link, delivers what the device queues in
        answer and returns those replies as the link received them. */
    std::vector<juce::MidiMessage> ask (const juce::MidiMessage& message);

    /** What `ask` returns, as bytes. */
    std::vector<Bytes> repliesTo (const juce::MidiMessage& message);
    /** The only reply to the message, as bytes; empty when there is none or more than one. */
    Bytes only (const juce::MidiMessage& message);
    /** What `deliverReplies` returns, as bytes. */
    std::vector<Bytes> delivered();

    std::unique_ptr<DeviceBehaviour> behaviour;
};
