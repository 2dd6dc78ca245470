#pragma once

#include "support/DeviceBehaviour.h"
#include "support/StartupWorld.h"

#include <juce_events/juce_events.h>

#include <memory>

/**
    The emulated device in this process, as a program meets it: the in-memory MIDI ports installed
    before the link exists (the link and the dispatcher are made afresh and deleted again with it),
    the whole device answering from its own state, unplugged at first, and a timer on the message
    thread that delivers its replies to the link as the MIDI input would. While the device is
    answering, each delivery is followed by another as soon as the messages it caused have run:
    a sync of a few thousand exchanges takes about as long as with the device itself, not a timer
    period per exchange.

    Made before the main component and deleted after it. Message thread only.
*/
class EmulatedEditorWorld : private juce::Timer, private juce::AsyncUpdater
{
public:
    EmulatedEditorWorld();
    ~EmulatedEditorWorld() override;

    EmulatedDevice& device() noexcept { return *startup.device; }
    DeviceBehaviour& behaviour() noexcept { return *whole; }

    /** Delivers the device's queued replies every few milliseconds from now on. */
    void startDelivering();
    void stopDelivering();
    bool isDelivering() const { return isTimerRunning(); }
    /** The replies delivered so far. */
    int getDelivered() const noexcept { return delivered; }

    static constexpr int deliveryPeriodMs = 2;

private:
    void timerCallback() override;
    void handleAsyncUpdate() override;
    void deliver();

    StartupWorld startup;
    std::unique_ptr<DeviceBehaviour> whole;
    int delivered = 0;

    JUCE_DECLARE_NON_COPYABLE (EmulatedEditorWorld)
};
