// The neural model layer's speed on the standard WaveNet (two arrays of ten layers, 16 then 8
// channels, Tanh) at 48 kHz over the 71.5 s reference recording resampled to 48 kHz:
//   - the whole-buffer run (processWhole) with Tanh exact and with the fast switch on, on all
//     cores, on a chosen number of threads and on one: samples per second and real-time factor;
//   - its accuracy against the plain double-precision evaluator over three stretches of the
//     reference (largest difference over the peak, RMS of the difference over the output's RMS);
//   - the whole import as the capture runner makes it, switch on: the model file loaded, the
//     reference resampled, the model run, both recordings written and the converter's record
//     built, timed stage by stage.
// A benchmark, not a test: it prints figures and judges nothing (it fails only when nothing could
// be measured).
//
//     strovane_bench_nam [threads [runs]]     (default 8; 0 means one per core; "runs": the runs only)

#include "ReferenceSignal.h"
#include "import/Resampler.h"
#include "import/capture/NamConverter.h"
#include "import/nam/NamLoader.h"
#include "support/CloneOutputMaker.h"
#include "support/NamModelWriter.h"
#include "support/NamReference.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double modelRate = 48000.0;
constexpr int hostBlock = 4096;

using Clock = std::chrono::steady_clock;

double secondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double> (to - from).count();
}

std::vector<float> referenceAtModelRate()
{
    const auto resampled = Resampler::resampleBuffer (ReferenceSignal::make(),
                                                      (float) ReferenceSignal::sampleRate, (float) modelRate);
    const auto* samples = resampled.getReadPointer (0);
    return { samples, samples + resampled.getNumSamples() };
}

std::unique_ptr<NamModel> loadWith (const std::string& text, bool fast)
{
    NamLoader::setFastTanh (fast);
    auto model = NamLoader::loadText (text);
    NamLoader::setFastTanh (false);
    return model;
}

/** Seconds of processor time the whole process has used, all threads together. */
double processorSeconds()
{
    return (double) std::clock() / CLOCKS_PER_SEC;
}

struct RunTime
{
    double wall = 1e30, processor = 0.0;
};

/** The fastest of `repeats` whole-buffer runs (the first run also warms the caches). */
RunTime timeWholeRun (NamModel& model, const std::vector<float>& input, std::vector<float>& output,
                      int threads, int repeats)
{
    RunTime best;
    for (int r = 0; r < repeats; ++r)
    {
        const auto started = Clock::now();
        const auto processorStarted = processorSeconds();
        model.processWhole (input.data(), output.data(), (long long) input.size(), modelRate, hostBlock,
                            threads);
        const auto wall = secondsBetween (started, Clock::now());
        if (wall < best.wall)
            best = { wall, processorSeconds() - processorStarted };
    }
    return best;
}

/** Wall-time figures, and the processor time beside them: on a loaded machine the wall time also
    counts the other programs' turns. */
void printRun (const char* mode, int threads, const RunTime& time, size_t samples)
{
    const auto perSecond = (double) samples / time.wall;
    std::printf (
        "  %-6s %2d thread%s  %7.3f s   %6.2f M samples/s   %7.1fx real time   (processor %.2f s, %.2f M "
        "samples per processor second)\n",
        mode, threads, threads == 1 ? " " : "s", time.wall, perSecond / 1e6, perSecond / modelRate,
        time.processor, (double) samples / time.processor / 1e6);
    std::fflush (stdout);
}

struct Accuracy
{
    double largestOverPeak = 0.0, rmsOverRms = 0.0;
    bool finite = true;
};

/** The layer's output over stretches of the reference against the evaluator's. Each stretch is
    evaluated from a reset with a receptive field of preceding input, which determines it. */
Accuracy accuracyOf (const std::vector<float>& output, const std::vector<float>& input,
                     const nlohmann::json& file, long long field)
{
    double largest = 0.0, peak = 0.0, differenceSquares = 0.0, outputSquares = 0.0;
    bool finite = true;
    for (const double startSecond : { 1.0, 10.0, 55.0 })
    {
        const auto start = (size_t) (startSecond * modelRate);
        const auto length = (size_t) modelRate / 2;
        const auto from = start - (size_t) field;
        NamReference::Channels in { std::vector<double> (input.begin() + (long) from,
                                                         input.begin() + (long) (start + length)) };
        const auto expected = NamReference::run (file, in, hostBlock)[0];
        for (size_t i = 0; i < length; ++i)
        {
            const double want = expected[(size_t) field + i], got = output[start + i];
            finite = finite && std::isfinite (got);
            largest = std::max (largest, std::abs (got - want));
            peak = std::max (peak, std::abs (want));
            differenceSquares += (got - want) * (got - want);
            outputSquares += want * want;
        }
    }
    Accuracy result;
    result.largestOverPeak = largest / std::max (peak, 1e-30);
    result.rmsOverRms = std::sqrt (differenceSquares / std::max (outputSquares, 1e-30));
    result.finite = finite;
    return result;
}

