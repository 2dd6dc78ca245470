/*
 * Converts audio between sample rates with soxr, in blocks of doubles. A caller makes one
 * Resampler per channel, checks isReady, calls feed for the input and finish once at the end; both
 * pass their output through emit, which counts it and cuts it off at the promised length.
 * resampleBuffer does all this for a whole float buffer, after canResample has bounded the sizes.
 */
#include "import/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr size_t blockSize = 16384;

// Just below the lower rate's Nyquist frequency the filter passes to within 0.01 dB; at it the stop
// band (about 198 dB at this precision) begins.
constexpr double passbandEnd = 0.98;
constexpr double stopbandBegin = 1.0;
} // namespace

// Owns the soxr handle. Defined here so that the header does not need soxr.
struct Resampler::Converter
{
    soxr_t handle = nullptr;

    ~Converter()
    {
        if (handle != nullptr)
            soxr_delete (handle);
    }
};

bool Resampler::isUsableRate (double rate)
{
    return std::isfinite (rate) && rate > 0.0;
}

juce::int64 Resampler::outputLength (juce::int64 inputLength, float from, float to)
{
    if (inputLength <= 0 || ! isUsableRate (from) || ! isUsableRate (to))
        return 0;
    if (from == to)
        return inputLength;
    // For 1000 samples from 48000 to 44100 this is 918.75, which the cast below cuts to 918.
    const float length = (float) inputLength * to / from;
    // The bound lies just under 2^63, so the cast stays in range; the value returned here is far
    // above maximumLength, so canResample refuses it.
    if (! std::isfinite (length) || length >= 9.0e18f)
        return std::numeric_limits<juce::int64>::max();
    return (juce::int64) length;
}

bool Resampler::canResample (juce::int64 inputLength, float from, float to)
{
    return isUsableRate (from) && isUsableRate (to) && inputLength >= 0 && inputLength <= maximumLength &&
           outputLength (inputLength, from, to) <= maximumLength;
}

juce::AudioBuffer<float> Resampler::resampleBuffer (const juce::AudioBuffer<float>& input, float from,
                                                    float to)
{
    const int channels = input.getNumChannels();
    const juce::int64 n = input.getNumSamples();
    // A refused conversion gets length 0 here and so returns an empty buffer. An accepted length
    // is at most 2^27 and fits an int.
    const auto length = canResample (n, from, to) ? outputLength (n, from, to) : 0;

    juce::AudioBuffer<float> output (channels, (int) length);
    output.clear();
    if (length == 0)
        return output;

    if (from == to)
    {
        output.makeCopyOf (input);
        return output;
    }

    std::vector<double> samples ((size_t) n);
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* source = input.getReadPointer (channel);
        std::copy (source, source + n, samples.begin());

        float* destination = output.getWritePointer (channel);
        int written = 0;
        // Needs no bounds check: emit hands over at most length samples in all.
        const Sink sink = [&] (const double* block, size_t count)
        {
            for (size_t i = 0; i < count; ++i)
                destination[written++] = (float) block[i];
        };

        // Made anew for each channel, since the filter's state and the produced count belong to
        // one signal.
        Resampler resampler (from, to, length);
        // Channels already converted are dropped too, so the caller gets no samples rather than a
        // partly filled buffer.
        if (! resampler.isReady())
            return juce::AudioBuffer<float> (channels, 0);
        resampler.feed (samples.data(), samples.size(), sink);
        resampler.finish (sink);
    }
    return output;
}

Resampler::Resampler (double from, double to, juce::int64 lengthToGive)
    : ratio (to / from)
    , length (std::max<juce::int64> (0, lengthToGive))
    , equalRates (from == to)
{
    jassert (isUsableRate (from) && isUsableRate (to));
    // Equal rates leave converter null and still count as ready: feed then copies its input.
    if (equalRates || ! isUsableRate (from) || ! isUsableRate (to))
        return;

    auto io = soxr_io_spec (SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    auto quality = soxr_quality_spec (SOXR_32_BITQ | SOXR_LINEAR_PHASE, 0);
    quality.passband_end = passbandEnd;
    quality.stopband_begin = stopbandBegin;
    auto runtime = soxr_runtime_spec (1);

    soxr_error_t error = nullptr;
    auto made = std::make_unique<Converter>();
    made->handle = soxr_create (from, to, 1, &error, &io, &quality, &runtime);
    // On failure converter stays null, and made frees whatever handle it holds.
    if (error == nullptr && made->handle != nullptr)
    {
        converter = std::move (made);
        outputBlock.resize (blockSize);
    }
}

// Defaulted here because unique_ptr needs the complete Converter to delete it.
Resampler::~Resampler() = default;

void Resampler::emit (const double* samples, size_t count, const Sink& sink)
{
    // With a length of 918 and 900 produced, a block of 50 is cut to 18.
    const auto wanted = (size_t) std::min<juce::int64> ((juce::int64) count, length - produced);
    if (wanted == 0)
        return;
    produced += (juce::int64) wanted;
    sink (samples, wanted);
}

// soxr may take only part of the input once outputBlock is full, so the loop goes on with the
// rest. It ends early when the length is reached or soxr reports an error.
void Resampler::run (const double* input, size_t count, const Sink& sink)
{
    while (count > 0 && produced < length)
    {
        size_t consumed = 0, given = 0;
        if (soxr_process (converter->handle, input, count, &consumed, outputBlock.data(), outputBlock.size(),
                          &given) != nullptr)
            return;
        emit (outputBlock.data(), given, sink);
        input += consumed;
        count -= consumed;
        // Nothing taken and nothing given means another pass would do the same, so this prevents
        // an endless loop.
        if (consumed == 0 && given == 0)
            return;
    }
}

void Resampler::feed (const double* input, size_t count, const Sink& sink)
{
    if (equalRates)
    {
        emit (input, count, sink);
        return;
    }
    if (converter != nullptr)
        run (input, count, sink);
}

void Resampler::finish (const Sink& sink)
{
    const std::vector<double> silence (blockSize, 0.0);
    if (converter != nullptr)
    {
        // The filter's tail, then silence: at most the remaining output's worth of input and a
        // filter's length more, whatever the converter holds back.
        const auto inputForRemainder = (double) (length - produced) / ratio;
        // With 918 samples due at a ratio of 0.91875, about 999 input samples are needed, less
        // than one block, so the limit is 64 blocks.
        auto blocksLeft = (juce::int64) (inputForRemainder / (double) blockSize) + 64;
        while (produced < length && blocksLeft-- > 0)
            run (silence.data(), silence.size(), sink);
    }
    // Plain zeros make up what is still missing after a soxr error, a spent block limit or too
    // little input at equal rates, so the promised length is reached.
    while (produced < length)
        emit (silence.data(), silence.size(), sink);
}
