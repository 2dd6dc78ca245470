/*
 * Estimates how strongly a signal's frequencies were passed on to an output, and smooths and
 * resamples such curves. The estimate cuts both signals into the same overlapping segments,
 * windows and folds them, adds up their spectra over all segments and divides only at the end. The
 * mel smoothing chains the grid, Gaussian and interpolation helpers: to decibels, onto a mel-even
 * grid, and back to an even hertz grid. No state is kept between calls. Sums are order-dependent
 * in floating point, so rearranging loops or changing precision alters results.
 */
#include "import/capture/SpectralTools.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float belowEveryKnot = 3.4028235e38f;
constexpr float epsilon = 1.1920929e-7f; // 2^-23

bool isPowerOfTwo (int n)
{
    // Subtracting one flips the lowest set bit and those below it: 8 & 7 is 0, but 12 & 11 leaves
    // 8.
    return n >= 2 && (n & (n - 1)) == 0;
}

std::vector<float> hammingWindow (int n)
{
    std::vector<float> w ((size_t) n);
    // Dividing by n - 1 makes the window symmetric, with both ends at 0.08. It needs n of at least
    // 2, which welchSpectrum checks first.
    const float denominator = (float) (n - 1);
    for (int i = 0; i < n; ++i)
        w[(size_t) i] = 0.54f - 0.46f * std::cos ((float) i * 6.2831855f / denominator);
    return w;
}

// Scaled by 1000, mean removed, windowed: the same steps for both signals of a segment.
void prepareSegment (const float* source, int n, const std::vector<float>& window, float* out)
{
    // The factor cancels in the ratio of the spectra, except against epsilon, which becomes a
    // million times smaller relative to the reference's power.
    for (int i = 0; i < n; ++i)
        out[i] = (float) ((double) source[i] * 1000.0);

    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += out[i];
    // The mean has to go before the window is applied; otherwise the window would spread a
    // constant offset into the neighbouring low bins.
    const float mean = sum / (float) n;

    for (int i = 0; i < n; ++i)
        out[i] = (out[i] - mean) * window[(size_t) i];
}

std::vector<float> hertzOfMelGrid (const std::vector<float>& mels, float first, float last)
{
    std::vector<float> out (mels.size());
    for (size_t i = 0; i < mels.size(); ++i)
        out[i] = SpectralTools::melToHertz (mels[i]);
    // Converting to mel and back may round the ends slightly outside the range, and
    // interpolateLinear answers a query below the first knot with its huge marker value. Writing
    // the ends directly prevents that. With a single entry, the last value stays.
    out.front() = first;
    out.back() = last;
    return out;
}

bool isNonDecreasing (const float* x, int count)
{
    // Written as a negation so that a NaN among several knots counts as unsorted and leads to the
    // scan.
    for (int i = 1; i < count; ++i)
        if (! (x[i] >= x[i - 1]))
            return false;
    return true;
}

// The knot with the smallest non-negative v - x[i], the first one on ties; -1 when none.
int knotByScan (const float* x, int count, float v)
{
    // Knots 3, 1, 2 and v = 2.5 give differences -0.5, 1.5 and 0.5, so index 2 is chosen. A NaN v
    // passes no comparison and gives -1.
    int best = -1;
    float bestDifference = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float difference = v - x[i];
        if (difference >= 0.0f && (best < 0 || difference < bestDifference))
        {
            best = i;
            bestDifference = difference;
        }
    }
    return best;
}

// The same choice on sorted knots: the last knot not above v, then back over the knots whose
// rounded difference ties with it.
int knotBySearch (const float* x, int count, float v)
{
    // Without this check upper_bound would return the end for a NaN and select the last knot,
    // unlike the scan.
    if (std::isnan (v))
        return -1;
    int i = (int) (std::upper_bound (x, x + count, v) - x) - 1;
    if (i < 0)
        return -1;
    // Knots 1, 2, 2, 4 with v = 3 first land on index 2, then step back to index 1, as the scan
    // would choose.
    while (i > 0 && v - x[i - 1] == v - x[i])
        --i;
    return i;
}
} // namespace

float SpectralTools::mel (float hertz)
{
    // For example, 700 Hz gives 2595 log10 (2), about 781.2.
    return 2595.0f * std::log10 (1.0f + hertz / 700.0f);
}

float SpectralTools::melToHertz (float mel)
{
    return (std::pow (10.0f, mel / 2595.0f) - 1.0f) * 700.0f;
}

