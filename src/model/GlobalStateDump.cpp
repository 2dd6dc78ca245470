/*
 * Keeps the decoded global state as raw bytes and reads fields from it on demand by offset. A
 * reply is first joined from nibbles, then copied whole by fromBytes, so a dump never holds a
 * partial record.
 */
#include "model/GlobalStateDump.h"

#include "model/RecordBytes.h"

namespace
{
constexpr int shortTapTempoBlock = 18;
constexpr int longTapTempoBlock = 24;
} // namespace

int GlobalStateDump::field (int offset) const noexcept
{
    // A field needs two bytes, so 74 is the last offset that reads; beyond it the answer is 0.
    if (offset < 0 || offset + 1 >= size)
        return 0;
    // The cast restores the sign: 0xFF, 0xFF reads as -1.
    return (juce::int16) (bytes[(size_t) offset] | (bytes[(size_t) offset + 1] << 8));
}

juce::uint16 GlobalStateDump::firmwareVersion() const noexcept
{
    return (juce::uint16) ((bytes[firmwareMajor] << 8) | bytes[firmwareMinor]);
}

int GlobalStateDump::tapTempoSetting (int moduleIndex) const noexcept
{
    const auto length = field (tapTempoLength);
    if (! juce::isPositiveAndBelow (moduleIndex, ModuleIndex::count) ||
        (length != shortTapTempoBlock && length != longTapTempoBlock))
        return 0;
    // Two bytes per module: index 3 reads offset 54.
    return field (tapTempo + 2 * moduleIndex);
}

std::optional<GlobalStateDump> GlobalStateDump::fromBytes (const juce::uint8* data, size_t length)
{
    if (data == nullptr || length < (size_t) size)
        return std::nullopt;
    GlobalStateDump dump;
    std::copy (data, data + size, dump.bytes.begin());
    return dump;
}

std::optional<GlobalStateDump> GlobalStateDump::fromReply (const juce::uint8* message, size_t length)
{
    const auto decoded = RecordBytes::decodeNibbleRecord (message, length, replyDataOffset, size);
    if (! decoded)
        return std::nullopt;
    return fromBytes (decoded->data(), decoded->size());
}

std::optional<GlobalStateDump> GlobalStateDump::fromReply (const juce::MidiMessage& reply)
{
    return fromReply (reply.getRawData(), (size_t) reply.getRawDataSize());
}
