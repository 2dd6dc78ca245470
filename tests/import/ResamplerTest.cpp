// The resampling core: its length rule, equal rates, where an impulse lands and with what level,
// and the conversions it refuses.
#include "import/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// One row of the length test. The expected length is input * to / from with the fraction dropped,
// not rounded: 128 samples from 48000 to 44100 give 117.6, so 117.
struct LengthCase
{
    float from, to;
    int input;
    juce::int64 output;
};

juce::AudioBuffer<float> impulseAt (int position, int length)
{
    // A new AudioBuffer holds undefined samples, so the clear is what makes everything but the
    // impulse silent. The position must lie inside the length.
    juce::AudioBuffer<float> buffer (1, length);
    buffer.clear();
    buffer.setSample (0, position, 1.0f);
    return buffer;
}

juce::AudioBuffer<float> noise (int channels, int length)
{
    // The seed is fixed, so two calls with the same shape give the same samples. nextFloat lies in
    // [0, 1), which the scaling moves to [-1, 1).
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

int peakIndex (const juce::AudioBuffer<float>& buffer)
{
    // Compares magnitudes in channel 0 only. The strict comparison keeps the earliest of equal
    // peaks, and an empty buffer gives 0 without being read.
    int peak = 0;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (0, i)) > std::abs (buffer.getSample (0, peak)))
            peak = i;
    return peak;
}

double sumOf (const juce::AudioBuffer<float>& buffer)
{
    // Summed in double, so rounding over thousands of float samples stays far below the tolerance
    // of one part in a thousand.
    double sum = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        sum += buffer.getSample (0, i);
    return sum;
}
} // namespace

TEST (Resampler, GivesTheTruncatedSinglePrecisionLength)
{
    const LengthCase cases[] = {
        { 48000.0f, 44100.0f, 48000, 44100 }, { 48000.0f, 44100.0f, 128, 117 },
        { 48000.0f, 44100.0f, 2048, 1881 },   { 96000.0f, 44100.0f, 128, 58 },
        { 96000.0f, 44100.0f, 2048, 940 },    { 48000.0f, 44100.0f, 1000, 918 },
        { 8000.0f, 44100.0f, 100, 551 },      { 44100.0f, 44100.0f, 12345, 12345 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to) + ", " + juce::String (c.input));
        EXPECT_EQ (Resampler::outputLength (c.input, c.from, c.to), c.output);
        // The rule is checked twice: as outputLength computes it and as the length of the buffer
        // really produced.
        const auto output = Resampler::resampleBuffer (noise (2, c.input), c.from, c.to);
        EXPECT_EQ (output.getNumChannels(), 2);
        EXPECT_EQ (output.getNumSamples(), c.output);
    }
}

TEST (Resampler, CopiesTheInputUnchangedAtEqualRates)
{
    const auto input = noise (3, 5000);
    const auto output = Resampler::resampleBuffer (input, 44100.0f, 44100.0f);
    ASSERT_EQ (output.getNumChannels(), 3);
    ASSERT_EQ (output.getNumSamples(), 5000);
    // Compares bits, not values, so even a changed sign of zero would fail. The asserts above keep
    // memcmp inside both buffers.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (std::memcmp (output.getReadPointer (c), input.getReadPointer (c), 5000 * sizeof (float)),
                   0);
}

TEST (Resampler, PutsAnImpulseWhereTheRatesSayWithTheirRatioAsItsSum)
{
    const std::pair<float, float> rates[] = { { 48000.0f, 44100.0f },  { 96000.0f, 44100.0f },
                                              { 192000.0f, 44100.0f }, { 8000.0f, 44100.0f },
                                              { 22050.0f, 44100.0f },  { 44100.0f, 48000.0f } };
    for (const auto& [from, to] : rates)
    {
        SCOPED_TRACE (juce::String (from) + " -> " + juce::String (to));
        for (int position : { 1000, 2345 })
        {
            // Both positions leave at least 1000 input samples on either side, so the filter's
            // response to the impulse is not cut off by the buffer's ends and its sum is complete.
            const auto output = Resampler::resampleBuffer (impulseAt (position, 6000), from, to);
            // 1000 * 44100 / 48000 is 918.75, which falls between two output samples, so the peak
            // may sit on either neighbour.
            EXPECT_NEAR (peakIndex (output), position * to / from, 1.0);
            // A constant signal must keep its level while its sample count changes by to / from,
            // so each input sample has to contribute that ratio in total: 0.91875 for 48000 to
            // 44100, 5.5125 for 8000 to 44100.
            EXPECT_NEAR (sumOf (output), to / from, 1.0e-3 * to / from);
        }
    }
}

