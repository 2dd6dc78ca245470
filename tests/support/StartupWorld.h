#pragma once

#include "app/StartupCheck.h"
#include "support/EmulatedDevice.h"
#include "support/InMemoryMidiBackend.h"

#include <atomic>
#include <memory>

/** Counts what the link asks of the system's MIDI ports: listings and opens. */
class CountingMidiBackend : public MidiPortBackend
{
public:
    explicit CountingMidiBackend (std::shared_ptr<InMemoryMidiBackend> ports)
        : inner (std::move (ports))
    {
    }

    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    std::unique_ptr<InputPort> openInput (const juce::String& identifier, Receiver& receiver) override;
    std::unique_ptr<OutputPort> openOutput (const juce::String& identifier) override;

    std::atomic<int> listings { 0 }, opens { 0 };

private:
    std::shared_ptr<InMemoryMidiBackend> inner;
};

/** Stands in for the update check: started by its owner, it reports only when the test says, on a
    thread of its own as the real check does. */
class HeldStartupCheck : public StartupCheck
{
public:
    /** Stays valid after the check itself is gone. */
    struct Record
    {
        std::atomic<bool> callbackSetBeforeStart { false };
        std::atomic<bool> started { false };
        std::atomic<bool> deleted { false };
    };

    HeldStartupCheck();
    ~HeldStartupCheck() override;

    void setStatusCallback (StatusCallback callback) override { onStatus = std::move (callback); }
    void start() override;

    /** Reports the status on another thread and waits for that thread. */
    void report (int status = 0x1003);

    std::shared_ptr<Record> record;

private:
    StatusCallback onStatus;
};

/**
    The world of the start-up screens: the in-memory ports with an (unplugged) emulated device,
    counted, installed before the link is made; the link and the dispatcher made afresh, and deleted
    again with the ports afterwards. The link's tick is the test's to fire (MIDIManager's timer is
    stopped when it goes).
*/
class StartupWorld
{
public:
    StartupWorld();
    ~StartupWorld();

    /** Fires the link's tick, as its timer would. */
    void tick (int count = 1);
    /** The frames the device has received with that command. */
    int received (juce::uint32 command) const { return device->countReceived (command); }

    std::shared_ptr<InMemoryMidiBackend> ports;
    std::shared_ptr<CountingMidiBackend> counted;
    std::unique_ptr<EmulatedDevice> device;
};
