/*
 * Fits a chain of biquads, a shaper and two FIR filters so that the reference recording, run
 * through it, matches the model's output, then packs the result into a byte record. Calls have an
 * order: init sizes the signal buffers, both loads fill them, and buildCloData runs the stages.
 * The stages talk through shared members: the shaper fit comes first because each later runChain
 * uses it, the refinement passes hand their target and reference spectra on and leave fir1 and
 * fir2, and the last design reshapes fir2. Failures surface as false or an empty optional, and
 * numeric breakdowns are left to the finite-value check at the end.
 */
#include "import/capture/NamConverter.h"

#include "import/Resampler.h"
#include "import/capture/CloDataRecord.h"
#include "import/capture/MinimumPhase.h"
#include "import/capture/PartitionedConvolver.h"
#include "import/capture/SpectralTools.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float tiny = 1.1920929e-7f; // 2^-23, every ratio's denominator guard
constexpr double tinyDouble = 1.1920928955078125e-7;
constexpr int kernelLength = 50;

// The fixed-kernel measurement's reference filters, one per supported rate.
const float kernel44100[kernelLength] = {
    2.36821f,   3.57428f,     3.09571f,    -0.392399f,  -3.15095f,   -3.83071f,   -2.21564f,   -0.882995f,
    -0.212944f, -0.19314f,    0.223962f,   0.404028f,   0.378322f,   0.0894064f,  0.193556f,   0.283547f,
    0.343945f,  0.0529306f,   -0.0379725f, -0.0676139f, 0.0733583f,  -0.026489f,  -0.0229163f, 0.0236044f,
    0.085259f,  -0.00927979f, 0.0438198f,  0.0233258f,  0.134895f,   0.00628684f, -0.0259122f, -0.0195527f,
    0.085313f,  -0.0184778f,  -0.0766421f, -0.0785639f, 0.0335091f,  0.027296f,   -0.0993169f, -0.0953475f,
    0.0532825f, 0.034274f,    -0.0936421f, -0.0669773f, -0.0113531f, 0.0399198f,  -0.0771979f, -0.0979806f,
    0.0020322f, 0.0430493f,
};

const float kernel48000[kernelLength] = {
    2.369809f,   3.5321994f,  3.3860064f,  0.5711528f,  -2.494512f,  -3.8503819f, -3.163845f,  -1.5117537f,
    -0.5816931f, -0.1761656f, -0.1537622f, 0.2662706f,  0.405162f,   0.3895485f,  0.1137829f,  0.1536728f,
    0.2604696f,  0.356199f,   0.202283f,   -0.0178811f, -0.0592595f, -0.030526f,  0.0732804f,  -0.038794f,
    -0.0205725f, 0.0209499f,  0.0891723f,  -0.0006699f, 0.0329804f,  0.0190768f,  0.0951995f,  0.093973f,
    -0.0269184f, -0.028186f,  0.0035336f,  0.0851882f,  -0.0284808f, -0.0766185f, -0.0821704f, 0.0129757f,
    0.0508529f,  -0.0622743f, -0.1223427f, -0.0220811f, 0.0803613f,  -0.020143f,  -0.0981329f, -0.0581544f,
    -0.0032509f, 0.039266f,
};

// The even taps follow the first 25 taps of the 48000 Hz kernel apart from the last digits (tap 2
// here and tap 1 there are both 3.5321994), so these 50 taps span about 0.52 ms against 1.04 ms
// there.
const float kernel96000[kernelLength] = {
    2.369809f,   3.1448822f,  3.5321994f,  3.6847987f,  3.3860066f,  2.297139f,   0.5711528f,  -1.1757426f,
    -2.494512f,  -3.369891f,  -3.850382f,  -3.7951086f, -3.163845f,  -2.2703547f, -1.5117538f, -0.987195f,
    -0.5816932f, -0.282492f,  -0.1761656f, -0.2019508f, -0.1537622f, 0.0479569f,  0.2662706f,  0.374003f,
    0.405162f,   0.4213505f,  0.3895485f,  0.2569816f,  0.1137829f,  0.08148f,    0.1536728f,  0.2281782f,
    0.2604696f,  0.3036419f,  0.356199f,   0.3322631f,  0.202283f,   0.0537629f,  -0.0178811f, -0.0349936f,
    -0.0592595f, -0.0757692f, -0.030526f,  0.0492308f,  0.0732804f,  0.0194605f,  -0.038794f,  -0.044024f,
    -0.0205725f, -0.0043203f,
};