void printAccuracy (const char* mode, const Accuracy& accuracy)
{
    std::printf ("  %-6s largest difference %.2e of the peak, RMS of the difference %.2e of the output's "
                 "RMS%s\n",
                 mode, accuracy.largestOverPeak, accuracy.rmsOverRms, accuracy.finite ? "" : ", NOT FINITE");
    std::fflush (stdout);
}

bool benchmarkImport (const juce::File& modelFile, int threads)
{
    const auto folder = TestPaths::makeScratchFolder ("nam-import-bench");
    const auto inputFile = folder.getChildFile ("48000.wav");
    const auto outputFile = folder.getChildFile ("nam_output_wav.wav");

    const auto started = Clock::now();
    NamLoader::setFastTanh (true);
    auto model = NamLoader::loadFile (modelFile);
    NamLoader::setFastTanh (false);
    const auto loaded = Clock::now();
    const auto input = referenceAtModelRate();
    const auto resampled = Clock::now();
    std::vector<float> output (input.size());
    model->processWhole (input.data(), output.data(), (long long) input.size(), modelRate, hostBlock,
                         threads);
    const auto ran = Clock::now();
    const auto written = CloneOutputMaker::writeMonoWav (input, (float) modelRate, inputFile) &&
                         CloneOutputMaker::writeMonoWav (output, (float) modelRate, outputFile, 16);
    const auto wrote = Clock::now();
    NamConverter converter;
    converter.init ((float) modelRate);
    const auto record = written && converter.loadInput (inputFile) && converter.loadOutput (outputFile)
                            ? converter.buildCloData()
                            : std::nullopt;
    const auto ended = Clock::now();
    folder.deleteRecursively();

    std::printf ("  %2d threads: %.2f s wall: load %.3f s, resample %.2f s, model run %.2f s, write %.2f s, "
                 "convert %.2f s; %s\n",
                 threads, secondsBetween (started, ended), secondsBetween (started, loaded),
                 secondsBetween (loaded, resampled), secondsBetween (resampled, ran),
                 secondsBetween (ran, wrote), secondsBetween (wrote, ended),
                 record.has_value() ? "record sealed" : "NO RECORD");
    std::fflush (stdout);
    return record.has_value();
}
} // namespace

int main (int argc, char** argv)
{
    const int cores = (int) std::max (1u, std::thread::hardware_concurrency());
    int chosen = argc > 1 ? std::atoi (argv[1]) : 8;
    if (chosen <= 0)
        chosen = cores;

    std::vector<int> threadCounts { cores };
    for (const int count : { chosen, 1 })
        if (count != threadCounts.back())
            threadCounts.push_back (count);

    const auto file = NamModelWriter().standardWaveNet();
    const auto text = file.text();
    const auto input = referenceAtModelRate();
    std::printf (
        "Standard WaveNet (%zu weights) at %.0f Hz over %zu samples (%.1f s), host block %d, %d cores\n",
        file.expectedWeightCount, modelRate, input.size(), (double) input.size() / modelRate, hostBlock,
        cores);

    std::printf ("Whole-buffer run (best of 2 on several threads, 1 run on one):\n");
    std::vector<float> exactOutput (input.size()), fastOutput (input.size());
    for (const bool fast : { false, true })
    {
        auto model = loadWith (text, fast);
        auto& output = fast ? fastOutput : exactOutput;
        for (const int threads : threadCounts)
            printRun (fast ? "fast" : "exact", threads,
                      timeWholeRun (*model, input, output, threads, threads == 1 ? 1 : 2), input.size());
    }

    if (argc > 2 && std::string (argv[2]) == "runs")
        return 0;

    std::printf ("Against the double-precision evaluator (three stretches of 0.5 s):\n");
    const auto field = *loadWith (text, false)->getReceptiveField();
    printAccuracy ("exact", accuracyOf (exactOutput, input, file.json, field));
    printAccuracy ("fast", accuracyOf (fastOutput, input, file.json, field));

    std::printf ("Whole import, fast switch on (model file to sealed record):\n");
    const auto folder = TestPaths::makeScratchFolder ("nam-model-bench");
    const auto modelFile = folder.getChildFile ("standard.nam");
    bool imported = modelFile.replaceWithText (text);
    for (const int threads : threadCounts)
        if (threads != 1)
            imported = benchmarkImport (modelFile, threads) && imported;
    folder.deleteRecursively();
    return imported ? 0 : 1;
}
