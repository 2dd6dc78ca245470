// The asymmetric shaper curve and the fit of its four values to a model output's frame peaks.
#include "import/capture/ShaperFit.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** Five seconds of 100 ms sine bursts whose level rises from 1e-3 to 10, one level per frame; a
    48-sample period puts exact peaks of both polarities in every frame. */
std::vector<float> risingBursts (float sampleRate)
{
    const auto frameLength = (int) (sampleRate * 0.1f);
    std::vector<float> in ((size_t) (sampleRate * 5.0f), 0.0f);
    for (int frame = 0; frame < 50; ++frame)
    {
        const auto level = (float) (1.0e-3 * std::pow (10.0, 4.0 * frame / 49.0));
        for (int n = 0; n < frameLength / 2; ++n)
            in[(size_t) (frame * frameLength + n)] = level * (float) std::sin (twoPi * n / 48.0);
    }
    return in;
}

std::vector<float> shaped (
    const std::vector<float>& in, const ShaperValues& values,
    const std::function<float (float)>& after = [] (float y) { return y; })
{
    std::vector<float> out;
    out.reserve (in.size());
    for (const float x : in)
        out.push_back (after (ShaperFit::shaperCurve (values, x)));
    return out;
}

ShaperValues fitted (const std::vector<float>& in, const std::vector<float>& out, float sampleRate)
{
    return ShaperFit::fit (in.data(), out.data(), (int) in.size(), sampleRate);
}

std::vector<float> grid()
{
    int count = 0;
    const float* values = ShaperFit::scaleGrid (count);
    return { values, values + count };
}
/** Whether `refined` is `estimate` times a grid value other than 1. */
bool isTheRefinementOf (float refined, float estimate)
{
    if (! std::isfinite (estimate) || refined == estimate)
        return false;
    for (const float s : grid())
        if (estimate * s == refined || s * estimate == refined)
            return true;
    return false;
}
} // namespace

