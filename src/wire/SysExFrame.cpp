/*
 * Turns commands and data into SysEx frames and takes inbound frames apart. Outbound,
 * appendFrameStart puts the optional device header and four raw command bytes in front of
 * nibble-encoded data, and wrapSysEx closes the frame. Inbound, the readers use fixed offsets that
 * count on the header being there, whatever the device variant is. CRC values are handled apart
 * from this path: buildFrame adds none by itself.
 */
#include "wire/SysExFrame.h"

#include "foundation/ConstVar.h"
#include "foundation/Trace.h"

#include <zlib.h>

namespace
{
constexpr int headerlessVariant = 0;
constexpr int commandOffset = 9;
// F0, eight header bytes and four command bytes come before the payload: 1 + 8 + 4 = 13.
constexpr int payloadOffset = 13;

bool frameCarriesHeader()
{
    return ConstVar::getInstance()->getDeviceVariant() == headerlessVariant;
}

juce::MidiMessage buildFrame (MsgKind kind, int command, const Bytes& data, int count)
{
    Bytes body;
    appendFrameStart (body, kind, (juce::uint32) command);
    // The frame carries `count` bytes whatever the array's size: short data are filled up with
    // zeros, surplus data are left out.
    for (int i = 0; i < count; ++i)
        appendNibbles (body, (size_t) i < data.size() ? data[(size_t) i] : (juce::uint8) 0);
    return wrapSysEx (body);
}
} // namespace

juce::MidiMessage createRequestMsg (int command, const Bytes& data, int count)
{
    auto message = buildFrame (MsgKind::request, command, data, count);
    Trace::write ("发送元数据:");
    return message;
}

juce::MidiMessage createWriteMsg (int command, const Bytes& data, int count)
{
    return buildFrame (MsgKind::write, command, data, count);
}

Bytes toNibbles (const Bytes& bytes, int count)
{
    Bytes nibbles;
    for (int i = 0; i < count; ++i)
        appendNibbles (nibbles, (size_t) i < bytes.size() ? bytes[(size_t) i] : (juce::uint8) 0);
    return nibbles;
}

Bytes fromNibbles (const Bytes& nibbles, int count)
{
    auto at = [&nibbles] (int i) { return (size_t) i < nibbles.size() ? (int) nibbles[(size_t) i] : 0; };
    Bytes bytes;
    for (int i = 0; i < count; i += 2)
    {
        // A lone last nibble gets 0 as its partner: 01 02 03 with count 3 gives the bytes 0x12
        // 0x30.
        const int low = i + 1 < count ? at (i + 1) : 0;
        bytes.push_back ((juce::uint8) (at (i) * 16 + low));
    }
    return bytes;
}

juce::uint32 calcCrc32 (const juce::uint8* bytes, size_t length)
{
    return (juce::uint32) crc32_z (0L, bytes, length);
}

juce::uint32 calcCrc32 (const Bytes& bytes, size_t length)
{
    return calcCrc32 (bytes.data(), juce::jmin (length, bytes.size()));
}

void appendFrameStart (Bytes& body, MsgKind kind, juce::uint32 command)
{
    if (frameCarriesHeader())
        ConstVar::appendFrameHeader (body, kind == MsgKind::write ? 1 : 0);
    // The command travels as whole bytes, not as nibbles: 0x13000000 becomes 13 00 00 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        body.push_back ((juce::uint8) (command >> shift));
}

void appendNibbles (Bytes& body, juce::uint8 byte)
{
    body.push_back ((juce::uint8) (byte >> 4));
    body.push_back ((juce::uint8) (byte & 0x0F));
}

void appendCrcNibbles (Bytes& body, juce::uint32 value)
{
    for (int shift = 28; shift >= 0; shift -= 4)
        body.push_back ((juce::uint8) ((value >> shift) & 0x0F));
}

juce::uint32 readCrcNibbles (const juce::uint8* nibbles)
{
    juce::uint32 value = 0;
    // Nothing is masked, so the eight inputs must already be 0 to 15; a larger one would carry
    // into the digit before it.
    for (int i = 0; i < 8; ++i)
        value = (value << 4) + nibbles[i];
    return value;
}

juce::MidiMessage wrapSysEx (const Bytes& body)
{
    return juce::MidiMessage::createSysExMessage (body.data(), (int) body.size());
}

std::optional<juce::uint32> readFrameCommand (const juce::MidiMessage& message)
{
    if (message.getRawDataSize() < payloadOffset)
        return std::nullopt;
    const auto* raw = message.getRawData();
    juce::uint32 command = 0;
    for (int i = commandOffset; i < payloadOffset; ++i)
        command = (command << 8) | raw[i];
    return command;
}

Bytes readFramePayload (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    // Below 14 bytes the end of the range would fall before its start; at exactly 14 the payload
    // is empty too.
    if (size < payloadOffset + 1)
        return {};
    const auto* raw = message.getRawData();
    return Bytes (raw + payloadOffset, raw + size - 1);
}
