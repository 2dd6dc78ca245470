/*
 * Builds the surroundings for start-up tests: a counting layer over in-memory ports, an emulated
 * device on those ports, and an update check that reports on demand. The link and dispatcher are
 * process-wide singletons, so StartupWorld clears them on both sides of a test, and only one such
 * world should exist at a time.
 */
#include "support/StartupWorld.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "foundation/ConstVar.h"

#include <thread>

juce::Array<juce::MidiDeviceInfo> CountingMidiBackend::getInputs()
{
    ++listings;
    return inner->getInputs();
}

juce::Array<juce::MidiDeviceInfo> CountingMidiBackend::getOutputs()
{
    ++listings;
    return inner->getOutputs();
}

// Counted before forwarding, so attempts that fail count too.
std::unique_ptr<MidiPortBackend::InputPort> CountingMidiBackend::openInput (const juce::String& identifier,
                                                                            Receiver& receiver)
{
    ++opens;
    return inner->openInput (identifier, receiver);
}

std::unique_ptr<MidiPortBackend::OutputPort> CountingMidiBackend::openOutput (const juce::String& identifier)
{
    ++opens;
    return inner->openOutput (identifier);
}

HeldStartupCheck::HeldStartupCheck()
    : record (std::make_shared<Record>())
{
}

// The test's shared copy of the record outlives the check and shows the deletion.
HeldStartupCheck::~HeldStartupCheck()
{
    record->deleted = true;
}

void HeldStartupCheck::start()
{
    record->callbackSetBeforeStart = static_cast<bool> (onStatus);
    record->started = true;
}

void HeldStartupCheck::report (int status)
{
    // Joining means the callback has finished when report returns; a callback that waits for the
    // calling thread would deadlock.
    std::thread checkThread (
        [this, status]
        {
            if (onStatus)
                onStatus (status);
        });
    checkThread.join();
}

StartupWorld::StartupWorld()
{
    MIDIMSGProcess::deleteInstance();
    MIDIManager::deleteInstance();
    ConstVar::deleteInstance();
    ports = std::make_shared<InMemoryMidiBackend>();
    counted = std::make_shared<CountingMidiBackend> (ports);
    // Installed after the old link is gone and before a new one is made, so the new link finds
    // these ports.
    MidiPortBackend::install (counted);
    device = std::make_unique<EmulatedDevice> (*ports);
}

StartupWorld::~StartupWorld()
{
    // Dispatcher and link go first, while the device and ports they may use still exist.
    MIDIMSGProcess::deleteInstance();
    MIDIManager::deleteInstance();
    device = nullptr;
    MidiPortBackend::install (nullptr);
    ConstVar::deleteInstance();
}

void StartupWorld::tick (int count)
{
    // Ticks run directly on the calling thread, finished on return; a count of 0 fires none.
    for (int i = 0; i < count; ++i)
        MIDIManager::getInstance()->timerCallback();
}
