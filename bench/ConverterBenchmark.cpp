// One capture conversion per rate, as the capture runner makes it: the reference recording
// resampled to the rate, a model output made by the clone chain with known values, both read from
// WAV files, then the build. Prints the build's wall time and the process's peak resident memory
// (getrusage) after it; the peak only grows, so a script runs one rate per process.
//
//     strovane_bench_converter [rate ...]        (default 44100 48000 96000)

#include "ReferenceSignal.h"
#include "import/Resampler.h"
#include "import/capture/NamConverter.h"
#include "support/CloneOutputMaker.h"
#include "support/TestPaths.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace
{
long peakResidentKilobytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool benchmarkAt (float rate)
{
    const auto folder = TestPaths::makeScratchFolder ("converter-bench");
    const auto reference =
        Resampler::resampleBuffer (ReferenceSignal::make(), (float) ReferenceSignal::sampleRate, rate);
    const auto* samples = reference.getReadPointer (0);
    const auto length = reference.getNumSamples();
    std::vector<float> in (samples, samples + length);

    const auto inputFile = folder.getChildFile ("reference.wav");
    const auto outputFile = folder.getChildFile ("model.wav");
    const auto written = CloneOutputMaker::writeMonoWav (in, rate, inputFile) &&
                         CloneOutputMaker (rate)
                             .withShaper ({ 0.8f, 0.6f, 4.0f, 2.5f })
                             .withPreFir ({ 0.9f, 0.25f, -0.1f, 0.03f })
                             .withPostFir ({ 1.0f, -0.3f, 0.12f, 0.05f, -0.02f })
                             .writeWav (samples, length, outputFile);
    if (! written)
    {
        std::printf ("%6.0f Hz: the recordings could not be written\n", (double) rate);
        folder.deleteRecursively();
        return false;
    }

    const auto before = peakResidentKilobytes();
    const auto started = std::chrono::steady_clock::now();
    NamConverter converter;
    converter.init (rate);
    const auto loaded = converter.loadInput (inputFile) && converter.loadOutput (outputFile);
    const auto loadedAt = std::chrono::steady_clock::now();
    const auto record = loaded ? converter.buildCloData() : std::nullopt;
    const auto ended = std::chrono::steady_clock::now();
    folder.deleteRecursively();

    const auto seconds = [] (auto a, auto b) { return std::chrono::duration<double> (b - a).count(); };
    std::printf ("%6.0f Hz: load %.2f s, build %.2f s, %s; peak resident memory %.1f MB (%.1f MB before the "
                 "converter)\n",
                 (double) rate, seconds (started, loadedAt), seconds (loadedAt, ended),
                 record.has_value() ? "record sealed" : "NO RECORD",
                 (double) peakResidentKilobytes() / 1024.0, (double) before / 1024.0);
    std::fflush (stdout);
    return record.has_value();
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<float> rates;
    for (int i = 1; i < argc; ++i)
        rates.push_back ((float) std::atof (argv[i]));
    if (rates.empty())
        rates = { 44100.0f, 48000.0f, 96000.0f };

    bool allBuilt = true;
    for (auto rate : rates)
        allBuilt = benchmarkAt (rate) && allBuilt;
    return allBuilt ? 0 : 1;
}
