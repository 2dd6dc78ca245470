/*
 * Compares the messages sent to the loader byte for byte, and tries the readers of its replies on
 * good and damaged input. The messages built here open with F0 7E 48 and a kind byte, and carry
 * larger values as nibbles, high half first. Checksums are worked out again in the tests, and the
 * handshake answer comes from EmulatedLoader, so the expected bytes do not come from the builders
 * being tested.
 */
#include "wire/LoaderMessages.h"
#include "support/EmulatedLoader.h"
#include "support/MessageBytes.h"

#include <gtest/gtest.h>

namespace
{
// Repeatable values that keep within the valid ranges: table entries stay below 128 so that they
// can index the key, and key characters run from 20 to 7E hex, the printable ASCII range.
HandshakeSecrets someSecrets()
{
    HandshakeSecrets secrets;
    for (size_t i = 0; i < secrets.table.size(); ++i)
        secrets.table[i] = (juce::uint8) ((i * 29 + 3) % 128);
    for (size_t i = 0; i < secrets.key.size(); ++i)
        secrets.key[i] = (juce::uint8) (0x20 + (i * 11) % 95);
    return secrets;
}
} // namespace

TEST (LoaderMessagesTest, FixedMessagesAndTheSectionHeader)
{
    EXPECT_EQ (bytesOf (createLoaderQueryMsg()), (Bytes { 0xF0, 0x7E, 0x48, 0x01, 0xF7 }));
    EXPECT_EQ (bytesOf (createSectionStartMsg (16)), (Bytes { 0xF0, 0x7E, 0x48, 0x7F, 0x10, 0xF7 }));
    EXPECT_EQ (bytesOf (createSectionEndMsg()), (Bytes { 0xF0, 0x7E, 0x48, 0x05, 0x7B, 0xF7 }));
    EXPECT_EQ (bytesOf (createChallengeRequestMsg()), (Bytes { 0xF0, 0x7E, 0x48, 0x07, 0xF7 }));
    // Both numbers are sent as eight nibbles: 1000 is 3E8 hex and ends in 3, E, 8, and 16 ends in
    // 1, 0. With four bytes in front and F7 behind, that makes 21.
    EXPECT_EQ (bytesOf (createSectionHeaderMsg (1000, 16)),
               (Bytes { 0xF0, 0x7E, 0x48, 0x02, 0, 0, 0, 0, 0, 3, 0xE, 8, 0, 0, 0, 0, 0, 0, 1, 0, 0xF7 }));
    EXPECT_EQ (createSectionHeaderMsg (0x12345678, 0xABCDEF01).getRawDataSize(), 21);
}

TEST (LoaderMessagesTest, PacketsCarryTheirNibblesFillAndSum)
{
    // A 1000-byte section in 64-byte packets: 16 packets, the last with 80 nibbles and 48 fill bytes.
    Bytes nibbles;
    for (int i = 0; i < 2000; ++i)
        nibbles.push_back ((juce::uint8) (i % 16));

    const auto first = bytesOf (createFirmwarePacketMsg (nibbles, 64, 0));
    // 64 bytes make 128 nibbles; the other 8 are five leading bytes, two sum nibbles and F7.
    ASSERT_EQ (first.size(), 128u + 8u);
    EXPECT_EQ ((Bytes (first.begin(), first.begin() + 5)), (Bytes { 0xF0, 0x7E, 0x48, 0x04, 0x00 }));
    EXPECT_TRUE (std::equal (nibbles.begin(), nibbles.begin() + 128, first.begin() + 5));
    // The nibbles 0 to 15 add up to 120, and eight rounds give 960, or 3C0 hex. Just the low byte
    // C0 is sent, as 0C 00.
    int sum = 0;
    for (int i = 0; i < 128; ++i)
        sum += nibbles[(size_t) i];
    EXPECT_EQ (first[133], (sum >> 4) & 0x0F);
    EXPECT_EQ (first[134], sum & 0x0F);
    EXPECT_EQ (first.back(), 0xF7);

    // Packet 15 starts at nibble 15 * 128 = 1920, which leaves 80 of the 2000.
    const auto last = bytesOf (createFirmwarePacketMsg (nibbles, 64, 15));
    ASSERT_EQ (last.size(), 136u);
    EXPECT_EQ (last[4], 15);
    EXPECT_TRUE (std::equal (nibbles.begin() + 1920, nibbles.end(), last.begin() + 5));
    // Offset 85 is 5 + 80, the first byte after the data, and the sum starts at 133.
    EXPECT_TRUE (std::all_of (last.begin() + 85, last.begin() + 133, [] (auto b) { return b == 0x0F; }));
    // Fill bytes count in the sum: 48 * 15 = 720 plus 600 for the data is 1320, or 528 hex, so 02
    // and 08 are sent.
    int lastSum = 48 * 0x0F;
    for (size_t i = 1920; i < 2000; ++i)
        lastSum += nibbles[i];
    EXPECT_EQ (last[133], (lastSum >> 4) & 0x0F);
    EXPECT_EQ (last[134], lastSum & 0x0F);

    // Packet numbers wrap after 127 in the message; a packet past the end is all fill.
    EXPECT_EQ (bytesOf (createFirmwarePacketMsg (Bytes (300, 1), 1, 130))[4], 0x02);
    // Packet 40 would start at nibble 5120, far beyond the data.
    const auto beyond = bytesOf (createFirmwarePacketMsg (nibbles, 64, 40));
    EXPECT_TRUE (std::all_of (beyond.begin() + 5, beyond.begin() + 133, [] (auto b) { return b == 0x0F; }));
}

