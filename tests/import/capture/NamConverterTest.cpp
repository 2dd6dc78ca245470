// The capture converter: what it loads and refuses, and whole conversions of model outputs made by
// the clone chain itself with known shaper values and filters, so that the result has a known truth.
#include "import/capture/NamConverter.h"
#include "ReferenceSignal.h"
#include "import/Resampler.h"
#include "import/capture/CloDataRecord.h"
#include "import/capture/SpectralTools.h"

#include "support/CloneOutputMaker.h"
#include "support/TestPaths.h"
#include "support/WavBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace
{
/** The reference recording at the rate, resampled as the capture runner does it. */
juce::AudioBuffer<float> referenceAt (float rate)
{
    return Resampler::resampleBuffer (ReferenceSignal::make(), (float) ReferenceSignal::sampleRate, rate);
}

juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate,
                     int bits = 32)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer == nullptr)
        return file;
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

/** A model's capture: the clone chain with known values. The loudest bursts drive the shaper into
    saturation, and both filters are gentle low-passes of unit gain at low frequencies, so that the
    output's peaks come close to the shaper's levels. */
struct ModelTruth
{
    ShaperValues shaper { 0.7f, 0.6f, 8.0f, 6.0f };
    std::vector<float> fir1 { 1.6f, -0.6f };
    std::vector<float> fir2 { 0.7f, 0.2f, 0.1f };
};

/** The truth's output for the reference at the rate, shifted so that its first sample above 0.01
    near 6 s (the oversampler delays it a few samples; a resampled reference rings a little before
    it) lies `onset` samples after 6 s, all before it quieter. */
juce::AudioBuffer<float> modelOutput (const juce::AudioBuffer<float>& reference, float rate, int onset,
                                      const ModelTruth& truth)
{
    const auto samples = CloneOutputMaker (rate)
                             .withShaper (truth.shaper)
                             .withPreFir (truth.fir1)
                             .withPostFir (truth.fir2)
                             .make (reference.getReadPointer (0), reference.getNumSamples());
    const auto sixSeconds = 6 * (int) rate;
    const auto searchFrom = sixSeconds - (int) (rate * 0.05f);
    auto firstLoud = searchFrom;
    while (firstLoud < sixSeconds + NamConverter::maximumOnset &&
           std::abs (samples[(size_t) firstLoud]) <= 0.01f)
        ++firstLoud;
    EXPECT_GT (firstLoud, searchFrom) << "the reference is quiet before 6 s";
    EXPECT_LT (firstLoud, sixSeconds + 10) << "and loud from 6 s";

    const auto length = (int) samples.size();
    const auto shift = sixSeconds + onset - firstLoud;
    juce::AudioBuffer<float> out (1, length);
    out.clear();
    for (int i = std::max (0, -shift); i < length && i + shift < length; ++i)
        out.setSample (0, i + shift, samples[(size_t) i]);
    return out;
}

/** One past the last non-zero tap of a FIR slot. */
int filledLength (const Bytes& record, int firstFloat, int slot)
{
    int filled = 0;
    for (int i = 0; i < slot; ++i)
        if (CloDataRecord::getF32 (record, CloDataRecord::payloadOffset + 4 * (firstFloat + i)) != 0.0f)
            filled = i + 1;
    return filled;
}

std::vector<double> biquadAt (const Bytes& record, int offset)
{
    std::vector<double> values;
    for (int i = 0; i < 5; ++i)
        values.push_back (CloDataRecord::getF64 (record, offset + 8 * i));
    return values;
}

std::vector<double> valuesOf (const BiquadSet& set)
{
    return { set.b0, set.b1, set.b2, set.a1, set.a2 };
}

void expectSealedLayout (const Bytes& r)
{
    ASSERT_EQ (r.size(), (size_t) CloDataRecord::fullSize);
    EXPECT_EQ (std::string (r.begin(), r.begin() + 4), "VTSI");
    EXPECT_EQ (CloDataRecord::getU32 (r, CloDataRecord::totalSizeOffset), 8840u);
    EXPECT_EQ ((int) r[8] | ((int) r[9] << 8), (int) CloDataRecord::calcCloDataCrc (r));
    for (int i = CloDataRecord::reservedOffset;
         i < CloDataRecord::reservedOffset + CloDataRecord::reservedSize; ++i)
        EXPECT_EQ (r[(size_t) i], 0) << "reserved byte " << i;
    EXPECT_EQ (CloDataRecord::getU32 (r, CloDataRecord::payloadSizeOffset), 8704u);
    EXPECT_EQ (CloDataRecord::getU32 (r, CloDataRecord::preFirOffsetField), 0u);
    EXPECT_EQ (CloDataRecord::getU32 (r, CloDataRecord::preFirLengthField), 128u);
    EXPECT_EQ (CloDataRecord::getU32 (r, CloDataRecord::postFirOffsetField), 128u);
    EXPECT_EQ (CloDataRecord::getU32 (r, CloDataRecord::postFirLengthField), 2048u);
    EXPECT_TRUE (CloDataRecord::holdsOnlyFiniteValues (r));
}

