// The tool windows as the player sees them, in both languages at both scales: each window drawn
// with its title bar, written to build/test-output/.
#include "app/MainView.h"
#include "support/DevicePresetRecord.h"
#include "support/InputDriver.h"
#include "support/MainViewFixture.h"
#include "support/ModalSteps.h"
#include "support/ScreenCase.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace Record = DevicePresetRecord;

class ToolWindowScreenshots : public MainViewFixture<>, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    float scale() const override { return GetParam().scale; }
    std::optional<UiLanguage> language() const override { return GetParam().language; }
    // The name is written into the stored slot before that slot is copied to the current preset;
    // in the other order the current preset would lack it. Slot 3 is used in all three places so
    // that they agree.
    void prepareDevice (DeviceState& state) override
    {
        state.currentSlot = 3;
        Record::writeText (state.banks[0][3], Record::nameOffset, Record::nameLength, "Warm Lead");
        state.currentPreset = state.banks[0][3];
    }
};

TEST_P (ToolWindowScreenshots, TheExpFootswitchNameAndLoadIrWindows)
{
    InputDriver player;
    // Each entry pairs the word used in the file name with the call that opens the window; the
    // calls run later, one per pass of the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> windows {
        { "exp", [&] { view->showExpSettingsWindow(); } },
        { "footswitch", [&] { view->showFootswitchWindow(); } },
        { "presetname", [&] { view->showPresetNameWindow (TRANS ("Save"), *view->getCurrentPreset()); } },
        { "irrename", [&] { view->showRenameIRWindow ("Oak Room", 0x0A100002); } },
        { "clonerename", [&] { view->showRenameCloneWindow ("Clone 3", 0x0F000002); } },
        { "loadir", [&] { view->showLoadIRWindow(); } },
    };
    for (const auto& [name, open] : windows)
    {
        SCOPED_TRACE (name);
        ModalSteps steps;
        // Queued before open(), so that it is waiting when the window appears. The file name is
        // built in the capture itself because name is a structured binding, which a lambda could
        // not capture directly before C++20.
        steps.then (
            [&, fileName = juce::String ("toolwindow-") + name + "-" +
                           caseName (GetParam())] (juce::Component& window)
            {
                player.settle();
                EXPECT_TRUE (TestHostWindow::screenshotOf (window, fileName).existsAsFile());
                // A cast to a reference throws if the window is of another kind, so a wrong window
                // cannot pass unnoticed.
                dynamic_cast<juce::DocumentWindow&> (window).closeButtonPressed();
            });
        open();
        EXPECT_TRUE (steps.allRan());
        // Clears what this entry opened before the next one begins.
        view->closeToolWindows();
    }
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, ToolWindowScreenshots, everyScreenCase(), screenCaseTestName);
} // namespace
