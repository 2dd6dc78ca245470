#include "import/capture/MinimumPhase.h"

MinimumPhase::Twiddles MinimumPhase::dftTwiddles (int)
{
    return {};
}
void MinimumPhase::forwardDftOfReal (const float*, Complex*, int, const Twiddles&) {}
void MinimumPhase::forwardDftComplex (const Complex*, Complex*, int, const Twiddles&) {}
void MinimumPhase::inverseDftOfReal (const float*, Complex*, int, const Twiddles&) {}
void MinimumPhase::inverseDftReal (const Complex*, float*, int, const Twiddles&) {}
void MinimumPhase::minimumPhaseSpectrum (const float*, int, Complex*) {}
void MinimumPhase::foldCepstrum (const Complex*, int, Complex*) {}
void MinimumPhase::minimumPhaseFir (const float*, int, int, float*) {}
void MinimumPhase::applyCorrection (float*, const float*, const float*, int, int) {}