// A unit impulse passes a signal through unchanged, so it is the neutral start for a FIR. The
// length must be at least 1, since tap 0 is written unconditionally.
void makeUnitImpulse (std::vector<float>& taps, int length)
{
    taps.assign ((size_t) length, 0.0f);
    taps[0] = 1.0f;
}

// NaN fails both comparisons and stays NaN, so clamping does not hide a broken fit from the final
// check.
void clampAll (std::vector<float>& values, float low, float high)
{
    for (auto& v : values)
    {
        if (v > high)
            v = high;
        if (v < low)
            v = low;
    }
}

float meanOf (const float* values, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    return sum / (float) count;
}

float sumOfSquares (const float* values, int count)
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += values[i] * values[i];
    return sum;
}

// (a 10^6) / (b 10^6 + 2^-23) in double, stored in single precision.
float guardedRatio (float a, float b)
{
    // The scaling makes the guard tiny next to b, about 1.2e-13 in b's own units. Thus 0 / 0 gives
    // 0, and 1 / 0 gives about 8.4e12, large but finite in single precision.
    return (float) (((double) a * 1.0e6) / ((double) b * 1.0e6 + tinyDouble));
}

// Smooths in place for the caller by way of separate buffers, keeping the number of values. The
// smoother's own axis is dropped unless axisOut is given.
void smoothOnMelScale (std::vector<float>& values, const float* axis, std::vector<float>* axisOut = nullptr)
{
    const auto count = (int) values.size();
    std::vector<float> smoothed ((size_t) count), evenAxis ((size_t) count);
    SpectralTools::melSmooth (values.data(), axis, count, count, smoothed.data(), evenAxis.data());
    values.swap (smoothed);
    // axisOut may be the very vector that axis points into, as in refineFir1, so it is replaced
    // only after melSmooth has finished reading.
    if (axisOut != nullptr)
        axisOut->swap (evenAxis);
}

// floatOffset and slotLength count floats, not bytes: an offset of 128 starts 512 bytes into the
// payload. The taps are brought from sampleRate to 44100 Hz on the way.
void copyInto (Bytes& record, int floatOffset, int slotLength, const std::vector<float>& taps,
               float sampleRate)
{
    juce::AudioBuffer<float> buffer (1, (int) taps.size());
    buffer.copyFrom (0, 0, taps.data(), (int) taps.size());
    const auto resampled = Resampler::resampleBuffer (buffer, sampleRate, 44100.0f);
    // A result longer than the slot is cut, a shorter one is padded with zeros. At 96000 Hz, 2048
    // taps shrink to about 941, and the rest of the slot is written as silence.
    const auto count = juce::jmin (resampled.getNumSamples(), slotLength);
    const auto byteOffset = CloDataRecord::payloadOffset + 4 * floatOffset;
    for (int i = 0; i < slotLength; ++i)
        CloDataRecord::putF32 (record, byteOffset + 4 * i, i < count ? resampled.getSample (0, i) : 0.0f);
}
} // namespace

bool NamConverter::isSupportedRate (double rate)
{
    return rate == 44100.0 || rate == 48000.0 || rate == 96000.0;
}

const float* NamConverter::referenceKernel (float rate)
{
    if (rate == 44100.0f)
        return kernel44100;
    if (rate == 48000.0f)
        return kernel48000;
    if (rate == 96000.0f)
        return kernel96000;
    return nullptr;
}

NamConverter::NamConverter()
{
    // Without registered formats createReaderFor recognises no file, and both loads would fail.
    formats.registerBasicFormats();
}

NamConverter::~NamConverter() = default;

void NamConverter::init (float rate)
{
    // The grid does not depend on the rate, so a repeated init keeps it.
    if (melGridHz.empty())
        buildMelGrid();

    // The rate is stored first because the three helpers below and the high-pass design all read
    // it.
    sampleRate = rate;
    prepareForRate();
    resetFilters();
    allocateBuffers();
    chain.preBiquad = Biquad::identity();
    chain.postBiquad = Biquad::highPass20Hz (sampleRate);
    chain.reset();
}

