// The direct transforms and their tables, the cepstrum fold, minimum-phase FIR design and the
// correction of a FIR by a gain curve.
#include "import/capture/MinimumPhase.h"
#include "support/SeededNoise.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using Complex = MinimumPhase::Complex;
using DoubleComplex = std::complex<double>;

constexpr double pi = 3.141592653589793;

std::vector<Complex> complexNoise (int count, juce::int64 seed)
{
    const auto re = SeededNoise::make (count, seed);
    const auto im = SeededNoise::make (count, seed + 1);
    std::vector<Complex> values ((size_t) count);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = Complex (re[i], im[i]);
    return values;
}

// sum x[n] e^(sign j 2 pi k n / N) times scale, in double precision.
std::vector<DoubleComplex> referenceDft (const std::vector<Complex>& x, double sign, double scale)
{
    const auto n = x.size();
    std::vector<DoubleComplex> out (n);
    for (size_t k = 0; k < n; ++k)
    {
        DoubleComplex sum;
        for (size_t i = 0; i < n; ++i)
            sum += DoubleComplex (x[i]) *
                   std::polar (1.0, sign * 2.0 * pi * (double) ((k * i) % n) / (double) n);
        out[k] = sum * scale;
    }
    return out;
}

std::vector<Complex> asComplex (const std::vector<float>& x)
{
    return { x.begin(), x.end() };
}

// The response of a FIR at angular frequency w, in double precision.
DoubleComplex responseAt (const std::vector<float>& fir, double w)
{
    DoubleComplex sum;
    for (size_t n = 0; n < fir.size(); ++n)
        sum += (double) fir[n] * std::polar (1.0, -w * (double) n);
    return sum;
}

std::vector<double> partialEnergies (const std::vector<double>& h)
{
    std::vector<double> partial (h.size());
    double total = 0.0;
    for (size_t i = 0; i < h.size(); ++i)
        partial[i] = (total += h[i] * h[i]);
    for (auto& p : partial)
        p /= total;
    return partial;
}

// A smooth level curve over 0 to the Nyquist frequency (x from 0 to 1): a few slow cosines of up to
// 4 dB each.
struct SmoothCurve
{
    explicit SmoothCurve (juce::int64 seed)
    {
        juce::Random random (seed);
        for (int m = 0; m < terms; ++m)
        {
            amplitudes[m] = (random.nextDouble() * 2.0 - 1.0) * 4.0;
            phases[m] = random.nextDouble() * 2.0 * pi;
        }
    }

    double decibels (double x) const
    {
        double level = 0.0;
        for (int m = 0; m < terms; ++m)
            level += amplitudes[m] * std::cos (pi * (m + 1) * x + phases[m]);
        return level;
    }

    double magnitude (double x) const { return std::pow (10.0, decibels (x) / 20.0); }

    static constexpr int terms = 6;
    double amplitudes[terms] {}, phases[terms] {};
};
} // namespace

TEST (MinimumPhase, TwiddleTablesHoldTheSingleStepSineAndCosineWithANegatedUpperHalf)
{
    const auto tables = MinimumPhase::dftTwiddles (8);
    ASSERT_EQ (tables.sinTable.size(), 8u);
    ASSERT_EQ (tables.cosTable.size(), 8u);

    const float r = 0.70710677f;
    // cos(pi / 2) is the cosine of the single-precision angle, not 0.
    const float expectedSin[] = { 0.0f, r, 1.0f, r, -0.0f, -r, -1.0f, -r };
    const float expectedCos[] = { 1.0f, r, -4.371139e-8f, -r, -1.0f, -r, 4.371139e-8f, r };
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (tables.sinTable[i], expectedSin[i], 1.0e-7f) << i;
        EXPECT_NEAR (tables.cosTable[i], expectedCos[i], 1.0e-9f + 1.0e-7f * std::abs (expectedCos[i])) << i;
    }

    for (int n : { 254, 510, 2048, 9600 })
    {
        SCOPED_TRACE (n);
        const auto t = MinimumPhase::dftTwiddles (n);
        ASSERT_EQ ((int) t.sinTable.size(), n);
        for (int i = 0; i < n / 2; ++i)
        {
            ASSERT_EQ (t.sinTable[(size_t) (i + n / 2)], -t.sinTable[(size_t) i]) << i;
            ASSERT_EQ (t.cosTable[(size_t) (i + n / 2)], -t.cosTable[(size_t) i]) << i;
            ASSERT_NEAR (t.sinTable[(size_t) i], std::sin (2.0 * pi * i / n), 1.0e-6) << i;
            ASSERT_NEAR (t.cosTable[(size_t) i], std::cos (2.0 * pi * i / n), 1.0e-6) << i;
        }
    }
}

