/*
 * Gives each test a fresh link over an in-memory backend, driven by hand through tick rather than
 * by a running timer. The manager is created on first use, so the backend must be installed before
 * anything calls manager().
 */
#include "support/LinkFixture.h"

#include "foundation/ConstVar.h"

#include <algorithm>

void PrintTo (LinkState state, std::ostream* os)
{
    // Indexed by the enum's value, so the order must match LinkState.
    static const char* const names[] = { "Searching", "Opened", "Active", "Idle", "BackOff" };
    const auto index = (int) state;
    *os << (juce::isPositiveAndBelow (index, 5) ? names[index] : "unknown");
}

int RecordingMessageListener::countEvents (ConnectionEvent event) const
{
    return (int) std::count (events.begin(), events.end(), (int) event);
}

void LinkFixture::SetUp()
{
    MIDIManager::deleteInstance();
    ConstVar::deleteInstance();
    backend = std::make_shared<InMemoryMidiBackend>();
    MidiPortBackend::install (backend);
    device = std::make_unique<EmulatedDevice> (*backend);
    manager().getLink().addMessageListener (&listener);
}

void LinkFixture::TearDown()
{
    // The manager goes first, while the device, backend and listener it may still use exist.
    MIDIManager::deleteInstance();
    device.reset();
    MidiPortBackend::install (nullptr);
    backend.reset();
    ConstVar::deleteInstance();
}

MIDIManager& LinkFixture::manager()
{
    return *MIDIManager::getInstance();
}

MIDIUSBFsm& LinkFixture::link()
{
    return manager().getLink();
}

LinkState LinkFixture::state()
{
    return link().getState();
}

void LinkFixture::tick (int count)
{
    for (int i = 0; i < count; ++i)
        manager().timerCallback();
}

void LinkFixture::connectDevice()
{
    device->plug();
    tick();
    ASSERT_EQ (state(), LinkState::Opened);
    ASSERT_EQ (device->pumpReplies(), 1);
    ASSERT_EQ (state(), LinkState::Idle);
}

void LinkFixture::unplugUntilSearching()
{
    device->unplug();
    // Gives up silently after 40 ticks, so callers check the state themselves.
    for (int i = 0; i < 40 && state() != LinkState::Searching; ++i)
        tick();
}