void NamConverter::buildMelGrid()
{
    // These are the ends of the grid in mel, from 2595 log10 (1 + f / 700): 80 / 700 gives
    // 1.1142857 and 10000 / 700 gives 15.285714.
    const auto low = 2595.0f * std::log10 (1.1142857f);
    const auto high = 2595.0f * std::log10 (15.285714f);
    melGridHz.assign ((size_t) melGridSize, 0.0f);
    SpectralTools::linspace (low, high, melGridSize, melGridHz.data());
    // Only the inner points are converted back to hertz. The two ends are set directly, so
    // rounding cannot move them off 80 and 10000 Hz.
    for (int i = 1; i < melGridSize - 1; ++i)
        melGridHz[(size_t) i] = SpectralTools::melToHertz (melGridHz[(size_t) i]);
    melGridHz.front() = 80.0f;
    melGridHz.back() = 10000.0f;
}

void NamConverter::prepareForRate()
{
    nyquist = sampleRate * 0.5f;
    inverseNyquist = 1.0f / (sampleRate * 0.5f);
    binFrequencies.assign ((size_t) binCount, 0.0f);
    SpectralTools::linspace (0.0f, sampleRate * 0.5f, binCount, binFrequencies.data());
    // An eighth of a second rounded to the nearest sample: 5513 at 44100 Hz, 6000 at 48000 and
    // 12000 at 96000.
    welchSegmentLength = isSupportedRate (sampleRate) ? (int) ((double) sampleRate * 0.125 + 0.5) : 0;
}

// This also gives both filters their lengths, which refineFir1 relies on when it writes through
// their data pointers.
void NamConverter::resetFilters()
{
    makeUnitImpulse (fir1, fir1Length);
    makeUnitImpulse (fir2, fir2Length);
    chain.shaper = { 1.0f, 1.0f, 1.0f, 1.0f };
}

void NamConverter::allocateBuffers()
{
    // The flags fall together with the signals, so after a new init both recordings must be loaded
    // again before a build.
    inputLoaded = false;
    outputLoaded = false;
    inputSignal.clear();
    outputSignal.clear();

    // An unsupported rate gets no buffers, so that nothing loads and nothing is built from it.
    if (! isSupportedRate (sampleRate))
        return;

    // The extra 600 samples leave room for the onset shift: at 48000 Hz the buffers hold 3360000 +
    // 600 samples.
    const auto length = (size_t) (int) (sampleRate * recordingSeconds) + (size_t) maximumOnset;
    inputSignal.assign (length, 0.0f);
    outputSignal.assign (length, 0.0f);
}

bool NamConverter::loadInput (const juce::File& file)
{
    // A failed load also withdraws an earlier success, because load may already have cleared the
    // buffer by then.
    inputLoaded = load (file, inputSignal);
    return inputLoaded;
}

bool NamConverter::loadOutput (const juce::File& file)
{
    outputLoaded = load (file, outputSignal);
    return outputLoaded;
}

bool NamConverter::load (const juce::File& file, std::vector<float>& destination)
{
    // An empty destination means that init has not run or the rate is unsupported.
    if (destination.empty())
        return false;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return false;

    // The negated comparison refuses NaN as well as short files. The rate must match exactly, as
    // nothing is resampled on loading.
    const auto seconds = (float) reader->lengthInSamples / (float) reader->sampleRate;
    if (! (seconds >= recordingSeconds) || reader->sampleRate != (double) sampleRate)
        return false;

    // A file cut off inside its audio reads as silence past the cut: refuse it instead.
    const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) reader->bitsPerSample / 8;
    // The expected size is that of uncompressed samples, 6 bytes a frame for 24-bit stereo, so a
    // compressed file smaller than that is refused too.
    if (reader->input == nullptr || reader->input->getTotalLength() < reader->lengthInSamples * bytesPerFrame)
        return false;

    // The samples whose index is below fs x 70; the last 600 stay silent for the onset's shift.
    const auto wanted = (juce::int64) std::ceil (sampleRate * recordingSeconds);
    const auto used = (int) juce::jmin (wanted, reader->lengthInSamples, (juce::int64) destination.size());

    // Clearing the whole buffer keeps an earlier recording from showing through in the samples
    // past the used ones.
    std::fill (destination.begin(), destination.end(), 0.0f);
    juce::AudioBuffer<float> firstChannel (1, used);
    if (! reader->read (&firstChannel, 0, used, 0, true, false))
        return false;

    std::copy (firstChannel.getReadPointer (0), firstChannel.getReadPointer (0) + used, destination.begin());
    return true;
}

