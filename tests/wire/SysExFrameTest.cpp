/*
 * Exercises the building and reading of SysEx frames, and the nibble and CRC-32 helpers that go
 * with them. The device variant held in ConstVar decides whether a built frame carries the device
 * header, so the frame tests share a fixture that drops that instance around each test. In both
 * forms the command goes out as four bytes, high byte first, followed by the data as nibbles and
 * F7. The readers are tried on frames with the header.
 */
#include "wire/SysExFrame.h"
#include "foundation/ConstVar.h"
#include "foundation/Trace.h"
#include "support/MessageBytes.h"

#include <gtest/gtest.h>

namespace
{
// Dropping the shared ConstVar instance before and after a test keeps a variant set in one from
// choosing the frame form in the next.
struct FrameTest : ::testing::Test
{
    void SetUp() override { ConstVar::deleteInstance(); }
    void TearDown() override { ConstVar::deleteInstance(); }
    void setVariant (int variant) { ConstVar::getInstance()->setDeviceVariant (variant); }
};

// Selects the function to call. In the full form the two differ in the byte before the command, 11
// for a request and 12 for a write; the headerless form lacks that byte, so there they look alike.
enum class Builder
{
    request,
    write
};

// One call and the bytes it must give, with and without the device header. The count is separate
// from the data because it may be larger or smaller than it.
struct FrameCase
{
    const char* what;
    Builder builder;
    int command;
    Bytes data;
    int count;
    Bytes full;
    Bytes headerless;
};
} // namespace

TEST_F (FrameTest, FramesInBothForms)
{
    // In the volume case the command 0x10204 goes out as 00 01 02 04, and the data 64 00 as 06 04
    // 00 00.
    const FrameCase cases[] = {
        { "probe request",
          Builder::request,
          0x12000000,
          {},
          0,
          { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x11, 0x12, 0x00, 0x00, 0x00, 0xF7 },
          { 0xF0, 0x12, 0x00, 0x00, 0x00, 0xF7 } },
        { "drum volume write",
          Builder::write,
          0x10204,
          { 0x64, 0x00 },
          2,
          { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x12, 0x00, 0x01, 0x02, 0x04, 0x06, 0x04, 0x00, 0x00,
            0xF7 },
          { 0xF0, 0x00, 0x01, 0x02, 0x04, 0x06, 0x04, 0x00, 0x00, 0xF7 } },
        { "count beyond the data sends zero bytes",
          Builder::write,
          0x20000,
          { 0x05 },
          3,
          { 0xF0, 0x21, 0x25, 0x7F, 'V',  'Z',  'L',  '2',  0x12, 0x00,
            0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0xF7 },
          { 0xF0, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0xF7 } },
        { "count 0 ignores the data",
          Builder::write,
          0x12002000,
          { 0x01, 0x02 },
          0,
          { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x12, 0x12, 0x00, 0x20, 0x00, 0xF7 },
          { 0xF0, 0x12, 0x00, 0x20, 0x00, 0xF7 } },
        { "count below the data sends only count bytes",
          Builder::request,
          0x11000008,
          { 0xFF, 0x10, 0x33 },
          2,
          { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x11, 0x11, 0x00, 0x00, 0x08, 0x0F, 0x0F, 0x01, 0x00,
            0xF7 },
          { 0xF0, 0x11, 0x00, 0x00, 0x08, 0x0F, 0x0F, 0x01, 0x00, 0xF7 } },
    };

    for (int variant : { 0, 2 })
    {
        setVariant (variant);
        for (const auto& c : cases)
        {
            const auto message = c.builder == Builder::request ? createRequestMsg (c.command, c.data, c.count)
                                                               : createWriteMsg (c.command, c.data, c.count);
            EXPECT_EQ (bytesOf (message), variant == 0 ? c.full : c.headerless)
                << c.what << ", variant " << variant;
        }
    }
}

TEST_F (FrameTest, LengthFollowsTheCountInBothForms)
{
    // The full form has 14 fixed bytes: F0, eight of header, four of command and F7. The
    // headerless one has 6. Each counted byte adds two nibbles, so 64 gives 142 and 134, even
    // though no data is passed.
    for (int count : { 0, 1, 7, 64 })
    {
        setVariant (0);
        EXPECT_EQ (createWriteMsg (0x1234, {}, count).getRawDataSize(), 14 + 2 * count);
        // Variant 1 leaves the header out just as variant 2 does.
        setVariant (1);
        EXPECT_EQ (createRequestMsg (0x1234, {}, count).getRawDataSize(), 6 + 2 * count);
    }
}

TEST_F (FrameTest, OnlyTheRequestBuilderPrints)
{
    {
        // The scope ends this capture before the next one starts, so the two never overlap.
        const Trace::Capture trace;
        createWriteMsg (0x10204, { 1 }, 1);
        EXPECT_EQ (trace.getText(), "");
    }
    const Trace::Capture trace;
    createRequestMsg (0x12000000, {}, 0);
    EXPECT_EQ (trace.getText(), "发送元数据:");
}

TEST (NibbleTest, ToNibbles)
{
    EXPECT_EQ (toNibbles ({ 0xA5, 0x00, 0xFF, 0x10 }, 4),
               (Bytes { 0x0A, 0x05, 0x00, 0x00, 0x0F, 0x0F, 0x01, 0x00 }));
    // The count is in bytes: the missing second byte is sent as two zero nibbles.
    EXPECT_EQ (toNibbles ({ 0x12 }, 2), (Bytes { 0x01, 0x02, 0x00, 0x00 }));
    EXPECT_TRUE (toNibbles ({ 0x12 }, 0).empty());
}

