// The shaper's four-times oversampler: its reset, and what its half-band stages do to a signal the
// shaper leaves (almost) untouched.
#include "import/capture/Oversampler4x.h"
#include "import/capture/CloneChain.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

ShaperValues allOnes()
{
    return { 1.0f, 1.0f, 1.0f, 1.0f };
}

/** Low-frequency delay of a chain of all-pass sections (g + z^-1) / (1 + g z^-1), in its own samples. */
double allPassDelay (std::initializer_list<double> coefficients)
{
    double delay = 0.0;
    for (const double g : coefficients)
        delay += (1.0 - g) / (1.0 + g);
    return delay;
}

/** A polyphase half-band stage delays by the mean of its two branches, path B one fast sample
    behind path A: (2 tauA + 2 tauB + 1) / 2 fast samples, tau in the paths' own samples. */
double stageDelayInFastSamples (std::initializer_list<double> pathA, std::initializer_list<double> pathB)
{
    return allPassDelay (pathA) + allPassDelay (pathB) + 0.5;
}

/** The whole oversampler's delay at low frequencies, in input samples. */
double oversamplerDelay()
{
    const double up1 = stageDelayInFastSamples ({ 0.045728147, 0.3325011, 0.66320205, 0.93385583 },
                                                { 0.16808754, 0.5044857, 0.80378085 });
    const double up2 =
        stageDelayInFastSamples ({ 0.05423078, 0.39879698, 0.86291784 }, { 0.19969958, 0.62109685 });
    const double down1 = stageDelayInFastSamples ({ 0.07076595, 0.51316756 }, { 0.2578531, 0.81731737 });
    const double down2 = stageDelayInFastSamples ({ 0.054217525, 0.38308734, 0.74872094 },
                                                  { 0.19679797, 0.5731364, 0.9142937 });
    return up1 / 2.0 + up2 / 4.0 + down1 / 4.0 + down2 / 2.0;
}
} // namespace

TEST (Oversampler4x, ResetReturnsToSilence)
{
    Oversampler4x oversampler;
    EXPECT_EQ (oversampler.process (0.0f, allOnes()), 0.0f);

    juce::Random random (5);
    float last = 0.0f;
    for (int i = 0; i < 500; ++i)
        last = oversampler.process (random.nextFloat() * 4.0f - 2.0f, allOnes());
    ASSERT_NE (last, 0.0f);

    oversampler.reset();
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (oversampler.process (0.0f, allOnes()), 0.0f) << i;
}

TEST (Oversampler4x, ResetMakesARunRepeatable)
{
    juce::Random random (9);
    std::vector<float> input (2000);
    for (auto& x : input)
        x = random.nextFloat() * 2.0f - 1.0f;
    const ShaperValues shaper { 0.7f, 0.4f, 2.5f, 6.0f };

    Oversampler4x oversampler;
    std::vector<float> first, second;
    for (const float x : input)
        first.push_back (oversampler.process (x, shaper));
    oversampler.reset();
    for (const float x : input)
        second.push_back (oversampler.process (x, shaper));
    EXPECT_EQ (first, second);
}

TEST (Oversampler4x, NearlyLinearShaperPassesALowSineWithUnitGainAndTheHalfBandDelay)
{
    // With A = k = 1 the curve is x -/+ x^2 / 2: at 1e-3 it is linear to 5e-4.
    constexpr float amplitude = 1.0e-3f;
    const double delay = oversamplerDelay();
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const double frequency : { 100.0, 1000.0 })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (frequency) + " Hz sine");
            const double w = twoPi * frequency / sampleRate;
            CloneChain chain;
            chain.shaper = allOnes();
            chain.reset();
            double worst = 0.0;
            for (int n = 0; n < 8000; ++n)
            {
                const float y = chain.shapeSample (amplitude * (float) std::sin (w * n));
                if (n >= 2000)
                    worst = std::max (worst, std::abs (y - amplitude * std::sin (w * (n - delay))));
            }
            EXPECT_LT (worst / amplitude, 2.0e-3);
        }
    }
}