void NamConverter::removeOutputTrend()
{
    const auto count = (int) outputSignal.size();
    if (count == 0)
        return;

    auto* y = outputSignal.data();
    // Taking the mean out first keeps y centred on zero, so the single-precision sums below stay
    // smaller.
    const auto mean = meanOf (y, count);
    for (int i = 0; i < count; ++i)
        y[i] -= mean;

    float sumX = 0.0f, sumY = 0.0f, sumXY = 0.0f, sumXX = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        // Positions count from 1. The subtraction at the end must use the same i + 1, or the line
        // would be shifted by one slope step.
        const auto x = (float) (i + 1);
        sumX += x;
        sumY += y[i];
        sumXY += x * y[i];
        sumXX += x * x;
    }

    const auto n = (float) count;
    const auto slope = (n * sumXY - sumY * sumX) / (n * sumXX - sumX * sumX);
    const auto intercept = (sumY - slope * sumX) / n;
    for (int i = 0; i < count; ++i)
        y[i] -= slope * (float) (i + 1) + intercept;
}

// At 48000 Hz the search starts at sample 288000. A result of 600 can only mean that no sample
// passed the threshold, and the build then goes on with the largest shift.
int NamConverter::findOnset() const
{
    const auto start = (size_t) (6 * (int) sampleRate);
    for (int i = 0; i < maximumOnset; ++i)
        if (start + (size_t) i < outputSignal.size() && std::abs (outputSignal[start + (size_t) i]) > 0.01f)
            return i;
    return maximumOnset;
}

// Works on a copy because the chain runs in place and the callers read the same segments again. A
// null fir selects the run without a FIR.
std::vector<float> NamConverter::runChain (const float* in, int length, const std::vector<float>* fir)
{
    std::vector<float> x (in, in + length);
    if (fir != nullptr)
        chain.run (x.data(), length, fir->data(), (int) fir->size());
    else
        chain.run (x.data(), length);
    return x;
}

void NamConverter::welch (const float* x, const float* y, int length, float* magnitudeOut,
                          float* axisOut) const
{
    SpectralTools::welchSpectrum (x, y, length, welchSegmentLength, fftSize, binCount, sampleRate,
                                  magnitudeOut, axisOut);
}

void NamConverter::fitShaper (const float* in, const float* out, int count)
{
    // The result is stored in the chain, so it shapes every later runChain call. Spectra measured
    // before this would belong to another shaper.
    chain.shaper = ShaperFit::fit (in, out, count, sampleRate);
}

void NamConverter::measureSegmentSpectra (const float* in, const float* out, int length, float* responseOut)
{
    const auto x = runChain (in, length, nullptr);
    // The axis is not kept here, as measureShortSegment returns one to the caller.
    std::vector<float> discardedAxis ((size_t) binCount);
    welch (x.data(), out, length, responseOut, discardedAxis.data());
}

