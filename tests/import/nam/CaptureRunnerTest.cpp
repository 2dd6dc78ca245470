// The capture runner: a model run over a short reference in blocks, its log lines, work files and
// progress calls, cancelling, what it refuses before running or writing, one conversion at a time,
// and one whole conversion of the installed reference into a record.
#include "import/nam/CaptureRunner.h"
#include "foundation/DebugLog.h"
#include "foundation/Resources.h"
#include "import/Resampler.h"
#include "import/capture/CloDataRecord.h"
#include "import/nam/NamLoader.h"
#include "import/nam/NamTestModels.h"

#include "support/CloneOutputMaker.h"
#include "support/NamModelWriter.h"
#include "support/SeededNoise.h"
#include "support/TestPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namtest::Json;

namespace
{
constexpr float gain = CaptureRunner::outputGain;
// Not a multiple of 1024, so a run ends on a partial block, and too short for a conversion to make
// a record.
constexpr int shortLength = 2500;
constexpr float halfWeight = 0.5f;
// A 16-bit sample, and the framework's truncation when it writes one.
constexpr float sixteenBitStep = 2.0f / 32768.0f;
// Two steps of a 24-bit sample, whose step is 1 / 8388608.
constexpr float twentyFourBitStep = 2.0f / 8388608.0f;

struct WavContent
{
    double sampleRate = 0.0;
    int channels = 0;
    int bitsPerSample = 0;
    juce::AudioBuffer<float> samples;
};

// The whole file as float samples with its format, or nothing when no reader can be made for it,
// so that callers can assert on a missing or unreadable file.
std::optional<WavContent> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader takes over the released stream; the true has the format delete the stream if it
    // cannot open it.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    WavContent content;
    content.sampleRate = reader->sampleRate;
    content.channels = (int) reader->numChannels;
    content.bitsPerSample = (int) reader->bitsPerSample;
    content.samples.setSize (content.channels, (int) reader->lengthInSamples);
    reader->read (&content.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return content;
}

std::vector<float> firstChannelOf (const juce::AudioBuffer<float>& buffer)
{
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

/** A mono Linear model of one tap (y = weight x) at the rate, or with no rate. */
Json linearModel (std::optional<double> rate, std::vector<float> weights = { halfWeight })
{
    auto model = namtest::file (
        "Linear", Json { { "receptive_field", (int) weights.size() }, { "bias", false } }, Json (weights));
    // Without a rate the key is left out altogether, which is a different model file from one that
    // declares a zero or negative rate.
    if (rate)
        model["sample_rate"] = *rate;
    return model;
}

// The model comes by value, so the caller's copy keeps its own rate.
Json withRate (Json model, double rate)
{
    model["sample_rate"] = rate;
    return model;
}

// Work files live in the application's cache, not in the test's scratch folder, and are named
// after the rate alone, such as 48000.wav. Every run at one rate therefore shares one file.
juce::File cacheFile (const juce::String& name)
{
    return juce::File (getCacheDirectory()).getChildFile (name);
}

juce::String formatted (double value)
{
    return CaptureRunner::formatNumber (value);
}

/** The progress calls of a run, and the threads they came on. */
struct ProgressLog
{
    std::vector<std::pair<int, int>> calls;
    std::vector<std::thread::id> threads;
    std::function<void (int, int)> onCall;

    CaptureRunner::Progress callback()
    {
        // The callback holds a pointer to this log, so the log must stay alive and in place until
        // the run has returned.
        return [this] (int current, int total)
        {
            // The call is recorded before the hook runs, so a hook that cancels or blocks still
            // finds its own call in the list.
            calls.emplace_back (current, total);
            threads.push_back (std::this_thread::get_id());
            if (onCall)
                onCall (current, total);
        };
    }
};

// Gives each test a scratch folder, a short reference and a position in the shared log from which
// its lines are read. The tanh switch, the waiting hook and the cache files outlive a test, so the
// set-up and tear-down have to put them in order.
class CaptureRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The switch is global and the runner turns it on, so its old value is kept for the
        // tear-down.
        fastTanhBefore = NamLoader::isFastTanh();
        folder = TestPaths::makeScratchFolder ("capture-runner");
        referenceFile = folder.getChildFile ("reference.wav");
        outputFile = folder.getChildFile ("nam_output_wav.wav");
        startCase();
    }

