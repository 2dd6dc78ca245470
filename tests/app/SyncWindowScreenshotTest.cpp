/*
 * Pictures the sync's progress window while the sync is stopped half-way. A fault planted in the
 * simulated device holds back one reply, so connecting and syncing comes to rest at a known step
 * and the window can be measured and drawn. Releasing the reply lets the sync run on, and the
 * window must then be gone.
 */
#include "app/MainComponent.h"
#include "support/EditorWorld.h"
#include "support/TransferStageCodes.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

namespace
{
struct ScreenCase
{
    UiLanguage language;
    float scale;
};

juce::String caseName (const ScreenCase& c)
{
    // One decimal is kept, so English at 0.8 becomes "en-0.8" and Chinese at 1.0 becomes "zh-1.0".
    return juce::String (c.language == UiLanguage::chinese ? "zh" : "en") + "-" + juce::String (c.scale, 1);
}

/** The sync's progress window over the connected screen as the player sees it, part-way through
    the sync, in both languages and at both scales. */
class SyncWindowScreenshots : public ::testing::TestWithParam<ScreenCase>
{
};

TEST_P (SyncWindowScreenshots, TheUpdatingWindowOverTheConnectedScreen)
{
    EditorWorld::Options options;
    options.scale = GetParam().scale;
    options.language = GetParam().language;
    EditorWorld editor (options);
    ASSERT_TRUE (editor.host.isReady());
    // Held at step 100 of 285: the bar shows its place.
    editor.device().faults().add (TransferStageCodes::storedHeader, DeviceFault::late, 1, 79);
    editor.connectAndSync();

    auto& main = editor.main();
    auto* window = main.getSyncWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->current.load(), 100);
    // 100 / 285 is about 0.351; the tolerance of 0.01 is a little under three steps of 1 / 285.
    EXPECT_NEAR (window->fraction.load(), 100.0f / 285.0f, 0.01f);
    auto* alert = window->getAlertWindow();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), GetParam().language == UiLanguage::chinese
                                     ? juce::String (juce::CharPointer_UTF8 ("正在更新..."))
                                     : juce::String ("Updating..."));
    EXPECT_TRUE (main.getConnectedView().isShowing());
    EXPECT_TRUE (editor.host.getView().getScreenBounds().contains (alert->getScreenBounds()))
        << "the window lies over the editor";

    // The bar follows the window's thread at the framework's next refreshes.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_TRUE (editor.host.screenshot ("sync-updating-" + caseName (GetParam())).existsAsFile());

    editor.device().releaseHeld();
    editor.pump();
    // Asked through the main component, since the pointer taken earlier may no longer be followed.
    EXPECT_EQ (main.getSyncWindow(), nullptr);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "en-0.8" is turned
// into "en_0_8".
INSTANTIATE_TEST_SUITE_P (
    LanguagesAndScales, SyncWindowScreenshots,
    ::testing::Values (ScreenCase { UiLanguage::english, 1.0f }, ScreenCase { UiLanguage::english, 0.8f },
                       ScreenCase { UiLanguage::chinese, 1.0f }, ScreenCase { UiLanguage::chinese, 0.8f }),
    [] (const auto& info)
    { return caseName (info.param).replace ("-", "_").replace (".", "_").toStdString(); });
} // namespace