struct Deviation
{
    double worstDb = 0.0, rmsDb = 0.0;
};

/** How far, in dB from 100 Hz to 10 kHz, the transfer magnitude from the fitted chain (at fs, its
    post FIR without the record's gain of 4) to the model strays from 1 over 30-50 s. */
Deviation deviationOfFit (const NamConverter& converter, const juce::AudioBuffer<float>& reference,
                          const juce::AudioBuffer<float>& output, float rate, int onset)
{
    const auto m = (int) rate;
    const auto length = (int) (rate * 20.0f);
    auto fir2 = converter.getFir2();
    for (auto& tap : fir2)
        tap *= 0.25f;
    const auto fitted = CloneOutputMaker (rate)
                            .withShaper (converter.getShaper())
                            .withPreFir (converter.getFir1())
                            .withPostFir (fir2)
                            .make (reference.getReadPointer (0) + 30 * m, length);

    std::vector<float> magnitude (NamConverter::binCount), axis (NamConverter::binCount);
    SpectralTools::welchSpectrum (fitted.data(), output.getReadPointer (0) + 30 * m + onset, length,
                                  converter.getWelchSegmentLength(), NamConverter::fftSize,
                                  NamConverter::binCount, rate, magnitude.data(), axis.data());
    Deviation deviation;
    double squares = 0.0;
    int count = 0;
    for (size_t k = 0; k < magnitude.size(); ++k)
        if (axis[k] >= 100.0f && axis[k] <= 10000.0f)
        {
            const auto db = 20.0 * std::log10 ((double) magnitude[k]);
            deviation.worstDb = std::max (deviation.worstDb, std::abs (db));
            squares += db * db;
            ++count;
        }
    deviation.rmsDb = std::sqrt (squares / count);
    return deviation;
}

//==============================================================================
struct RateCase
{
    float rate;
    int onset;
    int preTaps;  // the pre FIR's taps at 44100 Hz, then zeros to 128
    int postTaps; // the post FIR's, then zeros to 2048
};

void PrintTo (const RateCase& c, std::ostream* out)
{
    *out << c.rate << " Hz, onset " << c.onset;
}

class ConversionAtRate : public ::testing::TestWithParam<RateCase>
{
};

