// The made model outputs the converter's tests compare against: the onset shift and the WAV files.
#include "support/CloneOutputMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> noise (int length, float amplitude = 0.8f)
{
    // The fixed seed gives the same samples on every call; they lie between -amplitude and
    // +amplitude.
    juce::Random random (21);
    std::vector<float> samples ((size_t) length);
    for (auto& s : samples)
        s = amplitude * (random.nextFloat() * 2.0f - 1.0f);
    return samples;
}

const ShaperValues shaper { 0.7f, 0.5f, 2.0f, 4.0f };

struct ReadBack
{
    double sampleRate = 0.0;
    int channels = 0, bitsPerSample = 0;
    std::vector<float> samples;
};

ReadBack readBack (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // An unreadable file yields a rate of 0 and no samples, which the callers' comparisons then
    // report.
    if (reader == nullptr)
        return {};
    ReadBack result { reader->sampleRate, (int) reader->numChannels, (int) reader->bitsPerSample, {} };
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    // Only the first channel is kept; the channel count is returned separately so that a test can
    // check it.
    result.samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    return result;
}
} // namespace

// Compares each delayed output with the undelayed one of the same settings. At onset 600 the first
// 600 samples must be 0 and the remaining 4400 must equal the first 4400 of the plain output
// exactly, since the delay only moves finished samples.
TEST (CloneOutputMaker, OnsetDelaysTheOutputAndKeepsItsLength)
{
    const auto reference = noise (5000);
    const auto plain = CloneOutputMaker (48000.0f).withShaper (shaper).make (reference.data(), 5000);
    ASSERT_EQ (plain.size(), 5000u);

    for (const int onset : { 0, 1, 600 })
    {
        SCOPED_TRACE (onset);
        const auto delayed =
            CloneOutputMaker (48000.0f).withShaper (shaper).withOnset (onset).make (reference.data(), 5000);
        ASSERT_EQ (delayed.size(), 5000u);
        for (int i = 0; i < onset; ++i)
            ASSERT_EQ (delayed[(size_t) i], 0.0f) << i;
        EXPECT_TRUE (std::equal (delayed.begin() + onset, delayed.end(), plain.begin()));
    }
}

TEST (CloneOutputMaker, PostHighPassIsTheOneOfTheRate)
{
    // A nearly linear shaper on a small 40 Hz sine: the 20 Hz set of the rate is 3 dB down there;
    // the 44100 Hz set at 96000 Hz would have its corner near 87 Hz instead.
    constexpr float amplitude = 1.0e-3f;
    for (const float rate : { 44100.0f, 96000.0f })
    {
        SCOPED_TRACE (rate);
        // Two seconds, so that the second one can be measured after the filter has settled.
        const auto length = (int) rate * 2;
        std::vector<float> sine ((size_t) length);
        for (int n = 0; n < length; ++n)
            sine[(size_t) n] = amplitude * (float) std::sin (6.283185307179586 * 40.0 * n / rate);
        const auto output =
            CloneOutputMaker (rate).withShaper ({ 1.0f, 1.0f, 1.0f, 1.0f }).make (sine.data(), length);

        double sum = 0.0;
        // The second half holds 40 whole periods of the sine, so its mean square is half the
        // squared peak. Doubling the mean and taking the root gives the peak, which divided by the
        // input amplitude is the gain, expected near 0.707.
        for (int n = length / 2; n < length; ++n)
            sum += (double) output[(size_t) n] * output[(size_t) n];
        EXPECT_NEAR (std::sqrt (2.0 * sum / (length / 2)) / amplitude, std::sqrt (0.5), 0.01);
    }
}

TEST (CloneOutputMaker, WritesMonoWavsAtTheRate)
{
    const auto reference = noise (4410, 0.3f);
    // writeWav runs the chain again by itself, so this separate run is what the file is held
    // against.
    const auto expected = CloneOutputMaker (44100.0f).withShaper (shaper).make (reference.data(), 4410);

    struct Case
    {
        int bitsPerSample;
        float tolerance;
    };
    // 24-bit samples are rounded to steps of 1/8388608, so one step of error is allowed; 32-bit
    // floats must come back unchanged.
    for (const Case c : { Case { 24, 1.0f / 8388608.0f }, Case { 32, 0.0f } })
    {
        SCOPED_TRACE (c.bitsPerSample);
        const juce::TemporaryFile temporary (".wav");
        const auto file = temporary.getFile();
        // The 24-bit case also needs the chain's output to stay within +-1, or writeWav refuses.
        ASSERT_TRUE (CloneOutputMaker (44100.0f).withShaper (shaper).writeWav (reference.data(), 4410, file,
                                                                               c.bitsPerSample));
        const auto read = readBack (file);
        EXPECT_EQ (read.sampleRate, 44100.0);
        EXPECT_EQ (read.channels, 1);
        EXPECT_EQ (read.bitsPerSample, c.bitsPerSample);
        ASSERT_EQ (read.samples.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR (read.samples[i], expected[i], c.tolerance) << i;
    }
}

TEST (CloneOutputMaker, RefusesToClipAnIntegerWav)
{
    // The single sample at -1.25 is enough to refuse 24 bits.
    const std::vector<float> loud { 0.5f, -1.25f, 0.0f };
    const juce::TemporaryFile temporary (".wav");
    EXPECT_FALSE (CloneOutputMaker::writeMonoWav (loud, 48000.0f, temporary.getFile(), 24));
    // The refusal comes before a stream is opened, so no file may appear at the path.
    EXPECT_FALSE (temporary.getFile().exists());

    // The same buffer fits a float WAV, where -1.25 comes back neither scaled nor clipped.
    ASSERT_TRUE (CloneOutputMaker::writeMonoWav (loud, 48000.0f, temporary.getFile(), 32));
    EXPECT_EQ (readBack (temporary.getFile()).samples, loud);
}
