#pragma once

#include "device/link/MIDIUSBFsm.h"
#include "foundation/Bytes.h"
#include "model/DeviceSender.h"

#include <juce_events/juce_events.h>

/** The single way to reach the device: owns the link, drives it with the 200 ms tick, probes the
    device while the ports are open but silent, and sends requests, writes and channel messages.

    The owner starts the timer (startTimer (tickPeriodMs)); until then the link stays Searching.
    While it exists it is the model's DeviceSender.
*/
class MIDIManager : public juce::DeletedAtShutdown, public juce::Timer, public DeviceSender
{
public:
    static constexpr int tickPeriodMs = 200;

    MIDIManager();
    ~MIDIManager() override;

    JUCE_DECLARE_SINGLETON (MIDIManager, false)

    /** Fires Tick on the link; then, while Opened, sends the probe. */
    void timerCallback() override;

    /** Fires Send when the link is enabled; the link drops it unless Opened, Active or Idle. */
    void sendMessage (juce::MidiMessage message);
    /** The model's sends: the same as sendMessage. */
    void sendToDevice (const juce::MidiMessage& message) override;
    /** Builds the request frame and fires Send. */
    void sendRequest (int command, const Bytes& data, int count);
    /** Builds the write frame and hands it to sendMessage. */
    void sendWrite (int command, const Bytes& data, int count);
    /** B1, controller, value: a control change on MIDI channel 2. */
    void sendControlChange (int controller, int value);
    /** C1, program: a program change on MIDI channel 2. */
    void sendProgramChange (int program);
    /** Fires CloseRequest on the link. */
    void requestClose();

    MIDIUSBFsm& getLink() noexcept { return link; }

private:
    MIDIUSBFsm link;

    JUCE_DECLARE_NON_COPYABLE (MIDIManager)
};
