#pragma once

#include <memory>
#include <optional>

/**
    A neural amplifier capture loaded from a ".nam" file: a causal model that turns input samples
    into output samples, one channel in and one out for the captures the editor imports.

    Calls, in order: reset (rate, largest block) prepares and prewarms (the model processes zeros
    in whole blocks until its prewarm length is covered); process runs one block, carrying the
    state to the next; processWhole runs a whole buffer at once (time-parallel where the model
    allows it), giving the output the blocks would give. Single precision throughout. process may
    throw std::runtime_error.
*/
class NamModel
{
public:
    virtual ~NamModel() = default;

    /** The rate the model was trained at, or -1 when the file gives none. */
    double getExpectedSampleRate() const noexcept { return expectedSampleRate; }
    virtual int getInputChannels() const noexcept = 0;
    virtual int getOutputChannels() const noexcept = 0;

    /** Samples of zeros the prewarm processes at least. */
    virtual long long getPrewarmLength() const = 0;

    /** Samples of preceding input that determine an output sample completely, or nothing for a
        model with state of unbounded memory (an LSTM). */
    virtual std::optional<long long> getReceptiveField() const = 0;

    /** Prepares for blocks of up to maxBlockSize samples and prewarms. */
    virtual void reset (double sampleRate, int maxBlockSize) = 0;

    /** One block of `frames` samples (at most the reset's largest block): one pointer per input
        and output channel. */
    virtual void process (const float* const* input, float* const* output, int frames) = 0;

    /** A model of the same file in its just-loaded state (for the time-parallel run). */
    virtual std::unique_ptr<NamModel> createCopy() const = 0;

    /** The first channel of a whole buffer, as reset (sampleRate, maxBlockSize) then process over
        it in blocks would give it; for a model with a finite receptive field computed in chunks
        on up to `threads` threads (0: one per core), each warmed up on the input before it; one
        thread runs it in blocks from the start. The model's own state afterwards is unspecified:
        reset it before using it again. */
    void processWhole (const float* input, float* output, long long count, double sampleRate,
                       int maxBlockSize, int threads = 0);

    /** Metadata the file may give (absent when missing or null). */
    std::optional<double> loudness;
    std::optional<float> inputLevelDbu;
    std::optional<float> outputLevelDbu;

protected:
    double expectedSampleRate = -1.0;
};
