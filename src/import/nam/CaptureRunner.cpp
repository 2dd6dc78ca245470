/*
 * Drives a neural amp model over a reference recording and has the result converted into a profile
 * record. namConverterCloData is the outer path: getNamOutput loads and checks the model, brings
 * the reference to its rate, runs it through BlockRun and writes the response to a WAV, then
 * convertNamOutput reads that WAV and a resampled reference back from disk. The steps pass file
 * paths rather than buffers, so their order matters and the shared work files must not change in
 * between. Failures are logged or returned as values, with a rate of zero or below meaning that no
 * response exists.
 */
#include "import/nam/CaptureRunner.h"

#include "foundation/DebugLog.h"
#include "import/Resampler.h"
#include "import/capture/CloDataRecord.h"
#include "import/capture/NamConverter.h"
#include "import/nam/NamLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

std::function<void()> CaptureRunner::onWaitingForOtherConversion;

namespace
{
// Blocks the model runs ahead of the one being handed out, in one time-parallel call: long enough
// that the warm-up of each core's chunk costs little, short enough that a cancel is seen soon.
constexpr int blocksPerParallelRun = 512;
// 512 * 1024 = 524288 samples, about 10.9 seconds at 48000 Hz. Being a whole number of blocks, a
// stretch ends on a block boundary or at the end of the input, so no block straddles two
// stretches. An eighth of it, 65536 samples, is the longest receptive field that is still run
// ahead.
constexpr long long parallelRunLength = (long long) blocksPerParallelRun * CaptureRunner::blockSize;
// Beyond this a parallel run would spend most of its time warming up: run block by block.
constexpr long long longestParallelField = parallelRunLength / 8;

constexpr int inputPeakSamples = 1000;
constexpr float silentPeak = 1e-10f;
constexpr int outputStreamBufferSize = 16384;

std::recursive_mutex& conversionMutex()
{
    // A function-local static is built on first use, under the language's own thread-safe
    // initialisation, so callers do not depend on the order of static construction.
    static std::recursive_mutex mutex;
    return mutex;
}

// Recursive: a conversion holds it throughout and its steps take it again.
std::unique_lock<std::recursive_mutex> lockConversions()
{
    // The first attempt does not block, so the callback fires only when another thread holds the
    // mutex. A nested call on the owning thread succeeds here at once and reports no waiting.
    std::unique_lock<std::recursive_mutex> lock (conversionMutex(), std::try_to_lock);
    if (! lock.owns_lock())
    {
        if (CaptureRunner::onWaitingForOtherConversion)
            CaptureRunner::onWaitingForOtherConversion();
        lock.lock();
    }
    return lock;
}

void log (const juce::String& text)
{
    DebugLog::getInstance().logInfo ("[NAM] " + text);
}

/** The file a path names; nothing for an empty or relative path (which the framework refuses). */
std::optional<juce::File> fileAt (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return std::nullopt;
    return juce::File (path);
}

bool isCancelled (const CaptureRunner::CancelFlag* cancel)
{
    return cancel != nullptr && cancel->load();
}

std::unique_ptr<NamModel> loadModel (const juce::String& path)
{
    // Set before the load because a model can take the switch while it is being built, as
    // ConvNetModel::create does for its activation.
    NamLoader::setFastTanh (true);
    try
    {
        // A bad path is thrown as a load error so that it reaches the same log line and null
        // result as a file that fails to parse.
        const auto file = fileAt (path);
        if (! file)
            throw NamLoadError ("the model path is not a full path: " + path.toStdString());
        auto model = NamLoader::loadFile (*file);
        if (model == nullptr)
            log ("ERROR get_dsp returned null");
        return model;
    }
    catch (const std::exception& e)
    {
        log ("ERROR get_dsp failed: " + juce::String::fromUTF8 (e.what()));
    }
    catch (...)
    {
        log ("ERROR get_dsp failed: unknown exception");
    }
    return nullptr;
}

float peakOf (const float* samples, size_t count)
{
    // Starts at zero, so an empty range gives 0. A NaN sample leaves the peak as it was, because
    // std::max keeps its first argument when the comparison is false.
    float peak = 0.0f;
    for (size_t i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

/**
    The model over the input in blocks of 1024: before each block the cancel flag, after it the
    scaled output and a progress call. A model with a short receptive field is run ahead in
    time-parallel stretches of whole blocks (each from its reset state after a receptive field of
    preceding input, which gives the sequential output); others run block by block.
*/
class BlockRun
{
public:
    enum class End
    {
        finished,
        cancelled,
        failed
    };

    BlockRun (NamModel& modelToRun, const std::vector<float>& in, std::vector<float>& out, double rate)
        : model (modelToRun)
        , input (in)
        , output (out)
        , sampleRate (rate)
    {
        // An unknown or too long receptive field leaves the ahead buffer empty, and that emptiness
        // is what selects block-by-block running later. A field of exactly 65536 still runs ahead.
        const auto field = model.getReceptiveField();
        if (field && *field >= 0 && *field <= longestParallelField)
        {
            receptiveField = *field;
            // Room for the largest stretch: a full receptive field of warm-up followed by 524288
            // kept samples.
            ahead.resize ((size_t) (parallelRunLength + receptiveField));
        }
    }

    End run (const CaptureRunner::Progress& progress, const CaptureRunner::CancelFlag* cancel)
    {
        const auto count = (long long) input.size();
        // Rounded down, so a partial last block is not counted. For 2500 samples the total is 2
        // and the blocks hold 1024, 1024 and 452 frames, with progress reporting 0, 1 and 2.
        const auto total = (int) (count / CaptureRunner::blockSize);
        for (long long start = 0; start < count; start += CaptureRunner::blockSize)
        {
            // Checked once per block, but the first block of a stretch computes the whole stretch,
            // so a cancel set during that call is seen only after it returns.
            if (isCancelled (cancel))
            {
                log ("cancelled");
                return End::cancelled;
            }
            const auto frames = (int) std::min<long long> (CaptureRunner::blockSize, count - start);
            try
            {
                processBlock (start, frames);
            }
            catch (const std::exception& e)
            {
                log ("ERROR process failed at frame " + juce::String (start) + ": " +
                     juce::String::fromUTF8 (e.what()));
                return End::failed;
            }
            // Progress follows this step, so a reported block is already scaled and stored in the
            // output.
            if (! keepBlock (start, frames))
            {
                log ("ERROR output is not finite at frame " + juce::String (start));
                return End::failed;
            }
            if (progress)
                progress ((int) (start / CaptureRunner::blockSize), total);
        }
        return End::finished;
    }

    float getOutputPeak() const noexcept { return outputPeak; }

private:
    bool runsAhead() const noexcept { return ! ahead.empty(); }

    void processBlock (long long start, int frames)
    {
        if (runsAhead())
        {
            // Both bounds start at zero, so the first block triggers the first stretch. After that
            // a new one is computed only when the blocks have used up the last.
            if (start >= aheadEnd)
                runAheadFrom (start);
            std::copy_n (ahead.data() + (start - aheadStart), frames, outputBlock.data());
            return;
        }
        // Here the model carries its state from one call to the next, so blocks must arrive in
        // order and without gaps after resetModel.
        std::copy_n (input.data() + start, frames, inputBlock.data());
        const float* in[] = { inputBlock.data() };
        float* out[] = { outputBlock.data() };
        model.process (in, out, frames);
    }

    void runAheadFrom (long long start)
    {
        const auto count = (long long) input.size();
        // The first stretch has no earlier input and so no warm-up. With a field of 4093, the
        // second stretch starts at 524288 but reads from 520195, and its first 4093 outputs are
        // discarded.
        const auto from = std::max (0LL, start - receptiveField);
        aheadStart = start;
        aheadEnd = std::min (count, start + parallelRunLength);
        const auto warmUp = start - from;
        const auto kept = aheadEnd - start;
        jassert ((size_t) (warmUp + kept) <= ahead.size());
        // The output includes the warm-up, so the kept part is moved to the front afterwards. The
        // ranges may overlap, which a forward copy allows because the destination lies before the
        // source.
        model.processWhole (input.data() + from, ahead.data(), warmUp + kept, sampleRate,
                            CaptureRunner::blockSize);
        // The warm-up's own output is dropped: the stretch starts at `start`.
        std::copy (ahead.begin() + warmUp, ahead.begin() + warmUp + kept, ahead.begin());
    }

    bool keepBlock (long long start, int frames)
    {
        for (int k = 0; k < frames; ++k)
        {
            const auto value = outputBlock[(size_t) k] * CaptureRunner::outputGain;
            // One NaN or infinity fails the whole run. Earlier samples stay in the output vector,
            // but getNamOutput returns before writing it, so no file is made from a partial
            // response.
            if (! std::isfinite (value))
                return false;
            output[(size_t) (start + k)] = value;
            // The peak is measured after the gain, so it describes the samples that go into the
            // file.
            outputPeak = std::max (outputPeak, std::abs (value));
        }
        return true;
    }

    // The model and both vectors are held by reference and must outlive this object. The output
    // must already be as long as the input, since keepBlock writes by index and does not grow it.
    NamModel& model;
    const std::vector<float>& input;
    std::vector<float>& output;
    double sampleRate;
    std::vector<float> inputBlock = std::vector<float> (CaptureRunner::blockSize, 0.0f);
    std::vector<float> outputBlock = std::vector<float> (CaptureRunner::blockSize, 0.0f);
    // Empty means block-by-block running. Otherwise its front holds the unscaled model output for
    // the input range from aheadStart up to, but not including, aheadEnd.
    std::vector<float> ahead;
    long long receptiveField = 0;
    long long aheadStart = 0, aheadEnd = 0;
    float outputPeak = 0.0f;
};

/** Checks what the converter and the one-channel run need of the model; logs a refusal. */
bool isRunnable (const NamModel& model, float rate)
{
    // BlockRun hands over a single channel pointer each way, so any other channel count has to be
    // refused before the run.
    if (model.getInputChannels() != 1 || model.getOutputChannels() != 1)
    {
        log ("ERROR unsupported channels: in_channels=" + juce::String (model.getInputChannels()) +
             " out_channels=" + juce::String (model.getOutputChannels()));
        return false;
    }
    if (! NamConverter::isSupportedRate (rate))
    {
        log ("ERROR unsupported sampleRate: " + CaptureRunner::formatNumber (rate));
        return false;
    }
    return true;
}

bool resetModel (NamModel& model, float rate)
{
    try
    {
        // The block size passed here is the largest frame count that BlockRun later gives to
        // process, so both must use the same constant.
        model.reset (rate, CaptureRunner::blockSize);
        return true;
    }
    catch (const std::exception& e)
    {
        log ("ERROR process failed at frame 0: " + juce::String::fromUTF8 (e.what()));
        return false;
    }
}
} // namespace

bool CaptureRunner::namConverterCloData (const juce::String& referencePath, const juce::String& outputPath,
                                         const juce::String& modelPath, Bytes& result, Progress progress,
                                         const CancelFlag* cancel)
{
    // Held across both steps, so another thread cannot replace the work WAVs between the model run
    // and the conversion. The calls below take the lock again on the same thread.
    const auto lock = lockConversions();
    const auto rate = getNamOutput (modelPath, referencePath, outputPath, progress, cancel);
    // Catches both -1 for failure and -2 for a cancel during the run, so the caller gets false for
    // either.
    if (rate <= 0.0)
    {
        log ("namConverterCloData abort: fs=" + formatNumber (rate));
        return false;
    }
    // A cancel that came after the last block may have kept the response from being written, so
    // the conversion must not go on to read that path. The result is untouched although true is
    // returned, so a caller has to look at its flag too.
    if (isCancelled (cancel))
        return true;

    // Done for every rate, 44100 included, so the converter reads a file from resampleWavToRate.
    // If that fails the path is empty and convertNamOutput returns false.
    const auto resampledReference = resampleWavToRate (referencePath, rate);
    return convertNamOutput (resampledReference, outputPath, result, (float) rate, progress);
}

double CaptureRunner::getNamOutput (const juce::String& modelPath, const juce::String& referencePath,
                                    const juce::String& outputPath, Progress progress,
                                    const CancelFlag* cancel)
{
    const auto lock = lockConversions();
    log ("========== getNamOutput start ==========");
    log ("namFile: " + modelPath);
    log ("inputFile: " + referencePath);
    log ("outputFile: " + outputPath);

    auto model = loadModel (modelPath);
    if (model == nullptr)
        return -1.0;

    auto rate = (float) model->getExpectedSampleRate();
    log ("model sampleRate: " + formatNumber (rate) +
         " in_channels=" + juce::String (model->getInputChannels()) +
         " out_channels=" + juce::String (model->getOutputChannels()));
    // A model that declares no usable rate runs at 48000, and the reference is then resampled to
    // match.
    if (rate <= 0.0f)
    {
        log ("WARN sampleRate<=0, using 48000");
        rate = (float) rateWhenUndeclared;
    }
    // Placed before the resampling so that a refused model does not cost a work file.
    if (! isRunnable (*model, rate))
        return -1.0;

    auto inputPath = referencePath;
    // Only the model's rate is compared. At 44100 the reference file is read directly, without a
    // resampled copy.
    if (rate != (float) referenceRate)
    {
        log ("converting input sampleRate to " + formatNumber (rate));
        inputPath = resampleWavToRate (referencePath, rate);
    }

    if (! resetModel (*model, rate))
        return -1.0;

    // An empty path from a failed resampling gives an AudioRead without samples, so it ends in the
    // error just below. The log shows -1 for absent samples and 0 for an empty file.
    auto input = fileAt (inputPath) ? audioread (juce::File (inputPath)) : AudioRead {};
    log ("audioread: fs=" + formatNumber (input.sampleRate) +
         " samples=" + juce::String (input.samples ? (int) input.samples->size() : -1));
    if (! input.samples || input.samples->empty())
    {
        log ("ERROR inputData is empty or null");
        return -1.0;
    }

    const auto& samples = *input.samples;
    // Sized in advance because BlockRun stores each sample at its own index.
    std::vector<float> output (samples.size(), 0.0f);
    log ("input peak (first 1000): " +
         formatNumber (peakOf (samples.data(), std::min<size_t> (samples.size(), inputPeakSamples))));

    BlockRun run (*model, samples, output, rate);
    const auto end = run.run (progress, cancel);
    if (end == BlockRun::End::cancelled)
        return -2.0;
    if (end == BlockRun::End::failed)
        return -1.0;

    log ("output peak: " + formatNumber (run.getOutputPeak()));
    // Silence is only a warning: the file is still written and the rate returned.
    if (run.getOutputPeak() < silentPeak)
        log ("WARN output is silent (all zeros)");

    // A cancel after the last block skips the file but still returns the rate, which is why
    // namConverterCloData checks the flag again.
    if (! isCancelled (cancel))
    {
        if (const auto file = fileAt (outputPath))
            audiowrite (*file, output, input.sampleRate);
        log ("audiowrite done: " + outputPath);
    }
    log ("========== getNamOutput end ==========");
    return rate;
}

bool CaptureRunner::convertNamOutput (const juce::String& resampledReferencePath,
                                      const juce::String& outputPath, Bytes& result, float sampleRate,
                                      const Progress& progress)
{
    const auto lock = lockConversions();
    const auto reference = fileAt (resampledReferencePath);
    const auto modelOutput = fileAt (outputPath);
    if (! reference || ! modelOutput)
        return false;

    NamConverter converter;
    // The rate is set before either file is loaded.
    converter.init (sampleRate);
    if (! converter.loadInput (*reference) || ! converter.loadOutput (*modelOutput))
        return false;

    auto record = converter.buildCloData();
    // A record of any other size counts as a failure, and the caller's buffer is left as it was.
    if (! record || record->size() != (size_t) CloDataRecord::fullSize)
        return false;

    result = std::move (*record);
    if (progress)
        progress (-1, -1);
    return true;
}

juce::String CaptureRunner::resampleWavToRate (const juce::String& wavPath, double sampleRate)
{
    const auto lock = lockConversions();
    const auto source = fileAt (wavPath);
    if (! source || ! source->existsAsFile())
        return {};

    juce::WavAudioFormat wav;
    // The reader takes over the raw stream. The true argument has the format delete the stream
    // when it cannot be opened as WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (source->createInputStream().release(), true));
    // The length is capped before it is narrowed to int below. Empty files are refused here,
    // whereas audioread accepts them.
    if (reader == nullptr || reader->numChannels == 0 || reader->lengthInSamples <= 0 ||
        reader->lengthInSamples > Resampler::maximumLength)
        return {};

    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> firstChannel (1, length);
    if (! reader->read (&firstChannel, 0, length, 0, true, false))
        return {};

    const auto resampled =
        Resampler::resampleBuffer (firstChannel, (float) reader->sampleRate, (float) sampleRate);
    if (resampled.getNumSamples() == 0)
        return {};

    // The name depends on the rate alone, for example 48000.wav, so a later call at the same rate
    // replaces this file whatever its source was.
    const juce::File target (getCacheDirectory() + "/" + formatNumber (sampleRate) + ".wav");
    // FileOutputStream continues at the end of an existing file, so the old one has to go first.
    target.deleteFile();
    target.getParentDirectory().createDirectory();
    auto stream = std::make_unique<juce::FileOutputStream> (target);
    if (! stream->openedOk())
        return {};
    // The writer owns the stream only if creation succeeds. Until then the unique_ptr keeps it, so
    // the null return below still closes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, 1, 24, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release(); // the writer owns it now
    if (! writer->writeFromAudioSampleBuffer (resampled, 0, resampled.getNumSamples()))
        return {};
    // The writer is destroyed on return, which completes the WAV header before the caller can open
    // the path.
    return target.getFullPathName();
}

CaptureRunner::AudioRead CaptureRunner::audioread (const juce::File& file)
{
    AudioRead result;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->numChannels == 0)
        return result;

    // Set before the length checks, so a caller can log the rate even when no samples come back. A
    // rate of 44100.5 becomes 44100.
    result.sampleRate = (float) std::trunc (reader->sampleRate);
    if (reader->lengthInSamples < 0 || reader->lengthInSamples > Resampler::maximumLength)
        return result;

    const auto length = (int) reader->lengthInSamples;
    if (length == 0)
    {
        // An engaged but empty vector tells a readable file without audio apart from one that
        // could not be read.
        result.samples.emplace();
        return result;
    }
    juce::AudioBuffer<float> firstChannel (1, length);
    if (! reader->read (&firstChannel, 0, length, 0, true, false))
        return result;

    const auto* samples = firstChannel.getReadPointer (0);
    result.samples = std::vector<float> (samples, samples + length);
    return result;
}

void CaptureRunner::audiowrite (const juce::File& file, const std::vector<float>& samples, float sampleRate)
{
    if (file == juce::File())
        return;
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file, outputStreamBufferSize);
    if (! stream->openedOk())
        return;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));
    if (writer == nullptr)
        return;
    stream.release(); // the writer owns it now
    // Both channels point at the same samples, so the stereo file needs no second buffer.
    const float* channels[] = { samples.data(), samples.data() };
    writer->writeFromFloatArrays (channels, 2, (int) samples.size());
}

juce::String CaptureRunner::formatNumber (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%g", value);
    return text;
}
