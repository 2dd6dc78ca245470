#pragma once

#include <utility>
#include <vector>

/**
    The converter's measurements and smoothing, on single-precision arrays: even grids, the
    transfer-magnitude estimate between a processed reference and a model's output, Gaussian and
    mel-scale smoothing with resampling, linear interpolation, the lowest bins' geometric smoothing,
    block folding and a magnitude floor. The arithmetic (precision, order of sums) is the device
    tools' own, so that a capture converts to the same filters.
*/
class SpectralTools
{
public:
    /** mel (f) = 2595 log10 (1 + f / 700), and its inverse, in single precision. */
    static float mel (float hertz);
    static float melToHertz (float mel);

    /** n values from a to b by cumulative additions of (b - a) / (n - 1); the last is b exactly. One
        value: b. */
    static void linspace (float a, float b, int n, float* out);

    /** The starts of the estimate's segments of n samples over `total` (at least n): every half
        segment, and a last one ending at the end of the data. */
    static std::vector<int> segmentStarts (int total, int n);

    /** Transfer magnitude |Cxy| / (Pxx + 2^-23) of y against x, from 50 %-overlapping Hamming
        segments of `segmentLength` samples (scaled by 1000, mean removed) folded into
        `transformSize` points; `bins` must be transformSize / 2 + 1, else nothing is written.
        frequencyOut[k] = k / transformSize x sampleRate. */
    static void welchSpectrum (const float* x, const float* y, int total, int segmentLength,
                               int transformSize, int bins, float sampleRate, float* magnitudeOut,
                               float* frequencyOut);

    /** A segment of `length` samples fitted to `size` points: its consecutive blocks of `size` added
        sample by sample (a shorter last block adds only its samples), or zero-padded when shorter. */
    static void foldToTransform (const float* segment, int length, int size, float* out);

    /** A Gaussian kernel of `width` points; at the edges only the weights inside the input count.
        Width 1 (or less) copies; an even width sits one sample off centre. `in` may be `out`. */
    static void gaussianSmooth (const float* in, float* out, int count, int width);

    /** d values on an increasing axis, smoothed in decibels on the mel scale, to e values on the
        even axis from axis[0] to axis[d - 1] (written to axisOut). The outputs may be the inputs. */
    /** The two Gaussian widths melSmooth uses for d values to e: floor (0.002 d) on the input, then
        2 (d div e) on the mel-even grid. */
    static std::pair<int, int> melSmoothWidths (int d, int e);

    static void melSmooth (const float* values, const float* axis, int d, int e, float* valuesOut,
                           float* axisOut);

    /** Piecewise-linear through the knots, extrapolated past the last; a query below every knot gives
        3.4028235e38. */
    static void interpolateLinear (const float* knotX, int count, const float* knotY, const float* queries,
                                   int queryCount, float* out);

    /** Geometric smoothing, in place, of the bins below `limitHertz` (of `count` bins up to the Nyquist
        frequency); nothing when that covers fewer than two bins. */
    static void smoothLowBins (float* values, int count, float limitHertz, float nyquist);

    /** The sum of the whole blocks of `block` samples, sample by sample; a partial block is ignored. */
    static void foldBlocks (const float* signal, int length, int block, float* out);

    /** Values below the peak magnitude times 10^(levelDb / 20) raised to it; nothing for an all-zero
        input or a level that is not negative. */
    static void floorMagnitude (const float* in, int count, float levelDb, float* out);
};
