/*
 * Converts between a MIDI message and its raw bytes, copying them unchanged both ways.
 */
#include "support/MessageBytes.h"

Bytes bytesOf (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    return Bytes (raw, raw + message.getRawDataSize());
}

juce::MidiMessage messageOf (const Bytes& bytes)
{
    return juce::MidiMessage (bytes.data(), (int) bytes.size());
}
