/*
 * Builds the loader's outbound SysEx messages and recognises its replies. The builders start a
 * body with the two id bytes and a kind byte, add their fields as nibble bytes or 7-bit values,
 * and let wrapSysEx put F0 and F7 around it; the query takes its whole body from the shared keys
 * instead. The readers go through byteAt, so a short message fails a comparison and is not read
 * past its end. A challenge read from a reply has the form createHandshakeMsg takes.
 */
#include "wire/LoaderMessages.h"

#include "foundation/SharedKeys.h"
#include "wire/SysExFrame.h"

namespace
{
constexpr juce::uint8 loaderId[] = { 0x7E, 0x48 };
constexpr juce::uint8 sectionStart = 0x7F;
constexpr juce::uint8 sectionHeader = 0x02;
constexpr juce::uint8 ackKind = 0x03;
constexpr juce::uint8 ackMark = 0x7F;
constexpr juce::uint8 packet = 0x04;
constexpr juce::uint8 sectionEnd = 0x05;
constexpr juce::uint8 sectionEndMark = 0x7B;
constexpr juce::uint8 challengeKind = 0x07;
constexpr juce::uint8 handshakeKind = 0x08;
constexpr juce::uint8 fillNibble = 0x0F;
// F0 7E 48 07, 16 nibble bytes, F7.
constexpr int challengeReplySize = 4 + 2 * loaderChallengeSize + 1;

Bytes loaderBody (juce::uint8 kind)
{
    return { loaderId[0], loaderId[1], kind };
}

int byteAt (const juce::MidiMessage& message, int index)
{
    // -1 lies outside a raw byte's 0 to 255, so a missing byte matches none of the constants.
    return juce::isPositiveAndBelow (index, message.getRawDataSize()) ? message.getRawData()[index] : -1;
}
} // namespace

juce::MidiMessage createLoaderQueryMsg()
{
    return wrapSysEx (SharedKeys::firmwareDeviceQuery());
}

juce::MidiMessage createSectionStartMsg (int sectionId)
{
    auto body = loaderBody (sectionStart);
    body.push_back ((juce::uint8) (sectionId & 0x7F));
    return wrapSysEx (body);
}

juce::MidiMessage createSectionHeaderMsg (juce::uint32 byteLength, juce::uint32 packetCount)
{
    // Three leading bytes and two fields of 8 give 19 body bytes, 21 with F0 and F7.
    auto body = loaderBody (sectionHeader);
    appendCrcNibbles (body, byteLength);
    appendCrcNibbles (body, packetCount);
    return wrapSysEx (body);
}

juce::MidiMessage createFirmwarePacketMsg (const Bytes& sectionNibbles, int packetSize, int index)
{
    const auto perPacket = (size_t) juce::jmax (0, 2 * packetSize);
    // Both bounds are clamped, so an index past the end gives count 0 rather than an unsigned
    // wrap. With packetSize 4 and 10 nibbles, index 1 gives perPacket 8, from 8 and count 2,
    // leaving 6 fill bytes.
    const auto from = juce::jmin (sectionNibbles.size(), perPacket * (size_t) juce::jmax (0, index));
    const auto count = juce::jmin (perPacket, sectionNibbles.size() - from);

    auto body = loaderBody (packet);
    body.push_back ((juce::uint8) (index & 0x7F));
    const auto dataStart = body.size();
    body.insert (body.end(), sectionNibbles.begin() + (std::ptrdiff_t) from,
                 sectionNibbles.begin() + (std::ptrdiff_t) (from + count));
    body.insert (body.end(), perPacket - count, fillNibble);

    // The sum leaves out the index byte, takes in the fill and wraps at 256: a total of 300 is
    // sent as 44, nibbles 02 0C.
    juce::uint8 sum = 0;
    for (size_t i = dataStart; i < body.size(); ++i)
        sum = (juce::uint8) (sum + body[i]);
    appendNibbles (body, sum);
    return wrapSysEx (body);
}

juce::MidiMessage createSectionEndMsg()
{
    auto body = loaderBody (sectionEnd);
    body.push_back (sectionEndMark);
    return wrapSysEx (body);
}

juce::MidiMessage createChallengeRequestMsg()
{
    return wrapSysEx (loaderBody (challengeKind));
}

juce::MidiMessage createHandshakeMsg (const LoaderChallenge& challenge, const HandshakeSecrets& secrets)
{
    // Positions 0, i, 2i, ... up to 7 x 7 = 49: inside the table for the 8 bytes of a challenge.
    static_assert ((loaderChallengeSize - 1) * (loaderChallengeSize - 1) < HandshakeSecrets::tableSize);

    Bytes changed (challenge.begin(), challenge.end());
    for (int i = 0; i < loaderChallengeSize; ++i)
    {
        auto value = (juce::uint8) ~challenge[(size_t) i];
        // The stride is the byte's own place: for i = 3 the table is read at 0, 3, 6 up to 21, and
        // the entry found there picks the key byte.
        for (int step = 0, position = 0; step < loaderChallengeSize; ++step, position += i)
            value ^= (juce::uint8) ~secrets.key[secrets.table[(size_t) position]];
        changed[(size_t) i] = value;
    }

    auto body = loaderBody (handshakeKind);
    for (auto byte : changed)
        appendNibbles (body, byte);
    body.insert (body.end(), secrets.key.begin(), secrets.key.end());
    return wrapSysEx (body);
}

bool isLoaderAck (const juce::MidiMessage& message)
{
    return byteAt (message, 3) == ackKind && byteAt (message, 4) == ackMark;
}

bool isLoaderReply (const juce::MidiMessage& message)
{
    return byteAt (message, 0) == 0xF0 && byteAt (message, 2) == loaderId[1];
}

std::optional<LoaderChallenge> readLoaderChallenge (const juce::MidiMessage& message)
{
    // With the size fixed at 21, the pairs sit at bytes 4 to 19. A byte above 0x0F voids the whole
    // challenge; the pair 0A 05 gives 165.
    if (byteAt (message, 3) != challengeKind || message.getRawDataSize() != challengeReplySize)
        return std::nullopt;
    LoaderChallenge challenge {};
    for (int i = 0; i < loaderChallengeSize; ++i)
    {
        const auto high = byteAt (message, 4 + 2 * i);
        const auto low = byteAt (message, 5 + 2 * i);
        if (high < 0 || high > 0x0F || low < 0 || low > 0x0F)
            return std::nullopt;
        challenge[(size_t) i] = (juce::uint8) (high * 16 + low);
    }
    return challenge;
}
