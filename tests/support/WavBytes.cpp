/*
 * Appends WAV fields to one growing memory block. Each builder returns the same object, so calls
 * chain in file order, and wider integers pass through u16, which puts the low byte first. The
 * sizes given to riff, fmtSized and data are written as they stand, without a later correction.
 */
#include "support/WavBytes.h"

// Copies exactly four bytes, so the text must hold at least four; "fmt " needs its trailing space.
WavBytes& WavBytes::tag (const char* fourCharacters)
{
    block.append (fourCharacters, 4);
    return *this;
}

WavBytes& WavBytes::u16 (juce::uint16 value)
{
    return bytes ({ (juce::uint8) (value & 0xFF), (juce::uint8) (value >> 8) });
}

WavBytes& WavBytes::u32 (juce::uint32 value)
{
    // 0x12345678 comes out as 78 56 34 12.
    return u16 ((juce::uint16) (value & 0xFFFF)).u16 ((juce::uint16) (value >> 16));
}

WavBytes& WavBytes::bytes (std::initializer_list<juce::uint8> values)
{
    for (auto value : values)
        block.append (&value, 1);
    return *this;
}

WavBytes& WavBytes::repeated (juce::uint8 value, size_t count)
{
    // The old size marks where the fill begins; getData is asked after setSize because growing may
    // move the block.
    const auto start = block.getSize();
    block.setSize (start + count);
    std::fill_n (static_cast<juce::uint8*> (block.getData()) + start, count, value);
    return *this;
}

WavBytes& WavBytes::chunk (const char* id, const juce::MemoryBlock& body)
{
    tag (id).u32 ((juce::uint32) body.getSize());
    block.append (body.getData(), body.getSize());
    return *this;
}

WavBytes& WavBytes::riff (juce::uint32 riffSize)
{
    return tag ("RIFF").u32 (riffSize).tag ("WAVE");
}

WavBytes& WavBytes::fmt (juce::uint16 channels, juce::uint32 rate, juce::uint16 bitsPerSample,
                         juce::uint16 formatTag)
{
    // Bits round up to whole bytes: 12 bits in 2 channels give 2 * 2 = 4.
    const auto blockAlign = (juce::uint16) (channels * ((bitsPerSample + 7) / 8));
    return tag ("fmt ")
        .u32 (16)
        .u16 (formatTag)
        .u16 (channels)
        .u32 (rate)
        .u32 (rate * blockAlign)
        .u16 (blockAlign)
        .u16 (bitsPerSample);
}

WavBytes& WavBytes::fmtSized (juce::uint32 fmtSize, juce::uint16 channels, juce::uint32 rate,
                              juce::uint16 bitsPerSample, juce::uint16 extensionLength)
{
    const auto blockAlign = (juce::uint16) (channels * ((bitsPerSample + 7) / 8));
    tag ("fmt ")
        .u32 (fmtSize)
        .u16 (1)
        .u16 (channels)
        .u32 (rate)
        .u32 (rate * blockAlign)
        .u16 (blockAlign)
        .u16 (bitsPerSample);
    // A size of 18 adds the extension length alone, 17 adds one zero byte, and below 16 the
    // sixteen bytes of fields are still written.
    if (fmtSize >= 18)
        u16 (extensionLength).repeated (0, fmtSize - 18);
    else if (fmtSize > 16)
        repeated (0, fmtSize - 16);
    return *this;
}

WavBytes& WavBytes::data (juce::uint32 size, size_t present)
{
    tag ("data").u32 (size);
    for (size_t i = 0; i < present; ++i)
        bytes ({ dataByteAt (i) });
    return *this;
}

WavBytes& WavBytes::cutTo (size_t count)
{
    // The smaller of the two sizes is used, so a large count cannot lengthen the block.
    block.setSize (juce::jmin (count, block.getSize()));
    return *this;
}

juce::File WavBytes::writeTo (const juce::File& file) const
{
    file.replaceWithData (block.getData(), block.getSize());
    return file;
}
