#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Converts a WAV file to a 24-bit mono WAV at another rate. */
class WavFileResampler
{
public:
    /** The longest source read, in samples per channel; the length its header claims must also
        fit in the file. */
    static constexpr juce::int64 maximumSourceLength = (juce::int64) 1 << 27;

    /** Reads the first channel of the source (8, 16, 24 or 32-bit integer or 32-bit float WAV),
        resamples it to `rate` (Resampler's length rule, the rates taken as 32-bit floats) and writes
        it to the destination as a 24-bit mono WAV at `rate`, made afresh (FreshFile) in a created
        parent folder. False, leaving no file open, when the source cannot be read or is refused,
        the conversion is refused or the destination cannot be written; a destination left half
        written is removed. */
    static bool resampleWavFile (const juce::File& source, const juce::File& destination, double rate);

    /** The source's reader, or null when it is not a WAV file this converter reads whole: a width
        other than 8, 16, 24 or 32 bits (the framework leaves their samples unwritten), floats of
        other than 32 bits, no channel or more than 64, a rate not positive and finite, or a length
        above maximumSourceLength or longer than the file could hold. */
    static std::unique_ptr<juce::AudioFormatReader> openSource (const juce::File& source);
};
