#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

/** Converts one channel of audio from one sample rate to another with a linear-phase filter of
    32-bit quality (stop band beyond 180 dB) whose transition band is the top 2 % below the lower
    rate's Nyquist frequency. Adds no delay: an impulse at input sample i comes out at
    i × to ÷ from. Keeps the level: a unit impulse's output sums to to ÷ from.

    The output is exactly outputLength samples long: the input is followed by silence for as long
    as the filter still gives output. Equal rates copy the input unchanged. */
class Resampler
{
public:
    /** The longest input or output, in samples per channel, that is converted. */
    static constexpr juce::int64 maximumLength = (juce::int64) 1 << 27;

    /** A rate the converter divides by: positive and finite. */
    static bool isUsableRate (double rate);

    /** trunc (n × to ÷ from), computed in single precision as the device's tools do; n for equal
        rates; 0 when the rates are not usable or n is not positive. */
    static juce::int64 outputLength (juce::int64 inputLength, float from, float to);

    /** True when both rates are usable and neither the input nor the output is longer than
        maximumLength. */
    static bool canResample (juce::int64 inputLength, float from, float to);

    /** Every channel resampled on its own: trunc (n × to ÷ from) samples in as many channels as the
        input. Empty (no samples) when the input is empty, the output would be, or canResample
        refuses the conversion. */
    static juce::AudioBuffer<float> resampleBuffer (const juce::AudioBuffer<float>& input, float from,
                                                    float to);

    /** Takes the output in pieces, in order. */
    using Sink = std::function<void (const double* samples, size_t count)>;

    /** A conversion of one channel that gives exactly `length` samples. The rates must be usable;
        isReady is false when the filter could not be made. */
    Resampler (double from, double to, juce::int64 length);
    ~Resampler();

    bool isReady() const noexcept { return converter != nullptr || equalRates; }

    /** Feeds input samples; hands the sink the output they give, never beyond the length. */
    void feed (const double* input, size_t count, const Sink& sink);

    /** Ends the input: feeds silence until the length is reached (the tail of the filter). */
    void finish (const Sink& sink);

    juce::int64 getProduced() const noexcept { return produced; }

private:
    struct Converter;

    void emit (const double* samples, size_t count, const Sink& sink);
    void run (const double* input, size_t count, const Sink& sink);

    double ratio;
    juce::int64 length;
    juce::int64 produced = 0;
    bool equalRates;
    std::unique_ptr<Converter> converter;
    std::vector<double> outputBlock;

    JUCE_DECLARE_NON_COPYABLE (Resampler)
};
