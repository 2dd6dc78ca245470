#include "import/nam/NamMath.h"

namespace
{
// Below this the series converges to under an ulp in ten terms; above it the exponential form
// loses nothing to cancellation.
constexpr float seriesLimit = 0.55f;

// tanh x = x (1 + c1 x^2 + c2 x^4 + ...), from the Bernoulli numbers.
constexpr float c1 = -1.0f / 3.0f;
constexpr float c2 = 2.0f / 15.0f;
constexpr float c3 = -17.0f / 315.0f;
constexpr float c4 = 62.0f / 2835.0f;
constexpr float c5 = -1382.0f / 155925.0f;
constexpr float c6 = 21844.0f / 6081075.0f;
constexpr float c7 = -929569.0f / 638512875.0f;
constexpr float c8 = 6404582.0f / 10854718875.0f;
constexpr float c9 = -443861162.0f / 1856156927625.0f;

constexpr float fa = 2.45550750702956f;
constexpr float fb = 0.893229853513558f;
constexpr float fc = 0.821226666969744f;
constexpr float fd = 2.44506634652299f;
constexpr float fe = 0.814642734961073f;
} // namespace

void NamMath::tanh (Span v)
{
    const auto x2 = v.square();
    const auto series =
        v *
        (1.0f +
         x2 * (c1 +
               x2 * (c2 + x2 * (c3 + x2 * (c4 + x2 * (c5 + x2 * (c6 + x2 * (c7 + x2 * (c8 + x2 * c9)))))))));
    const auto magnitude = 1.0f - 2.0f / ((2.0f * v.abs()).exp() + 1.0f);
    // NaN fails both comparisons and is passed through by the series branch.
    v = (v.abs() >= seriesLimit).select ((v < 0.0f).select (-magnitude, magnitude), series);
}

void NamMath::fastTanh (Span v)
{
    const auto a = v.abs();
    const auto x2 = v.square();
    v = v * (fa + fa * a + (fb + fc * a) * x2) / (fd + (fd + x2) * (v + fe * v * a).abs());
}

void NamMath::sigmoid (Span v)
{
    v = 1.0f / (1.0f + (-v).exp());
}

void NamMath::fastSigmoid (Span v)
{
    v *= 0.5f;
    fastTanh (v);
    v = 0.5f * (v + 1.0f);
}

float NamMath::tanh (float x)
{
    Span one (&x, 1);
    tanh (one);
    return x;
}

float NamMath::fastTanh (float x)
{
    Span one (&x, 1);
    fastTanh (one);
    return x;
}