void NamConverter::measureShortSegment (const float* in, const float* out, int length, const float* response,
                                        float* targetOut, float* referenceOut, float* axisOut)
{
    const auto* kernel = referenceKernel (sampleRate);
    if (kernel == nullptr)
        return;

    std::vector<float> x (in, in + length);
    // The kernel goes in front of the chain, where fir1 will later stand, and the convolution
    // writes back over its own input.
    PartitionedConvolver::convolve (kernel, kernelLength, x.data(), length, x.data());
    x = runChain (x.data(), length, nullptr);

    welch (x.data(), out, length, referenceOut, axisOut);

    std::vector<float> scratch ((size_t) binCount);
    // Two smoothing passes with widths floor (1.025) = 1 and floor (5.125) = 5. The first goes to
    // scratch, so the second ends up in referenceOut.
    SpectralTools::gaussianSmooth (referenceOut, scratch.data(), binCount,
                                   (int) std::floor (binCount * 0.001));
    SpectralTools::gaussianSmooth (scratch.data(), referenceOut, binCount,
                                   (int) std::floor (binCount * 0.005));

    // A soft floor: small values rise smoothly to at least a thousandth of the response's peak.
    float peak = 0.0f;
    for (int k = 0; k < binCount; ++k)
        peak = juce::jmax (peak, response[k]);
    const auto floorLevel = (float) ((double) peak * 0.001);
    // With floor f the knee is 2f and the curve 1 / (4f), so a value r becomes r * r / (4f) + f.
    // At r = 0 that is f, and at the knee it is 2f with slope 1, joining the untouched values
    // without a step. For f = 0.001, r = 0.001 becomes 0.00125.
    const auto knee = floorLevel + floorLevel;
    const auto curve = (knee - floorLevel) / (knee * knee);
    for (int k = 0; k < binCount; ++k)
        if (referenceOut[k] < knee)
            referenceOut[k] = referenceOut[k] * curve * referenceOut[k] + floorLevel;

    // The target is the factor that takes the reference to the response: 0.5 over 0.25 asks for a
    // gain of 2. The floor above keeps near-empty reference bins from blowing it up.
    for (int k = 0; k < binCount; ++k)
        targetOut[k] = guardedRatio (response[k], referenceOut[k]);
}

void NamConverter::makeRefinementWeights()
{
    unitWeights.assign ((size_t) binCount, 1.0f);
    rampWeights.assign ((size_t) binCount, 1.0f);
    // The ramp begins one bin below the 80 Hz bin. At 48000 Hz, 80 / 24000 * 1025 is 3.4, so
    // lowBins is 3 and the ramp starts at bin 2; at 96000 Hz it starts at bin 0. Bins before it
    // keep the weight 1.
    const auto lowBins = (int) std::floor ((inverseNyquist * 80.0f) * (float) binCount);
    // Rates above the supported ones would start the ramp before the first bin.
    const auto rampStart = juce::jlimit (0, binCount - 1, lowBins - 1);
    SpectralTools::linspace (1.0f, 0.5f, binCount - rampStart, rampWeights.data() + rampStart);
}

// With a best of 0.10, an error of 0.09 becomes best, 0.11 is kept and 0.13 restores. A NaN error
// fails both comparisons and keeps the current state, so it can never become the best.
NamConverter::RefinementStep NamConverter::judgeRefinement (float error, float best)
{
    if (error < best)
        return RefinementStep::becomesBest;
    if ((double) error > 1.2 * (double) best)
        return RefinementStep::restoresBest;
    return RefinementStep::keepsCurrent;
}