void SpectralTools::linspace (float a, float b, int n, float* out)
{
    if (n <= 0)
        return;
    if (n == 1)
    {
        out[0] = b;
        return;
    }
    const float step = (b - a) / (float) (n - 1);
    out[0] = a;
    for (int i = 1; i < n - 1; ++i)
        out[i] = out[i - 1] + step;
    // Set directly, so the rounding gathered by the repeated additions ends up in the last
    // interval instead of shifting the end point.
    out[n - 1] = b;
}

std::vector<int> SpectralTools::segmentStarts (int total, int n)
{
    std::vector<int> starts;
    if (n <= 0 || total < n)
        return starts;

    const int lastStart = total - n;
    // Rounds up for odd n and is at least 1, so the loop ends. A total of 11 with n = 4 gives
    // starts 0, 2, 4, 6 and 7: the nominal 8 is pulled back to the last possible start, and that
    // segment overlaps more than the others.
    const int hop = n - n / 2;
    for (int nominal = 0;;)
    {
        const int start = std::min (nominal, lastStart);
        starts.push_back (start);
        if (nominal >= lastStart)
            break;
        nominal = start + hop;
    }
    return starts;
}

void SpectralTools::welchSpectrum (const float* x, const float* y, int total, int segmentLength,
                                   int transformSize, int bins, float sampleRate, float* magnitudeOut,
                                   float* frequencyOut)
{
    // Each of these cases leaves both output arrays untouched, so the caller must not read them as
    // results.
    if (bins != transformSize / 2 + 1 || ! isPowerOfTwo (transformSize) || segmentLength < 2 ||
        total < segmentLength)
        return;

    const int n = segmentLength;
    const auto window = hammingWindow (n);
    std::vector<float> pxx ((size_t) bins, 0.0f), cr ((size_t) bins, 0.0f), ci ((size_t) bins, 0.0f);
    std::vector<float> xs ((size_t) n), ys ((size_t) n);
    // The real-only transform works in place and needs twice its size in floats: samples fill the
    // first half on entry, and interleaved real and imaginary parts come back.
    std::vector<float> xt (2 * (size_t) transformSize), yt (2 * (size_t) transformSize);

    // The FFT class takes the exponent, for example 12 for 4096 points.
    int order = 0;
    while ((1 << order) < transformSize)
        ++order;
    const juce::dsp::FFT fft (order);

    for (const int start : segmentStarts (total, n))
    {
        prepareSegment (x + start, n, window, xs.data());
        prepareSegment (y + start, n, window, ys.data());
        foldToTransform (xs.data(), n, transformSize, xt.data());
        foldToTransform (ys.data(), n, transformSize, yt.data());
        fft.performRealOnlyForwardTransform (xt.data(), true);
        fft.performRealOnlyForwardTransform (yt.data(), true);

        for (int k = 0; k < bins; ++k)
        {
            const float xr = xt[2 * (size_t) k], xi = xt[2 * (size_t) k + 1];
            const float yr = yt[2 * (size_t) k], yi = yt[2 * (size_t) k + 1];
            pxx[(size_t) k] += xr * xr + xi * xi;
            // The two parts of conj (X) times Y. They are summed with their sign over the
            // segments, so content of y unrelated to x tends to cancel, which adding magnitudes
            // would prevent.
            cr[(size_t) k] += xr * yr + xi * yi;
            ci[(size_t) k] += xr * yi - xi * yr;
        }
    }

    for (int k = 0; k < bins; ++k)
    {
        const float re = cr[(size_t) k], im = ci[(size_t) k];
        // The number of segments is in both sums and needs no division. Epsilon makes a bin with
        // no reference energy come out as 0 instead of 0 / 0.
        magnitudeOut[k] = std::sqrt (re * re + im * im) / (pxx[(size_t) k] + epsilon);
        frequencyOut[k] = (float) k / (float) transformSize * sampleRate;
    }
}

void SpectralTools::foldToTransform (const float* segment, int length, int size, float* out)
{
    if (size <= 0)
        return;
    std::fill (out, out + size, 0.0f);
    // With size 4 and length 6, samples 4 and 5 are added to points 0 and 1. A transform of the
    // folded block equals the long segment's spectrum taken at `size` evenly spaced frequencies,
    // so no sample is lost to truncation.
    for (int i = 0; i < length; ++i)
        out[i % size] += segment[i];
}