TEST (MinimumPhase, DirectTransformsMatchTheDefinitionOfTheDft)
{
    for (int n : { 8, 10, 254, 510, 1000 })
    {
        SCOPED_TRACE (n);
        const auto tables = MinimumPhase::dftTwiddles (n);
        const auto real = SeededNoise::make (n, n);
        const auto complex = complexNoise (n, 3 * n);
        // Single-precision sums of n terms below 2 in size.
        const auto tolerance = 2.0e-6 * n;

        std::vector<Complex> out ((size_t) n);
        std::vector<float> realOut ((size_t) n);

        MinimumPhase::forwardDftOfReal (real.data(), out.data(), n, tables);
        auto expected = referenceDft (asComplex (real), -1.0, 1.0);
        for (int k = 0; k < n; ++k)
            ASSERT_LT (std::abs (DoubleComplex (out[(size_t) k]) - expected[(size_t) k]), tolerance)
                << "real forward " << k;

        MinimumPhase::forwardDftComplex (complex.data(), out.data(), n, tables);
        expected = referenceDft (complex, -1.0, 1.0);
        for (int k = 0; k < n; ++k)
            ASSERT_LT (std::abs (DoubleComplex (out[(size_t) k]) - expected[(size_t) k]), tolerance)
                << "complex forward " << k;

        MinimumPhase::inverseDftOfReal (real.data(), out.data(), n, tables);
        expected = referenceDft (asComplex (real), 1.0, 1.0 / n);
        for (int k = 0; k < n; ++k)
            ASSERT_LT (std::abs (DoubleComplex (out[(size_t) k]) - expected[(size_t) k]), tolerance / n)
                << "real inverse " << k;

        MinimumPhase::inverseDftReal (complex.data(), realOut.data(), n, tables);
        expected = referenceDft (complex, 1.0, 1.0 / n);
        for (int k = 0; k < n; ++k)
            ASSERT_NEAR (realOut[(size_t) k], expected[(size_t) k].real(), tolerance / n)
                << "complex inverse " << k;

        // And back: the inverse of the forward transform of a real signal is the signal.
        MinimumPhase::forwardDftOfReal (real.data(), out.data(), n, tables);
        MinimumPhase::inverseDftReal (out.data(), realOut.data(), n, tables);
        for (int k = 0; k < n; ++k)
            ASSERT_NEAR (realOut[(size_t) k], real[(size_t) k], tolerance / n) << "round trip " << k;
    }
}

TEST (MinimumPhase, ACosineTransformsToItsTwoBins)
{
    const int n = 254;
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) std::cos (2.0 * pi * 3.0 * i / n);

    std::vector<Complex> out ((size_t) n);
    MinimumPhase::forwardDftOfReal (x.data(), out.data(), n, MinimumPhase::dftTwiddles (n));
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR (std::abs (out[(size_t) k]), k == 3 || k == n - 3 ? n / 2.0 : 0.0, 1.0e-4) << k;
}

