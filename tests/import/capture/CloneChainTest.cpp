// The clone chain over a buffer: fresh states on every run, the post high-pass, and where the
// optional FIR sits.
#include "import/capture/CloneChain.h"
#include "support/SeededNoise.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float sampleRate = 48000.0f;

CloneChain modelChain()
{
    // The shaper's uneven values give a plain sine a mean above 0.1, which the offset test depends
    // on. The reset matters to tests that call shapeSample directly, without a run first.
    CloneChain chain;
    chain.postBiquad = Biquad::highPass20Hz (sampleRate);
    chain.shaper = { 0.8f, 0.3f, 3.0f, 9.0f };
    chain.reset();
    return chain;
}

std::vector<float> runOf (CloneChain& chain, std::vector<float> buffer, const std::vector<float>& fir = {})
{
    // The buffer is a copy, but the chain is a reference, so its states outlive the call. An empty
    // FIR is passed as a null pointer with length 0.
    chain.run (buffer.data(), (int) buffer.size(), fir.empty() ? nullptr : fir.data(), (int) fir.size());
    return buffer;
}

double meanOf (const std::vector<float>& samples, size_t from)
{
    // The start value 0.0 makes accumulate add in double; an integer 0 would truncate every
    // partial sum. `from` must be below the size.
    return std::accumulate (samples.begin() + (std::ptrdiff_t) from, samples.end(), 0.0) /
           (double) (samples.size() - from);
}
} // namespace

TEST (CloneChain, EveryRunStartsFromSilence)
{
    const auto quiet = SeededNoise::make (5000, 1, 0.1f);
    auto fresh = modelChain();
    const auto expected = runOf (fresh, quiet);

    auto used = modelChain();
    // Loud noise, then one sample shaped outside any run, leaves the states far from silence. If
    // run did not clear them, the quiet buffer would start differently.
    runOf (used, SeededNoise::make (5000, 2, 3.0f));
    used.shapeSample (2.0f);
    EXPECT_EQ (runOf (used, quiet), expected);
    // Repeated because this run follows a complete run instead of a lone shapeSample call.
    EXPECT_EQ (runOf (used, quiet), expected);
}

TEST (CloneChain, PostHighPassRemovesTheAsymmetricShapersOffset)
{
    std::vector<float> sine ((size_t) sampleRate * 3);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = 0.5f * (float) std::sin (twoPi * 220.0 * (double) n / sampleRate);
    // The last of three seconds holds 220 whole periods, so the input's own mean there is zero and
    // any offset comes from the shaper.
    const auto settled = (size_t) sampleRate * 2;

    auto shaperOnly = modelChain();
    std::vector<float> shaped;
    // Calls the shaper alone, past both biquads, to prove that there is an offset for the
    // high-pass to remove.
    for (const float x : sine)
        shaped.push_back (shaperOnly.shapeSample (x));
    ASSERT_GT (meanOf (shaped, settled), 0.1);

    auto chain = modelChain();
    EXPECT_NEAR (meanOf (runOf (chain, sine), settled), 0.0, 1.0e-4);
}

TEST (CloneChain, NoFirAndAnEmptyFirAreTheSame)
{
    const auto input = SeededNoise::make (3000, 4, 1.0f);
    auto chain = modelChain();
    const auto withoutFir = runOf (chain, input);
    auto buffer = input;
    const float unused[] = { 0.25f };
    // A valid pointer with length 0, unlike the null pointer from runOf. If the tap of 0.25 were
    // applied, the level into the shaper would change.
    chain.run (buffer.data(), (int) buffer.size(), unused, 0);
    EXPECT_EQ (buffer, withoutFir);
}

TEST (CloneChain, FirFiltersBetweenPreBiquadAndShaper)
{
    // Each FIR is matched by a change of the input before the chain; a half-gain FIR after the
    // shaper would not be, because the shaper bends.
    const auto input = SeededNoise::make (4000, 6, 1.5f);
    // sameInput changes the input just as the FIR would. The pre biquad is linear, so FIR and
    // biquad could swap places unnoticed; what this pins down is that the FIR comes before the
    // shaper.
    struct Case
    {
        const char* name;
        std::vector<float> fir;
        std::function<std::vector<float> (const std::vector<float>&)> sameInput;
    };
    const Case cases[] = {
        { "unit impulse", { 1.0f }, [] (const std::vector<float>& x) { return x; } },
        { "half gain",
          { 0.5f, 0.0f, 0.0f },
          [] (const std::vector<float>& x)
          {
              auto y = x;
              for (auto& s : y)
                  s *= 0.5f;
              return y;
          } },
        { "delay of 70 over two partitions",
          []
          {
              std::vector<float> fir (128, 0.0f);
              fir[70] = 1.0f;
              return fir;
          }(),
          [] (const std::vector<float>& x)
          {
              std::vector<float> y (x.size(), 0.0f);
              // The first 70 samples stay silent and the last 70 fall off the end, as with a delay
              // inside a buffer of fixed length.
              std::copy (x.begin(), x.end() - 70, y.begin() + 70);
              return y;
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto chain = modelChain();
        const auto filtered = runOf (chain, input, c.fir);
        // The same chain can be used again because each run starts from cleared states.
        const auto expected = runOf (chain, c.sameInput (input));
        ASSERT_EQ (filtered.size(), expected.size());
        float worst = 0.0f;
        for (size_t i = 0; i < expected.size(); ++i)
            worst = std::max (worst, std::abs (filtered[i] - expected[i]));
        // The convolver is exact to about 15 bits.
        EXPECT_LT (worst, 2.0e-4f);
    }

    auto chain = modelChain();
    // The counter-check. The post high-pass is linear, so halving the finished output equals
    // halving right after the shaper.
    auto halfAfter = runOf (chain, input);
    for (auto& s : halfAfter)
        s *= 0.5f;
    const auto halfBefore = runOf (chain, input, { 0.5f });
    float difference = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
        difference = std::max (difference, std::abs (halfBefore[i] - halfAfter[i]));
    // The gap must be at least 250 times the tolerance above, so a FIR placed behind the shaper
    // could not have passed the half-gain case.
    EXPECT_GT (difference, 0.05f);
}
