/*
 * Exercises the reading of a MIDI message as a frame: raw bytes and text go by offset in the
 * message, decoded fields by offset in the payload after each two nibble bytes have become one.
 * Reads outside either range must give zero or empty text. Each message is held in a local
 * variable that outlives the frame built over it.
 */
#include "wire/InboundFrame.h"
#include "support/ExpectedFrames.h"
#include "support/MessageBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** F0, the device header, the command 12 34 56 78, the payload, F7. */
Bytes frameBytes (const Bytes& payload)
{
    return ExpectedFrames::frame (ExpectedFrames::writeKind, 0x12345678, payload);
}
} // namespace

TEST (InboundFrameTest, MessagesTooShortForAFieldReadItAsZero)
{
    // Twelve bytes hold just three of the four command bytes, which end at offset 12, so the
    // command must be zero and not a partial value.
    const Bytes shortest[] = { {}, { 0xF0 }, { 0xF0, 0xF7 }, Bytes (12, 0x11) };
    for (const auto& bytes : shortest)
    {
        const auto message = bytes.empty() ? juce::MidiMessage() : messageOf (bytes);
        const InboundFrame frame (message);
        EXPECT_EQ (frame.getCommand(), 0u) << bytes.size();
        EXPECT_EQ (frame.getPayloadSize(), 0);
        EXPECT_EQ (frame.getPayload(), nullptr);
        EXPECT_TRUE (frame.getDecoded().empty());
        EXPECT_EQ (frame.rawByte (13), 0);
        EXPECT_EQ (frame.decodedInt16 (0), 0);
        EXPECT_EQ (frame.rawText (13), "");
    }

    // 13 bytes hold the command but no payload, and nothing ends it.
    auto thirteen = frameBytes ({});
    // With no payload the frame has 14 bytes; dropping the F7 leaves the last command byte, 78, at
    // offset 12.
    thirteen.pop_back();
    const auto message = messageOf (thirteen);
    const InboundFrame frame (message);
    EXPECT_EQ (frame.getSize(), 13);
    EXPECT_EQ (frame.getCommand(), 0x12345678u);
    EXPECT_EQ (frame.getPayloadSize(), 0);
    EXPECT_EQ (frame.rawByte (12), 0x78);
    EXPECT_EQ (frame.rawByte (13), 0);
    EXPECT_EQ (frame.rawByte (-1), 0);
    EXPECT_EQ (frame.decodedUint32 (0), 0u);
    EXPECT_EQ (frame.rawText (13), "");
}

TEST (InboundFrameTest, DecodedFieldsAreLittleEndianAndZeroPastTheEnd)
{
    // The high nibble comes first: 0A 05 gives A5, 0F 0F gives FF, and the unpaired 03 becomes 30.
    const auto message = messageOf (frameBytes ({ 0x0A, 0x05, 0x0F, 0x0F, 0x03 }));
    const InboundFrame frame (message);
    EXPECT_EQ (frame.getPayloadSize(), 5);
    EXPECT_EQ (frame.getDecoded(), (Bytes { 0xA5, 0xFF, 0x30 }));
    // A5 is the low byte and FF the high one, so the signed result is -91.
    EXPECT_EQ (frame.decodedInt16 (0), (juce::int16) 0xFFA5);
    EXPECT_EQ (frame.decodedInt16 (2), 0x30);
    EXPECT_EQ (frame.decodedUint32 (0), 0x0030FFA5u);
    // Just FF and 30 remain from offset 1; the two missing high bytes count as zero.
    EXPECT_EQ (frame.decodedUint32 (1), 0x000030FFu);
    EXPECT_EQ (frame.decodedByte (3), 0);
    EXPECT_EQ (frame.decodedByte (-4), 0);
    EXPECT_EQ (frame.decodedInt16 (1000000), 0);

    // A float's bit pattern, and nibble bytes out of range, which wrap instead of overflowing.
    const float half = 0.5f;
    juce::uint32 bits = 0;
    std::memcpy (&bits, &half, sizeof (bits));
    Bytes payload;
    // Bytes go out least significant first, but within each byte the high nibble leads.
    for (int i = 0; i < 4; ++i)
    {
        const auto byte = (juce::uint8) (bits >> (8 * i));
        payload.push_back (byte >> 4);
        payload.push_back (byte & 0x0F);
    }
    payload.push_back (0x7F);
    payload.push_back (0x7F);
    const auto floatMessage = messageOf (frameBytes (payload));
    const InboundFrame floatFrame (floatMessage);
    EXPECT_EQ (floatFrame.decodedFloat (0), 0.5f);
    // 7F * 16 + 7F is 86F in hex, of which the low byte 6F stays.
    EXPECT_EQ (floatFrame.decodedByte (4), (0x7F * 16 + 0x7F) & 0xFF);
}

TEST (InboundFrameTest, RawTextKeepsPrintableCharactersUpToTheEnd)
{
    // The payload starts at offset 13, so 'c' is at 17. The line feed, 00, 7F and the closing F7
    // must not show up in the text.
    const auto message = messageOf (frameBytes ({ 'A', 'b', 0x0A, ' ', 'c', 0x00, 'd', 0x7F, '~' }));
    const InboundFrame frame (message);
    EXPECT_EQ (frame.rawText (13), "Ab cd~");
    EXPECT_EQ (frame.rawTextUpToZero (13), "Ab c");
    EXPECT_EQ (frame.rawText (17), "cd~");
    EXPECT_EQ (frame.rawText (200), "");
    // Header and command bytes count as text too: 34 56 78 reads as "4Vx", while F0, 7F and 12 are
    // dropped.
    EXPECT_EQ (frame.rawText (-5), "!%VZL24VxAb cd~"); // the whole message, from its start
}
