#pragma once

#include "foundation/Bytes.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    A device command frame as the decoders read it, whatever its length: every read stays inside the
    message, and a field past the end reads as 0 (or as empty text).

    The frame is read in its full form: the device's header in bytes 1 to 8, the command in bytes 9 to
    12, the payload from byte 13 up to the byte before the closing F7 (length minus 14 bytes).
*/
class InboundFrame
{
public:
    static constexpr int commandOffset = 9;
    static constexpr int payloadOffset = 13;

    /** The message must outlive the frame. */
    explicit InboundFrame (const juce::MidiMessage& message);

    const juce::MidiMessage& getMessage() const noexcept { return message; }
    /** The length of the whole message. */
    int getSize() const noexcept { return size; }
    /** Bytes 9 to 12, most significant first; 0 when the message is shorter. */
    juce::uint32 getCommand() const noexcept { return command; }

    /** Message byte `index` as it stands; 0 outside the message. */
    int rawByte (int index) const noexcept;

    /** The payload bytes, `getPayloadSize` of them (nibble pairs, raw text or raw bytes). */
    const juce::uint8* getPayload() const noexcept;
    int getPayloadSize() const noexcept { return payloadSize; }

    /** The payload read as nibble pairs (high, low). */
    const Bytes& getDecoded() const noexcept { return decoded; }
    /** Decoded byte `index`; 0 beyond the decoded bytes. */
    int decodedByte (int index) const noexcept;
    /** Decoded bytes `index` and `index` + 1 as a little-endian signed 16-bit value, sign-extended. */
    int decodedInt16 (int index) const noexcept;
    /** Decoded bytes `index` to `index` + 3, little-endian. */
    juce::uint32 decodedUint32 (int index) const noexcept;
    /** Decoded bytes `index` to `index` + 3 as the bit pattern of a float. */
    float decodedFloat (int index) const noexcept;

    /** The printable characters (0x20 to 0x7E) from message byte `from` up to the closing F7, others
        skipped. */
    juce::String rawText (int from) const;
    /** The same, ending at the first 0x00 byte as well. */
    juce::String rawTextUpToZero (int from) const;

private:
    juce::String collectText (int from, bool endAtZero) const;

    const juce::MidiMessage& message;
    const juce::uint8* raw = nullptr;
    int size = 0;
    juce::uint32 command = 0;
    int payloadSize = 0;
    Bytes decoded;
};
