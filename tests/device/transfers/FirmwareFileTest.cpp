/*
 * Checks how firmware images are accepted or refused and how the sections of an accepted one are
 * handed out. Most images come from FirmwareImageBuilder, which starts from a valid image and lets
 * a test spoil one detail; two tests lay the bytes out by hand, so a mistake shared by builder and
 * loader would still show. Images reach the code through a file in a scratch folder, through
 * memory, or both, and the results have to agree. A refused image must also give out no section
 * data, which expectNothingToSend checks.
 */
#include "device/transfers/FirmwareFile.h"

#include "support/FirmwareImageBuilder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages instead of a bare number. The value is used directly as an index, so the names must
// stay in the order of the enumerators, with one entry for each of them.
void PrintTo (FirmwareCheck check, std::ostream* out)
{
    const char* const names[] = {
        "accepted",        "unreadable",      "wrongMagic",   "wrongModel",
        "truncatedHeader", "bodyOutsideFile", "wrongBodySum", "sectionOutsideFile"
    };
    *out << names[(int) check];
}

namespace
{
// GoogleTest builds a new fixture object for each test, so every test starts with its own call for
// a scratch folder and deletes it at the end.
struct FirmwareFileTest : ::testing::Test
{
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const FirmwareImageBuilder& builder, const char* name = "firmware.bin")
    {
        return builder.writeTo (folder.getChildFile (name));
    }

    // Writes the bytes exactly as given, for images that must not pass through the builder.
    juce::File write (const Bytes& image)
    {
        auto file = folder.getChildFile ("hand-built.bin");
        file.replaceWithData (image.data(), image.size());
        return file;
    }

    // After a refusal each section position must look empty. The packet size of 64 is a usable
    // one, so a count of 0 here comes from the refusal and not from the size.
    static void expectNothingToSend (const FirmwareFile& firmware)
    {
        for (int position = 0; position < FirmwareHeader::sectionCount; ++position)
        {
            EXPECT_TRUE (firmware.getSectionBytes (position).empty()) << "position " << position;
            EXPECT_EQ (firmware.getSectionLength (position), 0u);
            EXPECT_EQ (firmware.getPacketCount (position, 64), 0);
        }
    }

    juce::File folder = TestPaths::makeScratchFolder ("firmware");
};

/** An image written by hand, independent of the builder: header, section table, zero-filled to a size. */
Bytes handBuiltImage (const std::array<std::pair<juce::uint32, juce::uint32>, 4>& table, size_t size)
{
    // The table fills bytes 48 to 79, so size must be at least 80 or the loops below write past
    // the end.
    Bytes image (size, 0);
    const char header[] = "FRMW";
    std::copy_n (header, 4, image.begin());
    const char model[] = "VZL50";
    // Only the five letters are copied; the zero fill supplies the rest of the model field, which
    // has to be zero for the image to be accepted.
    std::copy_n (model, 5, image.begin() + 16);
    for (size_t pair = 0; pair < table.size(); ++pair)
        for (size_t i = 0; i < 4; ++i)
        {
            // Each pair is the stored offset followed by the length, both least significant byte
            // first: 1000 (0x3E8) is written as E8 03 00 00.
            image[48 + 8 * pair + i] = (juce::uint8) (table[pair].first >> (8 * i));
            image[52 + 8 * pair + i] = (juce::uint8) (table[pair].second >> (8 * i));
        }
    return image;
}

// Bytes 4 to 7 hold the body length, least significant byte first. The body starts at byte 48, so
// an image whose body runs to its end needs its size minus 48.
void setBodyLength (Bytes& image, juce::uint32 length)
{
    for (size_t i = 0; i < 4; ++i)
        image[4 + i] = (juce::uint8) (length >> (8 * i));
}

// Adds up everything to the end of the image, which equals the body's sum only while no bytes
// trail the body.
unsigned sumFrom48 (const Bytes& image)
{
    unsigned sum = 0;
    for (size_t i = 48; i < image.size(); ++i)
        sum += image[i];
    return sum;
}
} // namespace

