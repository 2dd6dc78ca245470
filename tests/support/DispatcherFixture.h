#pragma once

#include "device/dispatch/MIDIMSGProcess.h"
#include "support/LinkFixture.h"
#include "support/RecordingMIDIListener.h"

/** The link fixture with the dispatcher registered on the link and a recording listener registered on
    the dispatcher. The device is not connected yet. */
class DispatcherFixture : public LinkFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    MIDIMSGProcess& dispatcher();

    RecordingMIDIListener recorder;
};
