/*
 * Runs a reference through the clone chain and returns the result or writes it as a mono WAV. The
 * with methods store settings and return the object for chaining; make only reads them, so one
 * maker can serve several references. Filters and an onset left unset drop out of the path.
 */
#include "support/CloneOutputMaker.h"

#include "import/capture/CloneChain.h"
#include "import/capture/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>

CloneOutputMaker::CloneOutputMaker (float rate)
    : sampleRate (rate)
{
}

CloneOutputMaker& CloneOutputMaker::withShaper (const ShaperValues& values)
{
    shaper = values;
    return *this;
}

CloneOutputMaker& CloneOutputMaker::withPreFir (std::vector<float> taps)
{
    preFir = std::move (taps);
    return *this;
}

CloneOutputMaker& CloneOutputMaker::withPostFir (std::vector<float> taps)
{
    postFir = std::move (taps);
    return *this;
}

CloneOutputMaker& CloneOutputMaker::withOnset (int samples)
{
    onset = std::max (samples, 0);
    return *this;
}

std::vector<float> CloneOutputMaker::make (const float* reference, int length) const
{
    if (reference == nullptr || length <= 0)
        return {};

    std::vector<float> chained (reference, reference + length);
    CloneChain chain;
    chain.postBiquad = Biquad::highPass20Hz (sampleRate);
    chain.shaper = shaper;
    chain.reset();
    // The first filter runs inside the chain, where a null pointer with length 0 stands for none;
    // the second is applied afterwards, in place on the same buffer.
    chain.run (chained.data(), length, preFir.empty() ? nullptr : preFir.data(), (int) preFir.size());
    if (! postFir.empty())
        PartitionedConvolver::convolve (postFir.data(), (int) postFir.size(), chained.data(), length,
                                        chained.data());

    std::vector<float> output ((size_t) length, 0.0f);
    // Capped at the length, so a larger onset gives only zeros. With length 5 and onset 2, samples
    // 0 to 2 land at 2 to 4 and the last two are dropped.
    const auto shift = (size_t) std::min (onset, length);
    std::copy (chained.begin(), chained.end() - (std::ptrdiff_t) shift,
               output.begin() + (std::ptrdiff_t) shift);
    return output;
}

bool CloneOutputMaker::writeWav (const float* reference, int length, const juce::File& file,
                                 int bitsPerSample) const
{
    return writeMonoWav (make (reference, length), sampleRate, file, bitsPerSample);
}

bool CloneOutputMaker::writeMonoWav (const std::vector<float>& samples, float rate, const juce::File& file,
                                     int bitsPerSample)
{
    // A stream opened on an existing file would append to it.
    file.deleteFile();
    // Written as a negation so that NaN counts as beyond full scale too.
    const auto beyondFullScale = [] (float s) { return ! (std::abs (s) <= 1.0f); };
    if (bitsPerSample < 32 && std::any_of (samples.begin(), samples.end(), beyondFullScale))
        return false;

    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat format;
    // The stream stays owned here until a writer exists, so a failed creation still frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, 1, bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    const float* channels[] = { samples.data() };
    return writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}
