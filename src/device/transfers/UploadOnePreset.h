#pragma once

#include "device/dispatch/MIDIListener.h"
#include "foundation/Bytes.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InboundFrame;

/**
    The upload of one preset of bank 0 into a device slot: the record's nibble bytes and their
    CRC-32 go out as a header, data packets of 64 nibbles and a tail, each sent only after the
    device has acknowledged the one before; an unacknowledged message is sent again a second after
    it went out.

    One message is out at a time. An acknowledgement is taken only for the message out (its stage,
    its packet, this place) and only once; what it calls for next is due at once, and the posted send
    (280 to 282) that finds another message due, or none, is stale and dropped. The timer resends only
    a message still unacknowledged with nothing due.

    Tells its owner exactly one of MSG_UPLOAD_OK (283, the device confirmed the tail),
    MSG_UPLOAD_FAILED (284, it did not, or there is no such slot), MSG_TRANSFER_TIMEOUT (261, a
    message unacknowledged after three resends) or MSG_DEVICE_NOT_FOUND (262, the link is
    searching); nothing is sent after it. One object serves one upload; the owner deletes it.
*/
class UploadOnePreset : public juce::Component, public MIDIListener, public juce::MultiTimer
{
public:
    static constexpr int timerId = 8;
    static constexpr int timerPeriodMs = 1000;
    static constexpr int defaultPacketSize = 64;
    static constexpr int maxResends = 3;

    enum Stage
    {
        headerSent = 0,
        dataSent = 1,
        tailSent = 2,
        idle = 3
    };

    /** Idle; registers with the dispatcher. */
    explicit UploadOnePreset (juce::Component& owner);
    ~UploadOnePreset() override;

    /** Sends bank 0's slot `slot` into the device's place (bank, slot). Once per object. */
    void startUpload (int bank, int slot);
    /** Sends bank 0's slot `slot` into the device's bank 0. */
    void startUploadBank0 (int slot);

    // The senders do nothing unless the upload is running; each (re)starts timer 8.
    void sendHeader();
    /** The packet numbered by the acknowledged count. */
    void sendData();
    void sendTail();

    /** The device's acknowledgements of header, data packets and tail. */
    void presetUploadAckReceived (const juce::MidiMessage& message) override;
    /** 280 to 284: taken only when it is the message due. */
    void handleCommandMessage (int id) override;
    void timerCallback (int id) override;

    /** Empties the nibbles; counts and retries back to their start values. The upload is over: it
        sends nothing more and tells the owner nothing. */
    void reset();

    const Bytes& getNibbles() const noexcept { return nibbles; }
    int getBank() const noexcept { return bank; }
    int getSlot() const noexcept { return slot; }
    int getStage() const noexcept { return stage; }
    int getPacketCount() const noexcept { return packetCount; }
    int getTotalNibbles() const noexcept { return totalNibbles; }
    int getPacketsAcked() const noexcept { return packetsAcked; }
    int getRetries() const noexcept { return retries; }
    /** Started, and no result decided yet. */
    bool isRunning() const noexcept { return running; }

private:
    void begin (int bankByte, int presetSlot);
    int target() const noexcept { return current != 0 ? 2 : 1; }
    /** The message of `stage` is out and waits for its acknowledgement. */
    bool awaits (int sentStage) const noexcept;
    bool isForThisPlace (const InboundFrame& frame) const;
    void handleHeaderAck (const InboundFrame& frame);
    void handleDataAck (const InboundFrame& frame);
    void handleTailAck (const InboundFrame& frame);
    /** Makes `id` the message due and posts it to this object. */
    void postDue (int id);
    /** The result is decided: nothing more is sent or taken; it reaches the owner once. */
    void decide (int result);
    /** The result goes to the owner; the upload is over. */
    void finish (int result);
    void timeOut();
    void send (int sentStage, const char* label, const juce::MidiMessage& message);

    Bytes nibbles;
    int bank = 0;
    int slot = 0;
    int stage = idle;
    int current = 0;
    int packetCount = 0;
    int totalNibbles = 0;
    int packetSize = defaultPacketSize;
    int packetsAcked = 0;
    int retries = 0;
    bool running = false;
    bool started = false;
    /** The stage the last accepted acknowledgement called for: the only one that may be sent. */
    int wanted = headerSent;
    /** The message out has been acknowledged (or refused): nothing waits for an acknowledgement. */
    bool answered = true;
    /** The one posted message (280 to 284) to be taken next; 0 for none. */
    int due = 0;
    juce::Component& owner;

    JUCE_DECLARE_NON_COPYABLE (UploadOnePreset)
};
