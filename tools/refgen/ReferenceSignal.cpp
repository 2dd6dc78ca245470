#include "ReferenceSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Reproducibility: the samples are made from one 64-bit seed by our own generator, and every value
// comes from +, -, ×, ÷ and sqrt, which IEEE 754 rounds the same on every machine (the library is
// built without contracting products into fused multiply-adds). The two curves that need more
// (the tone and the filter's taps, the burst levels) use the series below instead of the C
// library, whose last bits may differ between versions. Every sample ends on the 24-bit grid.
namespace
{
constexpr int rate = 44100;
constexpr int frameLength = rate / 10; // 100 ms: one shaper-fit frame, one period of the end
constexpr int burstFrames = 50;
constexpr int noiseStart = 6 * rate;
// One period before 50 s, so that a resampler's filter never sees the change of section from
// inside the folded blocks.
constexpr int periodicStart = 499 * frameLength;
static_assert (ReferenceSignal::numSamples == 715 * frameLength, "71.5 s");

constexpr std::uint64_t seed = 0x5354524f56414e45ull;
constexpr double pi = 3.14159265358979323846;
constexpr double gridScale = 8388608.0; // 2^23: one step of the 24-bit grid is 1 / gridScale
constexpr double noiseRms = 0.1;        // -20 dBFS: peaks near -6 dBFS
constexpr double loudFirstSample = 0.3; // the first noise sample's least magnitude

/** SplitMix64: small, fast, and the same sequence everywhere. */
class Random
{
public:
    explicit Random (std::uint64_t start)
        : state (start)
    {
    }