TEST (Resampler, ConvertsEachChannelOnItsOwn)
{
    auto input = noise (2, 3000);
    // Channel 1 becomes exactly twice channel 0. Doubling a float changes only its exponent, so
    // the two outputs can be compared for equality; filter state leaking from one channel into the
    // next would break the match.
    input.copyFrom (1, 0, input, 0, 0, 3000);
    input.applyGain (1, 0, 3000, 2.0f);
    const auto output = Resampler::resampleBuffer (input, 48000.0f, 44100.0f);
    // 3000 * 44100 / 48000 is 2756.25, truncated.
    ASSERT_EQ (output.getNumSamples(), 2756);
    for (int i = 0; i < output.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (1, i), 2.0f * output.getSample (0, i)) << i;
}

TEST (Resampler, GivesTheSameOutputWhateverPiecesTheInputComesIn)
{
    const auto input = noise (1, 40000);
    const auto whole = Resampler::resampleBuffer (input, 96000.0f, 44100.0f);

    // feed takes doubles. Widening a float to double is exact, so both paths start from the same
    // values.
    std::vector<double> samples (input.getReadPointer (0), input.getReadPointer (0) + 40000);
    std::vector<double> pieced;
    // Appends, because output may arrive in several blocks over several calls.
    const Resampler::Sink sink = [&] (const double* block, size_t count)
    { pieced.insert (pieced.end(), block, block + count); };
    Resampler resampler (96000.0, 44100.0, whole.getNumSamples());
    size_t start = 0;
    // The pieces run from a single sample to 17000 and add up to 18008; the feed after the loop
    // passes the remaining 21992.
    for (size_t piece : { 1, 7, 1000, 17000 })
    {
        resampler.feed (samples.data() + start, piece, sink);
        start += piece;
    }
    resampler.feed (samples.data() + start, samples.size() - start, sink);
    // Has to follow the last feed. It gets the sink as well, so whatever it still delivers counts
    // towards the expected length.
    resampler.finish (sink);

    // An assert, because the loop below indexes pieced up to the length of whole.
    ASSERT_EQ ((int) pieced.size(), whole.getNumSamples());
    for (int i = 0; i < whole.getNumSamples(); ++i)
        ASSERT_EQ ((float) pieced[(size_t) i], whole.getSample (0, i)) << i;
}

TEST (Resampler, GivesNothingForNoInputOrNoOutput)
{
    EXPECT_EQ (
        Resampler::resampleBuffer (juce::AudioBuffer<float> (2, 0), 48000.0f, 44100.0f).getNumSamples(), 0);
    // One sample at 96 kHz is less than one at 44.1 kHz.
    const auto tooShort = Resampler::resampleBuffer (noise (1, 2), 96000.0f, 44100.0f);
    // 2 * 44100 / 96000 is 0.92, which truncates to no samples at all. The channel count survives
    // even so.
    EXPECT_EQ (tooShort.getNumSamples(), 0);
    EXPECT_EQ (tooShort.getNumChannels(), 1);
}

TEST (Resampler, RefusesRatesItCannotDivideByAndLengthsAboveItsCap)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN fails every ordered comparison, so a check written only as "rate <= 0" would let it
    // through. The last two pairs are finite and positive, and 1000 samples from 1 to 1e30 would
    // need 1e33 outputs, still a finite float; only a limit on the length can refuse them.
    const std::pair<float, float> refused[] = { { 0.0f, 44100.0f },
                                                { -48000.0f, 44100.0f },
                                                { nan, 44100.0f },
                                                { inf, 44100.0f },
                                                { 48000.0f, 0.0f },
                                                { 48000.0f, -1.0f },
                                                { 48000.0f, nan },
                                                { 48000.0f, inf },
                                                // A model file's rate so small the output would not fit.
                                                { 1.0e-30f, 44100.0f },
                                                { 1.0f, 1.0e30f } };
    for (const auto& [from, to] : refused)
    {
        SCOPED_TRACE (juce::String (from) + " -> " + juce::String (to));
        EXPECT_FALSE (Resampler::canResample (1000, from, to));
        // A refused conversion comes back as a buffer without samples, so callers can tell it by
        // its length.
        EXPECT_EQ (Resampler::resampleBuffer (noise (1, 1000), from, to).getNumSamples(), 0);
    }

    // The cap is inclusive and applies to the output as well: an input exactly at the cap passes
    // at equal rates, but going from 44100 to 48000 would make it about 1.09 times as long.
    EXPECT_TRUE (Resampler::canResample (Resampler::maximumLength, 44100.0f, 44100.0f));
    EXPECT_FALSE (Resampler::canResample (Resampler::maximumLength + 1, 44100.0f, 44100.0f));
    EXPECT_FALSE (Resampler::canResample (Resampler::maximumLength, 44100.0f, 48000.0f));
    EXPECT_FALSE (Resampler::canResample (-1, 44100.0f, 48000.0f));
}