// One conversion per rate, the suite's slowest tests: every check of a conversion shares it.
TEST_P (ConversionAtRate, FitsTheChainItWasMadeWithAndSealsTheRecord)
{
    const auto c = GetParam();
    const auto folder = TestPaths::makeScratchFolder ("converter");
    const ModelTruth truth;
    const auto reference = referenceAt (c.rate);
    const auto output = modelOutput (reference, c.rate, c.onset, truth);

    NamConverter converter;
    converter.init (c.rate);
    ASSERT_TRUE (converter.loadInput (writeWav (folder.getChildFile ("in.wav"), reference, c.rate)));
    ASSERT_TRUE (converter.loadOutput (writeWav (folder.getChildFile ("out.wav"), output, c.rate)));
    folder.deleteRecursively();
    const auto started = std::chrono::steady_clock::now();
    const auto record = converter.buildCloData();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    RecordProperty ("conversionSeconds", juce::String (seconds, 2).toStdString());
    ASSERT_TRUE (record.has_value());
    const auto& r = *record;
    expectSealedLayout (r);

    EXPECT_EQ (converter.getOnset(), c.onset);

    // Identity before the shaper, the high-pass of the capture's own rate after it.
    EXPECT_EQ (biquadAt (r, CloDataRecord::preBiquadOffset), valuesOf (Biquad::identity()));
    EXPECT_EQ (biquadAt (r, CloDataRecord::postBiquadOffset), valuesOf (Biquad::highPass20Hz (c.rate)));
    if (c.rate != 44100.0f)
        EXPECT_NE (biquadAt (r, CloDataRecord::postBiquadOffset), valuesOf (Biquad::highPass20Hz (44100.0f)));

    // Both filters at 44100 Hz: the resampled taps, then zeros to the end of the slot.
    EXPECT_EQ (filledLength (r, 0, CloDataRecord::preFirSlot), c.preTaps);
    EXPECT_EQ (filledLength (r, CloDataRecord::preFirSlot, CloDataRecord::postFirSlot), c.postTaps);
    juce::AudioBuffer<float> fir1 (1, NamConverter::fir1Length);
    fir1.copyFrom (0, 0, converter.getFir1().data(), NamConverter::fir1Length);
    const auto fir1At44100 = Resampler::resampleBuffer (fir1, c.rate, 44100.0f);
    ASSERT_EQ (fir1At44100.getNumSamples(), c.preTaps);
    for (int i = 0; i < c.preTaps; ++i)
        EXPECT_EQ (CloDataRecord::getF32 (r, CloDataRecord::payloadOffset + 4 * i),
                   fir1At44100.getSample (0, i));

    const auto& shaper = converter.getShaper();
    EXPECT_EQ (CloDataRecord::getF32 (r, CloDataRecord::posLevelOffset), shaper.posLevel);
    EXPECT_EQ (CloDataRecord::getF32 (r, CloDataRecord::negLevelOffset), shaper.negLevel);
    EXPECT_EQ (CloDataRecord::getF32 (r, CloDataRecord::posSlopeOffset), shaper.posSlope);
    EXPECT_EQ (CloDataRecord::getF32 (r, CloDataRecord::negSlopeOffset), shaper.negSlope);
    // The levels are the output's peaks near 0 to 5 s, which the post high-pass shifts by part of
    // the asymmetric shaper's offset, and the slopes start from a straight line through the bursts'
    // peaks below half level, where the curve already bends: levels within 15 %, slopes within 20 %.
    EXPECT_NEAR (shaper.posLevel, truth.shaper.posLevel, 0.15f * truth.shaper.posLevel);
    EXPECT_NEAR (shaper.negLevel, truth.shaper.negLevel, 0.15f * truth.shaper.negLevel);
    EXPECT_NEAR (shaper.posSlope, truth.shaper.posSlope, 0.2f * truth.shaper.posSlope);
    EXPECT_NEAR (shaper.negSlope, truth.shaper.negSlope, 0.2f * truth.shaper.negSlope);

    // The fitted chain sounds like the model: the truth's pre FIR alone is a high shelf of up to
    // 4 dB in this band, which the fit takes out to well under 1 dB on the whole; the 256-tap
    // correction leaves a ripple of a few dB below 150 Hz.
    const auto deviation = deviationOfFit (converter, reference, output, c.rate, c.onset);
    RecordProperty ("rmsDeviationDb", juce::String (deviation.rmsDb, 3).toStdString());
    EXPECT_LT (deviation.rmsDb, 1.0);
    EXPECT_LT (deviation.worstDb, 4.0);
}

INSTANTIATE_TEST_SUITE_P (SupportedRates, ConversionAtRate,
                          ::testing::Values (RateCase { 44100.0f, 0, 128, 2048 },
                                             RateCase { 48000.0f, 600, 117, 1881 },
                                             RateCase { 96000.0f, 250, 58, 940 }),
                          [] (const auto& info)
                          { return "At" + std::to_string ((int) info.param.rate) + "Hz"; });

//==============================================================================
// A model output that leaves the shaper fit nothing to divide by (silent: no peaks of either sign
// once mean and slope are gone) or that holds a value that is not finite ends in values that are not
// finite: no record, so the caller reports a bad capture instead of uploading them.
struct FaultyOutputCase
{
    const char* name;
    void (*spoil) (juce::AudioBuffer<float>&);
};

void PrintTo (const FaultyOutputCase& c, std::ostream* out)
{
    *out << c.name;
}

class FaultyOutput : public ::testing::TestWithParam<FaultyOutputCase>
{
};

TEST_P (FaultyOutput, GivesNoRecord)
{
    const auto rate = 44100.0f;
    const auto folder = TestPaths::makeScratchFolder ("converter-fault");
    const auto reference = referenceAt (rate);
    auto output = modelOutput (reference, rate, 0, ModelTruth {});
    GetParam().spoil (output);

    NamConverter converter;
    converter.init (rate);
    ASSERT_TRUE (converter.loadInput (writeWav (folder.getChildFile ("in.wav"), reference, rate)));
    ASSERT_TRUE (converter.loadOutput (writeWav (folder.getChildFile ("out.wav"), output, rate)));
    folder.deleteRecursively();
    EXPECT_FALSE (converter.buildCloData().has_value());
}

