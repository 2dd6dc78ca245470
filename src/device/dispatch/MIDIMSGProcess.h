#pragma once

#include "device/dispatch/ListenerNotifier.h"
#include "device/dispatch/MIDIListener.h"
#include "device/link/MIDIMessageListener.h"
#include "foundation/ReverseListenerList.h"
#include "wire/InboundFrame.h"

#include <juce_events/juce_events.h>

#include <functional>

/** Where the dispatcher sends a device command frame. */
enum class InboundRoute
{
    ignored,

    // Decoders: they write the model, then tell the listeners.
    ctrlCommand,
    expCommand,
    drumCommand,
    globalCommand,
    moduleState,
    moduleEffect,
    moduleParams,
    presetIdentity,
    presetInfo,
    systemCommand,
    userIRCommand,

    // The listeners get the message unchanged.
    syncReply,
    irAck,
    cloneAck,
    firmwareReply,
    globalState,
    presetPacket,
    presetUploadAck
};

/**
    The receiver of everything the device sends, and the registry of the device-event listeners.

    It is the link's message listener: every message from the device's input arrives here on the MIDI
    input thread, is traced, sorted by kind and, for a command frame, routed by its command to a decoder
    or unchanged to one listener operation. Connection events become listener operations too. Every
    notification walks the listeners last registered first.

    The decoders (one class per family of commands) are handed the model they write (the preset
    manager, the catalogue, the constants) and the notifier; the dispatcher resolves those once per
    message, so no decoder reaches for a process-wide instance itself.

    Command frames and program changes are handled under the message-thread lock, taken through the
    input's MessageLockGate: a close of the input on the message thread interrupts the wait (the message
    is dropped) instead of waiting for a delivery that waits for the message thread. Firmware-loader
    messages (F0 7E 48 ...) reach the listeners without that lock; removing a listener waits for such a
    walk running on another thread, so no listener is called once removeListener has returned.
*/
class MIDIMSGProcess : public juce::DeletedAtShutdown, public MIDIMessageListener
{
public:
    /** Registers with the link of MIDIManager, which it creates when needed. */
    MIDIMSGProcess();
    ~MIDIMSGProcess() override;

    JUCE_DECLARE_SINGLETON (MIDIMSGProcess, false)

    /** Appends a listener; null and listeners already registered are ignored. */
    void addListener (MIDIListener* listener);
    /** Removes the first entry of the listener, keeping the order of the rest. */
    void removeListener (MIDIListener* listener);

    /** Traces the message and handles it by kind; any length, any content. */
    void messageReceived (const juce::MidiMessage& message) override;
    /** Traces the event; Connected, Disconnected and Interrupted become listener operations. */
    void connectEvent (int event) override;

    /** Where a command frame goes, by its command and the length of the whole message. */
    static InboundRoute routeOf (juce::uint32 command, int messageSize);

    /** A command frame is at least this long: the header and the command. */
    static constexpr int minFrameSize = 13;
    /** User IR and clone replies this long or longer are a slot's info; shorter ones acknowledge a packet. */
    static constexpr int slotInfoMinSize = 19;

private:
    void dispatchCommand (const juce::MidiMessage& message);
    void handleProgramChange (const juce::MidiMessage& message);
    void routeLocked (InboundRoute destination, const InboundFrame& frame);
    void notifyFirmwareReply (const juce::MidiMessage& message);
    /** Runs the work under the message-thread lock unless the input's close interrupts the wait. */
    void runUnderMessageLock (const std::function<void()>& work);

    template <typename Callback>
    void callListeners (Callback&& callback)
    {
        listeners.callReverse (std::forward<Callback> (callback));
    }

    /** The notifier the decoders tell the listeners through. */
    ListenerNotifier notifier();

    ReverseListenerList<MIDIListener> listeners;
    juce::CriticalSection unlockedWalkLock;

    JUCE_DECLARE_NON_COPYABLE (MIDIMSGProcess)
};