void SpectralTools::gaussianSmooth (const float* in, float* out, int count, int width)
{
    if (count <= 0)
        return;
    if (width <= 1)
    {
        if (in != out)
            std::copy (in, in + count, out);
        return;
    }

    const int n = width;
    std::vector<double> g ((size_t) n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // Offsets from the peak, scaled so that the width spans about five standard deviations:
        // width 5 gives b = -2 to 2.
        const double b = (5.0 / n) * (double) (i + 1 - (int) std::ceil (n * 0.5));
        g[(size_t) i] = std::exp (-0.5 * b * b);
        sum += g[(size_t) i];
    }

    // An even width gets one extra slot that stays zero, making the length odd. For width 4 the
    // largest weight falls on sample k, and the others reach two samples back but one ahead.
    const int m = (n % 2 == 1) ? n : n + 1;
    std::vector<double> kernel ((size_t) m, 0.0);
    // The factor 1.0e6 is undone by 1.0e-6 in the inner case and by dividing by `used` at the
    // edges, so these places must change together.
    for (int j = 0; j < n; ++j)
        kernel[(size_t) j] = (1.0e6 / sum) * g[(size_t) (n - 1 - j)];
    const int h = (int) std::ceil (m * 0.5);

    // The input may be the output: results go through a copy.
    std::vector<float> result ((size_t) count);
    for (int k = 0; k < count; ++k)
    {
        double total = 0.0;
        // True when the whole kernel lies inside the input: with m = 5 and h = 3, from k = 2 up to
        // count - 3.
        if (k >= h - 1 && k + m - h < count)
        {
            for (int j = 1 - h; j <= m - h; ++j)
                total += (double) in[k + j] * kernel[(size_t) (j + h - 1)];
            result[(size_t) k] = (float) (1.0e-6 * total);
        }
        else
        {
            // Dividing by the weights actually used keeps a constant input constant up to the
            // ends. The sum cannot be zero, since the largest weight sits on k itself. A kernel
            // longer than the input takes this path throughout.
            double used = 0.0;
            for (int j = 1 - h; j <= m - h; ++j)
            {
                if (k + j < 0 || k + j >= count)
                    continue;
                total += (double) in[k + j] * kernel[(size_t) (j + h - 1)];
                used += kernel[(size_t) (j + h - 1)];
            }
            result[(size_t) k] = (float) (total / used);
        }
    }
    std::copy (result.begin(), result.end(), out);
}

std::pair<int, int> SpectralTools::melSmoothWidths (int d, int e)
{
    // d = 4096 and e = 1024 give 8 and 8. Below 1000 values the first width is at most 1, and with
    // e above d the second is 0; gaussianSmooth then just copies.
    const int first = (int) std::floor ((double) d * 0.002);
    const int second = e > 0 ? 2 * (d / e) : 0;
    return { first, second };
}

void SpectralTools::melSmooth (const float* values, const float* axis, int d, int e, float* valuesOut,
                               float* axisOut)
{
    if (d < 2 || e < 1)
        return;

    // Read before anything is written, because axisOut may be the same array as axis.
    const float first = axis[0], last = axis[d - 1];
    const float m0 = mel (first), m1 = mel (last);
    std::vector<float> melIn ((size_t) d), melOut ((size_t) e);
    linspace (m0, m1, d, melIn.data());
    linspace (m0, m1, e, melOut.data());
    const auto hertzIn = hertzOfMelGrid (melIn, first, last);
    const auto hertzOut = hertzOfMelGrid (melOut, first, last);

    std::vector<float> evenAxis ((size_t) e);
    linspace (first, last, e, evenAxis.data());

    std::vector<float> levels ((size_t) d);
    // The values must be above zero: a zero becomes minus infinity, which the smoothing would
    // spread to its neighbours.
    for (int k = 0; k < d; ++k)
        levels[(size_t) k] = 20.0f * std::log10 (values[k]);

    const auto widths = melSmoothWidths (d, e);
    gaussianSmooth (levels.data(), levels.data(), d, widths.first);

    std::vector<float> onMelGrid ((size_t) d);
    // Resampling to equal mel steps lets one fixed kernel width cover more hertz at high
    // frequencies than at low ones.
    interpolateLinear (axis, d, levels.data(), hertzIn.data(), d, onMelGrid.data());
    gaussianSmooth (onMelGrid.data(), onMelGrid.data(), d, widths.second);

    std::vector<float> resampled;
    if (e != d)
    {
        resampled.resize ((size_t) e);
        // Both grids share their end points, so this changes only the number of points, and
        // interpolation is linear in mel.
        interpolateLinear (melIn.data(), d, onMelGrid.data(), melOut.data(), e, resampled.data());
    }
    else
    {
        // With equal counts the two mel grids are identical and interpolation would only add
        // rounding. The moved vector is not used again.
        resampled = std::move (onMelGrid);
    }

    std::vector<float> result ((size_t) e);
    // Returns from the mel-even points to equal hertz steps, still in decibels; the factor 0.05
    // below then divides by 20 to return to magnitudes.
    interpolateLinear (hertzOut.data(), e, resampled.data(), evenAxis.data(), e, result.data());
    for (int k = 0; k < e; ++k)
        valuesOut[k] = std::pow (10.0f, result[(size_t) k] * 0.05f);
    std::copy (evenAxis.begin(), evenAxis.end(), axisOut);
}