TEST (LoaderMessagesTest, TheHandshakeAnswersAnEightByteChallengeWithTheKeyBehind)
{
    const auto secrets = someSecrets();
    const LoaderChallenge challenge { 1, 2, 3, 4, 5, 6, 7, 8 };
    const auto handshake = bytesOf (createHandshakeMsg (challenge, secrets));
    // Four leading bytes, 16 answer nibbles, 128 key bytes and F7.
    ASSERT_EQ (handshake.size(), 149u);
    EXPECT_EQ ((Bytes (handshake.begin(), handshake.begin() + 4)), (Bytes { 0xF0, 0x7E, 0x48, 0x08 }));
    const auto answer = EmulatedLoader::expectedAnswer (challenge, secrets);
    for (size_t i = 0; i < answer.size(); ++i)
    {
        EXPECT_EQ (handshake[4 + 2 * i], answer[i] >> 4);
        EXPECT_EQ (handshake[5 + 2 * i], answer[i] & 0x0F);
    }
    // The key goes out as plain bytes, not nibbles, right after the answer: 4 + 2 * 8 = 20.
    EXPECT_TRUE (std::equal (secrets.key.begin(), secrets.key.end(), handshake.begin() + 20));
    EXPECT_EQ (handshake.back(), 0xF7);
}

TEST (LoaderMessagesTest, RepliesAreReadByOffsetAndOnlyAnEightByteChallengeCounts)
{
    EXPECT_TRUE (isLoaderAck (messageOf ({ 0xF0, 0x7E, 0x48, 0x03, 0x7F, 0xF7 })));
    EXPECT_FALSE (isLoaderAck (messageOf ({ 0xF0, 0x7E, 0x48, 0x03, 0x7E, 0xF7 })));
    EXPECT_FALSE (isLoaderAck (messageOf ({ 0xF0, 0x7E, 0x48, 0x03 })));
    // Three bytes are enough for a reply, and the 00 at offset 1 does no harm; it is the 48 at
    // offset 2 that has to match.
    EXPECT_TRUE (isLoaderReply (messageOf ({ 0xF0, 0x00, 0x48 })));
    EXPECT_FALSE (isLoaderReply (messageOf ({ 0xF0, 0x7E, 0x49, 0x03, 0x7F, 0xF7 })));
    EXPECT_FALSE (isLoaderReply (messageOf ({ 0xF0, 0x7E })));

    Bytes reply { 0xF0, 0x7E, 0x48, 0x07 };
    // Each pair is high then low nibble: i = 1 adds 09 01, which reads back as 91.
    for (int i = 0; i < 8; ++i)
    {
        reply.push_back ((juce::uint8) (i + 8));
        reply.push_back ((juce::uint8) i);
    }
    reply.push_back (0xF7);
    ASSERT_EQ (reply.size(), 21u);
    const auto challenge = readLoaderChallenge (messageOf (reply));
    ASSERT_TRUE (challenge.has_value());
    EXPECT_EQ (*challenge, (LoaderChallenge { 0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7 }));

    // Lead, closing F7 and nibble range are all correct here, so the length alone must cause the
    // refusal. 20 and 22 are the nearest misses to 21.
    for (size_t size : { 5u, 19u, 20u, 22u, 23u, 29u, 133u })
    {
        Bytes other (size, 0x01);
        std::copy (reply.begin(), reply.begin() + 4, other.begin());
        other.back() = 0xF7;
        EXPECT_FALSE (readLoaderChallenge (messageOf (other)).has_value()) << size;
    }
    auto garbled = reply;
    // Offset 10 is the high half of the fourth challenge byte. 10 hex is no nibble and must be
    // refused, not masked.
    garbled[10] = 0x10;
    EXPECT_FALSE (readLoaderChallenge (messageOf (garbled)).has_value());
    auto wrongKind = reply;
    wrongKind[3] = 0x03;
    EXPECT_FALSE (readLoaderChallenge (messageOf (wrongKind)).has_value());
}
