#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The one way the model reaches the device: it hands over complete messages and knows nothing of
    the link that carries them.

    The device's manager installs itself here while it exists (MIDIManager on construction, and it
    removes itself on destruction). With no sender installed, send drops the message: nothing is
    sent, nothing is created and nothing fails, as a link still searching for its ports drops it.

    Install, uninstall and send on the message thread, or on a thread that holds its lock (as every
    use of the model does), so that a sender cannot go away during a send.
*/
class DeviceSender
{
public:
    virtual ~DeviceSender() = default;

    /** Passes the message on towards the device; the sender decides whether it can go now. */
    virtual void sendToDevice (const juce::MidiMessage& message) = 0;

    /** Hands the message to the installed sender; drops it when none is installed. */
    static void send (const juce::MidiMessage& message);

    /** The sender that send uses from now on; null leaves none installed. */
    static void install (DeviceSender* sender) noexcept;
    /** Leaves none installed when this sender is the one installed; another installed since stays. */
    static void uninstall (DeviceSender* sender) noexcept;
    static DeviceSender* getInstalled() noexcept;
};
