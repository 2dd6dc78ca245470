// The connect-time sync against an emulated device that answers at once: wall time, the editor's
// own CPU time (the thread's CPU time less what the emulated device spends answering) and the
// messages moved per second. The editor's traces are off, as in the tests.
//
//     strovane_sync_bench [runs]        (default 5 runs)

#include "support/PrivateHome.h"
#include "support/TestDisplay.h"
#include "support/TransferFixture.h"
#include "support/TransferOwners.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
// Each pass builds a fresh fixture, times one sync between two pairs of clock readings and tears
// the fixture down again. The device's answering time is taken off the thread's CPU time, which is
// right only while the answers run on the measuring thread. The main function prints a row for
// each pass, then the medians, and compares the median editor CPU time with the goal. The exit
// code is 0 only if every sync completed; missing the goal does not change it.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

struct SyncRun
{
    bool completed = false;
    double wallSeconds = 0;
    double editorCpuSeconds = 0;
    double deviceCpuSeconds = 0;
    int messages = 0;
};

/** The tests' fixture, driven by hand: a connected emulated device, the dispatcher and the model. */
class SyncBench : public TransferFixture
{
public:
    // The test framework needs this override before the class can be instantiated; here runOnce
    // does the work and calls SetUp and TearDown itself.
    void TestBody() override {}

    SyncRun runOnce()
    {
        SetUp();
        SyncRun run;
        {
            // The inner scope destroys the owner before TearDown takes the fixture apart.
            SyncOwner owner;
            device->setTimingAnswers (true);
            // Messages the device received before the sync are left out of the count.
            const auto sentBefore = device->getReceived().size();

            const auto wallStart = std::chrono::steady_clock::now();
            const auto cpuStart = threadCpuSeconds();
            owner.beginSync();
            const int replies = exchange();
            const auto cpu = threadCpuSeconds() - cpuStart;
            const auto wall = std::chrono::steady_clock::now() - wallStart;

            // Exactly one result, 259, counts as completed; an empty list or a second result does
            // not.
            run.completed = owner.results == std::vector<int> { 259 };
            run.wallSeconds = std::chrono::duration<double> (wall).count();
            run.deviceCpuSeconds = (double) device->getAnsweringCpuNanos() * 1e-9;
            // With 0.30 s of thread time and 0.05 s spent answering, the editor is charged 0.25 s.
            run.editorCpuSeconds = cpu - run.deviceCpuSeconds;
            run.messages = replies + (int) (device->getReceived().size() - sentBefore);
        }
        TearDown();
        return run;
    }
};

// Takes a copy, so sorting leaves the caller's run order alone. It needs at least one value; for
// an even count it returns the upper middle one, the third of four.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main (int argc, char** argv)
{
    TestDisplay::keepOffEveryDisplay();
    // Text that is not a number reads as 0 and is raised to 1, so the medians have a value to work
    // on.
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 5;

    auto home = makePrivateHome ("strovane-bench-home-");

    int failures = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        std::vector<double> walls, editorCpus, deviceCpus, rates;
        std::printf ("Connect-time sync against an emulated device answering at once (%d runs)\n", runs);
        std::printf ("%4s %10s %14s %14s %9s %12s\n", "run", "wall ms", "editor CPU ms", "device CPU ms",
                     "messages", "messages/s");
        for (int i = 0; i < runs; ++i)
        {
            SyncBench bench;
            const auto run = bench.runOnce();
            // A failed run still enters the medians; its row is marked and the exit code becomes
            // 1.
            if (! run.completed)
                ++failures;
            const double rate = run.messages / run.wallSeconds;
            std::printf ("%4d %10.1f %14.1f %14.1f %9d %12.0f%s\n", i + 1, run.wallSeconds * 1e3,
                         run.editorCpuSeconds * 1e3, run.deviceCpuSeconds * 1e3, run.messages, rate,
                         run.completed ? "" : "  (sync did not complete)");
            walls.push_back (run.wallSeconds);
            editorCpus.push_back (run.editorCpuSeconds);
            deviceCpus.push_back (run.deviceCpuSeconds);
            rates.push_back (rate);
        }
        std::printf ("%4s %10.1f %14.1f %14.1f %9s %12.0f\n", "med", median (walls) * 1e3,
                     median (editorCpus) * 1e3, median (deviceCpus) * 1e3, "", median (rates));
        std::printf ("goal: editor CPU under 500 ms for the whole sync: %s\n",
                     median (editorCpus) < 0.5 ? "met" : "NOT met");
        // Runs inside the scope, while JUCE is still initialised.
        juce::DeletedAtShutdown::deleteAll();
    }
    home.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