// Each iteration corrects the target by the gains of the previous one, rebuilds fir1 from it,
// measures what is left and makes fir2 from that. Target and reference are updated in place, and
// on return they, fir1 and fir2 all come from the same best state.
void NamConverter::refineFir1 (const float* in, const float* out, int length, int iterations, float* target,
                               float* reference, float* axis)
{
    // buildCloData frees the weights after its passes, so a direct call rebuilds them here.
    if (unitWeights.size() != (size_t) binCount)
        makeRefinementWeights();

    const auto bins = (size_t) binCount;
    struct State
    {
        std::vector<float> gains, fir1, fir2, target, reference;
    };
    // The state holds full copies, since the iterations overwrite the filters and the caller's
    // arrays.
    auto capture = [&] (const std::vector<float>& gains) {
        return State { gains, fir1, fir2, { target, target + bins }, { reference, reference + bins } };
    };
    auto restore = [&] (const State& s, std::vector<float>& gains)
    {
        gains = s.gains;
        fir1 = s.fir1;
        fir2 = s.fir2;
        std::copy (s.target.begin(), s.target.end(), target);
        std::copy (s.reference.begin(), s.reference.end(), reference);
    };

    std::vector<float> gains = unitWeights;
    float step = 1.0f;
    // The best state starts as the one on entry, so when no iteration gets below 100, the pass
    // leaves filters and spectra as it found them.
    float bestError = 100.0f;
    auto best = capture (gains);

    std::vector<float> axisVector (axis, axis + bins), measured (bins), deviation (bins),
        residual (melGridSize);
    std::vector<float> target128 (fir1Length), axis128 (fir1Length);

    for (int iteration = 0; iteration < iterations; ++iteration)
    {
        for (size_t k = 0; k < bins; ++k)
        {
            // An exponent below 1 pulls a gain towards 1: a gain of 4 with step 0.9 and weight 0.5
            // becomes 4^0.45, about 1.87. Starting gains of 1 stay 1 here. The limits are a factor
            // of 5 either way.
            auto g = std::pow (gains[k], step * rampWeights[k]);
            if (g > 5.0f)
                g = 5.0f;
            if (g < 0.2f)
                g = 0.2f;
            gains[k] = g;
        }
        step = step * 0.9f;

        smoothOnMelScale (gains, axisVector.data());
        // Only the second smoothing hands back its axis, which the reduction of the target to 128
        // points then reads.
        smoothOnMelScale (gains, axisVector.data(), &axisVector);

        for (size_t k = 0; k < bins; ++k)
        {
            // The same gain multiplies one and divides the other, so their product is preserved up
            // to rounding: with a gain of 2, 0.5 and 3 become 1 and 1.5.
            reference[k] = reference[k] * gains[k];
            target[k] = target[k] / gains[k];
        }
        SpectralTools::smoothLowBins (target, binCount, 60.0f, nyquist);

        SpectralTools::melSmooth (target, axisVector.data(), binCount, fir1Length, target128.data(),
                                  axis128.data());
        MinimumPhase::minimumPhaseFir (target128.data(), fir1Length, fir1Length, fir1.data());

        auto x = runChain (in, length, &fir1);
        welch (x.data(), out, length, measured.data(), axisVector.data());

        // The deviation becomes the gains of the next iteration, so where the measurement exceeds
        // the reference, the reference will rise and the target fall.
        for (size_t k = 0; k < bins; ++k)
            deviation[k] = guardedRatio (measured[k], reference[k]);
        smoothOnMelScale (deviation, axisVector.data());
        gains = deviation;

        // 1025 magnitudes allow at most 2 * 1025 - 2 = 2048 taps, exactly fir2's length. Changing
        // either constant has to respect that limit.
        MinimumPhase::minimumPhaseFir (measured.data(), binCount, fir2Length, fir2.data());

        PartitionedConvolver::convolve (fir2.data(), fir2Length, x.data(), length, x.data());
        welch (x.data(), out, length, measured.data(), axisVector.data());

        SpectralTools::interpolateLinear (axisVector.data(), binCount, measured.data(), melGridHz.data(),
                                          melGridSize, residual.data());
        float sum = 0.0f;
        // The absolute logarithm is 0 for a residual of 1 and counts 2 and 0.5 alike. tiny keeps a
        // zero residual from giving minus infinity.
        for (auto r : residual)
            sum += std::abs (std::log (r + tiny));
        // The factor is 1 / 512, one over melGridSize, so the error is a mean; residuals of 1.1
        // throughout give about 0.095. It must change with the grid size.
        const auto error = sum * 0.001953125f;

        switch (judgeRefinement (error, bestError))
        {
        case RefinementStep::becomesBest:
            bestError = error;
            // The captured gains are the ones just measured, still to be applied. Restoring
            // therefore resumes after the best iteration instead of repeating it.
            best = capture (gains);
            break;
        case RefinementStep::restoresBest:
            restore (best, gains);
            // The next try from the best state is milder: after a second iteration that fails, the
            // step drops from 0.81 to 0.405.
            step = step * 0.5f;
            break;
        case RefinementStep::keepsCurrent:
            break;
        }
    }

    // The last iteration need not be the best one. The axis is not part of the state and comes
    // from the latest measurement.
    restore (best, gains);
    std::copy (axisVector.begin(), axisVector.end(), axis);
}

