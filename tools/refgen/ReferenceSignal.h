#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/**
    The reference recording a capture is made from ("nam_input_wav.wav" in the install folder's
    "File/"): 44100 Hz, 24-bit mono, a little over 71 s, made from a fixed seed so that every build
    writes the same file. Its sections (seconds) are what the converter reads at fixed times:
        0 - 5     bursts whose peaks step over a wide range of levels, both polarities
        6 - 21    broadband excitation, loud from its first sample at exactly 6 s
        23 - 28   broadband excitation
        30 - 50   broadband excitation
        50 - 70   broadband and periodic, period exactly 0.1 s
*/
class ReferenceSignal
{
public:
    static constexpr double sampleRate = 44100.0;
    static constexpr int bitsPerSample = 24;

    /** The samples, one channel. */
    static juce::AudioBuffer<float> make();

    /** Writes them as the 24-bit WAV file; false when it cannot be written. */
    static bool writeWav (const juce::File& file);
};
