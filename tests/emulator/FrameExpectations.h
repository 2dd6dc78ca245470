#pragma once

#include "foundation/Bytes.h"
#include "wire/SysExFrame.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>
#include <initializer_list>

/** Expected device frames written out byte by byte, as the protocol lays them out. */
namespace FrameExpectations
{
/** F0, the device header in its write form, the command most significant first, the payload, F7. */
inline Bytes deviceFrame (juce::uint32 command, std::initializer_list<int> payload)
{
    Bytes bytes { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x12 };
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((juce::uint8) (command >> shift));
    for (auto byte : payload)
        bytes.push_back ((juce::uint8) byte);
    bytes.push_back (0xF7);
    return bytes;
}

inline Bytes bytesOf (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    return Bytes (raw, raw + message.getRawDataSize());
}

/** The reply's own CRC check: bytes 13 to length - 10 against the 8 nibbles before F7. */
inline bool replyCrcIsValid (const Bytes& reply)
{
    if (reply.size() < 23)
        return false;
    const Bytes covered (reply.begin() + 13, reply.end() - 9);
    return calcCrc32 (covered, covered.size()) == readCrcNibbles (reply.data() + reply.size() - 9);
}

inline Bytes payloadOf (const Bytes& frame)
{
    return frame.size() < 14 ? Bytes() : Bytes (frame.begin() + 13, frame.end() - 1);
}

inline Bytes text (const char* characters)
{
    return Bytes (characters, characters + std::strlen (characters));
}
} // namespace FrameExpectations
