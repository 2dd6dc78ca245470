/*
 * The with... calls only store contents and overrides; build lays out a fresh image from them each
 * time and leaves the builder unchanged. Sections are placed first, then the body length is
 * settled, then the sum is taken over that length, and the cut comes last. An override replaces
 * the value written in its field, while the section bytes stay where the layout put them.
 */
#include "support/FirmwareImageBuilder.h"

#include <stdexcept>

namespace
{
constexpr size_t headerSize = 80;
constexpr size_t bodyStart = 48;

// Writes in place and does not grow the image, so offset + size must already fit. The value 0x0102
// at offset 8 gives 02 at byte 8 and 01 at byte 9.
void putLittleEndian (Bytes& image, size_t offset, juce::uint32 value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        image[offset + i] = (juce::uint8) (value >> (8 * i));
}

// Grows the image with zeros when the bytes end past it, which is what fills the gap before a
// section placed further on.
void putBytes (Bytes& image, size_t offset, const Bytes& bytes)
{
    if (image.size() < offset + bytes.size())
        image.resize (offset + bytes.size(), 0);
    std::copy (bytes.begin(), bytes.end(), image.begin() + (std::ptrdiff_t) offset);
}
} // namespace

FirmwareImageBuilder::FirmwareImageBuilder()
    : magic { 'F', 'R', 'M', 'W' }
    , modelField { 'V', 'Z', 'L', '5', '0' }
{
    for (int id : { 0, 1, 2, 16 })
    {
        Bytes content;
        for (int i = 0; i < 24 + id; ++i)
            content.push_back ((juce::uint8) (i ^ (id * 11 + 0x55))); // no two sections alike
        pairs[(size_t) pairOf (id)].content = std::move (content);
    }
}

// The file order of the ids is 0, 16, 1, 2. An unknown id throws, so a result can index the pairs
// array without a further check.
int FirmwareImageBuilder::pairOf (int sectionId)
{
    switch (sectionId)
    {
    case 0:
        return 0;
    case 16:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        throw std::invalid_argument ("no firmware section with id " + std::to_string (sectionId));
    }
}

// Drops an earlier fixed placement, so the section follows the others again. Stored offset and
// length overrides stay in force.
FirmwareImageBuilder& FirmwareImageBuilder::withSection (int sectionId, Bytes content)
{
    auto& section = pairs[(size_t) pairOf (sectionId)];
    section.content = std::move (content);
    section.placedAt.reset();
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::withSectionAt (int sectionId, juce::uint32 storedOffset,
                                                           Bytes content)
{
    auto& section = pairs[(size_t) pairOf (sectionId)];
    section.content = std::move (content);
    section.placedAt = storedOffset;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::withTrailingBytes (Bytes bytes)
{
    trailing = std::move (bytes);
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::withMagic (Bytes fourBytes)
{
    // Exactly four bytes, so the magic stays clear of the length field at byte 4.
    fourBytes.resize (4, 0);
    magic = std::move (fourBytes);
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::withModelField (Bytes bytes)
{
    modelField = std::move (bytes);
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::withBodyLength (juce::uint32 length)
{
    bodyLength = length;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::withBodySumByte (juce::uint8 sum)
{
    bodySumByte = sum;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::withByte15 (juce::uint8 value)
{
    byte15 = value;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::withStoredOffset (int sectionId, juce::uint32 storedOffset)
{
    pairs[(size_t) pairOf (sectionId)].storedOffset = storedOffset;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::withStoredLength (int sectionId, juce::uint32 length)
{
    pairs[(size_t) pairOf (sectionId)].storedLength = length;
    return *this;
}

FirmwareImageBuilder& FirmwareImageBuilder::truncatedTo (size_t size)
{
    truncation = size;
    return *this;
}

const Bytes& FirmwareImageBuilder::section (int sectionId) const
{
    return pairs[(size_t) pairOf (sectionId)].content;
}

Bytes FirmwareImageBuilder::build() const
{
    Bytes image (headerSize, 0);
    putBytes (image, 0, magic);
    putLittleEndian (image, 8, valueAt8, 2);
    putLittleEndian (image, 10, valueAt10, 2);
    putLittleEndian (image, 12, valueAt12, 2);
    for (size_t i = 0; i < 16; ++i)
        image[16 + i] = i < modelField.size() ? modelField[i] : 0;
    std::fill (image.begin() + 32, image.begin() + 48, fieldAt32Fill);

    // Offsets count from byte 48, and the table of four 8-byte entries fills bytes 48 to 79. The
    // first free offset is therefore 32, which is byte 80 of the file.
    size_t cursor = headerSize - bodyStart;
    for (size_t pair = 0; pair < pairs.size(); ++pair)
    {
        const auto& section = pairs[pair];
        const size_t placed = section.placedAt.value_or ((juce::uint32) cursor);
        putBytes (image, bodyStart + placed, section.content);
        // The maximum keeps the cursor from moving back when a section is placed before the end of
        // an earlier one. The default sections of 24, 40, 25 and 26 bytes land at offsets 32, 56,
        // 96 and 121, and the cursor ends at 147.
        cursor = std::max (cursor, placed + section.content.size());

        const auto entry = bodyStart + 8 * pair;
        putLittleEndian (image, entry, section.storedOffset.value_or ((juce::uint32) placed), 4);
        putLittleEndian (image, entry + 4,
                         section.storedLength.value_or ((juce::uint32) section.content.size()), 4);
    }

    // Measured before the trailing bytes are added, so they stay out of the default length. A
    // larger length override can still bring them into the sum.
    const auto body = (juce::uint32) (image.size() - bodyStart);
    putBytes (image, image.size(), trailing);

    const auto length = bodyLength.value_or (body);
    putLittleEndian (image, 4, length, 4);

    juce::uint8 sum = 0;
    // The sum covers the section table as well as the contents, modulo 256, and stops at the end
    // of the image if the length says more. Byte 14 lies before the summed range, so storing the
    // sum there does not alter it.
    for (size_t i = bodyStart; i < image.size() && i - bodyStart < length; ++i)
        sum = (juce::uint8) (sum + image[i]);
    image[14] = bodySumByte.value_or (sum);
    image[15] = byte15;

    // Only shortens: a size beyond the end of the image leaves it whole.
    if (truncation && *truncation < image.size())
        image.resize (*truncation);
    return image;
}

juce::File FirmwareImageBuilder::writeTo (const juce::File& file) const
{
    const auto image = build();
    if (! file.replaceWithData (image.data(), image.size()))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
    return file;
}
