/*
 * Fills a buffer with repeatable noise; count must not be negative.
 */
#include "support/SeededNoise.h"

std::vector<float> SeededNoise::make (int count, juce::int64 seed, float amplitude)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) count);
    // Maps [0, 1) to [-amplitude, amplitude): 0.25 at amplitude 0.5 gives -0.25.
    for (auto& s : samples)
        s = amplitude * (random.nextFloat() * 2.0f - 1.0f);
    return samples;
}
