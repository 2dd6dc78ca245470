/*
 * Builds model files as JSON values and measures the signals that models produce from them. A
 * config from one of the shape helpers goes into file() together with weights, and the result is
 * dumped to text for the loader. Weights and signals come from explicitly seeded generators, so
 * the same arguments give the same data within a build. The configs do not know their weight
 * counts; the caller has to supply the number the shape needs.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <random>
#include <vector>

// Small model files written by the tests, and the runs they compare.
namespace namtest
{
using Json = nlohmann::json;

// A std::vector<float> converts to the Json weights implicitly, so callers can pass one directly.
inline Json file (const char* architecture, Json config, Json weights)
{
    return Json { { "version", "0.5.4" },
                  { "architecture", architecture },
                  { "config", std::move (config) },
                  { "weights", std::move (weights) } };
}

inline std::vector<float> seededWeights (size_t count, unsigned seed, float scale)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> spread (-scale, scale);
    std::vector<float> weights (count);
    for (auto& w : weights)
        w = spread (random);
    return weights;
}

inline std::vector<float> seededSignal (size_t count, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> spread (-0.8f, 0.8f);
    std::vector<float> signal (count);
    for (auto& s : signal)
        s = spread (random);
    return signal;
}

/** One plain layer array of a WaveNet: no gating, legacy head, kernel K. */
inline Json waveNetArray (int inputSize, int channels, int headSize, bool headBias, int kernel,
                          std::vector<int> dilations, const char* activation = "Tanh")
{
    return Json { { "input_size", inputSize },  { "condition_size", 1 },   { "channels", channels },
                  { "head_size", headSize },    { "kernel_size", kernel }, { "dilations", dilations },
                  { "activation", activation }, { "gated", false },        { "head_bias", headBias } };
}

// The dilations sum to 2^count - 1, which the receptive fields follow from: five give 1 to 16 and
// a sum of 31.
inline std::vector<int> powersOfTwo (int count)
{
    std::vector<int> dilations;
    for (int i = 0; i < count; ++i)
        dilations.push_back (1 << i);
    return dilations;
}

/** The standard WaveNet: two arrays of ten layers, kernel 3, 16 then 8 channels, heads 8 and 1. */
inline Json standardWaveNetConfig()
{
    return Json { { "layers",
                    { waveNetArray (1, 16, 8, false, 3, powersOfTwo (10)),
                      waveNetArray (16, 8, 1, true, 3, powersOfTwo (10)) } },
                  { "head_scale", 0.02 } };
}

inline double peakOf (const std::vector<float>& signal)
{
    double peak = 0.0;
    for (const auto s : signal)
        peak = std::max (peak, (double) std::abs (s));
    return peak;
}

// Samples beyond the shorter signal are not compared, so callers pass equal lengths.
inline double largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double largest = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max (largest, (double) std::abs (a[i] - b[i]));
    return largest;
}
} // namespace namtest