void NamConverter::designFir2 (const float* in, const float* out, int length)
{
    // At 48000 Hz a block is 4800 samples and has 2401 bins from zero to the Nyquist frequency, 10
    // Hz apart. Block lengths are even at the supported rates, as the twiddle tables require.
    const auto blockLength = (int) std::ceil ((double) sampleRate * 0.1);
    const auto halfBins = (int) std::floor (blockLength * 0.5 + 1.0);

    // x keeps the signal ahead of fir2, because it is filtered twice: now with the refined fir2
    // and at the end with the corrected one.
    const auto x = runChain (in, length, &fir1);
    std::vector<float> y (x);
    PartitionedConvolver::convolve (fir2.data(), fir2Length, y.data(), length, y.data());

    std::vector<float> folded ((size_t) blockLength), target ((size_t) blockLength);
    SpectralTools::foldBlocks (y.data(), length, blockLength, folded.data());
    SpectralTools::foldBlocks (out, length, blockLength, target.data());

    for (auto* block : { &folded, &target })
    {
        // The mean goes before the window is applied; otherwise the window would spread it into
        // the lowest bins.
        const auto mean = meanOf (block->data(), blockLength);
        for (auto& v : *block)
            v -= mean;
        for (int i = 0; i < blockLength; ++i)
        {
            // Dividing by blockLength - 1 makes the window symmetric: both end samples are
            // weighted by 0.08, the middle by about 1.
            const auto angle = (6.2831855f * (float) i) / (float) (blockLength - 1);
            const auto window = 0.54 - 0.46 * std::cos ((double) angle);
            (*block)[(size_t) i] = (float) ((double) (*block)[(size_t) i] * window);
        }
    }

    // Both transforms share the tables and the spectrum buffer, so the first magnitudes are taken
    // before the second transform overwrites it.
    const auto tables = MinimumPhase::dftTwiddles (blockLength);
    std::vector<MinimumPhase::Complex> spectrum ((size_t) blockLength);
    std::vector<float> foldedMagnitude ((size_t) halfBins), targetMagnitude ((size_t) halfBins);
    MinimumPhase::forwardDftOfReal (folded.data(), spectrum.data(), blockLength, tables);
    for (int k = 0; k < halfBins; ++k)
        foldedMagnitude[(size_t) k] = std::abs (spectrum[(size_t) k]);
    MinimumPhase::forwardDftOfReal (target.data(), spectrum.data(), blockLength, tables);
    for (int k = 0; k < halfBins; ++k)
        targetMagnitude[(size_t) k] = std::abs (spectrum[(size_t) k]);

    std::vector<float> axis ((size_t) halfBins);
    SpectralTools::linspace (0.0f, sampleRate * 0.5f, halfBins, axis.data());
    smoothOnMelScale (foldedMagnitude, axis.data());
    smoothOnMelScale (targetMagnitude, axis.data());

    std::vector<float> ratio ((size_t) halfBins), smoothedRatio ((size_t) halfBins);
    for (size_t k = 0; k < (size_t) halfBins; ++k)
        ratio[k] = guardedRatio (targetMagnitude[k], foldedMagnitude[k]);
    // Clamping before the smoothing stops one extreme bin from dominating its neighbours, and the
    // clamp afterwards bounds the final gains again. The limits are 20 dB up and down; the
    // smoothing width is 240 at 48000 Hz.
    clampAll (ratio, 0.1f, 10.0f);
    SpectralTools::gaussianSmooth (ratio.data(), smoothedRatio.data(), halfBins,
                                   (int) std::floor (halfBins * 0.1));
    clampAll (smoothedRatio, 0.1f, 10.0f);

    SpectralTools::linspace (0.0f, sampleRate * 0.5f, halfBins, axis.data());
    MinimumPhase::applyCorrection (fir2.data(), smoothedRatio.data(), axis.data(), halfBins, fir2Length);

    std::vector<float> z (x);
    PartitionedConvolver::convolve (fir2.data(), fir2Length, z.data(), length, z.data());
    // The level is measured with the corrected filter, so this must follow applyCorrection. An
    // output with four times the energy of z gives a gain of 2. A silent z divides by zero, which
    // the finite check of the build turns into a refusal.
    const auto gain = std::sqrt (sumOfSquares (out, length)) / std::sqrt (sumOfSquares (z.data(), length));
    for (auto& tap : fir2)
        tap *= gain;
}

