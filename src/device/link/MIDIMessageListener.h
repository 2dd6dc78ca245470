#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What the link tells its message listeners about the ports. */
enum class ConnectionEvent
{
    Connected = 0,    // both ports opened
    Disconnected = 1, // both ports closed
    Interrupted = 2   // a close was requested while an action was running
};

/** The link's own listener: every raw message from the device's input, and the connection events.
    Messages arrive on the thread that delivered them (the platform's MIDI input thread). */
class MIDIMessageListener
{
public:
    virtual void messageReceived (const juce::MidiMessage& message) = 0;
    /** `event` is a ConnectionEvent value. */
    virtual void connectEvent (int event) = 0;
    virtual ~MIDIMessageListener() = default;
};
