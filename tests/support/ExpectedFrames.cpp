/*
 * Frames are written out from a fixed layout and read back by position. Both frame overloads begin
 * with the same nine header bytes and four command bytes, so the fields start at index 13, which
 * is also where the CRC check begins to cover a reply.
 */
#include "support/ExpectedFrames.h"

#include "wire/SysExFrame.h"

#include <cstring>

namespace ExpectedFrames
{
namespace
{
constexpr size_t commandOffset = 9;
constexpr size_t payloadOffset = 13;

Bytes frameStart (int kind, juce::uint32 command)
{
    Bytes bytes { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', (juce::uint8) kind };
    // Shifting by 24, 16, 8 and 0 puts the top byte first: 0x13010002 becomes 13 01 00 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((juce::uint8) (command >> shift));
    return bytes;
}
} // namespace

Bytes frame (int kind, juce::uint32 command, std::initializer_list<int> fields)
{
    auto bytes = frameStart (kind, command);
    for (auto field : fields)
        bytes.push_back ((juce::uint8) field);
    bytes.push_back (0xF7);
    return bytes;
}

Bytes frame (int kind, juce::uint32 command, const Bytes& fields)
{
    auto bytes = frameStart (kind, command);
    bytes.insert (bytes.end(), fields.begin(), fields.end());
    bytes.push_back (0xF7);
    return bytes;
}

Bytes deviceFrame (juce::uint32 command, std::initializer_list<int> fields)
{
    return frame (writeKind, command, fields);
}

juce::uint32 commandOf (const Bytes& frame)
{
    if (frame.size() < payloadOffset)
        return 0;
    juce::uint32 command = 0;
    for (size_t i = commandOffset; i < payloadOffset; ++i)
        command = (command << 8) | frame[i];
    return command;
}

bool replyCrcIsValid (const Bytes& reply)
{
    // The shortest reply accepted has 23 bytes: index 13 is the one covered byte, 14 to 21 hold
    // the nibbles and 22 the F7.
    if (reply.size() < payloadOffset + 10)
        return false;
    const Bytes covered (reply.begin() + payloadOffset, reply.end() - 9);
    return calcCrc32 (covered, covered.size()) == readCrcNibbles (reply.data() + reply.size() - 9);
}

Bytes text (const char* characters)
{
    return Bytes (characters, characters + std::strlen (characters));
}
} // namespace ExpectedFrames
