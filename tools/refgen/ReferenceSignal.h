#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/**
    The reference recording a capture is made from ("nam_input_wav.wav" in the install folder's
    "File/"): 44100 Hz, 24-bit mono, 71.5 s, made from a fixed seed so that every build writes the
    same file. Its sections (seconds) are what the converter reads at fixed times:
        0 - 5       50 frames of 100 ms, each a decaying 1 kHz tone burst whose largest magnitude
                    steps from -40 dBFS (frame 0) to -1 dBFS (frame 49) in even steps of decibels;
                    both polarities reach nearly the same peak. Each burst starts 10 ms into its
                    frame and has ended 20 ms before the frame ends.
        5 - 6       silence
        6 - 49.9    band-limited noise (flat to about 18 kHz, more than 70 dB down from 21 kHz),
                    -20 dBFS RMS, peaks well under full scale; its first sample, at exactly 6 s,
                    has a magnitude of at least 0.3. The stretches 6 - 21, 23 - 28 and 30 - 50 are
                    the broadband excitation of the magnitude estimates.
        49.9 - 71.5 one 100 ms (4410-sample) period repeated exactly: every harmonic of 10 Hz
                    from 10 Hz to 19 kHz at one amplitude and a random phase each, -20 dBFS RMS.
                    Periodic over 50 - 70 s with one spare period before and 15 after, so that a
                    resampled copy stays periodic inside 50 - 70 s.
    Every sample is a whole step of the 24-bit grid, so the file holds make()'s values exactly.
*/
class ReferenceSignal
{
public:
    static constexpr double sampleRate = 44100.0;
    static constexpr int bitsPerSample = 24;
    static constexpr int numSamples = 3153150; // 71.5 s

    /** The samples, one channel. */
    static juce::AudioBuffer<float> make();

    /** Writes them as the 24-bit WAV file (through a temporary file, so an existing one is only
        replaced by a whole new one); false when it cannot be written. */
    static bool writeWav (const juce::File& file);
};
