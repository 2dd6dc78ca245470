/*
 * Builds minimum-phase FIR filters from magnitude curves and applies one as a correction to an
 * existing FIR. applyCorrection smooths the gains and asks minimumPhaseFir for a kernel, which
 * mirrors the half spectrum and has minimumPhaseSpectrum derive the phase through the cepstrum:
 * logarithm, inverse transform, folding, forward transform, exponential. The transforms are direct
 * sums in single precision whose cost grows with the square of the length, and they share sine and
 * cosine tables made by dftTwiddles for that length.
 */
#include "import/capture/MinimumPhase.h"

#include "import/capture/SpectralTools.h"

#include <algorithm>
#include <cmath>

namespace
{
using Complex = MinimumPhase::Complex;

constexpr float twoPi = 6.2831855f;
constexpr float magnitudeFloorDb = -100.0f;
constexpr float logOffset = 1.1920929e-7f; // 2^-23: keeps the logarithm of a floored zero finite
constexpr int correctionTaps = 256;

// A transform whose tables are too short returns without writing its output.
bool tablesFit (const MinimumPhase::Twiddles& tables, int n)
{
    return n > 0 && (int) tables.sinTable.size() >= n && (int) tables.cosTable.size() >= n;
}

// The table index (k n) mod N, grown by k with each n (k below N).
inline int nextIndex (int index, int k, int n) noexcept
{
    // With index and k both below n the sum stays below 2n, so one subtraction replaces a modulo.
    // For n = 8 and k = 3 the indices run 0, 3, 6, 1.
    index += k;
    return index >= n ? index - n : index;
}

float sumOfSquares (const float* values, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += values[i] * values[i];
    return sum;
}

// Leaves the values summing to about zero, which removes a filter's gain at DC. The count must be
// positive, as it is the divisor; the callers here return early otherwise.
void removeMean (float* values, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    const auto mean = sum / (float) count;
    for (int i = 0; i < count; ++i)
        values[i] -= mean;
}
} // namespace

MinimumPhase::Twiddles MinimumPhase::dftTwiddles (int n)
{
    Twiddles tables;
    if (n <= 0)
        return tables;

    tables.sinTable.resize ((size_t) n);
    tables.cosTable.resize ((size_t) n);

    const auto step = twoPi / (float) n;
    const auto half = n / 2;
    for (int i = 0; i < half; ++i)
    {
        tables.sinTable[(size_t) i] = std::sin ((float) i * step);
        tables.cosTable[(size_t) i] = std::cos ((float) i * step);
    }
    for (int i = half; i < n; ++i)
    {
        // Half a turn further on, sine and cosine change sign, so the second half is copied
        // negated: with n = 8, entry 5 (225 degrees) is minus entry 1 (45 degrees).
        tables.sinTable[(size_t) i] = -tables.sinTable[(size_t) (i - half)];
        tables.cosTable[(size_t) i] = -tables.cosTable[(size_t) (i - half)];
    }
    return tables;
}

void MinimumPhase::forwardDftOfReal (const float* x, Complex* out, int n, const Twiddles& tables)
{
    if (! tablesFit (tables, n))
        return;

    const auto* cosine = tables.cosTable.data();
    const auto* sine = tables.sinTable.data();
    for (int k = 0; k < n; ++k)
    {
        float re = 0.0f, im = 0.0f;
        for (int i = 0, index = 0; i < n; ++i, index = nextIndex (index, k, n))
        {
            re += x[i] * cosine[index];
            im -= x[i] * sine[index];
        }
        out[k] = Complex (re, im);
    }
}

// Multiplies by cos - i sin and does not scale; the inverse transforms carry the factor 1/n. Input
// and output must be separate buffers, because out[k] is written while all of x is still needed
// for the next k.
void MinimumPhase::forwardDftComplex (const Complex* x, Complex* out, int n, const Twiddles& tables)
{
    if (! tablesFit (tables, n))
        return;

    const auto* cosine = tables.cosTable.data();
    const auto* sine = tables.sinTable.data();
    for (int k = 0; k < n; ++k)
    {
        float re = 0.0f, im = 0.0f;
        for (int i = 0, index = 0; i < n; ++i, index = nextIndex (index, k, n))
        {
            const auto xr = x[i].real(), xi = x[i].imag();
            re += xr * cosine[index] + xi * sine[index];
            im += xi * cosine[index] - xr * sine[index];
        }
        out[k] = Complex (re, im);
    }
}

void MinimumPhase::inverseDftOfReal (const float* x, Complex* out, int n, const Twiddles& tables)
{
    if (! tablesFit (tables, n))
        return;

    const auto* cosine = tables.cosTable.data();
    const auto* sine = tables.sinTable.data();
    const auto scale = 1.0f / (float) n;
    for (int k = 0; k < n; ++k)
    {
        float re = 0.0f, im = 0.0f;
        for (int i = 0, index = 0; i < n; ++i, index = nextIndex (index, k, n))
        {
            re += x[i] * cosine[index];
            im += x[i] * sine[index];
        }
        out[k] = Complex (re * scale, im * scale);
    }
}

// Computes just the real part. For a spectrum with conjugate symmetry, such as one built from
// mirrored magnitudes, the imaginary part is zero apart from rounding.
void MinimumPhase::inverseDftReal (const Complex* x, float* out, int n, const Twiddles& tables)
{
    if (! tablesFit (tables, n))
        return;

    const auto* cosine = tables.cosTable.data();
    const auto* sine = tables.sinTable.data();
    const auto scale = 1.0f / (float) n;
    for (int k = 0; k < n; ++k)
    {
        float re = 0.0f;
        for (int i = 0, index = 0; i < n; ++i, index = nextIndex (index, k, n))
            re += x[i].real() * cosine[index] - x[i].imag() * sine[index];
        out[k] = re * scale;
    }
}

