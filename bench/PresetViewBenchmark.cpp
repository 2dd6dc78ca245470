// A preset change made on the device, shown in the module chain strip, the effect list and the
// parameter panel: for every preset of both banks, the editor's time from the device's selection
// reaching the link to one paint of the three views at the main view's places.
//
// The connect-time sync first reads the device's presets into the model; the device's presets are
// varied beforehand (chain order rotated and effects taken across the catalogue), so that the module
// in front, and with it the list and the panel shown, changes from preset to preset. Then, per
// preset: the device selects it; the timed part delivers the selection (the dispatcher decodes, the
// model takes the stored preset), the main view's refresh of the three views (posted on the
// selection notice as the main view posts it), the layouts the refresh makes and one paint of the
// whole view into an image. No window is opened: it runs headless.
//
// Reported per pass and scale: median and worst of the editor thread's CPU time (less what the
// emulated device spends answering), of the process's CPU time and of the wall time, and the
// median of each phase.
//
//     strovane_preset_view_bench [passes]        (default 2 passes at each of the scales 1.0 and 0.8)

#include "controls/ControlSupport.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"
#include "support/DevicePresetRecord.h"
#include "support/MessageLoop.h"
#include "support/PrivateHome.h"
#include "support/TestDisplay.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"
#include "support/TransferFixture.h"
#include "support/TransferOwners.h"
#include "views/ChainScrollView.h"
#include "views/ModuleView.h"
#include "views/NormalView.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr int presetSelectedByDeviceCommand = 4;

double cpuSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** The three clocks at one moment. */
struct Clocks
{
    double thread = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    double process = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    double wall = wallSeconds();
};

struct Timing
{
    double editorCpu = 0;  // the thread's CPU less the device's answering
    double processCpu = 0; // every thread of the process, the device's answering included
    double wall = 0;
    double deliver = 0; // editor CPU of each phase
    double refresh = 0;
    double paint = 0;
    int patch = 0;     // bank x 99 + slot
    int shownCode = 0; // the effect the panel showed
};

/** The main view's background and its three editing views at their places, as the test host holds
    them, but in no window: painted into an image of the view's size. */
class HeadlessMainView : public juce::Component, public MIDIListener
{
public:
    HeadlessMainView()
    {
        setOpaque (true);
        setBounds (TestHostWindow::viewBounds (ConstVar::getInstance()->getUiScale()));
        placeView (strip, TestHostWindow::Place::strip);
        placeView (list, TestHostWindow::Place::list);
        placeView (panel, TestHostWindow::Place::panel);
        image = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        MIDIMSGProcess::getInstance()->addListener (this);
    }

    ~HeadlessMainView() override
    {
        if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
            dispatcher->removeListener (this);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff1c1c1c));
        ControlSupport::drawStretched (g, ControlSupport::resourceFileImage ("Background/background.png"),
                                       getLocalBounds());
    }

    // As the main view: the selection notice posts its command, whose handler refreshes.
    void presetSelectedByDevice() override { postCommandMessage (presetSelectedByDeviceCommand); }

    void handleCommandMessage (int commandId) override
    {
        if (commandId == presetSelectedByDeviceCommand)
            refreshAll();
    }

    /** The main view's refresh of the strip, the list and the panel from the current preset: the
        effect shown is the one of the module in the chain's first place. */
    void refreshAll()
    {
        const auto start = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        refreshViews();
        lastRefreshCpu = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - start;
        ++refreshes;
    }

    void refreshViews()
    {
        auto* preset = PresetManager::getInstance()->getCurrentPreset();
        auto* entry = frontEntry (*preset);
        shownCode = entry != nullptr ? entry->code : 0;

        auto& cells = strip.getStrip();
        cells.selectModule (entry != nullptr ? moduleIndexOf (entry->moduleName) : -1);
        cells.reloadEffectList (entry);
        cells.updateFromPreset (preset);
        cells.layoutCells (positionsOf (*preset));

        if (entry != nullptr)
        {
            auto& catalogue = *DataManager::getInstance();
            list.setModule (catalogue.getAlgorithms (entry->moduleName),
                            catalogue.indexOfAlgorithmCode (entry->moduleName, entry->code));
        }
        panel.setAlgorithm (entry);
        panel.updateFromPreset (preset);
        repaint();
    }

    void paintOnce()
    {
        juce::Graphics g (image);
        paintEntireComponent (g, true);
    }

    const juce::Image& getImage() const noexcept { return image; }

    ChainScrollView strip;
    ModuleView list;
    NormalView panel { nullptr };
    int refreshes = 0;
    double lastRefreshCpu = 0;
    int shownCode = 0;

