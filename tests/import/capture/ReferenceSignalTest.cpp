// The reference recording a capture is converted from: its format and length, that every build
// makes the same samples and installs them unchanged, and what each section gives the converter
// at its fixed times (tone bursts for the shaper fit, a loud noise onset at 6 s, broadband
// excitation for the magnitude estimates, a 100 ms period for the post filter's folded blocks).
#include "refgen/ReferenceSignal.h"
#include "foundation/Resources.h"
#include "import/Resampler.h"
#include "support/TestPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Checks the generated reference recording and its installed copy, first as a file and then
// section by section along its timeline. One shared buffer is built on first use, and the helpers
// read it by absolute sample index, so a time in seconds times the rate addresses a sample
// directly. Peaks, spectra and slices are derived from that buffer alone. The byte and sample
// comparisons tie the installed file to it, so what the later tests measure holds for the file
// too.
constexpr int rate = 44100;
// 100 ms at 44.1 kHz, used both as the length of one burst frame and as the repeat distance of the
// last section.
constexpr int period = 4410;

const juce::AudioBuffer<float>& reference()
{
    // Made once on the first call and kept for the rest of the run, so returning a reference is
    // valid and tests can read single samples in long loops.
    static const auto samples = ReferenceSignal::make();
    return samples;
}

float at (int index)
{
    return reference().getSample (0, index);
}

juce::File installedFile()
{
    // The name is appended by plain concatenation, so the resource path has to end in a separator.
    return juce::File (getResourcePath() + "File/nam_input_wav.wav");
}

std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    // The reader takes over the released stream and deletes it with itself; `true` also deletes
    // the stream when no reader can be made from it.
    return std::unique_ptr<juce::AudioFormatReader> (
        juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
}

juce::AudioBuffer<float> slice (double fromSeconds, double toSeconds)
{
    const auto start = (int) (fromSeconds * rate);
    // Both ends are cut to whole samples before subtracting, so slices that meet at a time share
    // no sample and leave no gap.
    const auto length = (int) (toSeconds * rate) - start;
    juce::AudioBuffer<float> out (1, length);
    out.copyFrom (0, 0, reference(), 0, start, length);
    return out;
}

double decibels (double gain)
{
    // For amplitudes: 0.1 gives -20 dB. Powers take 10 log10 instead, and a gain of 0 gives minus
    // infinity.
    return 20.0 * std::log10 (gain);
}

struct FramePeaks
{
    float magnitude = 0.0f, positive = 0.0f, negative = 0.0f;
};

FramePeaks peaksOfFrame (int frame)
{
    // All three start at 0, so a silent frame yields zeros, and `negative` never rises above 0.
    FramePeaks peaks;
    for (int i = frame * period; i < (frame + 1) * period; ++i)
    {
        peaks.magnitude = std::max (peaks.magnitude, std::abs (at (i)));
        peaks.positive = std::max (peaks.positive, at (i));
        peaks.negative = std::min (peaks.negative, at (i));
    }
    return peaks;
}

/** The mean power in each bin of a 4096-point Hann-windowed transform over a stretch. */
std::vector<double> powerSpectrum (int start, int end)
{
    constexpr int order = 12;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> power (size / 2 + 1, 0.0);
    // The transform works in place and needs twice its size in floats; the upper half is working
    // space.
    std::vector<float> block (2 * size);
    int segments = 0;
    // Segments lie end to end and a remainder under 4096 samples is dropped: 15 s is 661500
    // samples, giving 161 segments. The stretch must hold at least one, as the sums are divided by
    // the count.
    for (int s = start; s + size <= end; s += size, ++segments)
    {
        // The previous transform left its results here, so the whole block is cleared, not just
        // the part refilled below.
        std::fill (block.begin(), block.end(), 0.0f);
        for (int i = 0; i < size; ++i)
            block[(size_t) i] =
                at (s + i) *
                (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));
        fft.performFrequencyOnlyForwardTransform (block.data(), true);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] += (double) block[k] * block[k];
    }
    for (auto& p : power)
        p /= segments;
    // Neither window nor transform size is divided out, so these values only mean something
    // relative to each other.
    return power;
}

double meanPowerBetween (const std::vector<double>& power, double lowHz, double highHz)
{
    // Recovers the transform size from the bin count: 2049 bins give 4096 points, about 10.77 Hz
    // per bin.
    const auto binHz = (double) rate / (double) (2 * (power.size() - 1));
    double sum = 0.0;
    int count = 0;
    // The upper edge is excluded, so neighbouring bands share no bin. A band must contain at least
    // one; 62.5 to 125 Hz holds six, bins 6 to 11.
    for (size_t k = 0; k < power.size(); ++k)
        if (k * binHz >= lowHz && k * binHz < highHz)
        {
            sum += power[k];
            ++count;
        }
    return sum / count;
}
} // namespace

