/*
 * Evaluates a saturation curve with separate exponential halves for positive and negative input,
 * and estimates its four values from a reference and the output it produced. The fit reduces both
 * signals to peaks per 100 ms frame, takes the levels from the largest output peaks and a starting
 * slope for each half from the early frames. It then tries nine scale factors on the positive
 * slope and, with that result fixed, on the negative one. Only the scale grid outlives a call.
 */
#include "import/capture/ShaperFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int gridSize = 9;

struct FitPoint
{
    float x, y;
};

std::array<float, gridSize> makeScaleGrid()
{
    std::array<float, gridSize> grid {};
    int count = 0;
    // The step is taken in double and rounded back each time, which is why the last value is
    // 1.1999998 rather than 1.2.
    for (float s = 0.8f; (double) s <= 1.2 && count < gridSize; s = (float) ((double) s + 0.05))
        grid[(size_t) count++] = s;
    return grid;
}

template <typename ErrorOfScale>
float bestScale (ErrorOfScale errorOf)
{
    // The errors are stored in grid order because chooseScale pairs them with the grid by index.
    int count = 0;
    const float* grid = ShaperFit::scaleGrid (count);
    std::array<float, gridSize> errors {};
    for (int i = 0; i < count; ++i)
        errors[(size_t) i] = errorOf (grid[i]);
    return ShaperFit::chooseScale (errors.data());
}

float squaredError (const std::vector<FitPoint>& points, float posLevel, float posSlope, float negLevel,
                    float negSlope)
{
    // Summed in single precision in the order of the points, so reordering them can change which
    // of two close scales wins.
    float error = 0.0f;
    for (const auto& p : points)
    {
        const float m = p.x > 0.0f ? posLevel * (1.0f - std::exp (-(posSlope * p.x)))
                                   : negLevel * (std::exp (negSlope * p.x) - 1.0f);
        const float d = p.y - m;
        error += d * d;
    }
    return error;
}

struct FramePeaks
{
    std::vector<float> inPeak, outMax, outMin;
};

FramePeaks measureFrames (const float* in, const float* out, int count, float sampleRate)
{
    // The frame length may be fractional: 11025 Hz gives 1102.5, so frames start at 0, 1102 and
    // 2205. An incomplete last frame is dropped, and a rate that is not positive gives no frames.
    const auto frameLength = (float) ((double) sampleRate * 0.1);
    const auto frameCount = frameLength > 0.0f ? (int) std::floor ((float) count / frameLength) : 0;

    FramePeaks peaks;
    peaks.inPeak.assign ((size_t) std::max (frameCount, 0), 0.0f);
    peaks.outMax = peaks.inPeak;
    peaks.outMin = peaks.inPeak;
    for (int i = 0; i < frameCount; ++i)
    {
        const auto start = (int) ((float) i * frameLength);
        const auto end = std::min ((int) ((float) (i + 1) * frameLength), count);
        // Starting from zero keeps outMax from going negative and outMin from going positive, even
        // in a frame that lies wholly on one side. A NaN sample fails the comparisons and is
        // passed over.
        float inPeak = 0.0f, outMax = 0.0f, outMin = 0.0f;
        for (int n = start; n < end; ++n)
        {
            inPeak = std::max (inPeak, std::abs (in[n]));
            outMax = std::max (outMax, out[n]);
            outMin = std::min (outMin, out[n]);
        }
        peaks.inPeak[(size_t) i] = inPeak;
        peaks.outMax[(size_t) i] = outMax;
        peaks.outMin[(size_t) i] = outMin;
    }
    return peaks;
}

/** 1 + the first frame whose value reaches half the extreme, or 0 when none does. */
template <typename Reaches>
size_t framesUpToHalfLevel (size_t frameCount, Reaches reaches)
{
    for (size_t i = 0; i < frameCount; ++i)
        if (reaches (i))
            return i + 1;
    return 0;
}

