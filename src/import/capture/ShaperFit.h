#pragma once

/** The asymmetric exponential shaper's values: A+ (1 - exp (-k+ x)) for x > 0, A- (exp (k- x) - 1) else. */
struct ShaperValues
{
    float posLevel = 0.5f;
    float negLevel = 0.5f;
    float posSlope = 0.5f;
    float negSlope = 0.5f;
};

/** The shaper curve and the fit of its four values to the peaks of a model's output. */
class ShaperFit
{
public:
    static float shaperCurve (const ShaperValues& values, float x);

    /** The nine scale factors of the slope searches, from 0.8 by 0.05 (the last 1.1999998). */
    static const float* scaleGrid (int& count);

    /** The grid value of the smallest of the nine errors (given in grid order): ties go to the
        later value, a non-finite error never wins, so with no finite error the scale stays 1.0. */
    static float chooseScale (const float* errors);

    /** Fits levels and slopes to 100 ms frames of the reference `in` and the model output `out`
        (count = fs x 5 samples): levels from the output's peaks, slopes by least squares through
        the origin, then refined on the scale grid. */
    static ShaperValues fit (const float* in, const float* out, int count, float sampleRate);
};
