#include "import/capture/ShaperFit.h"

float ShaperFit::shaperCurve (const ShaperValues&, float)
{
    return 0.0f;
}
const float* ShaperFit::scaleGrid (int& count)
{
    count = 0;
    return nullptr;
}
ShaperValues ShaperFit::fit (const float*, const float*, int, float)
{
    return {};
}
