#include "app/UpdateAllPreset.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/transfers/UploadOnePreset.h"

UpdateAllPreset::UpdateAllPreset (juce::Component& ownerToTell)
    : owner (ownerToTell)
{
    MIDIMSGProcess::getInstance()->addListener (this);
}

UpdateAllPreset::~UpdateAllPreset()
{
    stopTimer (watchdogTimer);
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
}

void UpdateAllPreset::start()
{
    reset();
    transfer.reset();
}

void UpdateAllPreset::reset()
{
    stopTimer (watchdogTimer);
    active = false;
    index = 0;
    total = 0;
    retries = 0;
}

void UpdateAllPreset::timerCallback (int timerID)
{
    if (timerID != watchdogTimer)
        return;
    juce::ignoreUnused (owner);
    ++retries;
}
