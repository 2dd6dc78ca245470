// The converter's measurements and smoothing: grids, segments and folding, the transfer-magnitude
// estimate against a known filter, the Gaussian and mel-scale smoothing, interpolation, the lowest
// bins' smoothing, block folding and the magnitude floor.
#include "import/capture/SpectralTools.h"
#include "support/SeededNoise.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
// What interpolateLinear is expected to give for a query with no knot at or below it, for a query
// that is not a number and for an empty set of knots: the largest finite float.
constexpr float belowEveryKnot = 3.4028235e38f;

// The grid as a vector, so that it can be compared as a whole. n must not be negative, since it
// becomes the vector's size.
std::vector<float> linspaced (float a, float b, int n)
{
    std::vector<float> out ((size_t) n);
    SpectralTools::linspace (a, b, n, out.data());
    return out;
}

std::vector<float> impulse (int length, int at)
{
    std::vector<float> out ((size_t) length, 0.0f);
    out[(size_t) at] = 1.0f;
    return out;
}

std::vector<float> smoothed (const std::vector<float>& in, int width)
{
    // The -1 fill makes a sample that the smoothing leaves unwritten stand out from the zeros
    // expected around an impulse.
    std::vector<float> out (in.size(), -1.0f);
    SpectralTools::gaussianSmooth (in.data(), out.data(), (int) in.size(), width);
    return out;
}

// Direct convolution with silence before sample 0. The output is as long as x, so the filter's
// tail past the end is dropped. Each sum runs in double and is rounded once, which keeps the
// reference's own error far below the tolerance of the spectrum test.
std::vector<float> convolved (const std::vector<float>& x, const std::vector<double>& h)
{
    std::vector<float> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        // The second condition stops at the first input sample; without it the unsigned n - j
        // would wrap and index far outside x.
        for (size_t j = 0; j < h.size() && j <= n; ++j)
            sum += h[j] * x[n - j];
        y[n] = (float) sum;
    }
    return y;
}

// The exact magnitude response of h at one frequency, summed straight from its definition. A
// single tap of 2.5 gives 2.5 at every frequency, and a pure delay gives 1, because only the phase
// turns.
double magnitudeOf (const std::vector<double>& h, double frequency, double sampleRate)
{
    std::complex<double> sum;
    for (size_t j = 0; j < h.size(); ++j)
        sum += h[j] *
               std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * frequency / sampleRate * (double) j);
    return std::abs (sum);
}
} // namespace

TEST (SpectralTools, MelScaleAndItsInverse)
{
    struct Case
    {
        float hertz, mel;
    };
    // The scale is 2595 log10 (1 + f / 700): 700 Hz gives 2595 x log10 (2) = 781.173, and 22050 Hz
    // gives 2595 x log10 (32.5) = 3923.337.
    const Case cases[] = {
        { 0.0f, 0.0f }, { 700.0f, 781.17284f }, { 1000.0f, 999.98554f }, { 22050.0f, 3923.3373f }
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (SpectralTools::mel (c.hertz), c.mel, 1.0e-3f) << c.hertz;
        // The tolerance is wider than for mel because the inverse magnifies rounding: near 3923
        // mel, one mel spans about 20 Hz, so neighbouring floats, 2.4e-4 apart, already lie about
        // 0.005 Hz apart.
        EXPECT_NEAR (SpectralTools::melToHertz (c.mel), c.hertz, 1.0e-2f) << c.hertz;
    }
}

