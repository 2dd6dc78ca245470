#pragma once

#include <juce_core/juce_core.h>

/** Reads an impulse-response WAV file into the device's form: at most 1024 samples at 44100 Hz,
    each a 24-bit value sign-extended to 4 little-endian bytes. A 24-bit 44100 Hz file is read as it
    is (every channel, interleaved); any other is first resampled to a 24-bit mono work file at
    44100 Hz (its first channel), which is then read instead. Any thread; one read at a time per
    work file. */
class IRWavReader
{
public:
    static constexpr int maximumSamples = 1024;
    static constexpr int bytesPerSample = 4;
    static constexpr int rate = 44100;

    /** Fills `sampleArea` (emptied first) and returns true, or returns false with it empty when the
        file is refused: the caller reports refusalMessage and sends nothing. The path must be
        absolute. The work file is remade for each file that needs resampling and closed again. */
    static bool readWavFile (const juce::String& path, juce::MemoryBlock& sampleArea,
                             const juce::File& workFile = defaultWorkFile());

    /** "Temporary.wav" in the system temporary folder. */
    static juce::File defaultWorkFile();

    /** The translated "Wrong Wav file!" shown for a refused file. */
    static juce::String refusalMessage();
};