// Expects all n magnitudes, the mirrored upper half included, and keeps them while choosing the
// phase. Once the cepstrum is folded to its causal side, the real part of its transform is still
// the log magnitude and the imaginary part is the minimum phase that belongs to it.
void MinimumPhase::minimumPhaseSpectrum (const float* magnitudes, int n, Complex* out)
{
    if (n <= 0)
        return;

    std::vector<float> logMagnitude ((size_t) n);
    SpectralTools::floorMagnitude (magnitudes, n, magnitudeFloorDb, logMagnitude.data());
    for (auto& v : logMagnitude)
        v = std::log (v + logOffset);

    const auto tables = dftTwiddles (n);
    std::vector<Complex> cepstrum ((size_t) n), folded ((size_t) n);
    inverseDftOfReal (logMagnitude.data(), cepstrum.data(), n, tables);
    foldCepstrum (cepstrum.data(), n, folded.data());
    forwardDftComplex (folded.data(), cepstrum.data(), n, tables);

    for (int k = 0; k < n; ++k)
    {
        // The exponential undoes the logarithm, and the imaginary part serves directly as an angle
        // in radians.
        const auto gain = std::exp (cepstrum[(size_t) k].real());
        const auto phase = cepstrum[(size_t) k].imag();
        out[k] = Complex (gain * std::cos (phase), gain * std::sin (phase));
    }
}

void MinimumPhase::foldCepstrum (const Complex* cepstrum, int n, Complex* out)
{
    if (n <= 0)
        return;

    const auto even = n % 2 == 0;
    const auto folded = even ? n / 2 : (n + 1) / 2;

    out[0] = cepstrum[0];
    // The cepstrum of a real curve has entry n - k equal to the conjugate of entry k, so this sum
    // doubles entry k. With n = 8, entries 1 to 3 are doubled, 4 is kept once and 5 to 7 become
    // zero.
    for (int k = 1; k < folded; ++k)
        out[k] = cepstrum[k] + std::conj (cepstrum[n - k]);
    for (int k = folded; k < n; ++k)
        out[k] = {};
    // The middle entry is its own mirror and must not be doubled. The loop above has just zeroed
    // it in the output, so folding in place would lose it.
    if (even && n > 1)
        out[n / 2] = std::conj (cepstrum[n / 2]);
}

void MinimumPhase::minimumPhaseFir (const float* halfSpectrum, int a, int taps, float* out)
{
    if (taps <= 0)
        return;

    // halfSpectrum holds a points from DC to Nyquist, and those two ends occur once in the full
    // circle. The length is therefore even: 5 points give 8, 256 give 510.
    const auto n = 2 * a - 2;
    if (n <= 0)
    {
        std::fill (out, out + taps, 0.0f);
        return;
    }

    std::vector<float> full ((size_t) n);
    // Mirrors the upper half: with a = 5 and n = 8, entry 5 repeats 3 and entry 7 repeats 1.
    for (int k = 0; k < n; ++k)
        full[(size_t) k] = halfSpectrum[k < a ? k : n - k];

    std::vector<Complex> spectrum ((size_t) n);
    minimumPhaseSpectrum (full.data(), n, spectrum.data());

    std::vector<float> response ((size_t) n);
    inverseDftReal (spectrum.data(), response.data(), n, dftTwiddles (n));
    // Measured on the whole response before it is cut, so that the rescaling below can make up for
    // what the cut and the removed mean take away.
    const auto energy = std::sqrt (sumOfSquares (response.data(), n));

    // Taps past the full response are silent.
    for (int i = 0; i < taps; ++i)
        out[i] = i < n ? response[(size_t) i] : 0.0f;
    // Has to follow the cut, which changes the sum of the taps. The later gain scales all taps
    // alike and so brings no DC back.
    removeMean (out, taps);

    // A single tap has no energy left without its DC; it stays zero rather than becoming 0 / 0.
    const auto kept = std::sqrt (sumOfSquares (out, taps));
    if (kept > 0.0f)
    {
        const auto gain = energy / kept;
        for (int i = 0; i < taps; ++i)
            out[i] *= gain;
    }
}

void MinimumPhase::applyCorrection (float* fir, const float* gains, const float* axis, int gainCount,
                                    int firLength)
{
    if (firLength <= 0 || gainCount <= 0)
        return;

    std::vector<float> smoothed ((size_t) correctionTaps), smoothedAxis ((size_t) correctionTaps);
    SpectralTools::melSmooth (gains, axis, gainCount, correctionTaps, smoothed.data(), smoothedAxis.data());

    std::vector<float> kernel ((size_t) correctionTaps);
    // The 256 smoothed values act as the half spectrum, giving a response of 510 samples of which
    // the first 256 become the kernel.
    minimumPhaseFir (smoothed.data(), correctionTaps, correctionTaps, kernel.data());

    // Only the first firLength samples of the full convolution are kept.
    std::vector<float> filtered ((size_t) firLength, 0.0f);
    for (int i = 0; i < firLength; ++i)
        for (int j = 0; j < correctionTaps && i + j < firLength; ++j)
            filtered[(size_t) (i + j)] += fir[i] * kernel[(size_t) j];

    std::copy (filtered.begin(), filtered.end(), fir);
    // Cutting the convolution can bring DC back, so the mean is removed again; the energy is not
    // rescaled here.
    removeMean (fir, firLength);
}
