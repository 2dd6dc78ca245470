/*
 * Turns the reply's nibble bytes into the two words the program uses. Both fromReply forms end in
 * fromBytes, and the record's other bytes are ignored.
 */
#include "model/DrumStateDump.h"

#include "model/RecordBytes.h"

namespace
{
constexpr int editedOffset = 6;

juce::uint16 u16At (const juce::uint8* data, int offset)
{
    // Low byte first: the bytes 0x34, 0x12 give 0x1234. The caller must make sure that offset + 1
    // is readable.
    return (juce::uint16) (data[offset] | (data[offset + 1] << 8));
}
} // namespace

std::optional<DrumStateDump> DrumStateDump::fromBytes (const juce::uint8* data, size_t length)
{
    if (data == nullptr || length < (size_t) size)
        return std::nullopt;
    DrumStateDump dump;
    dump.drumState = u16At (data, 0);
    dump.edited = u16At (data, editedOffset);
    return dump;
}

std::optional<DrumStateDump> DrumStateDump::fromReply (const juce::uint8* message, size_t length)
{
    const auto decoded = RecordBytes::decodeNibbleRecord (message, length, replyDataOffset, size);
    if (! decoded)
        return std::nullopt;
    return fromBytes (decoded->data(), decoded->size());
}

std::optional<DrumStateDump> DrumStateDump::fromReply (const juce::MidiMessage& reply)
{
    return fromReply (reply.getRawData(), (size_t) reply.getRawDataSize());
}
