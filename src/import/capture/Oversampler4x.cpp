/*
 * Runs a shaper curve at four times the sample rate, one input sample in and one output sample
 * out. Two doubling stages turn the input into four samples, each of these is shaped, and two
 * halving stages bring them back to one. The all-pass states and two delays carry over between
 * calls, so samples must arrive in order and reset belongs between unrelated signals.
 */
#include "import/capture/Oversampler4x.h"

#include <algorithm>
#include <iterator>

namespace
{
// Each stage's half-band coefficients, split into its two polyphase paths.
constexpr float up1PathA[] = { 0.045728147f, 0.3325011f, 0.66320205f, 0.93385583f };
constexpr float up1PathB[] = { 0.16808754f, 0.5044857f, 0.80378085f };
constexpr float up2PathA[] = { 0.05423078f, 0.39879698f, 0.86291784f };
constexpr float up2PathB[] = { 0.19969958f, 0.62109685f };
constexpr float down1PathA[] = { 0.07076595f, 0.51316756f };
constexpr float down1PathB[] = { 0.2578531f, 0.81731737f };
constexpr float down2PathA[] = { 0.054217525f, 0.38308734f, 0.74872094f };
constexpr float down2PathB[] = { 0.19679797f, 0.5731364f, 0.9142937f };

// Keeps a pointer to the list, not a copy, which holds because the lists are constants that live
// as long as the program.
template <size_t size>
void setUp (float (&states)[4], const float*& coefficients, int& count, const float (&list)[size])
{
    static_assert (size <= 4, "a path holds at most four sections");
    coefficients = list;
    count = (int) size;
    std::fill (std::begin (states), std::end (states), 0.0f);
}
} // namespace

Oversampler4x::Oversampler4x()
{
    setUp (up1A.states, up1A.coefficients, up1A.count, up1PathA);
    setUp (up1B.states, up1B.coefficients, up1B.count, up1PathB);
    setUp (up2A.states, up2A.coefficients, up2A.count, up2PathA);
    setUp (up2B.states, up2B.coefficients, up2B.count, up2PathB);
    setUp (down1A.states, down1A.coefficients, down1A.count, down1PathA);
    setUp (down1B.states, down1B.coefficients, down1B.count, down1PathB);
    setUp (down2A.states, down2A.coefficients, down2A.count, down2PathA);
    setUp (down2B.states, down2B.coefficients, down2B.count, down2PathB);
}

void Oversampler4x::reset()
{
    // Only the memory is cleared; the coefficients stay, so processing can go on at once.
    for (auto* path : { &up1A, &up1B, &up2A, &up2B, &down1A, &down1B, &down2A, &down2B })
        std::fill (std::begin (path->states), std::end (path->states), 0.0f);
    down1Delay = 0.0f;
    down2Delay = 0.0f;
    std::fill (std::begin (current), std::end (current), 0.0f);
}

float Oversampler4x::process (float x, const ShaperValues& shaper)
{
    const float e1 = up1A.run (x);
    const float e2 = up1B.run (x);

    // One set of second-stage states serves both samples, in order.
    current[0] = up2A.run (e1);
    current[1] = up2B.run (e1);
    current[2] = up2A.run (e2);
    current[3] = up2B.run (e2);

    for (auto& sample : current)
        sample = ShaperFit::shaperCurve (shaper, sample);

    // Both pairs pass through the same first-stage states, so the earlier pair must be reduced
    // first.
    const float d1 = downsample (down1A, down1B, down1Delay, current[0], current[1]);
    const float d2 = downsample (down1A, down1B, down1Delay, current[2], current[3]);
    return downsample (down2A, down2B, down2Delay, d1, d2);
}

float Oversampler4x::downsample (Path& pathA, Path& pathB, float& delay, float p0, float p1)
{
    const float a = pathA.run (p0);
    const float b = pathB.run (p1);
    // Path A is averaged with path B's result from the previous call. Right after a reset the
    // delay is 0, and the output is half of a.
    const float output = (a + delay) * 0.5f;
    delay = b;
    return output;
}

float Oversampler4x::Path::run (float v)
{
    // A chain of first-order all-pass sections.
    for (int i = 0; i < count; ++i)
    {
        const float g = coefficients[i];
        // With g = 0.5 and a zero state, an input of 1 gives 0.5 and leaves 0.75, which a
        // following 0 puts out. The state must be updated before v is overwritten.
        const float y = g * v + states[i];
        states[i] = v - g * y;
        v = y;
    }
    return v;
}