TEST (NibbleTest, FromNibbles)
{
    // Here the count is in nibbles, while for toNibbles it is in bytes.
    struct Case
    {
        Bytes nibbles;
        int count;
        Bytes expected;
    };
    const Case cases[] = {
        { { 0x0A, 0x05, 0x0F, 0x0F }, 4, { 0xA5, 0xFF } },
        { { 0x01, 0x02, 0x03 }, 3, { 0x12, 0x30 } }, // the unpaired nibble is the high half
        { { 0x01 }, 1, { 0x10 } },
        { {}, 0, {} },
        { { 0x01, 0x02, 0x03, 0x04 }, 2, { 0x12 } }, // only count nibbles are read
    };
    for (const auto& c : cases)
        EXPECT_EQ (fromNibbles (c.nibbles, c.count), c.expected) << "count " << c.count;
}

TEST (NibbleTest, RoundTripOfRandomBytes)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (1234);
    Bytes bytes (257);
    for (auto& b : bytes)
        b = (juce::uint8) random.nextInt (256);
    // 257 bytes become 514 nibbles, hence the doubled count on the way back.
    EXPECT_EQ (fromNibbles (toNibbles (bytes, (int) bytes.size()), 2 * (int) bytes.size()), bytes);
}

TEST (Crc32Test, KnownValues)
{
    // The first run repeats 0 to 15. The second steps by 7 and wraps at 256; as 7 is odd, it
    // passes through all 256 byte values before it repeats.
    Bytes nibbleRun (3000), byteRun (3000);
    for (size_t i = 0; i < 3000; ++i)
    {
        nibbleRun[i] = (juce::uint8) (i & 0x0F);
        byteRun[i] = (juce::uint8) (i * 7 + 3);
    }

    // The long inputs' values were computed once with Python's zlib.crc32.
    const struct
    {
        const char* name;
        Bytes input;
        juce::uint32 expected;
    } cases[] = {
        { "empty", {}, 0x00000000u },
        { "check value", { '1', '2', '3', '4', '5', '6', '7', '8', '9' }, 0xCBF43926u },
        { "zero byte", { 0x00 }, 0xD202EF8Du },
        { "all ones", { 0xFF }, 0xFF000000u },
        { "nibbles", { 0x0A, 0x05, 0x0F, 0x0F, 0x00, 0x01 }, 0xFC816A48u },
        { "3000 nibbles", nibbleRun, 0xBCCFE6F3u },
        { "3000 bytes", byteRun, 0x57081DF1u },
    };
    for (const auto& c : cases)
    {
        // Both overloads must agree. For the empty input data() may be a null pointer, passed with
        // length 0.
        EXPECT_EQ (calcCrc32 (c.input.data(), c.input.size()), c.expected) << c.name;
        EXPECT_EQ (calcCrc32 (c.input, c.input.size()), c.expected) << c.name;
    }
}

TEST (Crc32Test, LengthLimitsTheBytesCovered)
{
    const Bytes bytes { 1, 2, 3, 4, 5 };
    EXPECT_EQ (calcCrc32 (bytes, 3), 0x55BC801Du);
    EXPECT_EQ (calcCrc32 (bytes, 0), 0u);
    // A length beyond the vector covers the five bytes that exist and reads no further.
    EXPECT_EQ (calcCrc32 (bytes, 99), 0x470B99F4u);
}

TEST (Crc32Test, CrcNibblesMostSignificantFirst)
{
    // The 55 stands for content already in the body: the eight nibbles must be added behind it,
    // one per byte.
    Bytes body { 0x55 };
    appendCrcNibbles (body, 0xCBF43926u);
    EXPECT_EQ (body, (Bytes { 0x55, 0x0C, 0x0B, 0x0F, 0x04, 0x03, 0x09, 0x02, 0x06 }));
    // The reader gets a bare pointer with no length, so the caller must make sure that eight
    // nibbles are there.
    EXPECT_EQ (readCrcNibbles (body.data() + 1), 0xCBF43926u);
}

TEST_F (FrameTest, ReadingAnInboundFrame)
{
    // The command sits at offsets 9 to 12, and the payload runs from 13 up to the F7.
    const Bytes frame { 0xF0, 0x21, 0x25, 0x7F, 'V',  'Z',  'L',  '2',
                        0x12, 0x13, 0x02, 0x00, 0x07, 0x01, 0x0A, 0xF7 };
    const auto message = juce::MidiMessage (frame.data(), (int) frame.size());
    EXPECT_EQ (readFrameCommand (message), 0x13020007u);
    // The payload comes back as the nibbles that were sent, 01 0A, not joined into 1A.
    EXPECT_EQ (readFramePayload (message), (Bytes { 0x01, 0x0A }));

    const Bytes empty { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x12, 0x12, 0x00, 0x00, 0x00, 0xF7 };
    EXPECT_TRUE (readFramePayload (juce::MidiMessage (empty.data(), (int) empty.size())).empty());

    // Just three command bytes come before the F7. The result must be an empty optional, which a
    // caller can tell from a real command of 0.
    const Bytes tooShort { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x12, 0x12, 0x00, 0xF7 };
    const auto shortMessage = juce::MidiMessage (tooShort.data(), (int) tooShort.size());
    EXPECT_FALSE (readFrameCommand (shortMessage).has_value());
    EXPECT_TRUE (readFramePayload (shortMessage).empty());
}
