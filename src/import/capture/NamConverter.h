#pragma once

#include "foundation/Bytes.h"
#include "import/capture/CloneChain.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

/**
    Turns one neural amplifier capture into a clone profile record: from the reference recording
    and the model's output for it, both at the capture's rate fs and at least 70 s long, it fits the
    clone chain (shaper, pre FIR of 128 taps, post FIR of 2048) and returns the 8840-byte record
    with both FIR filters resampled to 44100 Hz. One converter serves one conversion, on one thread;
    it keeps nothing process-wide and writes nothing to the log.

    The reference is read at fixed times (seconds): 0-5 the shaper fit, 6-21, 23-28 and 30-50 the
    spectral measurements and refinement passes, 50-70 the post FIR design; the output at the same
    times shifted by its onset (0 to 600 samples).
*/
class NamConverter
{
public:
    static constexpr int fftSize = 2048;
    static constexpr int binCount = fftSize / 2 + 1;
    static constexpr int fir1Length = 128;
    static constexpr int fir2Length = 2048;
    static constexpr int melGridSize = 512;
    static constexpr int maximumOnset = 600;
    static constexpr float recordingSeconds = 70.0f;

    /** 44100, 48000 and 96000 Hz: the rates with a reference kernel. Others are refused. */
    static bool isSupportedRate (double sampleRate);

    /** The fixed-kernel measurement's 50 taps for a supported rate, else nullptr. */
    static const float* referenceKernel (float sampleRate);

    NamConverter();
    ~NamConverter();

    /** Prepares for fs: sizes, grids, filters reset, the two signal buffers (loaded flags cleared),
        the biquad sets. Never fails. */
    void init (float sampleRate);

    /** Reads a recording at fs of at least 70 s (its first channel, its first fs x 70 samples).
        False when it cannot be opened, is shorter, or has another rate. */
    bool loadInput (const juce::File& file);
    bool loadOutput (const juce::File& file);

    /** The sealed record, or nothing when a recording is not loaded, the rate is not supported or
        the fit produced a value that is not finite. */
    std::optional<Bytes> buildCloData();

    // The stages of a build, in their order, public for their tests. The segments are `length`
    // samples long; an output segment is already shifted by the onset.

    /** The output's mean, then its least-squares straight line, removed (single-precision sums). */
    void removeOutputTrend();
    /** The offset from 6 s of the output's first sample above 0.01 in magnitude, maximumOnset when
        none of the next 600 is. */
    int findOnset() const;
    /** The shaper's four values fitted to fs x 5 samples of the reference and the output. */
    void fitShaper (const float* in, const float* out, int count);
    /** R0: the response of the chain without FIR against the output. */
    void measureSegmentSpectra (const float* in, const float* out, int length, float* responseOut);
    /** Q, S and F from the reference through the rate's fixed kernel and the chain. */
    void measureShortSegment (const float* in, const float* out, int length, const float* response,
                              float* targetOut, float* referenceOut, float* axisOut);
    /** The ones and the falling ramp the refinement raises its gains with. */
    void makeRefinementWeights();
    /** One refinement pass of fir1 and fir2 against the output; Q, S and F carry over. Needs the
        refinement weights. */
    void refineFir1 (const float* in, const float* out, int length, int iterations, float* target,
                     float* reference, float* axis);
    /** fir2 from 100 ms blocks of the chain's output and the model's, its level matched. */
    void designFir2 (const float* in, const float* out, int length);

    /** What an iteration of a refinement pass does with its error against the best so far. */
    enum class RefinementStep
    {
        becomesBest,
        restoresBest,
        keepsCurrent
    };
    static RefinementStep judgeRefinement (float error, float best);

    // What a conversion found, for its tests.
    float getSampleRate() const noexcept { return sampleRate; }
    int getWelchSegmentLength() const noexcept { return welchSegmentLength; }
    int getSignalLength() const noexcept { return (int) inputSignal.size(); }
    int getOnset() const noexcept { return onset; }
    const ShaperValues& getShaper() const noexcept { return chain.shaper; }
    const BiquadSet& getPostBiquad() const noexcept { return chain.postBiquad; }
    const std::vector<float>& getFir1() const noexcept { return fir1; }
    const std::vector<float>& getFir2() const noexcept { return fir2; }
    const std::vector<float>& getMelGrid() const noexcept { return melGridHz; }
    const std::vector<float>& getInputSignal() const noexcept { return inputSignal; }
    const std::vector<float>& getOutputSignal() const noexcept { return outputSignal; }
    const std::vector<float>& getRampWeights() const noexcept { return rampWeights; }

private:
    bool load (const juce::File& file, std::vector<float>& destination);
    void buildMelGrid();
    void prepareForRate();
    void resetFilters();
    void allocateBuffers();
    std::vector<float> runChain (const float* in, int length, const std::vector<float>* fir);
    void welch (const float* x, const float* y, int length, float* magnitudeOut, float* axisOut) const;
    Bytes layOutRecord() const;

    float sampleRate = 0.0f;
    float nyquist = 0.0f;
    float inverseNyquist = 0.0f;
    int welchSegmentLength = 0;
    std::vector<float> binFrequencies;
    std::vector<float> melGridHz;
    std::vector<float> inputSignal;
    std::vector<float> outputSignal;
    bool inputLoaded = false;
    bool outputLoaded = false;
    int onset = 0;
    CloneChain chain;
    std::vector<float> fir1;
    std::vector<float> fir2;
    std::vector<float> unitWeights;
    std::vector<float> rampWeights;
    juce::AudioFormatManager formats;

    JUCE_DECLARE_NON_COPYABLE (NamConverter)
};