private:
    void placeView (juce::Component& view, TestHostWindow::Place place)
    {
        addAndMakeVisible (view);
        view.setBounds (TestHostWindow::placeBounds (place, getWidth(), getHeight()));
    }

    static AlgorithmModel* frontEntry (PresetModel& preset)
    {
        auto& catalogue = *DataManager::getInstance();
        for (int m = 0; m < ModuleIndex::count; ++m)
        {
            const auto name = moduleNameAt (m);
            if (preset.getModulePosition (name) != 0)
                continue;
            const int code = ValueText::toInt (preset.getModuleTree (name), SharedKeys::effectCode);
            return catalogue.getAlgorithms (name)[catalogue.indexOfAlgorithmCode (name, code)];
        }
        return nullptr;
    }

    static CollectionView::Positions positionsOf (PresetModel& preset)
    {
        CollectionView::Positions positions {};
        for (int m = 0; m < ModuleIndex::count; ++m)
            positions[(size_t) m] = preset.getModulePosition (moduleNameAt (m));
        return positions;
    }

    juce::Image image;
};

/** Chain order rotated by the patch number, effects taken across each module's catalogue list. */
void varyDevicePresets (DeviceState& state)
{
    namespace Record = DevicePresetRecord;
    auto& catalogue = *DataManager::getInstance();
    for (int bank = 0; bank < DeviceState::bankCount; ++bank)
        for (int slot = 0; slot < DeviceState::slotsPerBank; ++slot)
        {
            auto& record = state.banks[(size_t) bank][(size_t) slot];
            const int patch = bank * DeviceState::slotsPerBank + slot;
            for (int m = 0; m < ModuleIndex::count; ++m)
            {
                Record::write16 (record, Record::positionOffset + 2 * m, (m + patch) % ModuleIndex::count);
                auto& algorithms = catalogue.getAlgorithms (moduleNameAt (m));
                if (! algorithms.isEmpty())
                    Record::write32 (
                        record, Record::codeOffset + 4 * m,
                        (juce::uint32) algorithms[(patch / ModuleIndex::count + 3 * m) % algorithms.size()]
                            ->code);
            }
        }
}

/** The machine's load averages (1, 5 and 15 minutes), where the system tells them. */
juce::String loadAverages()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/loadavg").loadFileAsString(), true);
    return fields.size() >= 3 ? fields[0] + " " + fields[1] + " " + fields[2] : juce::String ("unknown");
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

double worst (const std::vector<double>& values)
{
    return *std::max_element (values.begin(), values.end());
}

/** The tests' fixture driven by hand: the connected emulated device, the dispatcher and the model. */
class PresetViewBench : public TransferFixture
{
public:
    void TestBody() override {}

    /** Runs the passes at the scale; false when the sync or a selection went wrong. */
    bool run (float scale, int passes)
    {
        SetUp();
        bool ok = syncVariedPresets();
        if (ok)
        {
            ConstVar::getInstance()->setUiScale (scale);
            {
                HeadlessMainView view;
                view.refreshAll();
                view.paintOnce();
                for (int pass = 1; pass <= passes && ok; ++pass)
                    ok = runPass (view, scale, pass);
                if (ok)
                    writePicture (view, scale);
            }
            ConstVar::getInstance()->setUiScale (1.0f);
        }
        TearDown();
        return ok;
    }

private:
    bool syncVariedPresets()
    {
        varyDevicePresets (whole().state());
        SyncOwner owner;
        owner.beginSync();
        exchange();
        if (owner.results != std::vector<int> { 259 })
        {
            std::printf ("the connect-time sync did not complete\n");
            return false;
        }
        MessageLoop::dispatchPending();
        takeSent();
        return true;
    }

    bool runPass (HeadlessMainView& view, float scale, int pass)
    {
        std::vector<Timing> timings;
        for (int bank = 0; bank < DeviceState::bankCount; ++bank)
            for (int slot = 0; slot < DeviceState::slotsPerBank; ++slot)
            {
                Timing timing;
                timing.patch = bank * DeviceState::slotsPerBank + slot;
                if (! showDeviceSelection (view, bank, slot, timing))
                {
                    std::printf ("preset %d-%02d was not shown\n", bank, slot);
                    return false;
                }
                timings.push_back (timing);
            }
        report (timings, scale, pass);
        return true;
    }

