#include "emulated/EmulatedEditorWorld.h"

EmulatedEditorWorld::EmulatedEditorWorld()
    : whole (std::make_unique<DeviceBehaviour> (*startup.device))
{
}

EmulatedEditorWorld::~EmulatedEditorWorld()
{
    stopTimer();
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
}

void EmulatedEditorWorld::timerCallback()
{
    delivered += startup.device->pumpReplies();
}
