// FIR filtering by the partitioned convolver: its partition counts, the block rule of a whole
// buffer, agreement with direct linear convolution and its state across blocks.
#include "import/capture/PartitionedConvolver.h"
#include "support/SeededNoise.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The first `length` samples of the linear convolution, in double precision.
std::vector<double> directConvolution (const std::vector<float>& taps, const std::vector<float>& input)
{
    std::vector<double> out (input.size(), 0.0);
    for (size_t n = 0; n < input.size(); ++n)
        for (size_t j = 0; j < taps.size() && j <= n; ++j)
            out[n] += (double) taps[j] * (double) input[n - j];
    return out;
}

std::vector<float> convolved (const std::vector<float>& taps, const std::vector<float>& input)
{
    std::vector<float> out (input.size(), 1.0e9f);
    PartitionedConvolver::convolve (taps.data(), (int) taps.size(), input.data(), (int) input.size(),
                                    out.data());
    return out;
}

// The largest error against the reference, relative to the largest output a sample could reach
// (the sum of |taps| times the input's peak). The 16-bit twiddles are off by up to 2^-16 and the
// cosine of 0 is 32767/32768, so each of the fourteen passes of a block's two transforms may add
// about 2^-15: a few times 2^-15 in all.
double relativeError (const std::vector<float>& out, const std::vector<double>& reference,
                      const std::vector<float>& taps, const std::vector<float>& input)
{
    double tapSum = 0.0;
    for (auto t : taps)
        tapSum += std::abs (t);
    double peak = 0.0;
    for (auto x : input)
        peak = std::max (peak, (double) std::abs (x));

    double worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max (worst, std::abs ((double) out[i] - reference[i]));
    return worst / (tapSum * peak);
}

constexpr double accuracy = 1.0 / 4096.0;
} // namespace

TEST (PartitionedConvolver, CutsTheTapsIntoPartitionsOf64)
{
    struct Case
    {
        int taps, partitions;
    };
    const Case cases[] = { { 2048, 32 }, { 2047, 32 }, { 1881, 30 }, { 128, 2 }, { 117, 2 },
                           { 65, 2 },    { 64, 1 },    { 50, 1 },    { 1, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.taps);
        const auto taps = SeededNoise::make (c.taps, c.taps);
        PartitionedConvolver convolver;
        convolver.load (taps.data(), c.taps);
        EXPECT_EQ (convolver.getPartitionCount(), c.partitions);
    }
}

TEST (PartitionedConvolver, MatchesDirectConvolutionForAnyLengthAndTapCount)
{
    struct Case
    {
        int taps, length;
    };
    // Lengths around the block of 64 (the last partial block is padded), tap counts around a
    // partition, and the longest filter over several times its own length.
    const Case cases[] = { { 1, 100 },    { 50, 100 },    { 50, 1 },      { 50, 63 },
                           { 50, 64 },    { 64, 65 },     { 65, 200 },    { 128, 128 },
                           { 300, 1000 }, { 1881, 5000 }, { 2048, 9000 }, { 2048, 100 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.taps) + " taps, " + juce::String (c.length) + " samples");
        const auto taps = SeededNoise::make (c.taps, 11 + c.taps);
        const auto input = SeededNoise::make (c.length, 97 + c.length);
        const auto out = convolved (taps, input);
        EXPECT_LT (relativeError (out, directConvolution (taps, input), taps, input), accuracy);
    }
}

TEST (PartitionedConvolver, AUnitImpulseReturnsTheInput)
{
    const auto input = SeededNoise::make (1000, 5);
    const std::vector<float> impulse { 1.0f };
    const auto out = convolved (impulse, input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (out[i], input[i], 5.0e-4f) << i;
}

TEST (PartitionedConvolver, FiltersInPlaceAndUsesOnlyThePartialBlocksOwnSamples)
{
    // 100 samples: one block of 64 and one of 36. An impulse at the last sample shows the padding of
    // the partial block adds nothing, and writing over the input gives the same result.
    std::vector<float> taps (200);
    for (size_t i = 0; i < taps.size(); ++i)
        taps[i] = 1.0f / (float) (i + 1);

    auto input = SeededNoise::make (100, 3);
    const auto reference = directConvolution (taps, input);
    const auto copied = convolved (taps, input);

    PartitionedConvolver::convolve (taps.data(), (int) taps.size(), input.data(), (int) input.size(),
                                    input.data());
    for (size_t i = 0; i < input.size(); ++i)
    {
        EXPECT_EQ (input[i], copied[i]) << i;
        EXPECT_NEAR (input[i], reference[i], 1.0e-3) << i;
    }

    std::vector<float> lastSample (100, 0.0f);
    lastSample.back() = 1.0f;
    const auto out = convolved (taps, lastSample);
    for (size_t i = 0; i < 99; ++i)
        EXPECT_NEAR (out[i], 0.0f, 1.0e-4f) << i;
    EXPECT_NEAR (out[99], 1.0f, 1.0e-3f);
}

TEST (PartitionedConvolver, CarriesItsStateAcrossBlocksUntilReset)
{
    // A streamed impulse brings out every tap, block by block, up to the last partition; after a
    // reset nothing of earlier input rings on.
    const auto taps = SeededNoise::make (300, 21);
    PartitionedConvolver convolver;
    convolver.load (taps.data(), (int) taps.size());

    auto warmUp = SeededNoise::make (5 * PartitionedConvolver::blockSize, 8);
    for (size_t b = 0; b < warmUp.size(); b += PartitionedConvolver::blockSize)
        convolver.processBlock (warmUp.data() + b);
    convolver.reset();

    std::vector<float> response (6 * PartitionedConvolver::blockSize, 0.0f);
    response[0] = 1.0f;
    for (size_t b = 0; b < response.size(); b += PartitionedConvolver::blockSize)
        convolver.processBlock (response.data() + b);

    for (size_t i = 0; i < response.size(); ++i)
        ASSERT_NEAR (response[i], i < taps.size() ? taps[i] : 0.0f, 5.0e-4f) << i;
}

TEST (PartitionedConvolver, RefusesTapCountsOutsideItsRange)
{
    // No taps filter to silence; more than 2048 keep the first 2048.
    const auto input = SeededNoise::make (300, 4);
    const auto taps = SeededNoise::make (3000, 9);

    std::vector<float> out (input.size(), 1.0f);
    PartitionedConvolver::convolve (taps.data(), 0, input.data(), (int) input.size(), out.data());
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return v == 0.0f; }));

    PartitionedConvolver convolver;
    convolver.load (taps.data(), 3000);
    EXPECT_EQ (convolver.getPartitionCount(), 32);

    const std::vector<float> kept (taps.begin(), taps.begin() + PartitionedConvolver::maximumTaps);
    EXPECT_EQ (convolved (taps, input), convolved (kept, input));
}
