#pragma once

#include "foundation/Bytes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>

/** The editor's frames written out byte by byte: F0, the device header with the kind byte (0x11
    request, 0x12 write), the command most significant first, the raw fields, F7. */
namespace EditorFrames
{
constexpr int requestKind = 0x11;
constexpr int writeKind = 0x12;

inline Bytes frame (int kind, juce::uint32 command, std::initializer_list<int> fields)
{
    Bytes bytes { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', (juce::uint8) kind };
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((juce::uint8) (command >> shift));
    for (auto field : fields)
        bytes.push_back ((juce::uint8) field);
    bytes.push_back (0xF7);
    return bytes;
}

inline juce::uint32 commandOf (const Bytes& frame)
{
    if (frame.size() < 13)
        return 0;
    return ((juce::uint32) frame[9] << 24) | ((juce::uint32) frame[10] << 16) |
           ((juce::uint32) frame[11] << 8) | frame[12];
}

inline Bytes bytesOf (const juce::MidiMessage& message)
{
    return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
}
} // namespace EditorFrames