    std::uint64_t next()
    {
        auto z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    /** Even over [-1, 1), on a grid of 2^-52. */
    double uniform() { return (double) (next() >> 11) * (1.0 / 4503599627370496.0) - 1.0; }

    /** Nearly normal (the sum of four uniforms): variance 4/3, never beyond ±4. */
    double noise() { return uniform() + uniform() + uniform() + uniform(); }

private:
    std::uint64_t state;
};

double sine (double x)
{
    x -= 2.0 * pi * std::floor (x / (2.0 * pi) + 0.5);
    const auto square = x * x;
    auto term = x;
    auto sum = x;
    for (int n = 1; n <= 15; ++n)
    {
        term *= -square / (double) ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double cosine (double x)
{
    return sine (x + 0.5 * pi);
}

double exponential (double x)
{
    // The series of x / 256, squared eight times.
    const auto small = x / 256.0;
    auto term = 1.0;
    auto sum = 1.0;
    for (int n = 1; n <= 12; ++n)
    {
        term *= small / (double) n;
        sum += term;
    }
    for (int i = 0; i < 8; ++i)
        sum *= sum;
    return sum;
}

double gainOfDecibels (double decibels)
{
    return exponential (decibels * (2.302585092994045684 / 20.0));
}

double onGrid (double x)
{
    const auto step = std::floor (x * gridScale + 0.5);
    return juce::jlimit (-gridScale, gridScale - 1.0, step) / gridScale;
}

/** Linear-phase low pass, flat to about 18 kHz and more than 70 dB down from 21 kHz: 95 taps of
    a Blackman-windowed sinc cut at 19.5 kHz, summing to 1. */
std::vector<double> lowPassTaps()
{
    constexpr int length = 95;
    constexpr int centre = length / 2;
    constexpr double cutoff = 19500.0 / rate; // cycles per sample
    std::vector<double> taps (length);
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto t = (double) (i - centre);
        const auto sinc = i == centre ? 2.0 * cutoff : sine (2.0 * pi * cutoff * t) / (pi * t);
        const auto phase = 2.0 * pi * i / (length - 1);
        const auto window = 0.42 - 0.5 * cosine (phase) + 0.08 * cosine (2.0 * phase);
        taps[(size_t) i] = sinc * window;
        sum += taps[(size_t) i];
    }
    for (auto& tap : taps)
        tap /= sum;
    return taps;
}

double sumOfSquares (const std::vector<double>& values)
{
    double sum = 0.0;
    for (auto v : values)
        sum += v * v;
    return sum;
}

/** 0 - 5 s: in each 100 ms frame a decaying 1 kHz tone, 10 ms after the frame's start and silent
    again 20 ms before its end; frame i's largest magnitude is -40 + 39·i/49 dBFS, and its peaks of
    the other polarity are within a few per cent of it. */
void writeBursts (std::vector<double>& samples)
{
    constexpr int lead = rate / 100;
    constexpr int length = 7 * rate / 100;
    constexpr int attack = 64;
    constexpr int release = rate / 100;
    constexpr double frequency = 1000.0 / rate;
    constexpr double decay = 1.0 - 1.0 / 1000.0; // per sample: a time constant of 23 ms

    std::vector<double> burst ((size_t) length);
    double envelope = 1.0;
    double peak = 0.0;
    for (int n = 0; n < length; ++n)
    {
        auto shape = envelope;
        if (n < attack)
            shape *= (double) n / attack;
        if (n >= length - release)
            shape *= (double) (length - n) / release;
        burst[(size_t) n] = shape * sine (2.0 * pi * frequency * n);
        peak = juce::jmax (peak, std::abs (burst[(size_t) n]));
        envelope *= decay;
    }

    for (int frame = 0; frame < burstFrames; ++frame)
    {
        const auto level = gainOfDecibels (-40.0 + 39.0 * frame / (burstFrames - 1));
        const auto start = (size_t) (frame * frameLength + lead);
        for (size_t n = 0; n < burst.size(); ++n)
            samples[start + n] = burst[n] * (level / peak);
    }
}

/** 6 - 49.9 s: band-limited noise, its filter already running at 6 s, starting on a sample of at
    least 3 standard deviations so that a model's output is loud at once. */
void writeNoise (std::vector<double>& samples, Random& random, const std::vector<double>& taps)
{
    const auto count = (size_t) (periodicStart - noiseStart);
    const auto search = (size_t) rate;
    std::vector<double> white (count + search + taps.size());
    for (auto& w : white)
        w = random.noise();

    const auto scale = noiseRms / std::sqrt (4.0 / 3.0 * sumOfSquares (taps));
    const auto filtered = [&] (size_t n)
    {
        double sum = 0.0;
        for (size_t k = 0; k < taps.size(); ++k)
            sum += taps[k] * white[n + taps.size() - 1 - k];
        return sum * scale;
    };

    size_t first = 0;
    while (first < search && std::abs (filtered (first)) < loudFirstSample)
        ++first;
    for (size_t n = 0; n < count; ++n)
        samples[(size_t) noiseStart + n] = filtered (first + n);
}

/** 49.9 s to the end: one 100 ms period, repeated. It is the sum of every harmonic of 10 Hz from
    10 Hz to 19 kHz, all of one amplitude and each of a random phase: broadband, flat in
    magnitude (no weak bin in a block's spectrum), without offset, at the noise's level. */
void writeMultisine (std::vector<double>& samples, Random& random)
{
    constexpr int period = frameLength;
    constexpr int highestHarmonic = 1900;
    // cos (2π·k·n/P + φ) = cos φ·cos (2π·m/P) - sin φ·sin (2π·m/P) with m = k·n mod P.
    std::vector<double> cosines (period), sines (period);
    for (int m = 0; m < period; ++m)
    {
        const auto angle = 2.0 * pi * m / period;
        cosines[(size_t) m] = cosine (angle);
        sines[(size_t) m] = sine (angle);
    }

    std::vector<double> cycle (period, 0.0);
    for (int k = 1; k <= highestHarmonic; ++k)
    {
        const auto phase = pi * random.uniform();
        const auto c = cosine (phase);
        const auto s = sine (phase);
        for (int n = 0; n < period; ++n)
        {
            const auto m = (size_t) ((k * n) % period);
            cycle[(size_t) n] += c * cosines[m] - s * sines[m];
        }
    }

    const auto scale = noiseRms / std::sqrt (sumOfSquares (cycle) / (double) period);
    for (size_t n = (size_t) periodicStart; n < samples.size(); ++n)
        samples[n] = cycle[(n - (size_t) periodicStart) % (size_t) period] * scale;
}
} // namespace

juce::AudioBuffer<float> ReferenceSignal::make()
{
    std::vector<double> samples ((size_t) numSamples, 0.0);
    Random random (seed);
    const auto taps = lowPassTaps();
    writeBursts (samples);
    writeNoise (samples, random, taps);
    writeMultisine (samples, random);

    juce::AudioBuffer<float> buffer (1, numSamples);
    auto* out = buffer.getWritePointer (0);
    for (int i = 0; i < numSamples; ++i)
        out[i] = (float) onGrid (samples[(size_t) i]);
    return buffer;
}

bool ReferenceSignal::writeWav (const juce::File& file)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    const auto buffer = make();
    // Whole 24-bit steps, left-justified in 32 bits as the writer takes them: no rounding of
    // its own can move a sample.
    std::vector<int> steps ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        steps[(size_t) i] = (int) ((double) buffer.getSample (0, i) * gridScale) * 256;

    juce::TemporaryFile temporary (file);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 1, bitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        const int* channels[] = { steps.data(), nullptr };
        if (! writer->write (channels, numSamples))
            return false;
        if (! writer->flush())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
