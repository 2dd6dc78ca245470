// The clone chain's biquads: the post high-pass sets, and how a buffer runs through a set.
#include "import/capture/Biquad.h"
#include "support/SeededNoise.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

std::vector<float> sine (double frequency, double sampleRate, int length, float amplitude = 1.0f)
{
    // The phase is computed afresh from n in double, so no error builds up along the buffer; only
    // the result is narrowed to float.
    std::vector<float> samples ((size_t) length);
    for (int n = 0; n < length; ++n)
        samples[(size_t) n] = amplitude * (float) std::sin (twoPi * frequency * n / sampleRate);
    return samples;
}

float peakFrom (const std::vector<float>& samples, size_t from)
{
    // Starting late leaves out the filter's settling. A start at or past the end gives 0.
    float peak = 0.0f;
    for (size_t i = from; i < samples.size(); ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

/** The amplitude of a sine from its mean square, over whole periods from `from` to the end. */
float sineAmplitudeFrom (const std::vector<float>& samples, size_t from)
{
    // A sine of amplitude A has a mean square of A * A / 2, hence the factor 2 under the root.
    // Part of a period would skew the mean, and `from` must be below the size or the division is
    // by zero.
    double sum = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        sum += (double) samples[i] * samples[i];
    return (float) std::sqrt (2.0 * sum / (double) (samples.size() - from));
}

std::vector<float> highPassed (std::vector<float> samples, float sampleRate)
{
    // Each call filters its own copy from a fresh state, so results never depend on earlier calls.
    BiquadState state;
    Biquad::run (Biquad::highPass20Hz (sampleRate), state, samples.data(), (int) samples.size());
    return samples;
}
} // namespace

TEST (Biquad, HighPassSetsAreTheSinglePrecisionValuesOfTheRate)
{
    struct Case
    {
        float sampleRate;
        float b0, b1, a1, a2;
    };
    // b1 is -2 * b0 and b2 equals b0, so the three sum to zero and a constant input is cancelled:
    // at 48000, 2 * 0.99630439 - 1.9926088 is 0 to float precision.
    const Case cases[] = {
        { 48000.0f, 0.99630439f, -1.9926088f, -1.9925951f, 0.9926225f },
        { 44100.0f, 0.9959783f, -1.9919566f, -1.9919405f, 0.9919727f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sampleRate);
        const auto set = Biquad::highPass20Hz (c.sampleRate);
        EXPECT_FLOAT_EQ ((float) set.b0, c.b0);
        EXPECT_FLOAT_EQ ((float) set.b1, c.b1);
        // Exact, unlike its neighbours, which allow a few units in the last place. It also lets
        // the round trip through float below leave b2 out.
        EXPECT_EQ (set.b2, set.b0);
        EXPECT_FLOAT_EQ ((float) set.a1, c.a1);
        EXPECT_FLOAT_EQ ((float) set.a2, c.a2);
        // Stored from single-precision results.
        for (const double value : { set.b0, set.b1, set.a1, set.a2 })
            EXPECT_EQ (value, (double) (float) value);
    }
}

TEST (Biquad, IdentitySetCopiesTheInput)
{
    // The second input covers both zeros, tiny values and a large one. The tolerance scales with
    // the sample, so zero must come back as zero and an offset added to 1.0e-30 would show.
    const std::vector<float> inputs[] = {
        SeededNoise::make (4096, 3),
        { 0.0f, -0.0f, 1.0f, -1.0f, 1.0e-30f, -3.0e-5f, 0.123456789f, 1000.0f },
    };
    for (const auto& input : inputs)
    {
        auto output = input;
        BiquadState state;
        Biquad::run (Biquad::identity(), state, output.data(), (int) output.size());
        for (size_t i = 0; i < input.size(); ++i)
        {
            SCOPED_TRACE (i);
            // The gain of 1000 around the filter may only move the last bit.
            EXPECT_NEAR (output[i], input[i], std::abs (input[i]) * 1.2e-7f);
        }
    }
}

TEST (Biquad, HighPassKillsDcPassesOneKilohertzAndIsThreeDecibelsDownNearFortyHertz)
{
    for (const float sampleRate : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (sampleRate);
        // Two seconds: the first lets the start-up transient die away, the second is measured.
        const auto length = (int) sampleRate * 2;
        // The second second: whole periods of both sines.
        const auto settled = (size_t) sampleRate;

        // A constant that begins at sample 0 is a step, which a high-pass lets through at first.
        // Only the part after `settled` shows the rejection of DC.
        const auto dc = highPassed (std::vector<float> ((size_t) length, 0.5f), sampleRate);
        EXPECT_LT (peakFrom (dc, settled), 1.0e-5f);

        const auto kilohertz = highPassed (sine (1000.0, sampleRate, length), sampleRate);
        EXPECT_NEAR (sineAmplitudeFrom (kilohertz, settled), 1.0f, 1.0e-3f);

        // The bilinear map with the constant fs doubles the 20 Hz corner.
        const auto corner = highPassed (sine (40.0, sampleRate, length), sampleRate);
        // Three decibels down is an amplitude of sqrt(0.5), about 0.707.
        EXPECT_NEAR (sineAmplitudeFrom (corner, settled), std::sqrt (0.5f), 0.01f);
    }
}

TEST (Biquad, StateCarriesOverFromOneCallToTheNext)
{
    const auto input = SeededNoise::make (3000, 11);
    const auto whole = highPassed (input, 48000.0f);

    auto pieces = input;
    BiquadState state;
    const auto set = Biquad::highPass20Hz (48000.0f);
    // The cuts at 1000 and 1001 include a call of a single sample, shorter than the two samples of
    // history a biquad needs, so the state must keep the older one too. The arithmetic is the same
    // as in one call, so the results must match exactly.
    Biquad::run (set, state, pieces.data(), 1000);
    Biquad::run (set, state, pieces.data() + 1000, 1);
    Biquad::run (set, state, pieces.data() + 1001, 1999);

    EXPECT_EQ (pieces, whole);
}