    /** A fresh start for one case: the short reference, no output or work files, the log read
        from here on. */
    void startCase()
    {
        // Quiet enough that its resampled copies stay within full scale.
        reference = SeededNoise::make (shortLength, 1701, 0.5f);
        // A fatal failure here leaves only this function, not the test that called it. The file is
        // 32-bit, so writing the reference adds next to no rounding to the comparisons.
        ASSERT_TRUE (CloneOutputMaker::writeMonoWav (reference, 44100.0f, referenceFile, 32));
        outputFile.deleteFile();
        // A work file left by an earlier case would pass for one this run wrote.
        for (const auto* name : { "44100.wav", "48000.wav", "96000.wav" })
            cacheFile (name).deleteFile();
        // The log keeps growing across tests; its present size marks where this case's lines
        // begin.
        logStart = DebugLog::getInstance().getLogFile().getSize();
    }

    void TearDown() override
    {
        // One test's hook refers to that test's local variables, which are gone by now, so it must
        // not stay installed.
        CaptureRunner::onWaitingForOtherConversion = nullptr;
        NamLoader::setFastTanh (fastTanhBefore);
        folder.deleteRecursively();
    }

    // Writes the model into the scratch folder and returns its path. The default name is
    // overwritten by the next call, so two models needed at the same time must have different
    // names.
    juce::String writeModel (const Json& model, const juce::String& name = "model.nam")
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (model.dump());
        return file.getFullPathName();
    }

    // Writes the model and runs it over the reference file as it is on disk at that moment. It
    // returns the run's rate, or a negative value when the run was refused or cancelled.
    double run (const Json& model, ProgressLog* progress = nullptr,
                const CaptureRunner::CancelFlag* cancel = nullptr)
    {
        return CaptureRunner::getNamOutput (
            writeModel (model), referenceFile.getFullPathName(), outputFile.getFullPathName(),
            progress != nullptr ? progress->callback() : CaptureRunner::Progress(), cancel);
    }

    bool convert (const Json& model, Bytes& result, ProgressLog* progress = nullptr,
                  const CaptureRunner::CancelFlag* cancel = nullptr)
    {
        // The order of the paths differs from getNamOutput: the model comes last here and first
        // there. All three are strings, so the compiler does not notice a swap.
        return CaptureRunner::namConverterCloData (
            referenceFile.getFullPathName(), outputFile.getFullPathName(), writeModel (model), result,
            progress != nullptr ? progress->callback() : CaptureRunner::Progress(), cancel);
    }

    /** The "[NAM] " texts logged since the test began, in order. */
    std::vector<juce::String> namLines() const
    {
        juce::FileInputStream in (DebugLog::getInstance().getLogFile());
        in.setPosition (logStart);
        juce::StringArray lines;
        lines.addLines (in.readEntireStreamAsString());
        std::vector<juce::String> texts;
        for (const auto& line : lines)
            if (line.contains ("[NAM] "))
                texts.push_back (line.fromFirstOccurrenceOf ("[NAM] ", true, false).trimEnd());
        return texts;
    }

    juce::File folder, referenceFile, outputFile;
    std::vector<float> reference;
    // A byte offset into the log file.
    juce::int64 logStart = 0;
    bool fastTanhBefore = false;
};

