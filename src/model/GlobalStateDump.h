#pragma once

#include "foundation/Bytes.h"
#include "foundation/ModuleIndex.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>

/** The device's global-state dump: 76 bytes of 16-bit little-endian fields, carried as 152 nibble
    bytes from byte 13 of the reply to the global-state request. */
struct GlobalStateDump
{
    static constexpr int size = 76;
    /** Where the nibble bytes start in the reply message (F0, header, command). */
    static constexpr int replyDataOffset = 13;

    // Byte offsets of the fields.
    static constexpr int patch = 0;
    static constexpr int workMode = 2;
    static constexpr int drumGenre = 4;
    static constexpr int drumPlayStyle = 6;
    static constexpr int drumGenreAddr = 8;
    static constexpr int drumBpm = 10;
    static constexpr int drumVolume = 12;
    static constexpr int drumPattern = 16;
    static constexpr int input = 34;
    static constexpr int usbMonitorVol = 36;
    static constexpr int usbAudioLeft = 38;
    static constexpr int usbAudioRight = 40;
    static constexpr int firmwareMinor = 42; // one byte each
    static constexpr int firmwareMajor = 43;
    static constexpr int usbRecLevel = 44;
    static constexpr int tapTempoLength = 46;
    static constexpr int tapTempo = 48; // + 2 x module index
    static constexpr int noCabLeft = 66;
    static constexpr int noCabRight = 68;

    std::array<juce::uint8, size> bytes {};

    /** The signed 16-bit field at a byte offset. */
    int field (int offset) const noexcept;
    /** The firmware version: major in the high byte, minor in the low. */
    juce::uint16 firmwareVersion() const noexcept;
    /** The tap-tempo setting of a module; 0 for all unless the block length reads 18 or 24. */
    int tapTempoSetting (int moduleIndex) const noexcept;

    /** From the decoded bytes; none when fewer than 76 are given. */
    static std::optional<GlobalStateDump> fromBytes (const juce::uint8* data, size_t length);
    /** From the raw bytes of the reply message; none when it is too short to hold the dump. */
    static std::optional<GlobalStateDump> fromReply (const juce::uint8* message, size_t length);
    static std::optional<GlobalStateDump> fromReply (const juce::MidiMessage& reply);
};