// Each case changes a valid image and names the one result expected. The cut files also pin the
// order of the checks: a file too short for the whole header is still reported by its magic or
// model first when the cut spoils those.
TEST_F (FirmwareFileTest, FilesThatPassAndFilesThatAreRefused)
{
    using Change = std::function<void (FirmwareImageBuilder&)>;
    struct Case
    {
        const char* name;
        Change change;
        FirmwareCheck expected;
    };
    using FC = FirmwareCheck;

    // The header with its section table is 80 bytes, so a cut at 79 is the longest truncated
    // header. A body length of size - 48 just fits, which makes size - 47 one too many. 0xFFFFFFD0
    // is 2^32 - 48, so adding the base of 48 in 32 bits would give 0 and slip through a careless
    // range check.
    const Case cases[] = {
        { "valid image", [] (auto&) {}, FC::accepted },
        { "byte 15 is ignored", [] (auto& b) { b.withByte15 (0xAB); }, FC::accepted },
        { "bytes after the body are not summed",
          [] (auto& b) {
              // These add 6 to a sum that wrongly ran to the end of the file, enough to change its
              // low byte.
              b.withTrailingBytes ({ 1, 2, 3 });
          },
          FC::accepted },
        { "empty section", [] (auto& b) { b.withSection (1, {}); }, FC::accepted },
        { "empty section pointing past the end",
          [] (auto& b) { b.withSection (2, {}).withStoredOffset (2, 0xFFFFFFFF); }, FC::accepted },
        { "body shorter than the file", [] (auto& b) { b.withBodyLength (40); }, FC::accepted },

        { "wrong magic",
          [] (auto& b) {
              b.withMagic ({ 'F', 'R', 'M', 'V' });
          },
          FC::wrongMagic },
        { "lower-case magic",
          [] (auto& b) {
              b.withMagic ({ 'f', 'r', 'm', 'w' });
          },
          FC::wrongMagic },
        { "model with a space after it",
          [] (auto& b) {
              b.withModelField ({ 'V', 'Z', 'L', '5', '0', ' ' });
          },
          FC::wrongModel },
        { "model with a byte at its very end",
          [] (auto& b) {
              // The 1 is the sixteenth byte, behind ten zeros: the whole field is compared, not
              // just the text up to its first zero.
              b.withModelField ({ 'V', 'Z', 'L', '5', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 });
          },
          FC::wrongModel },
        { "other model",
          [] (auto& b) {
              b.withModelField ({ 'V', 'Z', 'L', '-', '5', '0' });
          },
          FC::wrongModel },
        { "empty model", [] (auto& b) { b.withModelField ({}); }, FC::wrongModel },
        { "body sum off by one",
          [] (auto& b) { b.withBodySumByte ((juce::uint8) (FirmwareImageBuilder().build()[14] + 1)); },
          FC::wrongBodySum },
        { "body one byte past the end",
          [] (auto& b) { b.withBodyLength ((juce::uint32) FirmwareImageBuilder().build().size() - 47); },
          FC::bodyOutsideFile },
        { "body length 0xFFFFFFFF (wraps to 47 in 32 bits)", [] (auto& b) { b.withBodyLength (0xFFFFFFFF); },
          FC::bodyOutsideFile },
        { "body length that wraps to 0 in 32 bits", [] (auto& b) { b.withBodyLength (0xFFFFFFD0); },
          FC::bodyOutsideFile },
        { "file cut inside a section", [] (auto& b) { b.truncatedTo (100); }, FC::bodyOutsideFile },
        { "file cut inside the section table", [] (auto& b) { b.truncatedTo (79); }, FC::truncatedHeader },
        { "file cut inside the model field", [] (auto& b) { b.truncatedTo (20); }, FC::wrongModel },
        { "file cut inside the magic", [] (auto& b) { b.truncatedTo (3); }, FC::wrongMagic },
        { "section one byte past the end",
          [] (auto& b) { b.withStoredLength (2, (juce::uint32) b.section (2).size() + 1); },
          FC::sectionOutsideFile },
        { "section length 0xFFFFFFFF", [] (auto& b) { b.withStoredLength (16, 0xFFFFFFFF); },
          FC::sectionOutsideFile },
        { "section offset past the end", [] (auto& b) { b.withStoredOffset (0, 5000); },
          FC::sectionOutsideFile },
        { "section offset that wraps to 0 in 32 bits", [] (auto& b) { b.withStoredOffset (1, 0xFFFFFFD0); },
          FC::sectionOutsideFile },
        { "section past the end, outside the summed body",
          [] (auto& b) { b.withBodyLength (32).withStoredLength (16, 100000); }, FC::sectionOutsideFile },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh builder per case keeps one case's change from leaking into the next.
        FirmwareImageBuilder builder;
        c.change (builder);
        const auto file = write (builder);

        const auto firmware = FirmwareFile::load (file);
        EXPECT_EQ (firmware.getCheck(), c.expected);
        // The yes-or-no check must agree with the detailed result: true for accepted and false for
        // every kind of refusal.
        EXPECT_EQ (checkFirmwareFile (file), c.expected == FC::accepted);
        // The same image from memory has to give the same verdict as from disk.
        EXPECT_EQ (FirmwareFile::fromBytes (builder.build()).getCheck(), c.expected);
        if (c.expected != FC::accepted)
            expectNothingToSend (firmware);
    }
}

