#pragma once

#include "foundation/Bytes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>

/** The device's current-state record: 10 bytes, carried as 20 nibble bytes from byte 13 of the
    reply to the current-state request. */
struct DrumStateDump
{
    static constexpr int size = 10;
    static constexpr int replyDataOffset = 13;

    /** Drum play state (unsigned 16-bit at 0). */
    juce::uint16 drumState = 0;
    /** The edited word (16-bit at 6): nonzero when the device's current preset is edited. */
    juce::uint16 edited = 0;

    /** From the decoded bytes; none when fewer than 10 are given. */
    static std::optional<DrumStateDump> fromBytes (const juce::uint8* data, size_t length);
    /** From the raw bytes of the reply message; none when it is too short to hold the record. */
    static std::optional<DrumStateDump> fromReply (const juce::uint8* message, size_t length);
    static std::optional<DrumStateDump> fromReply (const juce::MidiMessage& reply);
};
