#include "import/capture/Oversampler4x.h"

Oversampler4x::Oversampler4x() = default;
void Oversampler4x::reset() {}
float Oversampler4x::process (float x, const ShaperValues&)
{
    return x;
}
float Oversampler4x::Path::run (float v)
{
    return v;
}
