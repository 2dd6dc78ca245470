#pragma once

#include "device/dispatch/MIDIListener.h"
#include "foundation/Bytes.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InboundFrame;

/**
    The upload of one preset of bank 0 into a device slot: the record's nibble bytes and their
    CRC-32 go out as a header, data packets of 64 nibbles and a tail, each sent only after the
    device has acknowledged the one before; an unacknowledged message is sent again every second.

    Tells its owner exactly one of MSG_UPLOAD_OK (283, the device confirmed the tail),
    MSG_UPLOAD_FAILED (284, it did not, or there is no such slot), MSG_TRANSFER_TIMEOUT (261, a
    message unacknowledged after three resends) or MSG_DEVICE_NOT_FOUND (262, the link is
    searching). One object serves one upload; the owner deletes it.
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

    /** Sends bank 0's slot `slot` into the device's place (bank, slot). */
    void startUpload (int bank, int slot);
    /** Sends bank 0's slot `slot` into the device's bank 0. */
    void startUploadBank0 (int slot);

    void sendHeader();
    /** The packet numbered by the acknowledged count. */
    void sendData();
    void sendTail();

    /** The device's acknowledgements of header, data packets and tail. */
    void presetUploadAckReceived (const juce::MidiMessage& message) override;
    void handleCommandMessage (int id) override;
    void timerCallback (int id) override;

    /** Empties the nibbles; counts and retries back to their start values. */
    void reset();

    const Bytes& getNibbles() const noexcept { return nibbles; }
    int getBank() const noexcept { return bank; }
    int getSlot() const noexcept { return slot; }
    int getStage() const noexcept { return stage; }
    int getPacketCount() const noexcept { return packetCount; }
    int getTotalNibbles() const noexcept { return totalNibbles; }
    int getPacketsAcked() const noexcept { return packetsAcked; }
    int getRetries() const noexcept { return retries; }

private:
    void begin (int bankByte, int presetSlot);
    int target() const noexcept { return current != 0 ? 2 : 1; }
    bool isRunning() const noexcept { return stage != idle; }
    bool isForThisPlace (const InboundFrame& frame) const;
    void handleHeaderAck (const InboundFrame& frame);
    void handleDataAck (const InboundFrame& frame);
    void handleTailAck (const InboundFrame& frame);
    /** The result goes to the owner once; the upload is over. */
    void finish (int result);
    void send (const char* label, const juce::MidiMessage& message);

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
    juce::Component& owner;

    JUCE_DECLARE_NON_COPYABLE (UploadOnePreset)
};
