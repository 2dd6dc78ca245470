#pragma once

#include "foundation/Bytes.h"
#include "foundation/ModuleIndex.h"

#include <array>
#include <optional>

class PresetModel;

/** The device's preset record: one stored or current preset, 778 bytes, little-endian, packed.

    | offset | size | content                                   |
    |--------|------|-------------------------------------------|
    | 0      | 2    | patch number, bank x 99 + slot            |
    | 2      | 12   | name                                      |
    | 14     | 18   | chain position of each module             |
    | 32     | 36   | effect code of each module                |
    | 68     | 540  | fifteen float parameters of each module   |
    | 608    | 18   | on/off state of each module               |
    | 626    | 4    | tempo, volume                             |
    | 630    | 12   | footswitch targets c11 ... c23            |
    | 642    | 4    | EXP target, EXP volume                    |
    | 646    | 24   | EXP assignments: modules, codes, indexes  |
    | 670    | 32   | EXP volume min, max; assignment min, max  |
    | 702    | 4    | IR number, style                          |
    | 706    | 70   | author (20), notes (50)                   |
    | 776    | 2    | zero                                      |
*/
struct PresetDump
{
    static constexpr int recordSize = 778;
    /** The bytes the decoder reads: all but the two closing zeros. */
    static constexpr int decodedSize = 776;
    static constexpr int nameLength = 12;
    static constexpr int authorLength = 20;
    static constexpr int notesLength = 50;
    static constexpr int parametersPerModule = 15;
    static constexpr int expAssignments = 3;
    static constexpr int ctrlTargets = 6;

    juce::int16 patch = 0;
    std::array<char, nameLength> name {};
    std::array<juce::int16, ModuleIndex::count> positions {};
    std::array<juce::uint32, ModuleIndex::count> codes {};
    std::array<std::array<float, parametersPerModule>, ModuleIndex::count> parameters {};
    std::array<juce::int16, ModuleIndex::count> states {};
    juce::int16 bpm = 0;
    juce::int16 volume = 0;
    std::array<juce::int16, ctrlTargets> ctrl {};
    juce::int16 expTarget = 0;
    juce::int16 expVolume = 0;
    std::array<juce::int16, expAssignments> expModule {};
    std::array<juce::int32, expAssignments> expCode {};
    std::array<juce::int16, expAssignments> expIndex {};
    float expVolumeMin = 0.0f;
    float expVolumeMax = 0.0f;
    std::array<float, expAssignments> expMin {};
    std::array<float, expAssignments> expMax {};
    juce::uint16 irNumber = 0;
    juce::int16 style = 0;
    std::array<char, authorLength> author {};
    std::array<char, notesLength> notes {};

    /** The record read from its bytes; none when fewer than decodedSize are given. The name's
        twelfth character is always 0 after decoding. */
    static std::optional<PresetDump> fromBytes (const juce::uint8* bytes, size_t size);
    static std::optional<PresetDump> fromBytes (const Bytes& bytes);

    /** The record of a preset as the encoder lays it out. Gives modules without a chain position
        their own index (stored in the preset). */
    static PresetDump fromPreset (PresetModel& preset);

    /** The 778 bytes. */
    Bytes toBytes() const;

    /** The record's nibble bytes followed by the 8 nibbles of their CRC-32, as a transfer carries it. */
    static Bytes toTransferNibbles (const Bytes& record);
    /** The CRC-32 of the record's nibble bytes. */
    static juce::uint32 transferCrc (const Bytes& record);

    /** A text field as the decoder reads it: up to the first byte that is 0 or outside 0x20 to 0x7E,
        at most maxLength bytes. */
    static juce::String readText (const char* bytes, int maxLength);
    /** A text field as the encoder writes it: the low 8 bits of each character, zero-padded, cut. */
    static void writeText (char* bytes, int length, const juce::String& text);
};
