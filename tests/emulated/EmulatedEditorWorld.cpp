#include "emulated/EmulatedEditorWorld.h"

EmulatedEditorWorld::EmulatedEditorWorld()
    : whole (std::make_unique<DeviceBehaviour> (*startup.device))
{
}

EmulatedEditorWorld::~EmulatedEditorWorld()
{
    stopTimer();
    cancelPendingUpdate();
    // The behaviour answers through the device: it goes first.
    whole = nullptr;
}

void EmulatedEditorWorld::startDelivering()
{
    startTimer (deliveryPeriodMs);
}

void EmulatedEditorWorld::stopDelivering()
{
    stopTimer();
    cancelPendingUpdate();
}

void EmulatedEditorWorld::timerCallback()
{
    deliver();
}

void EmulatedEditorWorld::handleAsyncUpdate()
{
    if (isTimerRunning())
        deliver();
}

void EmulatedEditorWorld::deliver()
{
    const int count = startup.device->pumpReplies();
    delivered += count;
    // Posted after the messages the replies caused: the device's next answer is there by then.
    if (count > 0)
        triggerAsyncUpdate();
}
