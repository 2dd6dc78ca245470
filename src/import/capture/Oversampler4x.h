#pragma once

#include "import/capture/ShaperFit.h"

/** Runs the shaper at four times the rate: two polyphase half-band stages up, two down, all-pass
    sections in single precision. */
class Oversampler4x
{
public:
    Oversampler4x();

    /** All states, delays and the four current samples to zero. */
    void reset();

    /** One sample up to four, each through the shaper, and back down to one. */
    float process (float x, const ShaperValues& shaper);

private:
    struct Path
    {
        const float* coefficients = nullptr;
        int count = 0;
        float states[4] {};
        float run (float v);
    };
    /** One pair to one sample: path A of the first, path B of the second, a one-sample delay. */
    static float downsample (Path& pathA, Path& pathB, float& delay, float p0, float p1);

    Path up1A, up1B, up2A, up2B, down1A, down1B, down2A, down2B;
    float down1Delay = 0.0f, down2Delay = 0.0f;
    float current[4] {};
};
