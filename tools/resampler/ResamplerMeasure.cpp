// Measures the resampler's filter in double precision, from tones through the real converter: the
// stop band (the smallest attenuation from the lower rate's Nyquist frequency up to the higher
// one's) and the transition band (from the last frequency passed within 0.01 dB, and from the
// -3 dB point, to the first attenuated by 180 dB), as a share of the lower Nyquist frequency.
//
//   strovane_resampler_measure [from to]...     (default: the import's rates to 44100 Hz and back)
//
// A tone of unit amplitude at input frequency f gives, at filter frequency v (f folded), an output
// component at v folded into the output band; its amplitude is the filter's gain at v. It is read
// with a Kaiser window whose side lobes lie below the double-precision noise.

#include "import/Resampler.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr size_t windowLength = 1 << 16;
constexpr size_t margin = 1 << 14;
constexpr double kaiserBeta = 32.0;

double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 500 && term > 1.0e-20 * sum; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

const std::vector<double>& kaiserWindow()
{
    static const std::vector<double> window = []
    {
        std::vector<double> w (windowLength);
        const double denominator = besselI0 (kaiserBeta);
        for (size_t n = 0; n < windowLength; ++n)
        {
            const double r = 2.0 * (double) n / (double) (windowLength - 1) - 1.0;
            w[n] = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / denominator;
        }
        return w;
    }();
    return window;
}

/** The frequency a tone at f shows at a sampling rate: folded into 0 to rate ÷ 2. */
double fold (double f, double rate)
{
    f = std::fmod (f, rate);
    return f > rate / 2.0 ? rate - f : f;
}

/** The converter's gain at filter frequency v, in dB. */
double gainAt (double v, double from, double to)
{
    const double f = fold (v, from);
    const double g = fold (v, to);
    const auto outputLength = (juce::int64) (windowLength + 2 * margin);
    const auto inputLength = (size_t) std::ceil ((double) outputLength * from / to) + 16;

    std::vector<double> input (inputLength);
    for (size_t n = 0; n < inputLength; ++n)
        input[n] = std::cos (2.0 * pi * f * (double) n / from + 0.3);

    std::vector<double> output;
    output.reserve ((size_t) outputLength);
    const Resampler::Sink sink = [&] (const double* samples, size_t count)
    { output.insert (output.end(), samples, samples + count); };
    Resampler resampler (from, to, outputLength);
    if (! resampler.isReady())
    {
        std::fprintf (stderr, "no converter for %g -> %g\n", from, to);
        std::exit (1);
    }
    resampler.feed (input.data(), input.size(), sink);
    resampler.finish (sink);

    const auto& window = kaiserWindow();
    std::complex<double> sum = 0.0;
    double weight = 0.0;
    const double step = 2.0 * pi * g / to;
    for (size_t n = 0; n < windowLength; ++n)
    {
        const double phase = step * (double) (n + margin);
        sum += window[n] * output[n + margin] * std::complex<double> (std::cos (phase), -std::sin (phase));
        weight += window[n];
    }
    const double amplitude = 2.0 * std::abs (sum) / weight;
    return 20.0 * std::log10 (std::max (amplitude, 1.0e-300));
}

void measure (double from, double to)
{
    const double nyquist = std::min (from, to) / 2.0;
    const double top = std::max (from, to) / 2.0;

    // The stop band: from the lower Nyquist frequency to the higher one, densest near its start;
    // never on a multiple of either Nyquist frequency, where images meet.
    double worst = 1.0e9, worstAt = 0.0;
    const int stopSteps = 400;
    for (int i = 0; i < stopSteps; ++i)
    {
        const double x = (i + 0.5) / stopSteps;
        const double v = nyquist + (top - nyquist) * x * x;
        const double attenuation = -gainAt (v, from, to);
        if (attenuation < worst)
        {
            worst = attenuation;
            worstAt = v;
        }
    }

    // The transition band, on a grid of 0.01 % of the Nyquist frequency.
    double passEdge = 0.0, halfPower = 0.0, stopEdge = nyquist;
    bool passing = true, aboveHalf = true, stopped = false;
    for (int i = 0; i <= 400 && ! stopped; ++i)
    {
        const double v = nyquist * (0.96 + 0.0001 * i);
        const double gain = gainAt (v, from, to);
        if (passing && gain >= -0.01)
            passEdge = v;
        else
            passing = false;
        if (aboveHalf && gain >= -3.0)
            halfPower = v;
        else
            aboveHalf = false;
        if (gain <= -180.0)
        {
            stopEdge = v;
            stopped = true;
        }
    }

    const auto share = [nyquist] (double width) { return 100.0 * width / nyquist; };
    std::printf (
        "%8.0f -> %8.0f Hz  stop band %7.2f dB (worst at %.1f Hz)  transition band %.3f %% from 0.01 dB,"
        " %.3f %% from -3 dB (passes to %.1f Hz, -3 dB at %.1f Hz, 180 dB at %.1f Hz%s)\n",
        from, to, worst, worstAt, share (stopEdge - passEdge), share (stopEdge - halfPower), passEdge,
        halfPower, stopEdge, stopped ? "" : ", not reached below Nyquist");
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::pair<double, double>> pairs;
    for (int i = 1; i + 1 < argc; i += 2)
        pairs.emplace_back (std::atof (argv[i]), std::atof (argv[i + 1]));
    if (pairs.empty())
        pairs = { { 48000, 44100 }, { 96000, 44100 }, { 192000, 44100 }, { 88200, 44100 },
                  { 22050, 44100 }, { 8000, 44100 },  { 44100, 48000 } };

    for (const auto& [from, to] : pairs)
    {
        if (! Resampler::isUsableRate (from) || ! Resampler::isUsableRate (to) || from == to)
        {
            std::fprintf (stderr, "rates must be positive, finite and different: %g %g\n", from, to);
            return 2;
        }
        measure (from, to);
    }
    return 0;
}
