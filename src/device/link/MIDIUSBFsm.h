#pragma once

#include "device/link/DevicePorts.h"
#include "device/link/LinkMachine.h"
#include "device/link/MIDIMessageListener.h"
#include "foundation/ReverseListenerList.h"

#include <atomic>

/** The device link: searches for the ports on every tick, opens them, delivers every incoming
    message to its message listeners, sends outgoing messages, watches for removal and backs off
    after a close. It is the MIDI input callback of the opened input.

    A close requested while an action runs (Active) is told once as Interrupted and carried out
    when the running action has finished; further close requests in that period are absorbed.
*/
class MIDIUSBFsm : public MidiPortBackend::Receiver, public machine, private juce::AsyncUpdater
{
public:
    /** Ticks held closed after a close before the link returns to Searching. */
    static constexpr int backOffTicks = 25;

    MIDIUSBFsm();
    ~MIDIUSBFsm() override;

    /** Fires `event` (a LinkEvent) on this link. */
    void fire (LinkEvent event, const juce::MidiMessage* message = nullptr);

    /** Appends a listener; null and duplicates are ignored. */
    void addMessageListener (MIDIMessageListener* listener);
    void removeMessageListener (MIDIMessageListener* listener);

    /** Fires CloseRequest. */
    void requestClose();

    bool isEnabled() const noexcept { return enabled; }
    const DevicePorts& getPorts() const noexcept { return *ports; }
    /** The gate through which deliveries of the held input wait for the message thread. */
    MessageLockGate& getInputGate() noexcept { return ports->getInputGate(); }

    /** Fires MessageIn when the message comes from the input held; messages of other inputs are dropped. */
    void handleIncomingMidiMessage (const juce::String& sourceIdentifier,
                                    const juce::MidiMessage& message) override;
    using MidiPortBackend::Receiver::handleIncomingMidiMessage;

private:
    void buildTable();

    // The actions of the table.
    void searchPorts();
    void openPorts();
    void checkPresence();
    void deliverMessage (const juce::MidiMessage* message);
    void sendNow (const juce::MidiMessage* message);
    void finishAction();
    void closePorts();
    void notifyInterrupted();
    void backOffTick();

    void tell (ConnectionEvent event);
    /** Carries out a close deferred while Active, once the state has left Active. */
    void completePendingClose();
    void handleAsyncUpdate() override;

    ReverseListenerList<MIDIMessageListener> messageListeners;
    std::unique_ptr<DevicePorts> ports;
    bool enabled = true;
    int backOffCounter = 0;
    std::atomic<bool> closePending { false };

    JUCE_DECLARE_NON_COPYABLE (MIDIUSBFsm)
};