TEST_F (FirmwareFileTest, UnreadableFilesAreRefused)
{
    // Has to exist with no content, as the last check tells an empty file apart from a missing
    // one.
    const auto empty = folder.getChildFile ("empty.bin");
    empty.create();
    const auto directory = folder.getChildFile ("folder.bin");
    directory.createDirectory();

    const std::pair<const char*, juce::File> cases[] = {
        { "missing file", folder.getChildFile ("missing.bin") },
        { "directory", directory },
        { "no path", juce::File() },
    };
    for (const auto& [name, file] : cases)
    {
        SCOPED_TRACE (name);
        const auto firmware = FirmwareFile::load (file);
        EXPECT_EQ (firmware.getCheck(), FirmwareCheck::unreadable);
        EXPECT_FALSE (checkFirmwareFile (file));
        expectNothingToSend (firmware);
        // A header that can't be read comes back with zeros, so callers get a defined value even
        // without a file.
        EXPECT_EQ (readFirmwareHeader (file).bodyLength, 0u);
    }

    // Too large to be firmware: refused before it is read, though its header can still be looked at.
    const auto huge = write (FirmwareImageBuilder(), "huge.bin");
    // Growing the file this way appends zeros after the valid image and makes it one byte larger
    // than the limit, without building such an image in memory.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), FirmwareFile::maxFileSize + 1);
    EXPECT_EQ (FirmwareFile::load (huge).getCheck(), FirmwareCheck::unreadable);
    EXPECT_EQ (readFirmwareHeader (huge).magic[0], 'F');

    // A readable empty file reads as zeros and fails on its magic.
    EXPECT_EQ (FirmwareFile::load (empty).getCheck(), FirmwareCheck::wrongMagic);
}

TEST_F (FirmwareFileTest, SectionsComeInLoaderOrderWithTheirBytes)
{
    FirmwareImageBuilder builder;
    const auto firmware = FirmwareFile::load (write (builder));
    ASSERT_TRUE (firmware.isAcceptable());

    // Position and section id are different numbers: position 3 is the section with id 16.
    const int expectedIds[] = { 0, 1, 2, 16 };
    for (int position = 0; position < 4; ++position)
    {
        SCOPED_TRACE (position);
        const int id = expectedIds[position];
        EXPECT_EQ (FirmwareFile::sectionIdAt (position), id);
        EXPECT_EQ (fwSectionOrder[(size_t) position], id);
        EXPECT_EQ (firmware.getSectionBytes (position), builder.section (id));
        EXPECT_EQ (firmware.getSectionLength (position), builder.section (id).size());
    }
    // Positions on either side of 0 to 3 give the end marker, so a caller can step through
    // positions until it meets it.
    EXPECT_EQ (FirmwareFile::sectionIdAt (4), fwSectionsDone);
    EXPECT_EQ (FirmwareFile::sectionIdAt (-1), fwSectionsDone);
    EXPECT_TRUE (firmware.getSectionBytes (4).empty());
}

TEST_F (FirmwareFileTest, HandBuiltPairsAreSentAsPair1Pair3Pair4Pair2)
{
    // Stored offsets count from byte 48: 32 is file offset 80, 1000 is 1048.
    auto image = handBuiltImage ({ { { 32, 4 }, { 1000, 3 }, { 36, 2 }, { 38, 1 } } }, 1051);
    // The high digit of each byte names its pair, so a section taken from the wrong place is easy
    // to recognise in a failure.
    const Bytes pair1 { 0x11, 0x12, 0x13, 0x14 }, pair2 { 0x21, 0x22, 0x23 }, pair3 { 0x31, 0x32 },
        pair4 { 0x41 };
    std::copy (pair1.begin(), pair1.end(), image.begin() + 80);
    std::copy (pair3.begin(), pair3.end(), image.begin() + 84);
    std::copy (pair4.begin(), pair4.end(), image.begin() + 86);
    std::copy (pair2.begin(), pair2.end(), image.begin() + 1048);
    setBodyLength (image, 1051 - 48);
    // The sum is taken once all contents are in place. The length and sum fields lie before byte
    // 48 and don't affect it; the cast keeps the low byte, the only one compared.
    image[14] = (juce::uint8) sumFrom48 (image);

    const auto firmware = FirmwareFile::load (write (image));
    ASSERT_EQ (firmware.getCheck(), FirmwareCheck::accepted);
    EXPECT_EQ (firmware.getHeader().sections[0].offset, 80u);
    // The header lists the sections in loader order with offsets already counted from the start of
    // the file, so the table's second pair appears last, at 1000 + 48.
    EXPECT_EQ (firmware.getHeader().sections[3].offset, 1048u);
    EXPECT_EQ (firmware.getSectionBytes (0), pair1);
    EXPECT_EQ (firmware.getSectionBytes (1), pair3);
    EXPECT_EQ (firmware.getSectionBytes (2), pair4);
    EXPECT_EQ (firmware.getSectionBytes (3), pair2);
}

