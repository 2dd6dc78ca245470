#pragma once

#include "foundation/Bytes.h"

#include <juce_core/juce_core.h>

#include <initializer_list>

/** Frames of the editor and of the device written out byte by byte from their layout: F0, the
    device header with the kind byte (0x11 request, 0x12 write), the command most significant first,
    the fields as they stand in the frame, F7. Nothing here asks the editor's own builders, so a
    frame built here checks them. */
namespace ExpectedFrames
{
constexpr int requestKind = 0x11;
constexpr int writeKind = 0x12;

/** The full frame: header, kind, command, the fields (each one byte), F7. */
Bytes frame (int kind, juce::uint32 command, std::initializer_list<int> fields);
Bytes frame (int kind, juce::uint32 command, const Bytes& fields);

/** A frame of the device, which always sends the write kind. */
Bytes deviceFrame (juce::uint32 command, std::initializer_list<int> fields);

/** Bytes 9 to 12 of a full frame, most significant first; 0 for a frame too short to hold them. */
juce::uint32 commandOf (const Bytes& frame);

/** A reply's own CRC check: bytes 13 to length - 10 against the 8 nibbles before F7. */
bool replyCrcIsValid (const Bytes& reply);

/** The characters as raw bytes, without the terminating zero. */
Bytes text (const char* characters);
} // namespace ExpectedFrames
