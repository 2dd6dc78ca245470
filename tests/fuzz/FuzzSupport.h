#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdio>
#include <cstdlib>

/** A fuzz target's invariant: when it does not hold, says which and aborts, so that the fuzzer keeps
    the input as a crash. */
inline void fuzzExpect (bool holds, const char* invariant)
{
    if (holds)
        return;
    std::fprintf (stderr, "broken invariant: %s\n", invariant);
    std::fflush (stderr);
    std::abort();
}

/** Bytes a MIDI input can deliver as one message: a short message is as long as its status byte says
    (the framework asserts on any other). */
inline bool isDeliverable (const juce::uint8* bytes, size_t size)
{
    if (size == 0)
        return false;
    if (size > 3 || bytes[0] >= 0xF0)
        return true;
    return bytes[0] >= 0x80 && (size_t) juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]) == size;
}