TEST (SpectralTools, LinspaceAddsTheStepAndEndsExactlyOnB)
{
    struct Case
    {
        float a, b;
        int n;
        std::vector<float> expected;
    };
    // The steps 0.25, -0.5 and 4 are exact in binary, so the points can be compared without a
    // tolerance. With a single point the end wins over the start: 3 to 7 in 1 gives 7.
    const Case cases[] = {
        { 0.0f, 1.0f, 5, { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f } },
        { 1.0f, 0.0f, 3, { 1.0f, 0.5f, 0.0f } },
        { -2.0f, 2.0f, 2, { -2.0f, 2.0f } },
        { 3.0f, 7.0f, 1, { 7.0f } },
        { 5.0f, 5.0f, 3, { 5.0f, 5.0f, 5.0f } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (linspaced (c.a, c.b, c.n), c.expected) << c.a << " to " << c.b << " in " << c.n;

    // Cumulative single-precision additions drift (0.7 + 2^-24 at 7, where 7 x 0.1 gives 0.7); the
    // last value does not.
    const auto tenths = linspaced (0.0f, 1.0f, 11);
    EXPECT_EQ (tenths[7], 0.70000005f);
    EXPECT_EQ (tenths[8], 0.80000007f);
    EXPECT_EQ (tenths[10], 1.0f);

    // A count of zero must write nothing, so the three nines have to survive.
    std::vector<float> untouched (3, 9.0f);
    SpectralTools::linspace (0.0f, 1.0f, 0, untouched.data());
    EXPECT_EQ (untouched, std::vector<float> (3, 9.0f));
}

TEST (SpectralTools, SegmentsStepByHalfASegmentAndTheLastEndsAtTheEnd)
{
    // The rows without any segment carry -1 as their last start; it is never compared, because the
    // loop moves on first.
    struct Case
    {
        int total, n;
        size_t count;
        int last;
    };
    // The hop is n - n / 2. For 9500 samples in segments of 6000 the starts are 0 and 3000, and a
    // last one at 9500 - 6000 = 3500, which overlaps its neighbour by more than half so that no
    // sample at the end is lost. Too few samples, or a segment length of 0, give an empty list.
    const Case cases[] = {
        { 720000, 6000, 239, 238 * 3000 }, // 15 s at 48000 Hz
        { 6000, 6000, 1, 0 },
        { 6001, 6000, 2, 1 },
        { 9000, 6000, 2, 3000 },
        { 9500, 6000, 3, 3500 },
        { 12, 5, 4, 7 }, // odd length: a hop of 3
        { 5999, 6000, 0, -1 },
        { 100, 0, 0, -1 },
    };
    for (const auto& c : cases)
    {
        const auto starts = SpectralTools::segmentStarts (c.total, c.n);
        ASSERT_EQ (starts.size(), c.count) << c.total << " / " << c.n;
        // Calling back() on an empty vector is undefined, so these rows end here.
        if (c.count == 0)
            continue;
        EXPECT_EQ (starts.back(), c.last) << c.total << " / " << c.n;
        // The last start is left out of this check: it is tied to the end of the signal and need
        // not be a multiple of the hop.
        for (size_t i = 0; i + 1 < starts.size(); ++i)
            EXPECT_EQ (starts[i], (int) i * (c.n - c.n / 2)) << c.total << " / " << c.n << " segment " << i;
        EXPECT_EQ (starts.back() + c.n, c.total);
    }
}

TEST (SpectralTools, ASegmentIsFoldedIntoTheTransformByBlocksOrZeroPadded)
{
    struct Case
    {
        int length, size;
    };
    // The lengths cover a partial last block, whole blocks, an exact fit, a segment shorter than
    // the transform and an odd size. For 7 into 3, out[0] is the sum of samples 0, 3 and 6, while
    // out[1] and out[2] have two terms each.
    const Case cases[] = { { 6000, 2048 }, { 4096, 2048 }, { 2048, 2048 }, { 1000, 2048 }, { 7, 3 } };
    for (const auto& c : cases)
    {
        std::vector<float> segment ((size_t) c.length);
        // The values are small multiples of 0.25, so their sums are exact in single precision and
        // the order of adding cannot matter. The period of 97 does not divide the transform sizes,
        // so the blocks differ from each other.
        for (int i = 0; i < c.length; ++i)
            segment[(size_t) i] = (float) (i % 97) + 0.25f * (float) (i / 97);
        // The output starts at 123 so that adding to old content, or leaving the padding
        // unwritten, shows up.
        std::vector<float> out ((size_t) c.size, 123.0f);
        SpectralTools::foldToTransform (segment.data(), c.length, c.size, out.data());

        for (int i = 0; i < c.size; ++i)
        {
            float expected = 0.0f;
            // When i is at or past the segment's length this loop never runs and the expected
            // value stays 0, which is the zero padding.
            for (int block = i; block < c.length; block += c.size)
                expected += segment[(size_t) block];
            ASSERT_EQ (out[(size_t) i], expected) << c.length << " into " << c.size << " at " << i;
        }
    }

    // The worked case: blocks 0 to 2047, 2048 to 4095 and the 1904 samples from 4096.
    std::vector<float> segment (6000, 1.0f);
    std::vector<float> out (2048);
    SpectralTools::foldToTransform (segment.data(), 6000, 2048, out.data());
    EXPECT_EQ (out[0], 3.0f);
    EXPECT_EQ (out[1903], 3.0f);
    EXPECT_EQ (out[1904], 2.0f);
    EXPECT_EQ (out[2047], 2.0f);
}

TEST (SpectralTools, WelchSpectrumOfAFilteredNoiseIsTheFiltersMagnitude)
{
    struct Case
    {
        const char* what;
        std::vector<double> h;
        int segmentLength;
    };
    // The delay has the same magnitude as no filter at all, so it checks that a shift in time does
    // not leak into the estimate. The 1500-sample row is shorter than the transform of 2048.
    const Case cases[] = {
        { "a gain", { 2.5 }, 6000 },
        { "a delay of three samples", { 0.0, 0.0, 0.0, 1.0 }, 6000 },
        { "a five-tap filter", { 0.9, 0.3, -0.2, 0.1, 0.05 }, 6000 },
        { "a five-tap filter, padded segments", { 0.9, 0.3, -0.2, 0.1, 0.05 }, 1500 },
        { "a low-pass", { 0.25, 0.5, 0.25, 0.1 }, 6000 },
    };
    constexpr float sampleRate = 48000.0f;
    constexpr int total = 144000;
    constexpr int bins = 1025;
    // Bin 0 is left out: each segment's mean is removed, so it holds no signal.
    constexpr double tolerance = 0.005; // the estimate lands within 0.2 %

    const auto x = SeededNoise::make (total, 1234);
    for (const auto& c : cases)
    {
        const auto y = convolved (x, c.h);
        std::vector<float> magnitude (bins), frequency (bins);
        SpectralTools::welchSpectrum (x.data(), y.data(), total, c.segmentLength, 2048, bins, sampleRate,
                                      magnitude.data(), frequency.data());

        double worst = 0.0;
        int worstBin = 0;
        for (int k = 1; k < bins; ++k)
        {
            // The expected value is taken at the frequency the function itself reports, so a wrong
            // axis shows up as a wrong magnitude for the filters that are not flat.
            const double expected = magnitudeOf (c.h, frequency[(size_t) k], sampleRate);
            // The error is relative, but the divisor never falls below 0.05, so a deep null cannot
            // blow it up: 0.0102 against 0.01 counts as 0.0002 / 0.05 = 0.004, not 0.02.
            const double error = std::abs (magnitude[(size_t) k] - expected) / std::max (expected, 0.05);
            if (error > worst)
            {
                worst = error;
                worstBin = k;
            }
        }
        EXPECT_LT (worst, tolerance) << c.what << ": worst at bin " << worstBin;
    }
}

TEST (SpectralTools, WelchSpectrumFrequencyAxisRunsToTheNyquistFrequency)
{
    const auto x = SeededNoise::make (12000, 5);
    std::vector<float> magnitude (1025), frequency (1025);
    // The same signal serves as input and output, so the transfer magnitude has to be 1 wherever
    // the signal has content.
    SpectralTools::welchSpectrum (x.data(), x.data(), 12000, 6000, 2048, 1025, 44100.0f, magnitude.data(),
                                  frequency.data());
    EXPECT_EQ (frequency[0], 0.0f);
    EXPECT_EQ (frequency[512], 11025.0f);
    EXPECT_EQ (frequency[1024], 22050.0f);
    // Bins are 44100 / 2048 = 21.53 Hz apart, which puts bin 512 at a quarter of the sample rate
    // and bin 1024 at half of it.
    EXPECT_NEAR (frequency[1], 44100.0f / 2048.0f, 1.0e-3f);
    for (int k = 1; k < 1025; ++k)
        ASSERT_NEAR (magnitude[(size_t) k], 1.0f, 1.0e-5f) << k; // a signal against itself
}

TEST (SpectralTools, WelchSpectrumWritesNothingForSizesItCannotUse)
{
    struct Case
    {
        const char* what;
        int total, segmentLength, transformSize, bins;
    };
    // A transform of 2048 goes with 2048 / 2 + 1 = 1025 bins. The row with 3000 does satisfy that
    // rule with its 1501 bins, so only the power-of-two rule can refuse it.
    const Case cases[] = {
        { "bins not half the transform plus one", 12000, 6000, 2048, 1024 },
        { "more bins than the transform gives", 12000, 6000, 2048, 2049 },
        { "a transform size that is no power of two", 12000, 6000, 3000, 1501 },
        { "fewer samples than a segment", 5999, 6000, 2048, 1025 },
        { "a one-sample segment", 12000, 1, 2048, 1025 },
    };
    const auto x = SeededNoise::make (12000, 9);
    for (const auto& c : cases)
    {
        // Both buffers are larger than the largest bin count in the table, and every element must
        // keep its -7: a refusal leaves the outputs alone instead of clearing them.
        std::vector<float> magnitude (4096, -7.0f), frequency (4096, -7.0f);
        SpectralTools::welchSpectrum (x.data(), x.data(), c.total, c.segmentLength, c.transformSize, c.bins,
                                      48000.0f, magnitude.data(), frequency.data());
        EXPECT_EQ (magnitude, std::vector<float> (4096, -7.0f)) << c.what;
        EXPECT_EQ (frequency, std::vector<float> (4096, -7.0f)) << c.what;
    }
}

TEST (SpectralTools, GaussianWidthOneCopiesAndWidthTwoLeansOneSampleBack)
{
    const std::vector<float> ramp { 3.0f, -1.0f, 4.0f, 1.5f, -5.0f, 9.0f, 2.0f };
    EXPECT_EQ (smoothed (ramp, 1), ramp);
    // A width of 0 is treated like 1, as a plain copy.
    EXPECT_EQ (smoothed (ramp, 0), ramp);

    // The impulse at 5 reappears at 6, not at 4: with an even width the extra weight falls on the
    // sample before the output position.
    const auto response = smoothed (impulse (11, 5), 2);
    EXPECT_NEAR (response[5], 0.958f, 1.0e-4f);
    EXPECT_NEAR (response[6], 0.042f, 1.0e-4f);
    EXPECT_NEAR (response[5] + response[6], 1.0f, 1.0e-6f);
    for (const int k : { 0, 1, 2, 3, 4, 7, 8, 9, 10 })
        EXPECT_EQ (response[(size_t) k], 0.0f) << k;

    // Inside: out[k] = 0.958 in[k] + 0.042 in[k - 1]; at the start only in[0] is inside.
    const auto out = smoothed (ramp, 2);
    // The weight that would fall before the start is divided out, so out[0] is 3, where an
    // unscaled sum would give 0.958 x 3 = 2.874.
    EXPECT_NEAR (out[0], ramp[0], 1.0e-6f);
    for (size_t k = 1; k < ramp.size(); ++k)
        EXPECT_NEAR (out[k], response[5] * ramp[k] + response[6] * ramp[k - 1], 1.0e-5f) << k;
}

TEST (SpectralTools, GaussianKernelIsCentredAndNormalisedAtTheEdges)
{
    struct Case
    {
        int width;
        std::vector<float> aroundCentre; // output of a unit impulse at 10, from 10 - width / 2 (odd widths)
    };
    // The weights match a Gaussian whose standard deviation is a fifth of the width: for 5 it is
    // 1, so the neighbour's ratio is exp (-0.5) = 0.607 = 0.24420 / 0.40262. The even width 4
    // lists no shape, so only its sum is checked.
    const Case cases[] = {
        { 3, { 0.16638f, 0.66724f, 0.16638f } },
        { 4, {} },
        { 5, { 0.05449f, 0.24420f, 0.40262f, 0.24420f, 0.05449f } },
    };
    for (const auto& c : cases)
    {
        const auto response = smoothed (impulse (21, 10), c.width);
        float sum = 0.0f;
        for (const auto v : response)
            sum += v;
        EXPECT_NEAR (sum, 1.0f, 1.0e-5f) << c.width;
        // The kernel begins width / 2 samples before the impulse, at index 9 for a width of 3 and
        // at 8 for 5.
        for (size_t i = 0; i < c.aroundCentre.size(); ++i)
            EXPECT_NEAR (response[10 - (size_t) c.width / 2 + i], c.aroundCentre[i], 1.0e-4f)
                << "width " << c.width << " at " << i;
    }

    // A constant stays constant everywhere, the edges included.
    for (const int width : { 2, 3, 4, 5, 16, 18, 40 })
    {
        // The width of 40 exceeds the 30 samples, so there the window overhangs the signal at
        // every position and the result holds only if the weights inside are rescaled to a sum of
        // 1.
        const auto out = smoothed (std::vector<float> (30, -2.5f), width);
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_NEAR (out[k], -2.5f, 1.0e-5f) << "width " << width << " at " << k;
    }
}

TEST (SpectralTools, MelSmoothWidthsAtTheConvertersSizes)
{
    struct Case
    {
        int d, e, first, second;
    };
    // In these rows the second width is twice the whole quotient d / e: 2401 / 256 is 9, hence 18,
    // and equal sizes give 2. The first does not depend on e: both 2401 rows give 4.
    const Case cases[] = {
        { 1025, 1025, 2, 2 }, { 1025, 128, 2, 16 }, { 2206, 256, 4, 16 },
        { 2401, 256, 4, 18 }, { 2401, 2401, 4, 2 },
    };
    for (const auto& c : cases)
    {
        const auto widths = SpectralTools::melSmoothWidths (c.d, c.e);
        EXPECT_EQ (widths.first, c.first) << c.d << " to " << c.e;
        EXPECT_EQ (widths.second, c.second) << c.d << " to " << c.e;
    }
}

TEST (SpectralTools, MelSmoothKeepsALevelAndGivesAnEvenAxis)
{
    struct Case
    {
        int d, e;
        float nyquist;
    };
    const Case cases[] = {
        { 1025, 1025, 22050.0f },
        { 1025, 128, 22050.0f },
        { 2206, 256, 22050.0f },
        { 2401, 256, 24000.0f },
    };
    for (const auto& c : cases)
    {
        const auto axis = linspaced (0.0f, c.nyquist, c.d);
        const std::vector<float> values ((size_t) c.d, 3.0f);
        std::vector<float> out ((size_t) c.e), axisOut ((size_t) c.e);
        SpectralTools::melSmooth (values.data(), axis.data(), c.d, c.e, out.data(), axisOut.data());

        // The output axis is even in hertz, not in mel, and matches linspace bit for bit, so
        // callers can rely on the same grid for the same size and Nyquist frequency.
        EXPECT_EQ (axisOut, linspaced (0.0f, c.nyquist, c.e)) << c.d << " to " << c.e;
        for (int k = 0; k < c.e; ++k)
            ASSERT_NEAR (out[(size_t) k], 3.0f, 1.0e-4f) << c.d << " to " << c.e << " at " << k;
    }
}

TEST (SpectralTools, MelSmoothSpreadsANotchMoreWhenItResamplesToFewerPoints)
{
    // A one-bin notch of -40 dB at 5 kHz: the second smoothing's width grows with d div e.
    const auto axis = linspaced (0.0f, 22050.0f, 1025);
    std::vector<float> values (1025, 1.0f);
    // Bins are 22050 / 1024 = 21.53 Hz apart, so bin 232 lies at about 4996 Hz.
    values[232] = 0.01f;

    std::vector<float> same (1025), fewer (128), axisSame (1025), axisFewer (128);
    SpectralTools::melSmooth (values.data(), axis.data(), 1025, 1025, same.data(), axisSame.data());
    SpectralTools::melSmooth (values.data(), axis.data(), 1025, 128, fewer.data(), axisFewer.data());

    const auto deepest = [] (const std::vector<float>& v) { return *std::min_element (v.begin(), v.end()); };
    EXPECT_LT (deepest (same), 0.5f);
    // By the widths checked above, the second smoothing is 2 wide for 1025 points and 16 wide for
    // 128, which fills the notch further.
    EXPECT_GT (deepest (fewer), deepest (same));
    EXPECT_LT (deepest (fewer), 1.0f);
    EXPECT_NEAR (same[0], 1.0f, 1.0e-5f);
    EXPECT_NEAR (fewer[127], 1.0f, 1.0e-5f);
}

TEST (SpectralTools, MelSmoothOfAZeroMagnitudeIsNotFinite)
{
    // The record's finite-values check is what catches this, not the smoothing.
    const auto axis = linspaced (0.0f, 22050.0f, 1025);
    std::vector<float> values (1025, 1.0f);
    values[400] = 0.0f;
    std::vector<float> out (1025), axisOut (1025);
    SpectralTools::melSmooth (values.data(), axis.data(), 1025, 1025, out.data(), axisOut.data());
    // This asks for at least one value that is not finite and does not fix which ones.
    EXPECT_FALSE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); }));
}

