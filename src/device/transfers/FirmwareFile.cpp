/*
 * Turns the bytes of a firmware file into a checked image and hands out its four sections in
 * loader order. A load reads the whole file and passes the bytes to fromBytes, which decodes the
 * header, runs checkImage over header and bytes together, and keeps the bytes only when the
 * verdict is accepted. Section lengths, bytes and packet counts all depend on that verdict, so a
 * refused image gives 0 or nothing while its header and verdict stay readable.
 */
#include "device/transfers/FirmwareFile.h"

#include "foundation/ConstVar.h"

namespace
{
constexpr juce::uint8 expectedMagic[] = { 'F', 'R', 'M', 'W' };
constexpr size_t bodySumOffset = 14;

/** The file's pairs 1, 2, 3, 4 go to loader positions 0, 3, 1, 2. */
constexpr int loaderPositionOfPair[FirmwareHeader::sectionCount] = { 0, 3, 1, 2 };

/** Reads little-endian fields in file order; a field that runs past the end reads as 0. */
class FieldReader
{
public:
    explicit FieldReader (const Bytes& source)
        : bytes (source)
    {
    }

    juce::uint32 next (size_t size)
    {
        juce::uint32 value = 0;
        // Goes from the last byte of the field to the first, so the bytes 34 12 become 0x12 and
        // then 0x1234.
        if (position + size <= bytes.size())
            for (size_t i = size; i-- > 0;)
                value = (value << 8) | bytes[position + i];
        // Moves on even when the field was missing, so every later field of a short file reads as
        // 0 too.
        position += size;
        return value;
    }

    template <size_t count>
    std::array<juce::uint8, count> nextArray()
    {
        std::array<juce::uint8, count> field {};
        if (position + count <= bytes.size())
            std::copy_n (bytes.begin() + (std::ptrdiff_t) position, count, field.begin());
        position += count;
        return field;
    }

private:
    const Bytes& bytes;
    size_t position = 0;
};

bool readWholeFile (const juce::File& file, Bytes& bytes)
{
    if (! file.existsAsFile() || file.getSize() > FirmwareFile::maxFileSize)
        return false;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return false;

    // Measured again on the opened stream, since the file may have changed after the first look;
    // the limit also keeps the cast to int in range.
    const auto size = stream.getTotalLength();
    if (size < 0 || size > FirmwareFile::maxFileSize)
        return false;

    bytes.resize ((size_t) size);
    return size == 0 || stream.read (bytes.data(), (int) size) == (int) size;
}

std::array<juce::uint8, 16> expectedModelField()
{
    // Zero-filled first, so a short name is compared together with its padding; of a name longer
    // than 16 bytes only the first 16 count.
    std::array<juce::uint8, 16> field {};
    const auto name = ConstVar::getInstance()->getDeviceModelName().toStdString();
    std::copy_n (name.begin(), std::min (name.size(), field.size()), field.begin());
    return field;
}

bool liesInside (juce::uint64 start, juce::uint64 length, size_t fileSize)
{
    // Both come from 32-bit fields, so the sum cannot wrap in 64 bits.
    return start + length <= (juce::uint64) fileSize;
}

// Needs a body already known to lie inside the bytes, as the loop does not test for their end. The
// sum wraps at 256: 200 + 100 gives 44, and an empty body gives 0.
juce::uint8 sumOfBody (const Bytes& bytes, juce::uint32 bodyLength)
{
    juce::uint8 sum = 0;
    const auto begin = bytes.begin() + FirmwareHeader::bodyStart;
    for (auto it = begin; it != begin + (std::ptrdiff_t) bodyLength; ++it)
        sum = (juce::uint8) (sum + *it);
    return sum;
}
} // namespace

FirmwareHeader readFirmwareHeader (const Bytes& fileBytes)
{
    FieldReader reader (fileBytes);
    FirmwareHeader header;
    header.magic = reader.nextArray<4>();
    header.bodyLength = reader.next (4);
    header.valueAt8 = (juce::uint16) reader.next (2);
    header.valueAt10 = (juce::uint16) reader.next (2);
    header.valueAt12 = (juce::uint16) reader.next (2);
    header.bodySum = (juce::uint16) reader.next (2);
    header.model = reader.nextArray<16>();
    header.fieldAt32 = reader.nextArray<16>();

    for (int pair = 0; pair < FirmwareHeader::sectionCount; ++pair)
    {
        auto& section = header.sections[(size_t) loaderPositionOfPair[pair]];
        // A stored 32 means file offset 80, the first byte after the header. Widening before the
        // addition keeps a large offset from wrapping to a small one that would pass the range
        // check.
        section.offset = (juce::uint64) reader.next (4) + FirmwareHeader::bodyStart;
        section.length = reader.next (4);
    }
    return header;
}

