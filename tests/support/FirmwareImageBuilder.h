#pragma once

#include "foundation/Bytes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/**
    Makes firmware ".bin" images: by default a valid image for the device with four small sections of
    distinct bytes, laid out after the header in the file's pair order. Each `with...` call changes one
    section or breaks one field; everything not broken stays consistent (the body sum follows the
    bytes unless it is set).

    Sections are named by their loader id (0, 1, 2, 16).
*/
class FirmwareImageBuilder
{
public:
    FirmwareImageBuilder();

    /** Replaces a section's contents; it is placed after the sections before it in the file. */
    FirmwareImageBuilder& withSection (int sectionId, Bytes content);
    /** Places a section at a stored offset (counted from byte 48); the gap before it is zero-filled. */
    FirmwareImageBuilder& withSectionAt (int sectionId, juce::uint32 storedOffset, Bytes content);
    /** Bytes after the last section, outside the default body. */
    FirmwareImageBuilder& withTrailingBytes (Bytes bytes);

    // Breaking single fields. The table values are written as given; the data does not move.
    FirmwareImageBuilder& withMagic (Bytes fourBytes);
    /** The model field: the bytes given, zero-padded or cut to 16. */
    FirmwareImageBuilder& withModelField (Bytes bytes);
    FirmwareImageBuilder& withBodyLength (juce::uint32 length);
    FirmwareImageBuilder& withBodySumByte (juce::uint8 sum);
    FirmwareImageBuilder& withByte15 (juce::uint8 value);
    FirmwareImageBuilder& withStoredOffset (int sectionId, juce::uint32 storedOffset);
    FirmwareImageBuilder& withStoredLength (int sectionId, juce::uint32 length);
    /** Cuts the finished image to a number of bytes (after the sum has been computed). */
    FirmwareImageBuilder& truncatedTo (size_t size);

    /** The contents of a section as placed in the image. */
    const Bytes& section (int sectionId) const;

    Bytes build() const;
    /** Writes the image to a file and returns the file. */
    juce::File writeTo (const juce::File& file) const;

    /** The file's pair (0 to 3 for pairs 1 to 4) that holds a section id. */
    static int pairOf (int sectionId);

    // The values of the fields that the loader does not use, so tests can see them read in place.
    static constexpr juce::uint16 valueAt8 = 0x0102;
    static constexpr juce::uint16 valueAt10 = 0x0304;
    static constexpr juce::uint16 valueAt12 = 0x0506;
    static constexpr juce::uint8 fieldAt32Fill = 0x5A;

private:
    struct Section
    {
        Bytes content;
        std::optional<juce::uint32> placedAt;
        std::optional<juce::uint32> storedOffset;
        std::optional<juce::uint32> storedLength;
    };

    std::array<Section, 4> pairs; // in file order
    Bytes trailing;
    Bytes magic;
    Bytes modelField;
    std::optional<juce::uint32> bodyLength;
    std::optional<juce::uint8> bodySumByte;
    juce::uint8 byte15 = 0;
    std::optional<size_t> truncation;
};
