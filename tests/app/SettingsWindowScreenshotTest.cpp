// The settings window as the player sees it, each page in both languages at both scales, title bar
// and all, written to build/test-output/.
#include "app/MainView.h"
#include "app/SettingsWindow.h"
#include "support/InputDriver.h"
#include "support/MainViewFixture.h"
#include "support/ModalSteps.h"
#include "support/ScreenCase.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest.h>

namespace
{
// Joins the main view fixture with the parameter interface, so each run builds its view at one
// scale and in one language. The two overrides below only pass on what GetParam() holds.
class SettingsWindowScreenshots : public MainViewFixture<>, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    float scale() const override { return GetParam().scale; }
    std::optional<UiLanguage> language() const override { return GetParam().language; }
};

TEST_P (SettingsWindowScreenshots, EveryPage)
{
    InputDriver player;
    // Indexed by page number, so the order and count must follow SettingView's pages; the name
    // also ends up in the picture's file name.
    const char* const names[] = { "general", "about", "firmware", "help", "releasenotes" };
    for (int page = 0; page < SettingView::numberOfPages; ++page)
    {
        SCOPED_TRACE (names[page]);
        // The step is queued before the window opens and allRan() is asked after
        // showSettingsWindow has returned, so a window that never appeared fails the test. The
        // page is captured by value, the rest by reference.
        ModalSteps steps;
        steps.then (
            [&, page] (juce::Component& window)
            {
                auto* settings = dynamic_cast<SettingsWindow*> (&window);
                ASSERT_NE (settings, nullptr);
                // No menu entry opens the help and release-notes pages: they are asked for directly.
                if (page > SettingView::firmwarePageIndex)
                    settings->showPage (page);
                player.settle();
                auto* shown = settings->getSettingView().getPage (page);
                EXPECT_TRUE (shown->isShowing());
                // The page's parent is measured, not the page, so a page larger than its parent
                // still passes.
                EXPECT_TRUE (
                    settings->getScreenBounds().contains (shown->getParentComponent()->getScreenBounds()));
                EXPECT_TRUE (TestHostWindow::screenshotOf (window, juce::String ("settings-window-") +
                                                                       names[page] + "-" +
                                                                       caseName (GetParam()))
                                 .existsAsFile());
                settings->closeButtonPressed();
            });
        // Later pages are capped to the firmware page here, and the step then moves on with
        // showPage.
        view->showSettingsWindow (juce::jmin (page, (int) SettingView::firmwarePageIndex));
        EXPECT_TRUE (steps.allRan());
        view->closeToolWindows();
    }
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, SettingsWindowScreenshots, everyScreenCase(),
                          screenCaseTestName);
} // namespace