TEST (ReferenceSignal, InstalledAs24BitMonoAt44100LongEnoughAfterResampling)
{
    const auto reader = readerFor (installedFile());
    ASSERT_NE (reader, nullptr) << installedFile().getFullPathName();
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_GE (reader->lengthInSamples, 71 * rate);
    EXPECT_LE (reader->lengthInSamples, 72 * rate);

    // A load refuses a recording under 70 s at the model's rate (seconds taken in single precision).
    for (const float to : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (to);
        const auto length = Resampler::outputLength (reader->lengthInSamples, 44100.0f, to);
        EXPECT_GE ((float) length / to, 70.0f);
    }
}

TEST (ReferenceSignal, TheSameSamplesEveryTimeAndInTheInstalledFile)
{
    const auto again = ReferenceSignal::make();
    ASSERT_EQ (again.getNumChannels(), 1);
    ASSERT_EQ (again.getNumSamples(), reference().getNumSamples());
    // Compares bits rather than values, which the length check above keeps within both buffers.
    EXPECT_EQ (std::memcmp (again.getReadPointer (0), reference().getReadPointer (0),
                            sizeof (float) * (size_t) again.getNumSamples()),
               0);

    // Whole 24-bit steps, so the file can hold them exactly.
    int offGrid = 0;
    for (int i = 0; i < reference().getNumSamples(); ++i)
    {
        // 2^23 steps per unit. Scaling by a power of two is exact in double, so any fraction left
        // means the sample is off the grid.
        const auto steps = (double) at (i) * 8388608.0;
        offGrid += steps != std::floor (steps) ? 1 : 0;
    }
    EXPECT_EQ (offGrid, 0);

    // The installed file is what a fresh write gives, byte for byte.
    const auto folder = TestPaths::makeScratchFolder ("ReferenceSignal");
    const auto fresh = folder.getChildFile ("nam_input_wav.wav");
    ASSERT_TRUE (ReferenceSignal::writeWav (fresh));
    juce::MemoryBlock freshBytes, installedBytes;
    ASSERT_TRUE (fresh.loadFileAsData (freshBytes));
    ASSERT_TRUE (installedFile().loadFileAsData (installedBytes));
    EXPECT_TRUE (freshBytes == installedBytes);

    // And it holds the samples unchanged.
    const auto reader = readerFor (fresh);
    ASSERT_NE (reader, nullptr);
    std::vector<int> stored ((size_t) reader->lengthInSamples);
    // Integer reads are left-aligned in 32 bits, so one 24-bit step arrives as 256; hence the
    // scale of 2^31 below.
    int* channels[] = { stored.data() };
    ASSERT_TRUE (reader->read (channels, 1, 0, (int) stored.size(), false));
    ASSERT_EQ ((int) stored.size(), reference().getNumSamples());
    int changed = 0;
    for (size_t i = 0; i < stored.size(); ++i)
        changed += (double) stored[i] != (double) at ((int) i) * 2147483648.0 ? 1 : 0;
    EXPECT_EQ (changed, 0);
    folder.deleteRecursively();
}

TEST (ReferenceSignal, WritingRefusesAFileItCannotCreate)
{
    const auto folder = TestPaths::makeScratchFolder ("ReferenceSignalBlocked");
    const auto blocker = folder.getChildFile ("plain");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // A path below a plain file cannot be created, which forces the failure without relying on
    // permissions.
    EXPECT_FALSE (ReferenceSignal::writeWav (blocker.getChildFile ("nam_input_wav.wav")));
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
    folder.deleteRecursively();
}

TEST (ReferenceSignal, BurstPeaksStepFromMinusFortyToMinusOneDecibelInBothPolarities)
{
    float previous = 0.0f;
    for (int frame = 0; frame < 50; ++frame)
    {
        SCOPED_TRACE (frame);
        const auto peaks = peaksOfFrame (frame);
        EXPECT_GT (peaks.magnitude, previous);
        // Frame 0 has no predecessor: `previous` is still 0 and its level would be minus infinity.
        // The climb of 39 dB over 49 steps averages about 0.8 dB.
        if (frame > 0)
            EXPECT_LT (decibels (peaks.magnitude) - decibels (previous), 1.5);
        previous = peaks.magnitude;
        EXPECT_GE (peaks.positive, 0.9f * peaks.magnitude);
        EXPECT_LE (peaks.negative, -0.9f * peaks.magnitude);

        // Each burst ends inside its frame: nothing of it reaches the next frame's peak.
        for (int i = (frame + 1) * period - rate / 100; i < (frame + 1) * period; ++i)
            ASSERT_EQ (at (i), 0.0f) << i;
    }
    EXPECT_NEAR (decibels (peaksOfFrame (0).magnitude), -40.0, 0.5);
    EXPECT_NEAR (decibels (peaksOfFrame (49).magnitude), -1.0, 0.5);
}

