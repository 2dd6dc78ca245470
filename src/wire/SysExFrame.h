#pragma once

#include "foundation/Bytes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** The kind byte of an outbound device frame. */
enum class MsgKind : juce::uint8
{
    request = 0x11, // asks the device for data
    write = 0x12    // sets a value or carries data
};

/** The request frame of a command with `count` data bytes, each sent as two nibble bytes.
    The device header is left out while the device variant is nonzero. Prints "发送元数据:". */
juce::MidiMessage createRequestMsg (int command, const Bytes& data, int count);

/** The same as createRequestMsg with the write kind, and silent. */
juce::MidiMessage createWriteMsg (int command, const Bytes& data, int count);

/** 2 x count bytes: each byte b as b >> 4, then b & 0x0F; positions past the array count as 0. */
Bytes toNibbles (const Bytes& bytes, int count);

/** Joins (high, low) nibble pairs; n nibbles give (n + 1) / 2 bytes, a lone last nibble the high half. */
Bytes fromNibbles (const Bytes& nibbles, int count);

/** The standard reflected CRC-32 (zlib's crc32), which the protocol takes over nibble-encoded data. */
juce::uint32 calcCrc32 (const juce::uint8* bytes, size_t length);
/** The CRC-32 over the first `length` bytes (at most the array's size). */
juce::uint32 calcCrc32 (const Bytes& bytes, size_t length);

/** Appends the device header (while the device variant is 0) and the command, most significant first. */
void appendFrameStart (Bytes& body, MsgKind kind, juce::uint32 command);

/** Appends one data byte as its high nibble, then its low nibble. */
void appendNibbles (Bytes& body, juce::uint8 byte);

/** Appends a 32-bit value as 8 nibble bytes, most significant nibble first (the CRC's wire form). */
void appendCrcNibbles (Bytes& body, juce::uint32 value);

/** Reads 8 nibble bytes, most significant nibble first. */
juce::uint32 readCrcNibbles (const juce::uint8* nibbles);

/** F0, the body, F7. */
juce::MidiMessage wrapSysEx (const Bytes& body);

/** The command of an inbound full-form frame (bytes 9 to 12); none when the message is shorter than 13. */
std::optional<juce::uint32> readFrameCommand (const juce::MidiMessage& message);

/** The payload of an inbound full-form frame: byte 13 up to the byte before the closing F7. */
Bytes readFramePayload (const juce::MidiMessage& message);