    bool showDeviceSelection (HeadlessMainView& view, int bank, int slot, Timing& timing)
    {
        const int refreshesBefore = view.refreshes;
        whole().selectPreset (bank, slot);
        device->setTimingAnswers (true);

        const Clocks start;
        exchange(); // delivered, decoded, the model's preset replaced, the refresh posted and run
        MessageLoop::dispatchPending(); // anything the refresh posted
        const Clocks refreshed;
        view.paintOnce();
        const Clocks painted;

        const double deviceCpu = (double) device->getAnsweringCpuNanos() * 1e-9;
        device->setTimingAnswers (false);
        timing.processCpu = painted.process - start.process;
        timing.wall = painted.wall - start.wall;
        timing.editorCpu = painted.thread - start.thread - deviceCpu;
        timing.paint = painted.thread - refreshed.thread;
        timing.refresh = view.lastRefreshCpu;
        timing.shownCode = view.shownCode;
        timing.deliver = refreshed.thread - start.thread - deviceCpu - view.lastRefreshCpu;

        auto* preset = model().getCurrentPreset();
        return view.refreshes == refreshesBefore + 1 && preset != nullptr &&
               preset->getIntValue (SharedKeys::ppBank) == bank &&
               preset->getIntValue (SharedKeys::ppID) == slot && takeSent().empty();
    }

    static void report (const std::vector<Timing>& timings, float scale, int pass)
    {
        std::vector<double> editor, process, wall, deliver, refresh, paint;
        for (const auto& t : timings)
        {
            editor.push_back (t.editorCpu * 1e3);
            process.push_back (t.processCpu * 1e3);
            wall.push_back (t.wall * 1e3);
            deliver.push_back (t.deliver * 1e3);
            refresh.push_back (t.refresh * 1e3);
            paint.push_back (t.paint * 1e3);
        }
        std::printf ("%5.1f %4d %8zu  %7.2f %7.2f  %7.2f %7.2f  %7.2f %7.2f   %7.2f %7.2f %7.2f\n",
                     (double) scale, pass, timings.size(), median (editor), worst (editor), median (process),
                     worst (process), median (wall), worst (wall), median (deliver), median (refresh),
                     median (paint));
        const auto slowest =
            std::max_element (timings.begin(), timings.end(),
                              [] (const auto& a, const auto& b) { return a.editorCpu < b.editorCpu; });
        std::printf ("      slowest: preset %d-%02d, effect 0x%08X\n",
                     slowest->patch / DeviceState::slotsPerBank, slowest->patch % DeviceState::slotsPerBank,
                     (unsigned) slowest->shownCode);
        const bool met = median (editor) < 5.0 && worst (editor) < 16.0;
        std::printf ("      goal (editor CPU median under 5 ms, worst under 16 ms): %s\n",
                     met ? "met" : "NOT met");
    }

    static void writePicture (HeadlessMainView& view, float scale)
    {
        const auto name = juce::String ("preset-view-bench-") + (scale < 1.0f ? "0.8" : "1.0") + ".png";
        auto file = TestPaths::testOutputFolder().getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (view.getImage(), stream);
    }
};
} // namespace

int main (int argc, char** argv)
{
    TestDisplay::keepOffEveryDisplay();
    const int passes = argc > 1 ? std::max (1, std::atoi (argv[1])) : 2;

    auto home = makePrivateHome ("strovane-bench-home-");

    int failures = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
#if JUCE_DEBUG
        std::printf (
            "a Debug build: these times are not the editor's; build with CMAKE_BUILD_TYPE=Release\n");
#endif
        std::printf ("machine load averages before the runs: %s\n", loadAverages().toRawUTF8());
        std::printf ("A device-side preset change shown in the strip, list and panel, every preset of both "
                     "banks, headless (times in ms)\n");
        std::printf ("%5s %4s %8s  %15s  %15s  %15s   %23s\n", "", "", "", "editor CPU", "process CPU",
                     "wall", "editor CPU medians");
        std::printf ("%5s %4s %8s  %7s %7s  %7s %7s  %7s %7s   %7s %7s %7s\n", "scale", "pass", "presets",
                     "median", "worst", "median", "worst", "median", "worst", "deliver", "refresh", "paint");
        for (const float scale : { 1.0f, 0.8f })
        {
            PresetViewBench bench;
            if (! bench.run (scale, passes))
                ++failures;
        }
        std::printf ("machine load averages after the runs: %s\n", loadAverages().toRawUTF8());
        juce::DeletedAtShutdown::deleteAll();
    }
    home.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
