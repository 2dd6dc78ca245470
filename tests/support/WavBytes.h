#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

/** Builds a WAV file byte by byte, in file order, so that any field can be wrong: tags, sizes,
    chunks in any order, cut anywhere. Integers are little-endian. */
class WavBytes
{
public:
    WavBytes& tag (const char* fourCharacters);
    WavBytes& u16 (juce::uint16 value);
    WavBytes& u32 (juce::uint32 value);
    WavBytes& bytes (std::initializer_list<juce::uint8> values);
    WavBytes& repeated (juce::uint8 value, size_t count);

    /** A chunk: its id, its size and the bytes. */
    WavBytes& chunk (const char* id, const juce::MemoryBlock& body);

    /** "RIFF", the size, "WAVE". */
    WavBytes& riff (juce::uint32 riffSize = 1000);

    /** A "fmt " chunk of 16 bytes (PCM unless formatTag says otherwise), byte rate and block align
        from the other fields. */
    WavBytes& fmt (juce::uint16 channels, juce::uint32 rate, juce::uint16 bitsPerSample,
                   juce::uint16 formatTag = 1);

    /** A "fmt " chunk whose size field is fmtSize: the 16 fields, then fmtSize − 16 bytes, the first
        two of them the extension length. */
    WavBytes& fmtSized (juce::uint32 fmtSize, juce::uint16 channels, juce::uint32 rate,
                        juce::uint16 bitsPerSample, juce::uint16 extensionLength);

    /** A "data" chunk header claiming `size` bytes, followed by `present` bytes counting up from 1. */
    WavBytes& data (juce::uint32 size, size_t present);

    /** The first `count` bytes only. */
    WavBytes& cutTo (size_t count);

    const juce::MemoryBlock& getBytes() const noexcept { return block; }
    size_t size() const noexcept { return block.getSize(); }

    /** Writes the bytes to the file, replacing it; returns the file. */
    juce::File writeTo (const juce::File& file) const;

    /** The data bytes `data` writes: 1, 2, ... 255, 1, 2, ... */
    static juce::uint8 dataByteAt (size_t index) { return (juce::uint8) (index % 255 + 1); }

private:
    juce::MemoryBlock block;
};
