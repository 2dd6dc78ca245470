#pragma once

#include "import/capture/ShaperFit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

/**
    A model output with a known truth: the clone chain itself (identity pre biquad, FIR1 inside, the
    shaper, the 20 Hz post biquad of the rate, FIR2 after) run over a reference, optionally
    delayed by an onset, written as a WAV at the reference's rate.
*/
class CloneOutputMaker
{
public:
    explicit CloneOutputMaker (float sampleRate);

    CloneOutputMaker& withShaper (const ShaperValues& values);
    CloneOutputMaker& withPreFir (std::vector<float> taps);
    CloneOutputMaker& withPostFir (std::vector<float> taps);
    /** The output starts `samples` later (zeros before it); its length stays the reference's. */
    CloneOutputMaker& withOnset (int samples);

    /** The chain's output for the reference, as many samples as the reference. */
    std::vector<float> make (const float* reference, int length) const;

    /** Writes the output as a mono WAV at the rate: 24-bit integer, or 32-bit float. Returns
        false when the file cannot be written, or when an integer file would clip a sample beyond
        +-1 (the chain's overshoot can pass full scale; use float then). */
    bool writeWav (const float* reference, int length, const juce::File& file, int bitsPerSample = 24) const;

    /** Writes any mono buffer the same way. */
    static bool writeMonoWav (const std::vector<float>& samples, float sampleRate, const juce::File& file,
                              int bitsPerSample = 24);

private:
    float sampleRate;
    ShaperValues shaper;
    std::vector<float> preFir, postFir;
    int onset = 0;
};
