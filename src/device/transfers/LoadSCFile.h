#pragma once

#include "device/transfers/SlotPacketUpload.h"

/**
    The upload of a clone profile into a clone slot of the device.

    The upload form (made by the capture import from the converter's record) goes behind a 32-byte
    name field (up to 16 characters, each cut to its low 8 bits): an 8224-byte image of the name
    field and the form buffer's first 8192 bytes (the 4744-byte form, then zeros). It travels as
    16448 nibbles in 588 numbered packets of 28, command 12 00 10 13, under the rules of
    SlotPacketUpload; the device's acknowledgements arrive as cloneAckReceived. The last packet
    (587) holds 12 nibbles and 16 padding bytes.
*/
class LoadSCFile : public SlotPacketUpload
{
public:
    static constexpr int slotCount = 5;
    static constexpr int formAreaSize = 8192;
    static constexpr int imageSize = nameFieldSize + formAreaSize;

    /** Idle; registers with the dispatcher. */
    explicit LoadSCFile (juce::Component& owner);

    /** Starts a new upload of `form` into clone slot `slot` (0 to 4) under `name`, whatever ran
        before: the old transfer ends untold and its timer stops. Bytes of the form past 8192 are
        not sent; a shorter form is followed by zeros. A slot out of range posts MSG_TRANSFER_ERROR
        and sends nothing. */
    void prepareUpload (int slot, const Bytes& form, const juce::String& name);

    /** Ends the transfer silently, then tells the player the capture could not be used. */
    void failWrongNamFile();

    /** The device's acknowledgement of a packet: the transfer rules. */
    void cloneAckReceived (const juce::MidiMessage& message) override;

    // The image and its packets.
    static Bytes buildImage (const juce::String& name, const Bytes& form);
    /** Packet `packetIndex` of the stream with command 12 00 10 13 (see createPacketMsg). */
    static juce::MidiMessage createClonePacketMsg (const Bytes& nibbles, int packetSize, int packetIndex,
                                                   int slot);

private:
    JUCE_DECLARE_NON_COPYABLE (LoadSCFile)
};