Bytes NamConverter::layOutRecord() const
{
    Bytes record ((size_t) CloDataRecord::fullSize, 0);
    CloDataRecord::putU32 (record, CloDataRecord::payloadSizeOffset,
                           (juce::uint32) CloDataRecord::fullPayloadSize);

    // Five doubles in the order b0, b1, b2, a1, a2, 40 bytes from the given offset.
    const auto putBiquad = [&record] (int offset, const BiquadSet& set)
    {
        const double values[] = { set.b0, set.b1, set.b2, set.a1, set.a2 };
        for (int i = 0; i < 5; ++i)
            CloDataRecord::putF64 (record, offset + 8 * i, values[i]);
    };
    putBiquad (CloDataRecord::preBiquadOffset, chain.preBiquad);
    putBiquad (CloDataRecord::postBiquadOffset, chain.postBiquad);

    CloDataRecord::putF32 (record, CloDataRecord::posLevelOffset, chain.shaper.posLevel);
    CloDataRecord::putF32 (record, CloDataRecord::negLevelOffset, chain.shaper.negLevel);
    CloDataRecord::putF32 (record, CloDataRecord::posSlopeOffset, chain.shaper.posSlope);
    CloDataRecord::putF32 (record, CloDataRecord::negSlopeOffset, chain.shaper.negSlope);

    // Offsets and lengths are in floats, and the second filter follows directly on the first. They
    // must agree with the slots passed to copyInto below.
    CloDataRecord::putU32 (record, CloDataRecord::preFirOffsetField, 0);
    CloDataRecord::putU32 (record, CloDataRecord::preFirLengthField,
                           (juce::uint32) CloDataRecord::preFirSlot);
    CloDataRecord::putU32 (record, CloDataRecord::postFirOffsetField,
                           (juce::uint32) CloDataRecord::preFirSlot);
    CloDataRecord::putU32 (record, CloDataRecord::postFirLengthField,
                           (juce::uint32) CloDataRecord::postFirSlot);

    copyInto (record, 0, CloDataRecord::preFirSlot, fir1, sampleRate);
    copyInto (record, CloDataRecord::preFirSlot, CloDataRecord::postFirSlot, fir2, sampleRate);
    return record;
}

std::optional<Bytes> NamConverter::buildCloData()
{
    if (! inputLoaded || ! outputLoaded || ! isSupportedRate (sampleRate))
        return std::nullopt;

    // The trend goes first because the onset search compares against a fixed level, which a
    // constant offset in the output could pass on its own.
    removeOutputTrend();
    onset = findOnset();

    makeUnitImpulse (fir2, fir2Length);
    chain.preBiquad = Biquad::identity();
    chain.postBiquad = Biquad::highPass20Hz (sampleRate);

    const auto m = (int) sampleRate;
    const auto* in = inputSignal.data();
    // Shifting the pointer aligns the output with the reference for all segments. The last one
    // ends at 70 s plus the onset, still inside the buffer because of its 600 spare samples.
    const auto* out = outputSignal.data() + onset;
    const auto seconds = [this] (float s) { return (int) (sampleRate * s); };

    fitShaper (in, out, seconds (5.0f));

    const auto bins = (size_t) binCount;
    std::vector<float> response (bins), target (bins), reference (bins), axis (bins);
    measureSegmentSpectra (in + 6 * m, out + 6 * m, seconds (15.0f), response.data());
    measureShortSegment (in + 23 * m, out + 23 * m, seconds (5.0f), response.data(), target.data(),
                         reference.data(), axis.data());

    makeRefinementWeights();
    // The three passes run in this order since each starts from the target and reference the one
    // before left. Gains, step and best error start afresh in each pass.
    refineFir1 (in + 23 * m, out + 23 * m, seconds (5.0f), 3, target.data(), reference.data(), axis.data());
    refineFir1 (in + 6 * m, out + 6 * m, seconds (15.0f), 2, target.data(), reference.data(), axis.data());
    refineFir1 (in + 30 * m, out + 30 * m, seconds (20.0f), 5, target.data(), reference.data(), axis.data());
    unitWeights = {};
    rampWeights = {};

    designFir2 (in + 50 * m, out + 50 * m, seconds (20.0f));
    // Applied after the level match, so the stored filter is four times the matched level, about
    // 12 dB above it.
    for (auto& tap : fir2)
        tap *= 4.0f;

    auto record = layOutRecord();
    CloDataRecord::sealCloDataRecord (record);

    // A fit that met a division by zero (a silent or one-sided output) is no capture.
    if (! CloDataRecord::holdsOnlyFiniteValues (record))
        return std::nullopt;
    return record;
}