TEST (ShaperFit, CurveValues)
{
    struct Case
    {
        ShaperValues values;
        float x, expected;
    };
    const Case cases[] = {
        { { 1.0f, 1.0f, 1.0f, 1.0f }, 0.0f, 0.0f },
        { { 0.3f, 7.0f, 12.0f, 0.2f }, 0.0f, 0.0f },
        { { 0.3f, 7.0f, 12.0f, 0.2f }, -0.0f, 0.0f },
        { { 1.0f, 1.0f, 1.0f, 1.0f }, 0.5f, 1.0f - std::exp (-0.5f) },
        { { 1.0f, 1.0f, 1.0f, 1.0f }, 3.0f, 1.0f - std::exp (-3.0f) },
        { { 1.0f, 5.0f, 1.0f, 9.0f }, 2.0f, 1.0f - std::exp (-2.0f) },
        // The negative side uses the other pair of values.
        { { 9.0f, 2.0f, 9.0f, 3.0f }, -0.25f, 2.0f * (std::exp (-0.75f) - 1.0f) },
        { { 0.8f, 0.6f, 3.0f, 5.0f }, -100.0f, -0.6f },
        { { 0.8f, 0.6f, 3.0f, 5.0f }, 100.0f, 0.8f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        EXPECT_FLOAT_EQ (ShaperFit::shaperCurve (c.values, c.x), c.expected);
    }
}

TEST (ShaperFit, ScaleGridHasNineValuesSteppedInDouble)
{
    const auto values = grid();
    ASSERT_EQ (values.size(), 9u);
    EXPECT_EQ (values.front(), 0.8f);
    EXPECT_EQ (values[4], 1.0f);
    EXPECT_EQ (values.back(), 1.1999998f);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_EQ (values[i], (float) ((double) values[i - 1] + 0.05)) << i;
}

TEST (ShaperFit, ScaleChoiceRules)
{
    const auto values = grid();
    struct Case
    {
        const char* name;
        std::vector<float> errors;
        float expected;
    };
    const Case cases[] = {
        { "smallest wins", { 9, 8, 7, 1, 2, 3, 4, 5, 6 }, values[3] },
        { "all equal: the last", { 2, 2, 2, 2, 2, 2, 2, 2, 2 }, 1.1999998f },
        { "equal smallest: the later", { 5, 1, 5, 5, 5, 5, 1, 5, 5 }, values[6] },
        { "all NaN: stays 1", std::vector<float> (9, notANumber), 1.0f },
        { "all infinite: stays 1", std::vector<float> (9, infinity), 1.0f },
        { "NaN never wins",
          { notANumber, 3, notANumber, notANumber, notANumber, notANumber, notANumber, notANumber,
            notANumber },
          values[1] },
        { "largest finite error still beats the start", std::vector<float> (9, 3.4028235e38f), 1.1999998f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ShaperFit::chooseScale (c.errors.data()), c.expected);
    }
}

TEST (ShaperFit, RecoversTheValuesOfAnOutputMadeByTheCurve)
{
    // Levels: the largest peak is deep in saturation, so within 1e-4. Slopes come back up to 10 %
    // low: the first estimate through the origin includes the bent frames up to half level (about
    // 22 % low), and the grid reaches only 1.2 times it.
    const ShaperValues truths[] = {
        { 0.8f, 0.6f, 3.0f, 5.0f },
        { 0.5f, 0.9f, 8.0f, 1.5f },
        { 1.0f, 1.0f, 1.0f, 1.0f },
        { 0.25f, 0.7f, 20.0f, 12.0f },
    };
    for (const float sampleRate : { 44100.0f, 48000.0f, 96000.0f })
    {
        const auto in = risingBursts (sampleRate);
        for (const auto& truth : truths)
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, k+ " + juce::String (truth.posSlope));
            const auto fit = fitted (in, shaped (in, truth), sampleRate);
            EXPECT_NEAR (fit.posLevel, truth.posLevel, 1.0e-4f * truth.posLevel);
            EXPECT_NEAR (fit.negLevel, truth.negLevel, 1.0e-4f * truth.negLevel);
            EXPECT_NEAR (fit.posSlope, 0.95f * truth.posSlope, 0.05f * truth.posSlope);
            EXPECT_NEAR (fit.negSlope, 0.95f * truth.negSlope, 0.05f * truth.negSlope);
        }
    }
}

TEST (ShaperFit, OneSidedOrSilentOutputDividesByZero)
{
    // The fit reports nothing: a missing polarity leaves its level 0 and its slope 0 / 0. The
    // other side keeps its level, and its slope is the unrefined first estimate, because every
    // error of its search is NaN.
    const ShaperValues truth { 0.8f, 0.6f, 3.0f, 5.0f };
    constexpr float sampleRate = 48000.0f;
    const auto in = risingBursts (sampleRate);
    const auto full = fitted (in, shaped (in, truth), sampleRate);

    const auto neverPositive =
        fitted (in, shaped (in, truth, [] (float y) { return std::min (y, 0.0f); }), sampleRate);
    EXPECT_EQ (neverPositive.posLevel, 0.0f);
    EXPECT_TRUE (std::isnan (neverPositive.posSlope));
    EXPECT_EQ (neverPositive.negLevel, full.negLevel);
    EXPECT_TRUE (isTheRefinementOf (full.negSlope, neverPositive.negSlope));

    const auto neverNegative =
        fitted (in, shaped (in, truth, [] (float y) { return std::max (y, 0.0f); }), sampleRate);
    EXPECT_EQ (neverNegative.posLevel, full.posLevel);
    EXPECT_TRUE (isTheRefinementOf (full.posSlope, neverNegative.posSlope));
    EXPECT_EQ (neverNegative.negLevel, 0.0f);
    EXPECT_TRUE (std::isnan (neverNegative.negSlope));

    const std::vector<float> silence (in.size(), 0.0f);
    const auto silent = fitted (in, silence, sampleRate);
    EXPECT_EQ (silent.posLevel, 0.0f);
    EXPECT_EQ (silent.negLevel, 0.0f);
    EXPECT_TRUE (std::isnan (silent.posSlope));
    EXPECT_TRUE (std::isnan (silent.negSlope));
}
