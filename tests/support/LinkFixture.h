#pragma once

#include "device/link/MIDIManager.h"
#include "support/EmulatedDevice.h"
#include "support/InMemoryMidiBackend.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

/** Link states by name in test failures. */
void PrintTo (LinkState state, std::ostream* os);

/** Records what the link tells its message listeners. */
class RecordingMessageListener : public MIDIMessageListener
{
public:
    void messageReceived (const juce::MidiMessage& message) override { messages.push_back (message); }
    void connectEvent (int event) override { events.push_back (event); }

    int countEvents (ConnectionEvent event) const;

    std::vector<juce::MidiMessage> messages;
    std::vector<int> events;
};

/** Installs the in-memory port backend with an (unplugged) emulated device before MIDIManager is
    created, and deletes the manager, the device and the backend again after each test. The device
    variant starts at 0. Ticks are fired by calling the timer callback directly. */
class LinkFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MIDIManager& manager();
    MIDIUSBFsm& link();
    LinkState state();

    void tick (int count = 1);
    /** Plugs the device, finds it on one tick and delivers its probe reply: the link ends Idle. */
    void connectDevice();
    /** Unplugs the device and ticks, at most 40 times, until the link searches for it again. */
    void unplugUntilSearching();

    std::shared_ptr<InMemoryMidiBackend> backend;
    std::unique_ptr<EmulatedDevice> device;
    RecordingMessageListener listener;
};