TEST (SpectralTools, InterpolateLinearThroughKnotsAndPastThem)
{
    struct Case
    {
        const char* what;
        std::vector<float> x, y, queries, expected;
    };
    // Past the last knot the last segment's line goes on: its slope is (-1 - 3) / (3 - 1) = -2, so
    // 4 gives -3. With unsorted knots the slope still joins neighbours in index order: 1.5 is
    // nearest above the knot at 1, the last one, and the slope (1 - 4) / (1 - 2) = 3 gives 1 + 0.5
    // x 3 = 2.5.
    const Case cases[] = {
        { "at the knots",
          { 0.0f, 1.0f, 3.0f },
          { 1.0f, 3.0f, -1.0f },
          { 0.0f, 1.0f, 3.0f },
          { 1.0f, 3.0f, -1.0f } },
        { "between knots", { 0.0f, 1.0f, 3.0f }, { 1.0f, 3.0f, -1.0f }, { 0.5f, 2.0f }, { 2.0f, 1.0f } },
        { "past the last knot",
          { 0.0f, 1.0f, 3.0f },
          { 1.0f, 3.0f, -1.0f },
          { 4.0f, 5.0f },
          { -3.0f, -5.0f } },
        { "below the first knot",
          { 0.0f, 1.0f, 3.0f },
          { 1.0f, 3.0f, -1.0f },
          { -0.5f, -1.0e-30f },
          { belowEveryKnot, belowEveryKnot } },
        { "not a number", { 0.0f, 1.0f }, { 0.0f, 1.0f }, { std::nanf ("") }, { belowEveryKnot } },
        { "unsorted knots: the nearest below",
          { 0.0f, 2.0f, 1.0f },
          { 0.0f, 4.0f, 1.0f },
          { 0.5f, 1.5f, 2.5f },
          { 1.0f, 2.5f, 5.5f } },
        // All three differences round to 1e5: the first knot wins the tie.
        { "a rounding tie", { 0.0f, 1.0e-3f, 2.0e-3f }, { 0.0f, 1.0f, 1.0f }, { 1.0e5f }, { 1.0e8f } },
        { "one knot", { 2.0f }, { 7.0f }, { 1.0f, 2.0f, 9.0f }, { belowEveryKnot, 7.0f, 7.0f } },
        { "no knots", {}, {}, { 1.0f }, { belowEveryKnot } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> out (c.queries.size(), -99.0f);
        SpectralTools::interpolateLinear (c.x.data(), (int) c.x.size(), c.y.data(), c.queries.data(),
                                          (int) c.queries.size(), out.data());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR (out[i], c.expected[i], std::abs (c.expected[i]) * 1.0e-6f)
                << c.what << ", query " << i;
    }

    // The queries may be the output.
    const std::vector<float> x { 0.0f, 10.0f }, y { 0.0f, 20.0f };
    // Each query has to be read before its result replaces it. The slope is 2, so 2.5 becomes 5.
    std::vector<float> inPlace { 1.0f, 2.5f, 10.0f };
    SpectralTools::interpolateLinear (x.data(), 2, y.data(), inPlace.data(), 3, inPlace.data());
    EXPECT_EQ (inPlace, (std::vector<float> { 2.0f, 5.0f, 20.0f }));
}

TEST (SpectralTools, SmoothLowBinsBelowSixtyHertz)
{
    struct Case
    {
        const char* what;
        int count;
        float limit, nyquist;
        int changed; // bins 0 to changed - 1
    };
    // At 48 kHz the bins are 24000 / 1024 = 23.4 Hz apart, 60 Hz lies at bin 2.56 and two bins
    // change; at 96 kHz it lies at bin 1.28 and none does. With a limit past the Nyquist frequency
    // the last bin stays as it is, having no right neighbour.
    const Case cases[] = {
        { "96 kHz", 1025, 60.0f, 48000.0f, 0 },
        { "48 kHz", 1025, 60.0f, 24000.0f, 2 },
        { "44.1 kHz", 1025, 60.0f, 22050.0f, 2 },
        { "a limit past the Nyquist frequency", 4, 48000.0f, 24000.0f, 3 },
        { "no Nyquist frequency", 1025, 60.0f, 0.0f, 0 },
        { "a single bin", 1, 60.0f, 1.0f, 0 },
    };
    for (const auto& c : cases)
    {
        std::vector<float> values ((size_t) c.count);
        for (int i = 0; i < c.count; ++i)
            values[(size_t) i] = (float) ((i % 5 + 1) * (i % 5 + 1)); // 1, 4, 9, 16, 25, 1, ...
        values[0] = 4.0f;
        if (c.count > 1)
            values[1] = 1.0f;
        auto expected = values;
        for (int i = 0; i < c.changed; ++i)
        {
            // The left neighbour is the value already smoothed in this pass, not the original, so
            // the loop must run upwards. Bin 0 has no left neighbour and stands in for it itself.
            const float before = i == 0 ? expected[0] : expected[(size_t) i - 1];
            expected[(size_t) i] =
                std::sqrt (std::sqrt (before * expected[(size_t) i + 1]) * expected[(size_t) i]);
        }

        SpectralTools::smoothLowBins (values.data(), c.count, c.limit, c.nyquist);
        EXPECT_EQ (values, expected) << c.what;
    }

    // The figures at 48 kHz: sqrt (sqrt (4 x 1) x 4) and sqrt (sqrt (2.828 x 9) x 1).
    std::vector<float> values { 4.0f, 1.0f, 9.0f, 16.0f };
    values.resize (1025, 1.0f);
    SpectralTools::smoothLowBins (values.data(), 1025, 60.0f, 24000.0f);
    EXPECT_NEAR (values[0], 2.8284271f, 1.0e-6f);
    EXPECT_NEAR (values[1], 2.2461920f, 1.0e-6f);
    // Bin 2 feeds the smoothing of bin 1 but is not changed itself.
    EXPECT_EQ (values[2], 9.0f);
}

TEST (SpectralTools, FoldBlocksAddsTheWholeBlocksOnly)
{
    struct Case
    {
        std::vector<float> signal;
        int block;
        std::vector<float> expected;
    };
    // Unlike foldToTransform, an incomplete last block is dropped: the seventh sample does not
    // reach the sums 1 + 4, 2 + 5 and 3 + 6. A signal shorter than one block gives zeros, so the
    // output is written even then.
    const Case cases[] = {
        { { 1, 2, 3, 4, 5, 6, 7 }, 3, { 5, 7, 9 } },
        { { 1, 2, 3, 4, 5, 6 }, 3, { 5, 7, 9 } },
        { { 1, 2 }, 3, { 0, 0, 0 } },
        { { 1, 2, 3, 4 }, 1, { 10 } },
        { { 1, -1, 2, -2, 3, -3 }, 2, { 6, -6 } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> out ((size_t) c.block, 42.0f);
        SpectralTools::foldBlocks (c.signal.data(), (int) c.signal.size(), c.block, out.data());
        EXPECT_EQ (out, c.expected) << c.signal.size() << " samples in blocks of " << c.block;
    }
}

TEST (SpectralTools, FloorMagnitudeRaisesWhatLiesBelowThePeakLevel)
{
    struct Case
    {
        const char* what;
        std::vector<float> in;
        float level;
        std::vector<float> expected;
    };
    const float floor = (float) (2.0 * std::pow (10.0, -5.0)); // 10^-5 of the peak 2
    // The peak is taken by absolute value, so -2 sets it and keeps its sign, while a small
    // negative value is replaced by the positive floor. At -20 dB the floor is a tenth of 10, and
    // 1.0, lying on it, stays. A level of 0 dB, above it or not a number turns the floor off and
    // copies the input.
    const Case cases[] = {
        { "-100 dB",
          { 1.0f, 1.0e-6f, -1.0e-7f, 0.5f, 0.0f, -2.0f, 3.0e-5f },
          -100.0f,
          { 1.0f, floor, floor, 0.5f, floor, -2.0f, 3.0e-5f } },
        { "all zeros", { 0.0f, 0.0f, 0.0f }, -100.0f, { 0.0f, 0.0f, 0.0f } },
        { "a level of 0 dB", { 1.0f, 1.0e-9f }, 0.0f, { 1.0f, 1.0e-9f } },
        { "a positive level", { 1.0f, 1.0e-9f }, 6.0f, { 1.0f, 1.0e-9f } },
        { "a level that is not a number", { 1.0f, 1.0e-9f }, std::nanf (""), { 1.0f, 1.0e-9f } },
        { "-20 dB", { 10.0f, 0.5f, 1.0f, 2.0f }, -20.0f, { 10.0f, 1.0f, 1.0f, 2.0f } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> out (c.in.size(), 77.0f);
        SpectralTools::floorMagnitude (c.in.data(), (int) c.in.size(), c.level, out.data());
        EXPECT_EQ (out, c.expected) << c.what;

        // Input and output may be the same buffer, so the peak must be known before the first
        // value is overwritten.
        auto inPlace = c.in;
        SpectralTools::floorMagnitude (inPlace.data(), (int) inPlace.size(), c.level, inPlace.data());
        EXPECT_EQ (inPlace, c.expected) << c.what << ", in place";
    }
}