TEST (MinimumPhase, FoldsTheCepstrumOntoItsCausalHalf)
{
    struct Case
    {
        const char* name;
        std::vector<Complex> cepstrum, folded;
    };
    const Case cases[] = {
        { "real even, N = 8",
          { { 5, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 3, 0 }, { 2, 0 }, { 1, 0 } },
          { { 5, 0 }, { 2, 0 }, { 4, 0 }, { 6, 0 }, { 4, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } } },
        { "complex, N = 8",
          { { 1, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 }, { 8, 9 }, { 10, 11 }, { 12, 13 }, { 14, 15 } },
          { { 1, 1 }, { 16, -12 }, { 16, -8 }, { 16, -4 }, { 8, -9 }, { 0, 0 }, { 0, 0 }, { 0, 0 } } },
        { "complex, N = 7",
          { { 1, 1 }, { 2, 3 }, { 4, 5 }, { 6, 7 }, { 8, 9 }, { 10, 11 }, { 12, 13 } },
          { { 1, 1 }, { 14, -10 }, { 14, -6 }, { 14, -2 }, { 0, 0 }, { 0, 0 }, { 0, 0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<Complex> out (c.cepstrum.size(), Complex (99.0f, 99.0f));
        MinimumPhase::foldCepstrum (c.cepstrum.data(), (int) c.cepstrum.size(), out.data());
        EXPECT_EQ (out, c.folded);
    }
}

TEST (MinimumPhase, AnAllOnesMagnitudeGivesTheImpulseLessItsMeanAtTheImpulsesEnergy)
{
    struct Case
    {
        int bins, taps;
    };
    // The converter's three designs, and one cut well short of its response.
    const Case cases[] = { { 128, 128 }, { 256, 256 }, { 1025, 2048 }, { 1025, 100 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bins) + " bins, " + juce::String (c.taps) + " taps");
        const std::vector<float> ones ((size_t) c.bins, 1.0f);
        std::vector<float> fir ((size_t) c.taps);
        MinimumPhase::minimumPhaseFir (ones.data(), c.bins, c.taps, fir.data());

        const double t = c.taps;
        EXPECT_NEAR (fir[0], std::sqrt ((t - 1.0) / t), 2.0e-5);
        for (int i = 1; i < c.taps; ++i)
            ASSERT_NEAR (fir[(size_t) i], -1.0 / std::sqrt (t * (t - 1.0)), 2.0e-6) << i;
    }
}

TEST (MinimumPhase, TheSpectrumKeepsTheMagnitudesAboveTheFloor)
{
    // Real cepstrum and fold change only the phase: the magnitudes come back, the zeros raised to
    // 10^-5 of the peak, each with the logarithm's offset of 2^-23.
    const float logOffset = 1.1920929e-7f;
    const int n = 254;
    auto magnitudes = SeededNoise::make (n, 17);
    for (auto& m : magnitudes)
        m = 2.0f + m;
    for (int k : { 5, 6, 7, 60 })
        magnitudes[(size_t) k] = magnitudes[(size_t) (n - k)] = 0.0f;
    const auto peak = *std::max_element (magnitudes.begin(), magnitudes.end());

    std::vector<Complex> spectrum ((size_t) n);
    MinimumPhase::minimumPhaseSpectrum (magnitudes.data(), n, spectrum.data());
    for (int k = 0; k < n; ++k)
    {
        const auto expected = std::max (magnitudes[(size_t) k], peak * 1.0e-5f) + logOffset;
        ASSERT_NEAR (std::abs (spectrum[(size_t) k]) / expected, 1.0, 1.0e-3) << k;
    }
}

TEST (MinimumPhase, ASmoothMagnitudeComesBackWithItsEnergyAtTheStart)
{
    struct Case
    {
        int bins, taps;
        juce::int64 seed;
    };
    const Case cases[] = { { 128, 128, 1 }, { 128, 128, 2 },   { 256, 256, 3 },
                           { 256, 256, 4 }, { 1025, 2048, 5 }, { 1025, 2048, 6 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bins) + " bins, seed " + juce::String (c.seed));
        const SmoothCurve curve (c.seed);
        const auto n = 2 * c.bins - 2;

        std::vector<float> magnitudes ((size_t) c.bins);
        for (int k = 0; k < c.bins; ++k)
            magnitudes[(size_t) k] = (float) curve.magnitude ((double) k / (c.bins - 1));

        std::vector<float> fir ((size_t) c.taps);
        MinimumPhase::minimumPhaseFir (magnitudes.data(), c.bins, c.taps, fir.data());

        // Taking out the DC (the mean, the zero bin's magnitude over the taps) costs energy that the
        // filter gets back by a gain (Parseval gives the full response's energy).
        double logSum = 0.0, energy = 0.0;
        for (int k = 0; k < n; ++k)
        {
            const double v = magnitudes[(size_t) (k < c.bins ? k : n - k)];
            logSum += std::log (v);
            energy += v * v / n;
        }
        const double dc = magnitudes[0], t = c.taps;
        const auto energyGain = std::sqrt (energy / (energy - dc * dc / t));

        // At the frequencies where a constant over the taps has no response the DC removal leaves
        // the magnitude alone: it must be the curve's, within the cut's smoothing.
        for (int m = 1; m <= c.taps / 2; ++m)
        {
            const auto x = 2.0 * m / c.taps;
            const auto level = 20.0 * std::log10 (std::abs (responseAt (fir, pi * x)));
            ASSERT_NEAR (level, curve.decibels (x) + 20.0 * std::log10 (energyGain), 0.02) << m;
        }

        // The full-length linear-phase filter of that magnitude: its energy sits in the middle.
        std::vector<double> fullMagnitude ((size_t) n), cosine ((size_t) n);
        for (int k = 0; k < n; ++k)
        {
            fullMagnitude[(size_t) k] = curve.magnitude ((double) std::min (k, n - k) / (c.bins - 1));
            cosine[(size_t) k] = std::cos (2.0 * pi * k / n);
        }
        std::vector<double> linearPhase ((size_t) n, 0.0);
        for (int i = 0; i < n; ++i)
        {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += fullMagnitude[(size_t) k] * cosine[(size_t) ((k * (i + n / 2)) % n)];
            linearPhase[(size_t) i] = sum / n;
        }

        std::vector<double> minimumPhase ((size_t) n, 0.0);
        std::copy (fir.begin(), fir.end(), minimumPhase.begin());

        const auto front = partialEnergies (minimumPhase);
        const auto middle = partialEnergies (linearPhase);
        for (int i = 0; i < n - 1; ++i)
            ASSERT_GE (front[(size_t) i], middle[(size_t) i] - 1.0e-3) << i;
        EXPECT_GT (front[(size_t) (n / 8)], 0.9);
        EXPECT_LT (middle[(size_t) (n / 8)], 0.01);

        // A minimum-phase filter starts with the geometric mean of its magnitude, the largest first
        // tap of any causal filter with that magnitude; here less the DC removal's share.
        const auto firstTap = (std::exp (logSum / n) - dc / t) * energyGain;
        EXPECT_NEAR (fir[0], firstTap, 2.0e-4 * firstTap);
    }
}

TEST (MinimumPhase, AConstantCorrectionScalesADcFreeFirAndKeepsItsShape)
{
    // The post FIR's correction over the design's frequency axis at 44100 and 48000 Hz. A flat gain
    // makes a kernel of the impulse less its mean at the impulse's energy, times the gain: a FIR with
    // little in the bass comes back nearly the same, times the gain, and free of DC.
    struct Case
    {
        int points;
        float nyquist, gain;
    };
    const Case cases[] = {
        { 2206, 22050.0f, 1.0f }, { 2401, 24000.0f, 1.0f }, { 2401, 24000.0f, 2.0f }, { 2206, 22050.0f, 0.5f }
    };

    // A high-pass shape: -40 dB at DC, flat from a few hundred hertz.
    std::vector<float> shape (1025);
    for (size_t k = 0; k < shape.size(); ++k)
    {
        const auto x = (double) k / 1024.0 * 40.0;
        shape[k] = (float) std::pow (10.0, -2.0 * std::exp (-x * x));
    }
    std::vector<float> original (2048);
    MinimumPhase::minimumPhaseFir (shape.data(), 1025, 2048, original.data());

    // The flat kernel (see the all-ones design above), applied in double precision: the first 2048
    // samples of the convolution, less their mean.
    const int kernelTaps = 256;
    std::vector<double> expected (original.size(), 0.0);
    for (size_t n = 0; n < expected.size(); ++n)
        for (size_t j = 0; j < (size_t) kernelTaps && j <= n; ++j)
            expected[n] += original[n - j] * (j == 0 ? std::sqrt ((kernelTaps - 1.0) / kernelTaps)
                                                     : -1.0 / std::sqrt (kernelTaps * (kernelTaps - 1.0)));
    double mean = 0.0;
    for (auto v : expected)
        mean += v / (double) expected.size();
    for (auto& v : expected)
        v -= mean;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.points) + " points, gain " + juce::String (c.gain));
        const std::vector<float> gains ((size_t) c.points, c.gain);
        std::vector<float> axis ((size_t) c.points);
        for (int i = 0; i < c.points; ++i)
            axis[(size_t) i] = c.nyquist * (float) i / (float) (c.points - 1);

        auto fir = original;
        MinimumPhase::applyCorrection (fir.data(), gains.data(), axis.data(), c.points, (int) fir.size());

        double fromOriginal = 0.0, fromExpected = 0.0, energy = 0.0, sum = 0.0;
        for (size_t i = 0; i < fir.size(); ++i)
        {
            fromOriginal += std::pow (fir[i] - c.gain * original[i], 2.0);
            fromExpected += std::pow (fir[i] - c.gain * expected[i], 2.0);
            energy += std::pow (c.gain * original[i], 2.0);
            sum += fir[i];
        }
        EXPECT_LT (std::sqrt (fromOriginal / energy), 0.02);
        EXPECT_LT (std::sqrt (fromExpected / energy), 1.0e-5);
        EXPECT_NEAR (sum, 0.0, 1.0e-4);
    }
}