void SpectralTools::interpolateLinear (const float* knotX, int count, const float* knotY,
                                       const float* queries, int queryCount, float* out)
{
    if (queryCount <= 0)
        return;
    if (count <= 0)
    {
        std::fill (out, out + queryCount, belowEveryKnot);
        return;
    }

    std::vector<float> slope ((size_t) count, 0.0f), offset ((size_t) count);
    for (int i = 0; i + 1 < count; ++i)
    {
        // Each interval becomes a line through x = 0: knots (2, 10) and (4, 14) give slope 2 and
        // offset 6, so a query at 3 yields 12.
        slope[(size_t) i] = (knotY[i + 1] - knotY[i]) / (knotX[i + 1] - knotX[i]);
        offset[(size_t) i] = knotY[i] - slope[(size_t) i] * knotX[i];
    }
    if (count > 1)
    {
        // The last knot starts no interval of its own and continues the previous line, which
        // provides the extrapolation.
        slope[(size_t) count - 1] = slope[(size_t) count - 2];
        offset[(size_t) count - 1] = offset[(size_t) count - 2];
    }
    else
    {
        offset[0] = knotY[0]; // one knot: a constant
    }

    // Results go through a copy so that the queries may be the output.
    std::vector<float> result ((size_t) queryCount);
    // Checked once for all queries, so ordered knots get the binary search and others the full
    // scan.
    const bool sorted = isNonDecreasing (knotX, count);
    for (int q = 0; q < queryCount; ++q)
    {
        const float v = queries[q];
        const int knot = sorted ? knotBySearch (knotX, count, v) : knotByScan (knotX, count, v);
        result[(size_t) q] = knot < 0 ? belowEveryKnot : slope[(size_t) knot] * v + offset[(size_t) knot];
    }
    std::copy (result.begin(), result.end(), out);
}

void SpectralTools::smoothLowBins (float* values, int count, float limitHertz, float nyquist)
{
    // The negated comparison also rejects a NaN Nyquist frequency, and the finite check protects
    // the conversion to int below.
    if (count < 2 || ! (nyquist > 0.0f) || ! std::isfinite (limitHertz * (1.0f / nyquist)))
        return;

    // A limit of 100 Hz with a Nyquist frequency of 24000 Hz and 2049 bins gives 8.54, so bins 0
    // to 7 are smoothed.
    const float bins = std::floor (limitHertz * (1.0f / nyquist) * (float) count);
    if (! (bins > 1.0f))
        return;
    // Bin n - 1 reads bin n: the last bin is the highest that can be smoothed.
    const int n = (int) std::min (bins, (float) (count - 1));

    // Bin 0 has no lower neighbour and stands in for it, which weights it by 3/4 and bin 1 by 1/4
    // in the geometric mean.
    values[0] = std::sqrt (std::sqrt (values[0] * values[1]) * values[0]);
    // Weights are 1/4, 1/2 and 1/4. The lower neighbour is already smoothed and the upper one is
    // not, so the direction of the loop is part of the result.
    for (int i = 1; i < n; ++i)
        values[i] = std::sqrt (std::sqrt (values[i - 1] * values[i + 1]) * values[i]);
}

void SpectralTools::foldBlocks (const float* signal, int length, int block, float* out)
{
    if (block <= 0)
        return;
    std::fill (out, out + block, 0.0f);
    // 10 samples in blocks of 4 make 2 blocks. A length that is negative or shorter than a block
    // leaves the output at zero.
    const int blocks = std::max (length, 0) / block;
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < block; ++i)
            out[i] += signal[b * block + i];
}

void SpectralTools::floorMagnitude (const float* in, int count, float levelDb, float* out)
{
    if (count <= 0)
        return;
    // Copied before the early return below, so the output is filled even when no floor applies.
    if (in != out)
        std::copy (in, in + count, out);

    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (out[i]));
    if (peak == 0.0f || ! (levelDb < 0.0f))
        return;

    // A peak of 2 and a level of -20 dB give a threshold of 0.2.
    const float threshold = (float) ((double) peak * std::pow (10.0, (double) levelDb * 0.05));
    // The comparison uses magnitudes but writes the positive threshold, so a small negative value
    // changes sign while a large one is kept.
    for (int i = 0; i < count; ++i)
        if (std::abs (out[i]) < threshold)
            out[i] = threshold;
}
