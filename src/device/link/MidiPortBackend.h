#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/** The narrow interface through which the link reaches the system's MIDI devices.

    The default implementation is JUCE's MidiInput / MidiOutput; another one can be installed
    before the link is built (the tests install an in-memory one).
*/
class MidiPortBackend
{
public:
    /** Receives the messages of an opened input, tagged with that input's identifier. */
    class Receiver : public juce::MidiInputCallback
    {
    public:
        virtual void handleIncomingMidiMessage (const juce::String& sourceIdentifier,
                                                const juce::MidiMessage& message) = 0;

        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            if (source != nullptr)
                handleIncomingMidiMessage (source->getIdentifier(), message);
        }

        void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double) override {}
    };

    /** An opened input; closing it is deleting it. */
    class InputPort
    {
    public:
        virtual ~InputPort() = default;
        virtual juce::String getName() const = 0;
        virtual juce::String getIdentifier() const = 0;
        virtual void start() = 0;
        virtual void stop() = 0;
    };

    /** An opened output; closing it is deleting it. */
    class OutputPort
    {
    public:
        virtual ~OutputPort() = default;
        virtual juce::String getName() const = 0;
        virtual juce::String getIdentifier() const = 0;
        virtual void sendNow (const juce::MidiMessage& message) = 0;
        virtual void stopBackgroundThread() = 0;
    };

    virtual ~MidiPortBackend() = default;

    /** The system's inputs and outputs, in the system's order. */
    virtual juce::Array<juce::MidiDeviceInfo> getInputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getOutputs() = 0;

    /** Null when the system refuses to open the port. */
    virtual std::unique_ptr<InputPort> openInput (const juce::String& identifier, Receiver& receiver) = 0;
    virtual std::unique_ptr<OutputPort> openOutput (const juce::String& identifier) = 0;

    /** The backend links built from now on use; JUCE's unless another has been installed. */
    static std::shared_ptr<MidiPortBackend> getInstalled();
    /** Installs a backend for links built from now on; null restores JUCE's. */
    static void install (std::shared_ptr<MidiPortBackend> backend);
};
