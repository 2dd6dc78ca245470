// The clone chain over a buffer: fresh states on every run, the post high-pass, and where the
// optional FIR sits.
#include "import/capture/CloneChain.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float sampleRate = 48000.0f;

std::vector<float> noise (int length, juce::int64 seed, float amplitude)
{
    juce::Random random (seed);
    std::vector<float> samples ((size_t) length);
    for (auto& s : samples)
        s = amplitude * (random.nextFloat() * 2.0f - 1.0f);
    return samples;
}

CloneChain modelChain()
{
    CloneChain chain;
    chain.postBiquad = Biquad::highPass20Hz (sampleRate);
    chain.shaper = { 0.8f, 0.3f, 3.0f, 9.0f };
    chain.reset();
    return chain;
}

std::vector<float> runOf (CloneChain& chain, std::vector<float> buffer, const std::vector<float>& fir = {})
{
    chain.run (buffer.data(), (int) buffer.size(), fir.empty() ? nullptr : fir.data(), (int) fir.size());
    return buffer;
}

double meanOf (const std::vector<float>& samples, size_t from)
{
    return std::accumulate (samples.begin() + (std::ptrdiff_t) from, samples.end(), 0.0) /
           (double) (samples.size() - from);
}
} // namespace

TEST (CloneChain, EveryRunStartsFromSilence)
{
    const auto quiet = noise (5000, 1, 0.1f);
    auto fresh = modelChain();
    const auto expected = runOf (fresh, quiet);

    auto used = modelChain();
    runOf (used, noise (5000, 2, 3.0f));
    used.shapeSample (2.0f);
    EXPECT_EQ (runOf (used, quiet), expected);
    EXPECT_EQ (runOf (used, quiet), expected);
}

TEST (CloneChain, PostHighPassRemovesTheAsymmetricShapersOffset)
{
    std::vector<float> sine ((size_t) sampleRate * 3);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = 0.5f * (float) std::sin (twoPi * 220.0 * (double) n / sampleRate);
    const auto settled = (size_t) sampleRate * 2;

    auto shaperOnly = modelChain();
    std::vector<float> shaped;
    for (const float x : sine)
        shaped.push_back (shaperOnly.shapeSample (x));
    ASSERT_GT (meanOf (shaped, settled), 0.1);

    auto chain = modelChain();
    EXPECT_NEAR (meanOf (runOf (chain, sine), settled), 0.0, 1.0e-4);
}

TEST (CloneChain, NoFirAndAnEmptyFirAreTheSame)
{
    const auto input = noise (3000, 4, 1.0f);
    auto chain = modelChain();
    const auto withoutFir = runOf (chain, input);
    auto buffer = input;
    const float unused[] = { 0.25f };
    chain.run (buffer.data(), (int) buffer.size(), unused, 0);
    EXPECT_EQ (buffer, withoutFir);
}
