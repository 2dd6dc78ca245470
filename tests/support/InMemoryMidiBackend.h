#pragma once

#include "device/link/MidiPortBackend.h"

#include <functional>
#include <memory>

/** MIDI ports held in memory, standing for the system's devices.

    Ports are listed in the order they were added. An output forwards what is sent on it to its
    sink; a message handed to an input reaches the receiver of its opened, started port. A removed
    port vanishes from the lists and its open ports go dead, even when a port of the same identifier
    is added again. Safe to use from several threads.
*/
class InMemoryMidiBackend : public MidiPortBackend
{
public:
    using Sink = std::function<void (const juce::MidiMessage&)>;

    InMemoryMidiBackend();
    ~InMemoryMidiBackend() override;

    void addInput (const juce::String& name, const juce::String& identifier);
    void addOutput (const juce::String& name, const juce::String& identifier, Sink sink = {});
    void removeInput (const juce::String& identifier);
    void removeOutput (const juce::String& identifier);
    /** While set, opening the port with this identifier fails as if the system refused it. */
    void setRefuseOpen (const juce::String& identifier, bool refuse);

    /** Hands the message to the receiver of the opened, started input of that identifier, on the
        calling thread; false when there is none. */
    bool deliver (const juce::String& inputIdentifier, const juce::MidiMessage& message);

    /** While set, stopping or closing an input waits until no other thread is inside one of its
        callbacks, as some platforms do. A stop that would wait for ever gives up after a few seconds
        and is counted, so that a deadlock fails a test instead of hanging it. */
    void setStopWaitsForCallbacks (bool shouldWait);
    /** Stops that gave up waiting for a callback. */
    int getStuckStopCount() const;

    bool isInputOpen (const juce::String& identifier) const;
    bool isInputStarted (const juce::String& identifier) const;
    bool isOutputOpen (const juce::String& identifier) const;
    /** Open ports of both directions. */
    int getOpenPortCount() const;
    /** How often a port of this identifier has been opened. */
    int getOpenCount (const juce::String& identifier) const;

    juce::Array<juce::MidiDeviceInfo> getInputs() override;
    juce::Array<juce::MidiDeviceInfo> getOutputs() override;
    std::unique_ptr<InputPort> openInput (const juce::String& identifier, Receiver& receiver) override;
    std::unique_ptr<OutputPort> openOutput (const juce::String& identifier) override;

    struct State;

private:
    std::shared_ptr<State> state;
};
