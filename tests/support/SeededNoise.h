#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Uniform noise in [-amplitude, amplitude) from juce::Random with the seed: the same samples every run. */
class SeededNoise
{
public:
    static std::vector<float> make (int count, juce::int64 seed, float amplitude = 1.0f);
};