double slopeThroughOrigin (const std::vector<float>& x, const std::vector<float>& y, size_t count)
{
    // The least-squares line without an offset is sum (xy) / sum (xx): points (1, 2) and (2, 4)
    // give 10 / 5 = 2.
    double xy = 0.0, xx = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        xy += (double) y[i] * (double) x[i];
        xx += (double) x[i] * (double) x[i];
    }
    return xy / xx;
}
} // namespace

float ShaperFit::shaperCurve (const ShaperValues& values, float x)
{
    // Both halves meet at 0 for x = 0. Far from it the curve approaches posLevel on one side and
    // -negLevel on the other.
    if (x > 0.0f)
        return values.posLevel * (1.0f - std::exp (-(values.posSlope * x)));
    return values.negLevel * (std::exp (values.negSlope * x) - 1.0f);
}

const float* ShaperFit::scaleGrid (int& count)
{
    // Built on the first call; the returned pointer stays valid until the program ends.
    static const auto grid = makeScaleGrid();
    count = gridSize;
    return grid.data();
}

float ShaperFit::chooseScale (const float* errors)
{
    int count = 0;
    const float* grid = scaleGrid (count);
    float best = 1.0f;
    float bestError = 3.4028235e38f;
    for (int i = 0; i < count; ++i)
    {
        // Not larger than the best so far: a later equal error wins, a NaN or infinity never does.
        if (errors[i] <= bestError)
        {
            bestError = errors[i];
            best = grid[i];
        }
    }
    return best;
}

ShaperValues ShaperFit::fit (const float* in, const float* out, int count, float sampleRate)
{
    const auto peaks = measureFrames (in, out, count, sampleRate);
    const auto frameCount = peaks.inPeak.size();

    // Both levels are kept as magnitudes, hence the sign change on the minima.
    float u = 0.0f, t = 0.0f;
    for (size_t i = 0; i < frameCount; ++i)
    {
        u = std::max (u, peaks.outMax[i]);
        t = std::max (t, -peaks.outMin[i]);
    }

    // Counts frames in time order. Maxima of 0.1, 0.3, 0.6 and 1.0 give u = 1.0 and cP = 3, so the
    // starting slope uses the first three frames and leaves out later, possibly flattened ones.
    const auto cP = framesUpToHalfLevel (frameCount, [&] (size_t i)
                                         { return (double) peaks.outMax[i] >= 0.5 * (double) u; });
    const auto cN = framesUpToHalfLevel (frameCount, [&] (size_t i)
                                         { return (double) peaks.outMin[i] <= -0.5 * (double) t; });

    // A silent or one-sided output divides by zero here; the caller judges the result.
    const float g0 = (float) slopeThroughOrigin (peaks.inPeak, peaks.outMax, cP) / u;
    // The curve's gradient at zero is level times slope value, so the measured gradient is divided
    // by the level: 2 with a level of 0.5 gives 4. The minus sign is needed because the minima are
    // negative while the input peaks are magnitudes.
    const float f0 = (float) -slopeThroughOrigin (peaks.inPeak, peaks.outMin, cN) / t;

    // Input peaks are unsigned, so the minima are paired with negated peaks; the sign of x then
    // selects the half of the curve each point is compared with.
    std::vector<FitPoint> points;
    points.reserve (2 * frameCount);
    for (size_t i = 0; i < frameCount; ++i)
        points.push_back ({ peaks.inPeak[i], peaks.outMax[i] });
    for (size_t i = 0; i < frameCount; ++i)
        points.push_back ({ -peaks.inPeak[i], peaks.outMin[i] });

    // The negative points add the same error for all nine scales, so this search settles the
    // positive slope alone. The next one does the reverse, using the slope just found.
    const float posScale = bestScale ([&] (float s) { return squaredError (points, u, s * g0, t, f0); });
    const float posSlope = g0 * posScale;
    const float negScale =
        bestScale ([&] (float s) { return squaredError (points, u, posSlope, t, s * f0); });

    // A NaN in g0 or f0 survives whichever scale was chosen and reaches the returned slope.
    ShaperValues values;
    values.posLevel = u;
    values.negLevel = t;
    values.posSlope = posSlope;
    values.negSlope = negScale * f0;
    return values;
}