// The largest absolute value, or 0 for no samples. The count must not exceed what the pointer
// holds.
float peakOf (const float* samples, size_t count)
{
    float peak = 0.0f;
    for (size_t i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

// Compares the lengths first, then reports only the largest deviation and its position, which
// keeps a mismatch to one message instead of thousands. A wrong length ends this function but not
// the calling test.
void expectSamplesNear (const std::vector<float>& expected, const float* actual, int actualCount,
                        float tolerance, const char* what)
{
    ASSERT_EQ ((int) expected.size(), actualCount) << what;
    float largest = 0.0f;
    int where = 0;
    for (int i = 0; i < actualCount; ++i)
        if (std::abs (expected[(size_t) i] - actual[i]) > largest)
        {
            largest = std::abs (expected[(size_t) i] - actual[i]);
            where = i;
        }
    EXPECT_LE (largest, tolerance) << what << ", at sample " << where;
}
} // namespace

TEST_F (CaptureRunnerTest, RunAtEachRateLogsExactLinesAndWritesTheWorkFiles)
{
    struct Case
    {
        const char* name;
        std::optional<double> declared;
        double runRate;
    };
    // 44100 Hz is the reference's own rate and needs no resampling; the other three do, and a
    // model without a rate runs at 48000 Hz.
    const Case cases[] = {
        { "48000 Hz", 48000.0, 48000.0 },
        { "44100 Hz", 44100.0, 44100.0 },
        { "no rate", std::nullopt, 48000.0 },
        { "96000 Hz", 96000.0, 96000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startCase();
        const auto modelPath = writeModel (linearModel (c.declared));
        const auto rate = CaptureRunner::getNamOutput (modelPath, referenceFile.getFullPathName(),
                                                       outputFile.getFullPathName(), {}, nullptr);
        EXPECT_EQ (rate, c.runRate);

        // The input the model ran on: the reference itself at 44100 Hz, else the cache's copy at
        // the rate, 24-bit mono, the resampled reference.
        const auto resampled = c.runRate != 44100.0;
        const auto workFile = cacheFile (formatted (c.runRate) + ".wav");
        std::vector<float> input = reference;
        if (resampled)
        {
            const auto work = readWav (workFile);
            ASSERT_TRUE (work.has_value());
            EXPECT_EQ (work->sampleRate, c.runRate);
            EXPECT_EQ (work->channels, 1);
            EXPECT_EQ (work->bitsPerSample, 24);
            juce::AudioBuffer<float> source (1, shortLength);
            source.copyFrom (0, 0, reference.data(), shortLength);
            const auto expected = Resampler::resampleBuffer (source, 44100.0f, (float) c.runRate);
            expectSamplesNear (firstChannelOf (expected), work->samples.getReadPointer (0),
                               work->samples.getNumSamples(), twentyFourBitStep, "the resampled reference");
            // From here on the samples read back from the file are the input, not the computed
            // ones: the model reads the file, so its 24-bit rounding is part of what it hears.
            input = firstChannelOf (work->samples);
        }
        else
        {
            EXPECT_FALSE (workFile.exists()) << "the run reads the reference itself";
        }

        // The output: 16-bit stereo at the run's rate, both channels 0.31 x the model's response.
        std::vector<float> expectedOutput;
        // One tap of 0.5 and the output gain, so an input of 0.5 comes out as 0.5 x 0.5 x 0.31 =
        // 0.0775.
        for (const auto x : input)
            expectedOutput.push_back (x * halfWeight * gain);
        const auto output = readWav (outputFile);
        ASSERT_TRUE (output.has_value());
        EXPECT_EQ (output->sampleRate, c.runRate);
        EXPECT_EQ (output->channels, 2);
        EXPECT_EQ (output->bitsPerSample, 16);
        for (int channel = 0; channel < 2; ++channel)
            expectSamplesNear (expectedOutput, output->samples.getReadPointer (channel),
                               output->samples.getNumSamples(), sixteenBitStep, "the model output");

        // The complete list of lines in order. A model without a rate is logged as -1, followed by
        // the warning and, since 48000 differs from the reference's rate, by the line about
        // converting.
        std::vector<juce::String> expected {
            "[NAM] ========== getNamOutput start ==========",
            "[NAM] namFile: " + modelPath,
            "[NAM] inputFile: " + referenceFile.getFullPathName(),
            "[NAM] outputFile: " + outputFile.getFullPathName(),
            "[NAM] model sampleRate: " + formatted (c.declared ? (float) *c.declared : -1.0f) +
                " in_channels=1 out_channels=1",
        };
        if (c.declared.value_or (0.0) <= 0.0)
            expected.push_back ("[NAM] WARN sampleRate<=0, using 48000");
        if (resampled)
            expected.push_back ("[NAM] converting input sampleRate to " + formatted (c.runRate));
        expected.push_back ("[NAM] audioread: fs=" + formatted (c.runRate) +
                            " samples=" + juce::String ((int) input.size()));
        // Only the first 1000 input samples count for this peak, while the output peak below
        // covers the whole run.
        expected.push_back ("[NAM] input peak (first 1000): " + formatted (peakOf (input.data(), 1000)));
        // The peak is taken from the unrounded samples; the 16-bit values of the written file
        // could differ within the six digits logged.
        expected.push_back ("[NAM] output peak: " +
                            formatted (peakOf (expectedOutput.data(), expectedOutput.size())));
        expected.push_back ("[NAM] audiowrite done: " + outputFile.getFullPathName());
        expected.push_back ("[NAM] ========== getNamOutput end ==========");
        // The lists must be equal, so an added, missing or reordered line fails as well as a
        // changed one.
        EXPECT_EQ (namLines(), expected);
        EXPECT_TRUE (NamLoader::isFastTanh()) << "the switch is set before the load";
    }
}

TEST_F (CaptureRunnerTest, NumbersAreWrittenInTheGeneralFormatWithSixDigits)
{
    // Six significant digits, no trailing zeros, and an exponent of at least two digits once the
    // number is very large or small: 0.123456789 is rounded to 0.123457, and 1.5e-7 becomes
    // 1.5e-07.
    const std::pair<double, const char*> cases[] = {
        { 48000.0, "48000" }, { -1.0, "-1" }, { -2.0, "-2" },        { 0.123456789, "0.123457" },
        { 1e30, "1e+30" },    { 0.0, "0" },   { 1.5e-7, "1.5e-07" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (CaptureRunner::formatNumber (value), juce::String (text)) << value;
}

TEST_F (CaptureRunnerTest, ProgressOncePerBlockInOrderOnTheCallingThreadThenCompletionOnlyForARecord)
{
    // 2500 samples: blocks of 1024, 1024 and 452.
    const std::vector<std::pair<int, int>> blocks { { 0, 2 }, { 1, 2 }, { 2, 2 } };
    ProgressLog progress;
    EXPECT_EQ (run (linearModel (44100.0), &progress), 44100.0);
    EXPECT_EQ (progress.calls, blocks);
    for (const auto& thread : progress.threads)
        EXPECT_EQ (thread, std::this_thread::get_id());

    // The short reference makes no record: no completion call, the buffer untouched.
    ProgressLog conversion;
    // The buffer has a record's full size and a recognisable fill, so even a partial write would
    // show.
    Bytes result (CloDataRecord::fullSize, 0x5A);
    EXPECT_FALSE (convert (linearModel (44100.0), result, &conversion));
    EXPECT_EQ (conversion.calls, blocks);
    EXPECT_EQ (result, Bytes (CloDataRecord::fullSize, 0x5A));
}

TEST_F (CaptureRunnerTest, TheResampledReferenceIsWrittenAgainBeforeTheConversionAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        startCase();
        const auto workFile = cacheFile (formatted (rate) + ".wav");
        ProgressLog progress;
        // Starts as true, so that at 44100 Hz only the hook can turn it into the expected false.
        bool existedDuringRun = true;
        progress.onCall = [&] (int current, int total)
        {
            // This holds in the call for the last block. Deleting the file there means that a file
            // found after the conversion was written after that call, and is not the one the run
            // had read.
            if (current == total)
            {
                existedDuringRun = workFile.existsAsFile();
                workFile.deleteFile();
            }
        };
        Bytes result;
        EXPECT_FALSE (convert (linearModel (rate), result, &progress))
            << "the short reference makes no record";
        // At 44100 Hz the run reads the reference directly, so no work file exists yet; the
        // conversion still writes 44100.wav afterwards.
        EXPECT_EQ (existedDuringRun, rate != 44100.0) << "only another rate is resampled for the run";

        const auto work = readWav (workFile);
        ASSERT_TRUE (work.has_value()) << "written before the conversion";
        EXPECT_EQ (work->sampleRate, rate);
        EXPECT_EQ (work->channels, 1);
        EXPECT_EQ (work->bitsPerSample, 24);
        EXPECT_TRUE (outputFile.existsAsFile());
    }
}

TEST_F (CaptureRunnerTest, CancelStopsBetweenBlocksAndLeavesNoOutputFile)
{
    struct Case
    {
        const char* name;
        int cancelAtCall; // -1: before the run
        double rate;
        bool converts;
        std::vector<std::pair<int, int>> calls;
    };
    // A cancel request takes effect before the next block: set in call 0, it lets block 0 finish
    // and stops block 1, so one call is logged. The run then returns -2, which sets it apart from
    // the -1 of a refusal.
    const Case cases[] = {
        { "before the first block", -1, -2.0, false, {} },
        { "after the first block", 0, -2.0, false, { { 0, 2 } } },
        { "after the second block", 1, -2.0, false, { { 0, 2 }, { 1, 2 } } },
        // The run is complete: it reports its rate, but nothing is written or converted.
        { "during the last block", 2, 48000.0, true, { { 0, 2 }, { 1, 2 }, { 2, 2 } } },
    };
    for (const auto& c : cases)
    {
        for (const bool whole : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (whole ? ", whole conversion" : ", model run"));
            startCase();
            // Already set before the start for the row with -1, so no block may run at all.
            CaptureRunner::CancelFlag cancel { c.cancelAtCall < 0 };
            ProgressLog progress;
            progress.onCall = [&] (int current, int)
            {
                // The flag is set from inside the progress call, that is on the running thread, so
                // the block at which it takes effect does not depend on timing.
                if (current == c.cancelAtCall)
                    cancel = true;
            };
            Bytes result (CloDataRecord::fullSize, 0x33);
            if (whole)
            {
                // In the last row the conversion returns true although the result is untouched. A
                // caller who cancels therefore cannot take true as proof of a record; the
                // completion call (-1, -1) is what is missing.
                EXPECT_EQ (convert (linearModel (48000.0), result, &progress, &cancel), c.converts);
                const auto lines = namLines();
                // An interrupted run makes the conversion add its own abort line with the run's
                // return value. After a complete run no abort line follows, even though the
                // cancelled conversion writes nothing.
                if (c.rate < 0)
                    EXPECT_EQ (lines.back(), "[NAM] namConverterCloData abort: fs=-2");
                else
                    EXPECT_EQ (lines.back(), "[NAM] ========== getNamOutput end ==========");
            }
            else
            {
                EXPECT_EQ (run (linearModel (48000.0), &progress, &cancel), c.rate);
                const auto lines = namLines();
                EXPECT_EQ (lines.back(),
                           c.rate < 0 ? "[NAM] cancelled" : "[NAM] ========== getNamOutput end ==========");
            }
            EXPECT_EQ (progress.calls, c.calls) << "no completion call";
            // Even the complete run, whose log ends normally, must leave no output file once the
            // flag is set.
            EXPECT_FALSE (outputFile.exists());
            EXPECT_EQ (result, Bytes (CloDataRecord::fullSize, 0x33));
        }
    }
}

TEST_F (CaptureRunnerTest, RefusedModelsAndInputsEndInAnErrorLineBeforeAnythingIsWritten)
{
    NamModelWriter writer;
    struct Case
    {
        const char* name;
        std::string modelText;
        bool referencePresent;
        juce::String errorLine; // the log line's beginning
    };
    // The refused rates stand for two kinds: 22050 Hz is an ordinary rate that is not supported,
    // and 1e30 Hz is far beyond any integer type. Both are refused, not resampled to.
    const Case cases[] = {
        { "two input channels", withRate (writer.linear ("in", 2, false, 2, 1).json, 48000.0).dump(), true,
          "[NAM] ERROR unsupported channels: in_channels=2 out_channels=1" },
        { "two output channels", withRate (writer.linear ("out", 2, false, 1, 2).json, 48000.0).dump(), true,
          "[NAM] ERROR unsupported channels: in_channels=1 out_channels=2" },
        { "22050 Hz", linearModel (22050.0).dump(), true, "[NAM] ERROR unsupported sampleRate: 22050" },
        { "1e30 Hz", linearModel (1e30).dump(), true, "[NAM] ERROR unsupported sampleRate: 1e+30" },
        // Four taps of 3e38 overflow single precision wherever four samples add up beyond 1.14.
        { "an output beyond single precision", linearModel (44100.0, { 3e38f, 3e38f, 3e38f, 3e38f }).dump(),
          true, "[NAM] ERROR output is not finite at frame " },
        { "a file that is not JSON", "not a model", true, "[NAM] ERROR get_dsp failed: " },
        { "an empty file", "", true, "[NAM] ERROR get_dsp failed: " },
        { "no reference", linearModel (44100.0).dump(), false, "[NAM] ERROR inputData is empty or null" },
        { "no reference to resample", linearModel (48000.0).dump(), false,
          "[NAM] ERROR inputData is empty or null" },
    };
    for (const auto& c : cases)
    {
        // Each input goes through both entry points, which must log the same error; the conversion
        // adds one abort line of its own.
        for (const bool whole : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (whole ? ", whole conversion" : ", model run"));
            startCase();
            // Turned off first, so that finding it on at the end shows that this very call set it,
            // even where the load itself fails.
            NamLoader::setFastTanh (false);
            if (! c.referencePresent)
                referenceFile.deleteFile();
            const auto modelFile = folder.getChildFile ("refused.nam");
            modelFile.replaceWithText (c.modelText);
            ProgressLog progress;
            Bytes result (CloDataRecord::fullSize, 0x44);
            const auto modelPath = modelFile.getFullPathName();
            if (whole)
                EXPECT_FALSE (CaptureRunner::namConverterCloData (referenceFile.getFullPathName(),
                                                                  outputFile.getFullPathName(), modelPath,
                                                                  result, progress.callback(), nullptr));
            else
                EXPECT_EQ (CaptureRunner::getNamOutput (modelPath, referenceFile.getFullPathName(),
                                                        outputFile.getFullPathName(), progress.callback(),
                                                        nullptr),
                           -1.0);

            auto lines = namLines();
            if (whole)
            {
                // Both back() and pop_back() are undefined on an empty vector, so a missing log
                // must end the test here.
                ASSERT_FALSE (lines.empty());
                EXPECT_EQ (lines.back(), "[NAM] namConverterCloData abort: fs=-1");
                // With the abort line removed, the error line is the last one for both entry
                // points and one check serves both.
                lines.pop_back();
            }
            ASSERT_FALSE (lines.empty());
            // Only the beginning is compared, because the frame number or the parser's message
            // that follows is not fixed by the table.
            EXPECT_TRUE (lines.back().startsWith (c.errorLine)) << lines.back();
            EXPECT_FALSE (outputFile.exists());
            EXPECT_EQ (result, Bytes (CloDataRecord::fullSize, 0x44));
            // Progress as such is allowed, since an output that is not finite is found only by
            // running the model. What must not come is the completion call.
            for (const auto& call : progress.calls)
                EXPECT_NE (call, std::make_pair (-1, -1));
            EXPECT_TRUE (NamLoader::isFastTanh()) << "set before every load";
        }
    }
}

TEST_F (CaptureRunnerTest, RunningAheadInParallelStretchesGivesTheBlockByBlockOutput)
{
    // Long enough for three stretches of run-ahead, and a block that is not whole at the end.
    constexpr int length = 3 * 512 * 1024 + 777;
    reference = SeededNoise::make (length, 4242, 0.5f);
    ASSERT_TRUE (CloneOutputMaker::writeMonoWav (reference, 44100.0f, referenceFile, 32));

    NamModelWriter writer;
    // The output of the two convolutional models depends on a limited stretch of past input, so a
    // later stretch can be computed before the earlier ones are done. An LSTM carries its state
    // from sample to sample and has to run in order.
    const std::pair<const char*, Json> models[] = {
        { "WaveNet", withRate (writer.smallLegacyWaveNet().json, 44100.0) },
        { "ConvNet", withRate (writer.convNet ("c", 2, { 1, 2, 4 }, false, "Tanh").json, 44100.0) },
        { "LSTM, block by block", writer.lstm ("l", 1, 3, 44100.0).json },
    };
    for (const auto& [name, model] : models)
    {
        SCOPED_TRACE (name);
        ProgressLog progress;
        ASSERT_EQ (run (model, &progress), 44100.0);
        // Progress still counts single blocks, 1537 of them, however the work is divided.
        EXPECT_EQ ((int) progress.calls.size(), (length + 1023) / 1024);

        // The model run as the runner's contract says: reset, then blocks of 1024 in order, with
        // the switch the runner sets.
        NamLoader::setFastTanh (true);
        auto expectedModel = NamLoader::loadText (model.dump());
        // The reset comes before the first block and announces the largest block size, which the
        // loop below must not exceed.
        expectedModel->reset (44100.0, 1024);
        std::vector<float> expected ((size_t) length);
        for (int start = 0; start < length; start += 1024)
        {
            const float* in[] = { reference.data() + start };
            float* out[] = { expected.data() + start };
            // The last block passes only the 777 samples that remain; a full one would read and
            // write past both vectors.
            expectedModel->process (in, out, std::min (1024, length - start));
        }
        for (auto& y : expected)
            y *= gain;
        const auto output = readWav (outputFile);
        ASSERT_TRUE (output.has_value());
        // This time the right channel is read. The small addition to the 16-bit allowance leaves
        // room for rounding that differs between the two ways of running the model.
        expectSamplesNear (expected, output->samples.getReadPointer (1), output->samples.getNumSamples(),
                           sixteenBitStep + 1e-5f, "the output");
    }
}

TEST_F (CaptureRunnerTest, ASecondConversionWaitsUntilTheFirstHasEnded)
{
    // The first conversion's first progress call starts a second one on another thread and holds
    // on until that one has found the first still running; everything the second does comes after.
    std::mutex mutex;
    std::condition_variable changed;
    bool secondWaiting = false;
    int waits = 0;
    std::vector<char> events;
    // Runs on the second conversion's thread when it finds the first one still busy. The flag is
    // changed under the mutex, so the waiting side cannot miss it between its check and its sleep.
    CaptureRunner::onWaitingForOtherConversion = [&]
    {
        const std::lock_guard<std::mutex> lock (mutex);
        secondWaiting = true;
        ++waits;
        changed.notify_all();
    };

    // The second conversion has its own model and output file, because the first one uses the
    // default names at the same time. Both read the same reference.
    const auto secondModel = writeModel (linearModel (44100.0), "second.nam");
    const auto secondOutput = folder.getChildFile ("second.wav");
    std::thread second;
    bool secondResult = true;
    ProgressLog first;
    first.onCall = [&] (int current, int)
    {
        {
            // This lock ends with its own block, before the second lock further down: the mutex is
            // not recursive, and the second thread needs it too.
            const std::lock_guard<std::mutex> lock (mutex);
            events.push_back ('A');
        }
        // Only the first block's call starts the second conversion; the later ones just record
        // their event.
        if (current != 0)
            return;
        second = std::thread (
            [&]
            {
                Bytes result;
                secondResult = CaptureRunner::namConverterCloData (
                    referenceFile.getFullPathName(), secondOutput.getFullPathName(), secondModel, result,
                    [&] (int, int)
                    {
                        const std::lock_guard<std::mutex> lock (mutex);
                        events.push_back ('B');
                    },
                    nullptr);
            });
        // Waiting releases the mutex, which lets the second thread enter the hook. The first
        // conversion stays inside its progress call meanwhile, so it is certain to be running when
        // the second one arrives.
        std::unique_lock<std::mutex> lock (mutex);
        // Not a timing: a guard that fails the test instead of hanging it when nothing waits.
        EXPECT_TRUE (changed.wait_for (lock, std::chrono::seconds (60), [&] { return secondWaiting; }));
    };
    Bytes result;
    EXPECT_FALSE (convert (linearModel (48000.0), result, &first));
    // After the join no other thread is left, so the results and events below can be read without
    // the lock.
    second.join();

    EXPECT_FALSE (secondResult) << "the short reference makes no record";
    // The hook is called once per wait, not once for each time the second conversion looks again.
    EXPECT_EQ (waits, 1);
    // Three blocks each, with no B among the A's: the second conversion does not start its model
    // before the first has finished.
    EXPECT_EQ (events, (std::vector<char> { 'A', 'A', 'A', 'B', 'B', 'B' }));
    EXPECT_TRUE (secondOutput.existsAsFile());
    EXPECT_TRUE (outputFile.existsAsFile());
}

TEST_F (CaptureRunnerTest, TheInstalledReferenceBecomesARecordAtTheCapturesRate)
{
    // The resource path is joined without a separator, so it has to end with one.
    const auto installed = getResourcePath() + "File/nam_input_wav.wav";
    ASSERT_TRUE (juce::File (installed).existsAsFile());

    ProgressLog progress;
    CaptureRunner::CancelFlag cancel { false };
    // Filled with zeros, so that the comparison at the end can tell a written record from an
    // untouched buffer.
    Bytes result (CloDataRecord::fullSize, 0);
    // Two taps make the response depend on frequency, unlike the plain gain used elsewhere. Their
    // sum of 0.95 keeps the output below the input's peak.
    const auto modelPath = writeModel (linearModel (48000.0, { 0.8f, 0.15f }));
    ASSERT_TRUE (CaptureRunner::namConverterCloData (installed, outputFile.getFullPathName(), modelPath,
                                                     result, progress.callback(), &cancel));

    const auto resampled = readWav (cacheFile ("48000.wav"));
    ASSERT_TRUE (resampled.has_value());
    // The whole quotient is the index of the last block as long as the length is not a multiple of
    // 1024. The calls are then 0 to that index, one more than the quotient, and the completion
    // call.
    const auto blocks = resampled->samples.getNumSamples() / 1024;
    ASSERT_EQ ((int) progress.calls.size(), blocks + 2) << "one a block, one a record";
    for (int i = 0; i <= blocks; ++i)
        EXPECT_EQ (progress.calls[(size_t) i], std::make_pair (i, blocks));
    // The pair (-1, -1) comes after the last block and only when a record was made, so a caller
    // can take it as the sign of success.
    EXPECT_EQ (progress.calls.back(), std::make_pair (-1, -1));

    EXPECT_EQ ((int) result.size(), CloDataRecord::fullSize);
    EXPECT_NE (result, Bytes (CloDataRecord::fullSize, 0));
    // The conversion after the run adds no tagged line when it succeeds, so the run's end line
    // stays the last.
    EXPECT_EQ (namLines().back(), "[NAM] ========== getNamOutput end ==========");
}
