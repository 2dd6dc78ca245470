#pragma once

#include "foundation/Bytes.h"
#include "wire/HandshakeSecrets.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>

/** The loader's own messages, F0 7E 48 ... F7, without the device header. */

/** The one challenge length the handshake is made for. */
constexpr int loaderChallengeSize = 8;
using LoaderChallenge = std::array<juce::uint8, loaderChallengeSize>;

juce::MidiMessage createLoaderQueryMsg();
juce::MidiMessage createSectionStartMsg (int sectionId);
/** Section byte length and packet count, each as 8 nibble bytes, most significant first (22 bytes). */
juce::MidiMessage createSectionHeaderMsg (juce::uint32 byteLength, juce::uint32 packetCount);
/** Packet `index` of a section's nibble bytes: 2 x `packetSize` nibble bytes (the last packet filled up
    with 0x0F), then their 8-bit sum as two nibble bytes; the index travels as its low 7 bits. */
juce::MidiMessage createFirmwarePacketMsg (const Bytes& sectionNibbles, int packetSize, int index);
juce::MidiMessage createSectionEndMsg();
juce::MidiMessage createChallengeRequestMsg();
/** The answer to a challenge: its 8 bytes changed through the table and the key, as 16 nibble bytes,
    then the key itself (149 bytes). */
juce::MidiMessage createHandshakeMsg (const LoaderChallenge& challenge, const HandshakeSecrets& secrets);

/** A loader reply whose bytes 3 and 4 are 03 7F. */
bool isLoaderAck (const juce::MidiMessage& message);
/** F0 in byte 0 and 0x48 in byte 2: a message the loader's driver reads. */
bool isLoaderReply (const juce::MidiMessage& message);
/** The challenge of a challenge reply (07), which must carry exactly 8 bytes as nibble pairs. */
std::optional<LoaderChallenge> readLoaderChallenge (const juce::MidiMessage& message);
