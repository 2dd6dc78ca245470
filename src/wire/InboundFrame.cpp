/*
 * Takes a received message apart once, in the constructor, into command, payload length and
 * decoded payload. The accessors then only index into those results or the raw bytes and check
 * bounds on each read, so decoders need no length tests of their own. The raw bytes are not copied
 * but read from the caller's message.
 */
#include "wire/InboundFrame.h"

#include "wire/SysExFrame.h"

#include <cstring>
#include <string>

namespace
{
constexpr juce::uint8 endOfExclusive = 0xF7;

bool isPrintable (juce::uint8 byte)
{
    return byte >= 0x20 && byte <= 0x7E;
}
} // namespace

InboundFrame::InboundFrame (const juce::MidiMessage& m)
    : message (m)
    , raw (m.getRawData())
    , size (juce::jmax (0, m.getRawDataSize()))
{
    // A message too short for all four command bytes keeps command 0 rather than a partial value.
    if (size >= payloadOffset)
        for (int i = commandOffset; i < payloadOffset; ++i)
            command = (command << 8) | raw[i];

    // The extra 1 is the closing F7: a message of 16 bytes has a payload of 2.
    payloadSize = juce::jmax (0, size - payloadOffset - 1);
    // Done for raw text payloads too, where the result has no meaning; the decoder picks the view
    // that fits the command.
    if (payloadSize > 0)
        decoded = fromNibbles (Bytes (raw + payloadOffset, raw + payloadOffset + payloadSize), payloadSize);
}

int InboundFrame::rawByte (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, size) ? raw[index] : 0;
}

const juce::uint8* InboundFrame::getPayload() const noexcept
{
    return payloadSize > 0 ? raw + payloadOffset : nullptr;
}

int InboundFrame::decodedByte (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) decoded.size()) ? decoded[(size_t) index] : 0;
}

int InboundFrame::decodedInt16 (int index) const noexcept
{
    const auto value = (juce::uint16) (decodedByte (index) | (decodedByte (index + 1) << 8));
    // The cast through 16 bits brings the sign back: FF FF reads as -1, not 65535.
    return (juce::int16) value;
}

juce::uint32 InboundFrame::decodedUint32 (int index) const noexcept
{
    juce::uint32 value = 0;
    // Starts at the highest byte, so 78 56 34 12 becomes 0x12345678; bytes past the end count as
    // 0.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (juce::uint32) decodedByte (index + i);
    return value;
}

float InboundFrame::decodedFloat (int index) const noexcept
{
    const auto bits = decodedUint32 (index);
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

juce::String InboundFrame::rawText (int from) const
{
    return collectText (from, false);
}

juce::String InboundFrame::rawTextUpToZero (int from) const
{
    return collectText (from, true);
}

juce::String InboundFrame::collectText (int from, bool endAtZero) const
{
    std::string text;
    for (int i = juce::jmax (0, from); i < size; ++i)
    {
        const auto byte = raw[i];
        if (byte == endOfExclusive || (endAtZero && byte == 0))
            break;
        if (isPrintable (byte))
            text += (char) byte;
    }
    return juce::String (text);
}