TEST (ReferenceSignal, SilentFromFiveSecondsAndLoudAtExactlySixAtEveryRate)
{
    for (int i = 5 * rate; i < 6 * rate; ++i)
        ASSERT_EQ (at (i), 0.0f) << i;

    // The onset search reads the model's output from the first sample at 6 s on.
    for (const float to : { 44100.0f, 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (to);
        // The slice starts at 5 s, so 6 s falls on index `to`, one second in at the new rate.
        const auto resampled = Resampler::resampleBuffer (slice (5.0, 7.0), 44100.0f, to);
        ASSERT_EQ (resampled.getNumSamples(), 2 * (int) to);
        EXPECT_GT (std::abs (resampled.getSample (0, (int) to)), 0.1f);
    }
}

TEST (ReferenceSignal, EveryOctaveEvenlyExcitedAndNothingNearNyquistInTheMeasuredSections)
{
    struct Section
    {
        double from, to;
    };
    const Section sections[] = { { 6.0, 21.0 }, { 23.0, 28.0 }, { 30.0, 50.0 }, { 50.0, 70.0 } };
    for (const auto& section : sections)
    {
        SCOPED_TRACE (juce::String (section.from) + " to " + juce::String (section.to) + " s");
        const auto start = (int) (section.from * rate);
        const auto end = (int) (section.to * rate);
        float peak = 0.0f;
        double energy = 0.0;
        for (int i = start; i < end; ++i)
        {
            peak = std::max (peak, std::abs (at (i)));
            energy += (double) at (i) * at (i);
        }
        EXPECT_LT (peak, 0.7f);
        EXPECT_NEAR (std::sqrt (energy / (end - start)), 0.1, 0.01);

        const auto power = powerSpectrum (start, end);
        std::vector<double> bands;
        // Eight octaves, the last from 8 to 16 kHz. Each value is a mean per bin, so the test asks
        // for equal power per hertz, not per octave.
        for (double low = 62.5; low < 16000.0; low *= 2.0)
            bands.push_back (meanPowerBetween (power, low, low * 2.0));
        bands.push_back (meanPowerBetween (power, 16000.0, 18000.0));
        double meanDecibels = 0.0;
        for (auto band : bands)
            meanDecibels += 10.0 * std::log10 (band) / (double) bands.size();
        for (size_t b = 0; b < bands.size(); ++b)
            EXPECT_NEAR (10.0 * std::log10 (bands[b]), meanDecibels, 2.0) << "band " << b;
        EXPECT_LT (10.0 * std::log10 (meanPowerBetween (power, 21000.0, 22050.0)), meanDecibels - 60.0);
    }
}

TEST (ReferenceSignal, RepeatsExactlyEveryTenthOfASecondFromFiftyToSeventySeconds)
{
    int differing = 0;
    // The last comparison reaches sample 70.1 s, so the repetition has to run one period past the
    // section's end.
    for (int i = 50 * rate; i <= 70 * rate; ++i)
        differing += at (i) != at (i + period) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // Resampled for the model, it still repeats every 100 ms inside 50 to 70 s: the change of
    // section lies far enough outside.
    for (const float to : { 48000.0f, 96000.0f })
    {
        SCOPED_TRACE (to);
        const auto resampled = Resampler::resampleBuffer (slice (49.0, 71.5), 44100.0f, to);
        // 4800 or 9600 samples: the period stays a whole number at both rates, so shifted samples
        // can be compared directly.
        const auto step = (int) (to / 10.0f);
        float largest = 0.0f;
        // Index `to` is 50 s and 21 times `to` is 70 s, leaving a second or more of the slice
        // unused at either end.
        for (int i = (int) to; i + step <= 21 * (int) to; ++i)
            largest =
                std::max (largest, std::abs (resampled.getSample (0, i) - resampled.getSample (0, i + step)));
        EXPECT_LT (largest, 1.0e-5f);
    }
}
