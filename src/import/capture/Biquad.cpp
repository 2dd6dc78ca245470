/*
 * Computes second-order filter coefficients and runs buffers through them in place, with the
 * caller holding the state that links one buffer to the next.
 */
#include "import/capture/Biquad.h"

BiquadSet Biquad::identity()
{
    return {};
}

BiquadSet Biquad::highPass20Hz (float sampleRate)
{
    // Single-precision constants of a 20 Hz Butterworth: sqrt(2) wc, wc^2 and 2 wc^2.
    constexpr float sqrtTwoOmega = 177.7158f;
    constexpr float omegaSquared = 15791.452f;
    constexpr float twoOmegaSquared = 31582.904f;

    const float fs = sampleRate;
    const float p = fs * fs;
    const float d = (fs * sqrtTwoOmega + p) + omegaSquared;
    // Dividing by d makes the leading denominator coefficient 1. b1 is minus twice b0 and b2
    // equals b0, so the numerator cancels at DC; at 48000 Hz b0 is about 0.9963.
    const float b0 = p / d;
    const float b1 = -((p + p) / d);
    const float a1 = -(((p + p) - twoOmegaSquared) / d);
    const float a2 = ((p - fs * sqrtTwoOmega) + omegaSquared) / d;

    BiquadSet set;
    set.b0 = b0;
    set.b1 = b1;
    set.b2 = b0;
    set.a1 = a1;
    set.a2 = a2;
    return set;
}

void Biquad::run (const BiquadSet& set, BiquadState& state, float* buffer, int length)
{
    for (int i = 0; i < length; ++i)
    {
        const double w = (double) buffer[i] * 1000.0 - set.a2 * state.w2 - set.a1 * state.w1;
        const auto y = (float) ((set.b1 * state.w1 + set.b2 * state.w2) + set.b0 * w);
        buffer[i] = (float) ((double) y * 0.001);
        state.w0 = w;
        // w2 must take the old w1 before w1 is overwritten.
        state.w2 = state.w1;
        state.w1 = w;
    }
}
