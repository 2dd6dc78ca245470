#pragma once

/** b0, b1, b2, a1, a2 of y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]. */
struct BiquadSet
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The direct-form-II intermediate of the current sample and the two before. */
struct BiquadState
{
    double w0 = 0.0, w1 = 0.0, w2 = 0.0;
};

/** The clone chain's biquads: the sets it uses and how a buffer is run through one. */
class Biquad
{
public:
    static BiquadSet identity();

    /** The second-order Butterworth high-pass at 20 Hz, bilinear with the constant fs (so -3 dB near
        40 Hz), computed in single precision as the device's tools do. */
    static BiquadSet highPass20Hz (float sampleRate);

    /** Filters in place, the state continuing from its value; the input is scaled by 1000 and the
        output by 0.001 around the filter, which only changes the rounding. */
    static void run (const BiquadSet& set, BiquadState& state, float* buffer, int length);
};