FirmwareHeader readFirmwareHeader (const juce::File& file)
{
    // Only the header is needed, so even a file too large to load has its fields read.
    Bytes bytes;
    if (file.existsAsFile())
    {
        juce::FileInputStream stream (file);
        if (stream.openedOk())
        {
            bytes.resize (FirmwareHeader::size);
            bytes.resize ((size_t) juce::jmax (0, stream.read (bytes.data(), FirmwareHeader::size)));
        }
    }
    return readFirmwareHeader (bytes);
}

bool checkFirmwareFile (const juce::File& file)
{
    return FirmwareFile::load (file).isAcceptable();
}

FirmwareFile FirmwareFile::load (const juce::File& file)
{
    Bytes bytes;
    if (! readWholeFile (file, bytes))
        return {};
    return fromBytes (std::move (bytes));
}

FirmwareFile FirmwareFile::fromBytes (Bytes fileBytes)
{
    FirmwareFile firmware;
    firmware.header = readFirmwareHeader (fileBytes);
    firmware.check = checkImage (fileBytes, firmware.header);
    if (firmware.isAcceptable())
        firmware.contents = std::move (fileBytes);
    return firmware;
}

FirmwareCheck FirmwareFile::checkImage (const Bytes& bytes, const FirmwareHeader& header)
{
    if (! std::equal (header.magic.begin(), header.magic.end(), std::begin (expectedMagic)))
        return FirmwareCheck::wrongMagic;
    if (header.model != expectedModelField())
        return FirmwareCheck::wrongModel;
    // From here on the bytes are indexed directly, so the header must be complete. The tests above
    // use the decoded fields, which is why a file too short for the magic gives wrongMagic and not
    // truncatedHeader.
    if (bytes.size() < (size_t) FirmwareHeader::size)
        return FirmwareCheck::truncatedHeader;
    if (! liesInside (FirmwareHeader::bodyStart, header.bodyLength, bytes.size()))
        return FirmwareCheck::bodyOutsideFile;
    if (sumOfBody (bytes, header.bodyLength) != bytes[bodySumOffset])
        return FirmwareCheck::wrongBodySum;

    // An empty section may carry an offset outside the file, because no byte is taken from it.
    for (const auto& section : header.sections)
        if (section.length > 0 && ! liesInside (section.offset, section.length, bytes.size()))
            return FirmwareCheck::sectionOutsideFile;

    return FirmwareCheck::accepted;
}

bool FirmwareFile::isValidPosition (int position) noexcept
{
    return position >= 0 && position < FirmwareHeader::sectionCount;
}

int FirmwareFile::sectionIdAt (int position) noexcept
{
    // One past the last position gives fwSectionsDone, which is how the update learns that no
    // section follows.
    return isValidPosition (position) ? fwSectionOrder[(size_t) position] : (int) fwSectionsDone;
}

juce::uint32 FirmwareFile::getSectionLength (int position) const noexcept
{
    if (! isAcceptable() || ! isValidPosition (position))
        return 0;
    return header.sections[(size_t) position].length;
}

Bytes FirmwareFile::getSectionBytes (int position) const
{
    const auto length = getSectionLength (position);
    if (length == 0)
        return {};

    // The check has placed every non-empty section inside the contents.
    const auto begin = contents.begin() + (std::ptrdiff_t) header.sections[(size_t) position].offset;
    return Bytes (begin, begin + (std::ptrdiff_t) length);
}

int FirmwareFile::getPacketCount (int position, int packetSize) const noexcept
{
    if (packetSize <= 0)
        return 0;
    // Rounded up: 1000 bytes in packets of 256 give (1000 + 255) / 256 = 4, and a length of 0
    // gives 0.
    const auto length = (juce::uint64) getSectionLength (position);
    // A section lies inside a file of at most maxFileSize bytes, so the count fits an int.
    return (int) ((length + (juce::uint64) packetSize - 1) / (juce::uint64) packetSize);
}
