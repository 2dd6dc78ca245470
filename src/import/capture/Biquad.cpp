#include "import/capture/Biquad.h"

BiquadSet Biquad::identity()
{
    return {};
}
BiquadSet Biquad::highPass20Hz (float)
{
    return {};
}
void Biquad::run (const BiquadSet&, BiquadState&, float*, int) {}