TEST_F (FirmwareFileTest, OnlyTheLowByteOfTheSumIsChecked)
{
    // Section table 0x20 + 0x13, then 18 x 0xFF and 0x13: the body adds up to 0x1234.
    auto image = handBuiltImage ({ { { 32, 19 }, { 0, 0 }, { 0, 0 }, { 0, 0 } } }, 99);
    std::fill (image.begin() + 80, image.begin() + 98, 0xFF);
    image[98] = 0x13;
    setBodyLength (image, 99 - 48);
    ASSERT_EQ (sumFrom48 (image), 0x1234u);

    image[14] = 0x34;
    image[15] = 0x12;
    EXPECT_EQ (FirmwareFile::fromBytes (image).getCheck(), FirmwareCheck::accepted);

    image[15] = 0x00;
    EXPECT_EQ (FirmwareFile::fromBytes (image).getCheck(), FirmwareCheck::accepted);

    // With the two bytes swapped the image is refused, which shows that byte 14 is the one
    // compared and that it holds the low half.
    image[14] = 0x12;
    image[15] = 0x34;
    EXPECT_EQ (FirmwareFile::fromBytes (image).getCheck(), FirmwareCheck::wrongBodySum);
}

TEST_F (FirmwareFileTest, HeaderFieldsAreReadInPlace)
{
    FirmwareImageBuilder builder;
    builder.withByte15 (0x77).withTrailingBytes ({ 9, 9 });
    const auto image = builder.build();
    const auto header = readFirmwareHeader (write (builder));

    EXPECT_EQ (juce::String::fromUTF8 ((const char*) header.magic.data(), 4), "FRMW");
    // The two trailing bytes belong to the file but not to the body, hence the extra 2.
    EXPECT_EQ (header.bodyLength, image.size() - 48 - 2);
    EXPECT_EQ (header.valueAt8, FirmwareImageBuilder::valueAt8);
    EXPECT_EQ (header.valueAt10, FirmwareImageBuilder::valueAt10);
    EXPECT_EQ (header.valueAt12, FirmwareImageBuilder::valueAt12);
    // Byte 15 is the high half of the 16-bit field: it is read into the header although the
    // acceptance check ignores it.
    EXPECT_EQ (header.bodySum, 0x7700 | image[14]);
    EXPECT_EQ (header.model[4], '0');
    EXPECT_EQ (header.model[5], 0);
    EXPECT_EQ (header.fieldAt32[15], FirmwareImageBuilder::fieldAt32Fill);
    EXPECT_EQ (header.sections[0].offset, 80u); // the first section follows the header
    EXPECT_EQ (header.sections[0].length, builder.section (0).size());

    // A short file: the fields it reaches are read, the rest are 0.
    const auto shortHeader = readFirmwareHeader (Bytes (image.begin(), image.begin() + 20));
    EXPECT_EQ (shortHeader.bodyLength, header.bodyLength);
    EXPECT_EQ (shortHeader.bodySum, header.bodySum);
    // The 20 bytes do include the first four letters of the model, yet a field that is only partly
    // there reads as all zeros.
    EXPECT_EQ (shortHeader.model, decltype (shortHeader.model) {});
    EXPECT_EQ (shortHeader.sections[3].length, 0u);
    // A missing offset is stored as 0 and still gets the base of 48 added.
    EXPECT_EQ (shortHeader.sections[3].offset, 48u);
}

TEST_F (FirmwareFileTest, PacketCountsRoundUp)
{
    FirmwareImageBuilder builder;
    // The sizes sit around a multiple of 64: 1024 is exactly 16 packets, 1025 needs a seventeenth
    // for its last byte.
    builder.withSection (0, Bytes (1000, 0x42)).withSection (1, Bytes (1024, 0x43)).withSection (2, {});
    builder.withSection (16, Bytes (1025, 0x44));
    const auto firmware = FirmwareFile::fromBytes (builder.build());
    ASSERT_TRUE (firmware.isAcceptable());

    EXPECT_EQ (firmware.getPacketCount (0, 64), 16); // 15 full packets and one of 40 bytes
    EXPECT_EQ (firmware.getPacketCount (1, 64), 16);
    EXPECT_EQ (firmware.getPacketCount (2, 64), 0);
    EXPECT_EQ (firmware.getPacketCount (3, 64), 17);
    EXPECT_EQ (firmware.getPacketCount (3, 1), 1025);
    // A packet size of 0 and a position past the last section both give 0 packets instead of a
    // division by zero or a read out of range.
    EXPECT_EQ (firmware.getPacketCount (0, 0), 0);
    EXPECT_EQ (firmware.getPacketCount (4, 64), 0);
}
