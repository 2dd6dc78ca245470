/*
 * Adapts JUCE's MidiInput and MidiOutput to the port interfaces the link works with. The listing
 * calls return device infos, and the open calls take an identifier from them. An opened device is
 * moved into a port object that owns it and forwards to it, so deleting the port closes the
 * device.
 */
#include "device/link/JuceMidiPortBackend.h"

namespace
{
class JuceInputPort : public MidiPortBackend::InputPort
{
public:
    explicit JuceInputPort (std::unique_ptr<juce::MidiInput> in)
        : input (std::move (in))
    {
    }
    juce::String getName() const override { return input->getName(); }
    juce::String getIdentifier() const override { return input->getIdentifier(); }
    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class JuceOutputPort : public MidiPortBackend::OutputPort
{
public:
    explicit JuceOutputPort (std::unique_ptr<juce::MidiOutput> out)
        : output (std::move (out))
    {
    }
    juce::String getName() const override { return output->getName(); }
    juce::String getIdentifier() const override { return output->getIdentifier(); }
    // Sends on the calling thread, without going through the output's background thread.
    void sendNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }
    void stopBackgroundThread() override { output->stopBackgroundThread(); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

/** Without the system's MIDI sequencer there are no ports to list, and asking for them makes the
    sound library print an error on every listing (every tick of the search). */
bool systemHasMidi()
{
#if JUCE_LINUX
    // Checked again on each listing, so a sequencer that appears later is found by the next
    // search.
    return juce::File ("/dev/snd/seq").exists();
#else
    return true;
#endif
}

} // namespace

juce::Array<juce::MidiDeviceInfo> JuceMidiPortBackend::getInputs()
{
    if (! systemHasMidi())
        return {};
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiPortBackend::getOutputs()
{
    if (! systemHasMidi())
        return {};
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiPortBackend::InputPort> JuceMidiPortBackend::openInput (const juce::String& identifier,
                                                                            Receiver& receiver)
{
    // The device delivers nothing until the port's start() is called. JUCE keeps the plain pointer
    // to the receiver, so the receiver must outlive the port.
    auto input = juce::MidiInput::openDevice (identifier, &receiver);
    // Refused here because the port's methods use the device without a null check.
    if (input == nullptr)
        return nullptr;
    return std::make_unique<JuceInputPort> (std::move (input));
}

std::unique_ptr<MidiPortBackend::OutputPort> JuceMidiPortBackend::openOutput (const juce::String& identifier)
{
    auto output = juce::MidiOutput::openDevice (identifier);
    if (output == nullptr)
        return nullptr;
    return std::make_unique<JuceOutputPort> (std::move (output));
}
