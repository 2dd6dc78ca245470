/*
 * Finds the device's MIDI ports by name and owns the opened input and output. A search only
 * records index and name, so findPorts has to run before the open methods, which turn the index
 * into an identifier from a fresh list. The gate and the held identifier follow the input through
 * every change, so that callbacks can be matched to the port now in use.
 */
#include "device/link/DevicePorts.h"

namespace
{
const char* const deviceNameMarks[] = { "VZL50", "VZL-50", "Strovane" };

juce::String identifierAt (const juce::Array<juce::MidiDeviceInfo>& devices, int index)
{
    // An index of -1, or one past the end of a shrunken list, gives an empty identifier, which the
    // open methods take as nothing to open.
    return juce::isPositiveAndBelow (index, devices.size()) ? devices.getReference (index).identifier
                                                            : juce::String();
}
} // namespace

DevicePorts::DevicePorts (MidiPortBackend::Receiver& owner, std::shared_ptr<MidiPortBackend> portBackend)
    : callbackOwner (owner)
    , backend (std::move (portBackend))
{
    jassert (backend != nullptr);
}

DevicePorts::~DevicePorts()
{
    closeOutput();
    closeInput();
}

bool DevicePorts::isDeviceName (const juce::String& name)
{
    for (auto* mark : deviceNameMarks)
        if (name.containsIgnoreCase (mark))
            return true;
    return false;
}

// The first matching port wins; -1 means none.
int DevicePorts::findDevice (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    for (int i = 0; i < devices.size(); ++i)
        if (isDeviceName (devices.getReference (i).name))
            return i;
    return -1;
}

void DevicePorts::findOutput()
{
    const auto outputs = backend->getOutputs();
    outputIndex = findDevice (outputs);
    outputName = outputIndex >= 0 ? outputs.getReference (outputIndex).name : juce::String();
}

void DevicePorts::findInput()
{
    const auto inputs = backend->getInputs();
    inputIndex = findDevice (inputs);
    inputName = inputIndex >= 0 ? inputs.getReference (inputIndex).name : juce::String();
}

bool DevicePorts::findPorts()
{
    // Both searches run even if the first finds nothing, so neither index is left over from an
    // earlier search.
    findOutput();
    findInput();
    return outputIndex >= 0 && inputIndex >= 0;
}

void DevicePorts::openOutput()
{
    // An output already open under the found name is kept, with its background thread running.
    if (output != nullptr && output->getName() == outputName)
        return;

    if (output != nullptr)
        output->stopBackgroundThread();

    // The list may have changed since the search; an index that no longer exists opens nothing.
    const auto identifier = identifierAt (backend->getOutputs(), outputIndex);
    auto opened = identifier.isNotEmpty() ? backend->openOutput (identifier) : nullptr;
    // Replaces the old output even when opening failed, which leaves none.
    output = std::move (opened);
}

void DevicePorts::openInput()
{
    const auto identifier = identifierAt (backend->getInputs(), inputIndex);
    auto opened = identifier.isNotEmpty() ? backend->openInput (identifier, callbackOwner) : nullptr;

    // Changes before the old input stops, so from here on isHeldInput answers for the new port.
    setHeldInputIdentifier (opened != nullptr ? opened->getIdentifier() : juce::String());
    auto previous = std::move (input);
    input = std::move (opened);
    if (previous != nullptr)
    {
        // Closed before the stop, so a message arriving meanwhile meets a closed gate. The old
        // input is also destroyed before the gate opens again for the new one.
        inputGate.close();
        previous->stop();
    }
    previous.reset();

    if (input != nullptr)
    {
        // Opened before the start, so that the first message is not lost.
        inputGate.open();
        input->start();
    }
}

void DevicePorts::closeOutput()
{
    if (output != nullptr)
    {
        output->stopBackgroundThread();
        output.reset();
    }
    outputIndex = -1;
    outputName.clear();
}

void DevicePorts::closeInput()
{
    if (input != nullptr)
    {
        // Same order as in a replacement: identifier, gate, stop, then release.
        setHeldInputIdentifier ({});
        inputGate.close();
        input->stop();
        input.reset();
    }
    inputIndex = -1;
    inputName.clear();
}

bool DevicePorts::isPresent()
{
    if (inputIndex == -1)
        return false;
    for (const auto& device : backend->getOutputs())
        if (device.name == inputName)
            return true;
    return false;
}

bool DevicePorts::isHeldInput (const juce::String& identifier) const
{
    const juce::SpinLock::ScopedLockType sl (heldInputLock);
    // With no input held the identifier is empty, and the first test keeps an empty argument from
    // matching it.
    return heldInputIdentifier.isNotEmpty() && heldInputIdentifier == identifier;
}

void DevicePorts::sendNow (const juce::MidiMessage& message)
{
    // Without an open output the message is dropped silently.
    if (output != nullptr)
        output->sendNow (message);
}

void DevicePorts::setHeldInputIdentifier (const juce::String& identifier)
{
    const juce::SpinLock::ScopedLockType sl (heldInputLock);
    heldInputIdentifier = identifier;
}