INSTANTIATE_TEST_SUITE_P (
    Faults, FaultyOutput,
    ::testing::Values (FaultyOutputCase { "Silent", [] (juce::AudioBuffer<float>& b) { b.clear(); } },
                       FaultyOutputCase {
                           "OneInfiniteSample", [] (juce::AudioBuffer<float>& b)
                           { b.setSample (0, 40 * 44100, std::numeric_limits<float>::infinity()); } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Loading: every recording that is not one of fs and at least 70 s fails, and then nothing is built.
struct LoadFixture : public ::testing::Test
{
    static constexpr float rate = 44100.0f;

    static void SetUpTestSuite()
    {
        folder = TestPaths::makeScratchFolder ("converter-load");
        goodFile = writeWav (folder.getChildFile ("good.wav"), tone (1, 71.0, rate), rate, 24);
    }

    static void TearDownTestSuite() { folder.deleteRecursively(); }

    /** A different ramp-modulated tone in every channel, never zero inside. */
    static juce::AudioBuffer<float> tone (int channels, double seconds, double at)
    {
        const auto length = (int) (seconds * at);
        juce::AudioBuffer<float> buffer (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, (float) ((0.5 - 0.2 * c) * (1.1 + std::sin (0.01 * i * (c + 1)))));
        return buffer;
    }

    static juce::File folder;
    static juce::File goodFile;
};

juce::File LoadFixture::folder;
juce::File LoadFixture::goodFile;

TEST_F (LoadFixture, RefusesWhatIsNotARecordingOfTheRateAndBuildsNothing)
{
    const auto cutOff = WavBytes()
                            .riff (8 * 1000 * 1000)
                            .fmt (1, 44100, 24)
                            .data ((juce::uint32) (3 * 44100 * 71), 30000)
                            .writeTo (folder.getChildFile ("cut.wav"));
    auto empty = folder.getChildFile ("empty.wav");
    empty.replaceWithData (nullptr, 0);
    auto text = folder.getChildFile ("text.wav");
    text.replaceWithText ("RIFF and more, but words, not audio\n");

    const struct
    {
        const char* name;
        juce::File file;
    } cases[] = {
        { "69.9 s", writeWav (folder.getChildFile ("short.wav"), tone (1, 69.9, rate), rate, 24) },
        { "another rate", writeWav (folder.getChildFile ("48k.wav"), tone (1, 71.0, 48000.0), 48000.0, 24) },
        { "empty", empty },
        { "cut off", cutOff },
        { "not audio", text },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NamConverter asInput;
        asInput.init (rate);
        EXPECT_FALSE (asInput.loadInput (c.file));
        ASSERT_TRUE (asInput.loadOutput (goodFile));
        EXPECT_FALSE (asInput.buildCloData().has_value());

        NamConverter asOutput;
        asOutput.init (rate);
        ASSERT_TRUE (asOutput.loadInput (goodFile));
        EXPECT_FALSE (asOutput.loadOutput (c.file));
        EXPECT_FALSE (asOutput.buildCloData().has_value());
    }
}

TEST_F (LoadFixture, KeepsTheFirstChannelAndOnlySeventySeconds)
{
    const struct
    {
        int channels;
        double seconds;
    } cases[] = { { 2, 71.0 }, { 1, 75.0 } };

    const auto used = (int) (rate * 70.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, " + juce::String (c.seconds) + " s");
        const auto written = tone (c.channels, c.seconds, rate);
        const auto file = writeWav (folder.getChildFile ("read.wav"), written, rate);
        NamConverter converter;
        converter.init (rate);
        ASSERT_TRUE (converter.loadInput (file));
        const auto& signal = converter.getInputSignal();
        ASSERT_EQ (signal.size(), (size_t) (used + NamConverter::maximumOnset));
        EXPECT_TRUE (std::equal (signal.begin(), signal.begin() + used, written.getReadPointer (0)));
        EXPECT_TRUE (std::all_of (signal.begin() + used, signal.end(), [] (float v) { return v == 0.0f; }));
    }
}

//==============================================================================
// Only the three rates with a reference kernel convert; any other is refused before converting.
TEST (NamConverterRates, OnlyTheRatesWithAKernelAreTakenAndOthersBuildNothing)
{
    const struct
    {
        double rate;
        bool supported;
    } cases[] = {
        { 44100.0, true },
        { 48000.0, true },
        { 96000.0, true },
        { 22050.0, false },
        { 88200.0, false },
        { 192000.0, false },
        { 44100.5, false },
        { 0.0, false },
        { -48000.0, false },
        { std::numeric_limits<double>::quiet_NaN(), false },
        { std::numeric_limits<double>::infinity(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (NamConverter::isSupportedRate (c.rate), c.supported);
        EXPECT_EQ (NamConverter::referenceKernel ((float) c.rate) != nullptr, c.supported);
    }

    // A rate that is refused loads nothing, even a recording of its own rate, and builds nothing.
    const auto folder = TestPaths::makeScratchFolder ("converter-rate");
    const auto file =
        writeWav (folder.getChildFile ("22k.wav"), LoadFixture::tone (1, 71.0, 22050.0), 22050.0, 24);
    NamConverter converter;
    converter.init (22050.0f);
    EXPECT_FALSE (converter.loadInput (file));
    EXPECT_FALSE (converter.loadOutput (file));
    EXPECT_FALSE (converter.buildCloData().has_value());
    folder.deleteRecursively();
}

TEST (NamConverterRates, TheFixedKernelsOfTheTwoRelatedRatesAgree)
{
    // The 48 kHz kernel is every second tap of the 96 kHz one, so a mistyped tap shows.
    const auto* at48 = NamConverter::referenceKernel (48000.0f);
    const auto* at96 = NamConverter::referenceKernel (96000.0f);
    ASSERT_NE (at48, nullptr);
    ASSERT_NE (at96, nullptr);
    for (int i = 0; i < 25; ++i)
        EXPECT_NEAR (at48[i], at96[2 * i], 1.0e-6f) << "tap " << i;
}

TEST (NamConverterRates, TheRefinementRampStartsBelowEightyHertz)
{
    const struct
    {
        float rate;
        int firstBelowOne; // J: the ramp falls from 1 at bin J - 1
    } cases[] = { { 44100.0f, 3 }, { 48000.0f, 3 }, { 96000.0f, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        NamConverter converter;
        converter.init (c.rate);
        converter.makeRefinementWeights();
        const auto& ramp = converter.getRampWeights();
        ASSERT_EQ (ramp.size(), (size_t) NamConverter::binCount);
        for (int k = 0; k < c.firstBelowOne; ++k)
            EXPECT_EQ (ramp[(size_t) k], 1.0f) << "bin " << k;
        EXPECT_LT (ramp[(size_t) c.firstBelowOne], 1.0f);
        EXPECT_EQ (ramp.back(), 0.5f);
    }
}

//==============================================================================
TEST (NamConverterRefinement, AnErrorBelowTheBestBecomesItOneFarAboveRestoresItOtherwiseKeeps)
{
    using Step = NamConverter::RefinementStep;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float best, error;
        Step step;
    } cases[] = {
        { 100.0f, 99.9f, Step::becomesBest }, { 1.0f, 0.5f, Step::becomesBest },
        { 1.0f, 1.0f, Step::keepsCurrent },   { 1.0f, 1.19f, Step::keepsCurrent },
        { 1.0f, 1.21f, Step::restoresBest },  { 100.0f, inf, Step::restoresBest },
        { 100.0f, nan, Step::keepsCurrent },  { 1.0f, nan, Step::keepsCurrent },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.best) + " then " + juce::String (c.error));
        EXPECT_EQ (NamConverter::judgeRefinement (c.error, c.best), c.step);
    }
}

TEST (NamConverterRefinement, APassWhoseErrorsNeverFallBelowAHundredChangesNothing)
{
    // An output that is not finite gives errors that are not finite: no iteration becomes the best.
    const auto rate = 44100.0f;
    NamConverter converter;
    converter.init (rate);
    converter.makeRefinementWeights();
    const auto length = (int) rate;
    juce::Random random (7);
    std::vector<float> in ((size_t) length), out ((size_t) length, std::numeric_limits<float>::quiet_NaN());
    for (auto& v : in)
        v = random.nextFloat() - 0.5f;

    const auto bins = (size_t) NamConverter::binCount;
    std::vector<float> target (bins), reference (bins), axis (bins);
    for (size_t k = 0; k < bins; ++k)
    {
        target[k] = 1.0f + 0.5f * std::sin ((float) k * 0.01f);
        reference[k] = 0.8f + 0.1f * std::cos ((float) k * 0.02f);
        axis[k] = (float) k / 2048.0f * rate;
    }
    const auto targetBefore = target, referenceBefore = reference;
    const auto fir1Before = converter.getFir1(), fir2Before = converter.getFir2();

    converter.refineFir1 (in.data(), out.data(), length, 2, target.data(), reference.data(), axis.data());

    EXPECT_EQ (converter.getFir1(), fir1Before);
    EXPECT_EQ (converter.getFir2(), fir2Before);
    EXPECT_EQ (target, targetBefore);
    EXPECT_EQ (reference, referenceBefore);
}
} // namespace
