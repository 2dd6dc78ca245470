#pragma once

#include "device/link/MessageLockGate.h"
#include "device/link/MidiPortBackend.h"

/** Finds the device's input and output by name, opens and closes them, and tells whether the
    device is still attached. */
class DevicePorts
{
public:
    /** `callbackOwner` receives the messages of the opened input. */
    explicit DevicePorts (MidiPortBackend::Receiver& callbackOwner,
                          std::shared_ptr<MidiPortBackend> backend = MidiPortBackend::getInstalled());
    ~DevicePorts();

    /** True when a port name belongs to the device ("VZL50", "VZL-50" or "Strovane", in any case). */
    static bool isDeviceName (const juce::String& name);

    /** The first output whose name belongs to the device; index -1 and an empty name when none. */
    void findOutput();
    /** The same over the inputs. */
    void findInput();
    /** findOutput, then findInput; true when both were found. */
    bool findPorts();

    /** Opens the found output, keeping an open one of the same name. */
    void openOutput();
    /** Opens and starts the found input, replacing the one held. */
    void openInput();
    void closeOutput();
    void closeInput();

    /** False when no input is found; otherwise whether the input's name is among the current outputs. */
    bool isPresent();

    bool hasInput() const noexcept { return input != nullptr; }
    bool hasOutput() const noexcept { return output != nullptr; }
    /** True when the identifier is that of the input held; safe on any thread. */
    bool isHeldInput (const juce::String& identifier) const;
    /** Closed while no input is held, and closed before an input is stopped: a callback of the input
        that waits for the message thread through it gives up instead of holding the stop. */
    MessageLockGate& getInputGate() noexcept { return inputGate; }
    /** Sends at once on the open output, if any. */
    void sendNow (const juce::MidiMessage& message);

    int getOutputIndex() const noexcept { return outputIndex; }
    const juce::String& getOutputName() const noexcept { return outputName; }
    int getInputIndex() const noexcept { return inputIndex; }
    const juce::String& getInputName() const noexcept { return inputName; }

private:
    static int findDevice (const juce::Array<juce::MidiDeviceInfo>& devices);
    void setHeldInputIdentifier (const juce::String& identifier);

    int outputIndex = -1;
    juce::String outputName;
    int inputIndex = -1;
    juce::String inputName;
    std::unique_ptr<MidiPortBackend::OutputPort> output;
    MessageLockGate inputGate { false }; // outlives the input
    std::unique_ptr<MidiPortBackend::InputPort> input;
    MidiPortBackend::Receiver& callbackOwner;
    std::shared_ptr<MidiPortBackend> backend;

    // The input callback compares against this copy, so it never touches the input object itself.
    juce::String heldInputIdentifier;
    juce::SpinLock heldInputLock;

    JUCE_DECLARE_NON_COPYABLE (DevicePorts)
};
