// The editor at rest: the process's CPU use over a stretch of the message loop in the real main
// window, first with no device (the disconnected screen, the link searching every 200 ms: the idle
// baseline), then with the emulated device plugged, synced and silent and the main view showing
// (its 50 ms timers running). A benchmark, not a test: it prints figures and judges nothing.
//
// The main view is the one the main component shows at the end of its connect-time sync.
//
//     strovane_idle_bench [SECONDS]        (default 30 s per measure; needs a display:
//                                           scripts/bench-idle.sh runs it on a virtual one)

#include "app/MainComponent.h"
#include "app/MainView.h"
#include "app/TK370Application.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/TransferMessages.h"
#include "emulated/EmulatedEditorWorld.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "support/PrivateHome.h"
#include "support/StartupWorld.h"
#include "support/TestDisplay.h"
#include "wire/DeviceCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

namespace
{
double seconds (const timeval& time)
{
    return (double) time.tv_sec + (double) time.tv_usec * 1e-6;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

struct Usage
{
    double wall = 0, process = 0, messageThread = 0;

    double processPercent() const { return 100.0 * process / wall; }
    double messageThreadPercent() const { return 100.0 * messageThread / wall; }
};

/** The message loop runs for the given time; the CPU it and every other thread used meanwhile. */
Usage measure (int durationMs)
{
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    const auto processStart = processCpuSeconds();
    const auto threadStart = threadCpuSeconds();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (durationMs);
    Usage usage;
    usage.wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 1e-3;
    usage.process = processCpuSeconds() - processStart;
    usage.messageThread = threadCpuSeconds() - threadStart;
    return usage;
}

/** Runs the message loop in short slices until the condition holds or the time is up. */
bool runUntil (const std::function<bool()>& condition, int limitMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + limitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return true;
}

void settle (int durationMs)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (durationMs);
}

/** The main view the main component shows at the end of its sync, once it shows; null until then.
    The one place that knows where to find it: a showing MainView among the component's children. */
MainView* shownMainView (juce::Component& main)
{
    for (auto* child : main.getChildren())
    {
        if (auto* view = dynamic_cast<MainView*> (child); view != nullptr && view->isShowing())
            return view;
        if (auto* inner = shownMainView (*child))
            return inner;
    }
    return nullptr;
}

bool linkIdle()
{
    auto* manager = MIDIManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->getLink().getState() == LinkState::Idle;
}

void printUsage (const char* what, const Usage& usage)
{
    std::printf ("%-46s %7.1f s wall %8.3f s CPU %7.2f %% of one CPU (message thread %.2f %%)\n", what,
                 usage.wall, usage.process, usage.processPercent(), usage.messageThreadPercent());
}

/** The editor's window against the emulated device, measured at rest twice. */
class IdleBench
{
public:
    explicit IdleBench (int measureMs)
        : durationMs (measureMs)
    {
    }

    bool run()
    {
        // The first-run tips would cover the main view: this run has seen them.
        {
            auto settings = openSettings();
            settings->getUserSettings()->setValue (SharedKeys::license, "010100");
            settings->saveIfNeeded();
        }
        auto check = std::make_unique<HeldStartupCheck>();
        auto* held = check.get();
        window = std::make_unique<TK370Application::MainWindow> ("Strovane V1.1.1", std::move (check));
        main = dynamic_cast<MainComponent*> (window->getContentComponent());
        if (main == nullptr)
            return false;
        settle (1000);
        // The update check reports: the link ticks every 200 ms from now on, looking for the device.
        held->report();
        settle (1000);
        const auto baseline = measure (durationMs);

        world.device().plug();
        world.startDelivering();
        if (! runUntil (linkIdle, 5000))
        {
            std::printf ("the link did not find the emulated device\n");
            return false;
        }
        const auto syncStart = juce::Time::getMillisecondCounterHiRes();
        if (! showMainView())
            return false;
        const auto syncSeconds = (juce::Time::getMillisecondCounterHiRes() - syncStart) * 1e-3;
        // Silent: the device sends nothing more and nothing is delivered.
        world.behaviour().setActive (false);
        settle (500);
        world.stopDelivering();
        settle (1000);
        const auto atRest = measure (durationMs);
        const bool stillShown = shownMainView (*main) != nullptr && linkIdle();

        std::printf ("\nCPU use at rest (%d s per measure; goal with the main view: about 0 %%)\n",
                     durationMs / 1000);
        printUsage ("no device, disconnected screen (baseline):", baseline);
        printUsage ("device silent, main view shown:", atRest);
        std::printf ("difference: %+.2f %% of one CPU\n",
                     atRest.processPercent() - baseline.processPercent());
        std::printf ("main view shown %.1f s after the link found the device%s\n", syncSeconds,
                     stillShown ? "" : "; NOTE: it or the link was gone by the end of the measure");
        return true;
    }

    ~IdleBench()
    {
        world.stopDelivering();
        window = nullptr;
    }

private:
    /** The main component's main view, shown at the end of its sync. */
    bool showMainView()
    {
        if (runUntil ([this] { return shownMainView (*main) != nullptr; }, 60000))
            return true;
        std::printf ("no main view showed within 60 s of the link finding the device\n");
        return false;
    }

    int durationMs;
    EmulatedEditorWorld world;
    std::unique_ptr<TK370Application::MainWindow> window;
    MainComponent* main = nullptr;
};
} // namespace

int main (int argc, char** argv)
{
    TestDisplay::keepOffUnchosenDisplays();
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || juce::String (display) == "no-display")
    {
        std::fprintf (stderr,
                      "strovane_idle_bench shows a window: run it on a display (scripts/bench-idle.sh)\n");
        return 1;
    }
    const int measureSeconds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 30;

    auto home = makePrivateHome ("strovane-bench-home-");
    bool ran = false;
    {
        juce::ScopedJuceInitialiser_GUI juce;
#if JUCE_DEBUG
        std::printf (
            "a Debug build: these figures are not the editor's; build with CMAKE_BUILD_TYPE=Release\n");
#endif
        {
            IdleBench bench (measureSeconds * 1000);
            ran = bench.run();
        }
        juce::DeletedAtShutdown::deleteAll();
    }
    home.deleteRecursively();
    return ran ? 0 : 1;
}
