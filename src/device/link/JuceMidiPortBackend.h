#pragma once

#include "device/link/MidiPortBackend.h"

/** The system's MIDI devices through JUCE's MidiInput and MidiOutput. */
class JuceMidiPortBackend : public MidiPortBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    std::unique_ptr<InputPort> openInput (const juce::String& identifier, Receiver& receiver) override;
    std::unique_ptr<OutputPort> openOutput (const juce::String& identifier) override;
};
