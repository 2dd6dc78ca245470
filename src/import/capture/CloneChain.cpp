/*
 * Runs a buffer in place through a filter, an optional FIR, a nonlinear shaper and a second
 * filter, clearing the state of each stateful stage just before its use.
 */
#include "import/capture/CloneChain.h"

#include "import/capture/PartitionedConvolver.h"

void CloneChain::reset()
{
    preState = {};
    postState = {};
    oversampler.reset();
}

// Keeps the oversampler's history between calls, so a caller starting a new signal here must call
// reset first.
float CloneChain::shapeSample (float x)
{
    return oversampler.process (x, shaper);
}

void CloneChain::run (float* buffer, int length, const float* fir, int firLength)
{
    if (buffer == nullptr || length <= 0)
        return;

    preState = {};
    Biquad::run (preBiquad, preState, buffer, length);

    if (fir != nullptr && firLength > 0)
        PartitionedConvolver::convolve (fir, firLength, buffer, length, buffer);

    oversampler.reset();
    for (int i = 0; i < length; ++i)
        buffer[i] = shapeSample (buffer[i]);

    postState = {};
    Biquad::run (postBiquad, postState, buffer, length);
}
