#pragma once

#include "import/capture/Biquad.h"
#include "import/capture/Oversampler4x.h"
#include "import/capture/ShaperFit.h"

/**
    The device's clone model as the converter runs it over a buffer: pre biquad, an optional FIR,
    the shaper through the 4x oversampler, post biquad (the post FIR is applied by the caller).
    Every run starts from zero states, so runs do not influence each other.
*/
class CloneChain
{
public:
    BiquadSet preBiquad = Biquad::identity();
    BiquadSet postBiquad = Biquad::identity();
    ShaperValues shaper;

    /** Both biquad states to zero and the oversampler to its start. */
    void reset();

    /** One sample through the oversampled shaper with the chain's values. */
    float shapeSample (float x);

    /** The chain over the buffer in place; the FIR (when given) between pre biquad and shaper. */
    void run (float* buffer, int length, const float* fir = nullptr, int firLength = 0);

private:
    BiquadState preState, postState;
    Oversampler4x oversampler;
};
