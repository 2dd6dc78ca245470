#pragma once

#include "device/transfers/SlotPacketUpload.h"

#include <optional>

/**
    The upload of an impulse response into a user IR slot of the device.

    The IR becomes a 4128-byte image: a 32-byte name field (the file's base name, up to 16
    characters, each cut to its low 8 bits) and the 4096-byte sample area (up to 1024 samples as
    4-byte little-endian signed values, zeros beyond them). The image travels as 8256 nibbles in 295
    numbered packets of 28, command 12 00 10 02, under the rules of SlotPacketUpload. Besides its
    results, a WAV the reader refused ends it with MSG_FILE_REFUSED (122). Texts are the owner's.
*/
class LoadIRFile : public SlotPacketUpload
{
public:
    static constexpr int slotCount = 20;
    static constexpr int sampleAreaSize = 4096;
    static constexpr int imageSize = nameFieldSize + sampleAreaSize;

    /** Idle; registers with the dispatcher. */
    explicit LoadIRFile (juce::Component& owner);

    /** Starts a new upload of the IR of `file` into user IR slot `slot` (0 to 19), whatever ran
        before: the old transfer ends untold and its timer stops. `sampleArea` is what the WAV reader
        made of the file (bytes past 4096 are not used); none when it refused the file, which posts
        MSG_FILE_REFUSED. A slot out of range posts MSG_TRANSFER_ERROR; both send nothing. */
    void prepareUpload (int slot, const juce::File& file, const std::optional<Bytes>& sampleArea);

    /** The device's acknowledgement of a packet: the transfer rules. */
    void irAckReceived (const juce::MidiMessage& message) override;

    // The image and its packets.
    /** The platform's file name without its extension (the text after the last "." that is not
        the name's first character is cut). */
    static juce::String irNameOf (const juce::File& file);
    static Bytes buildImage (const juce::String& name, const Bytes& sampleArea);
    /** Packet `packetIndex` of the stream with command 12 00 10 02 (see createPacketMsg). */
    static juce::MidiMessage createIRPacketMsg (const Bytes& nibbles, int packetSize, int packetIndex,
                                                int slot);

private:
    JUCE_DECLARE_NON_COPYABLE (LoadIRFile)
};
