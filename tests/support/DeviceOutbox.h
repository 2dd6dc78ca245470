#pragma once

#include "support/FaultPlan.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <deque>
#include <mutex>

class EmulatedDevice;

/** Where the emulated device's messages leave it: each goes through its planned fault on the way
    to the device's reply queue, or waits among the held messages until the test releases it. */
class DeviceOutbox
{
public:
    DeviceOutbox (EmulatedDevice& device, FaultPlan& plan);

    /** The fault planned for the next message of this code (see FaultPlan::take). */
    DeviceFault nextFault (juce::uint32 command, const std::function<bool (DeviceFault)>& canCarry = {});

    /** Sends the message with the fault applied; `dataOffset` is the first byte a data corruption
        may change. A refusal reaching here (no negative form) is silence. */
    void send (const juce::MidiMessage& message, DeviceFault fault = DeviceFault::none, int dataOffset = 13);

    /** Takes the next fault of the message's own command and sends it. */
    void sendPlanned (const juce::MidiMessage& message, int dataOffset = 13);

    /** Moves up to `count` held messages (all when negative) to the reply queue, oldest first. */
    int releaseHeld (int count = -1);
    int getHeldCount() const;
    void dropHeld();

    /** The message with one fault's change applied (none for faults that only decide delivery). */
    static juce::MidiMessage applyChange (const juce::MidiMessage& message, DeviceFault fault,
                                          int dataOffset);

    static juce::uint32 commandOf (const juce::MidiMessage& message);

private:
    EmulatedDevice& device;
    FaultPlan& plan;
    mutable std::mutex lock;
    std::deque<juce::MidiMessage> held;
};
