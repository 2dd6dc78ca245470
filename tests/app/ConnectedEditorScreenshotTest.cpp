#include "app/MainComponent.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "support/DevicePresetRecord.h"
#include "support/EditorWorld.h"
#include "support/Pixels.h"
#include "support/ScreenCase.h"
#include "support/TransferStageCodes.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

namespace
{
/** A first run in the chosen language: the look has taken the language, the marker is gone
    again, so the sync's end places the tips. */
void forgetTheTips()
{
    auto settings = openSettings();
    settings->getUserSettings()->removeValue (SharedKeys::license);
    settings->getUserSettings()->saveIfNeeded();
}

/** The device's current preset, stored in slot 3 of the first bank under a name. */
void prepareCurrentPreset (DeviceState& state)
{
    state.currentBank = 0;
    state.currentSlot = 3;
    DevicePresetRecord::writeText (state.banks[0][3], DevicePresetRecord::nameOffset,
                                   DevicePresetRecord::nameLength, "Warm Lead");
    state.currentPreset = state.banks[0][3];
}

/** The overlay's own pixel is its dark veil: plain black, dimming the screen below most. */
bool underTheDarkVeil (const juce::Image& tips, juce::Point<int> spot)
{
    const auto pixel = tips.getPixelAt (spot.x, spot.y);
    return pixel.getFloatAlpha() > 0.6f && pixel.getBrightness() < 0.05f;
}

/** The areas the tips point at, with the main view's components that fill them. */
std::vector<std::pair<const char*, juce::Component*>> pointedAreas (MainView& view)
{
    return { { "drum panel", &view.getDrumView() },      { "menu button", view.getButton ("set") },
             { "preset table", &view.getPresetTable() }, { "chain strip", &view.getChain() },
             { "effect list", &view.getEffectList() },   { "parameter panel", &view.getParameterPanel() } };
}

/** Every corner of the areas, a few pixels in, lies under the tips' lighter veil or their rim,
    never under the dark veil around them: the picture's highlights fall on the components at this
    size. */
void expectTheHighlightsOnTheirComponents (DemoVersionTip& tips, MainView& view)
{
    const auto picture = render (tips);
    constexpr int inset = 6;
    for (const auto& [what, component] : pointedAreas (view))
    {
        ASSERT_NE (component, nullptr) << what;
        const auto area = tips.getLocalArea (&view, component->getBounds()).reduced (inset);
        for (const auto corner :
             { area.getTopLeft(), area.getTopRight().translated (-1, 0),
               area.getBottomLeft().translated (0, -1), area.getBottomRight().translated (-1, -1) })
            EXPECT_FALSE (underTheDarkVeil (picture, corner))
                << what << " " << component->getBounds().toString() << " at " << corner.toString();
    }
}

/** The editor against the emulated device as a first-run player sees it: the sync's "Updating..."
    window over the connected screen, then the main view with the synced preset under the tips,
    then without them after Skip; in both languages and at both scales.

    The sync window is its own top-level window: the host's snapshot composes it over the main
    component at its place on the desktop, as the window manager shows it. */
class ConnectedEditorScreenshots : public ::testing::TestWithParam<ScreenCase>
{
};

TEST_P (ConnectedEditorScreenshots, SyncWindowThenTheMainViewWithAndWithoutTheTips)
{
    EditorWorld::Options options;
    options.scale = GetParam().scale;
    options.language = GetParam().language;
    EditorWorld editor (options);
    ASSERT_TRUE (editor.host.isReady());
    forgetTheTips();
    prepareCurrentPreset (editor.device().state());
    // Held at step 100 of 285: the bar shows its place.
    editor.device().faults().add (TransferStageCodes::storedHeader, DeviceFault::late, 1, 79);
    editor.connectAndSync();
    const auto name = caseName (GetParam());

    auto& main = editor.main();
    auto* window = main.getSyncWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->current.load(), 100);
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
    EXPECT_TRUE (editor.host.screenshot ("sync-updating-" + name).existsAsFile());

    editor.device().releaseHeld();
    editor.pump();
    ASSERT_TRUE (editor.waitForProgressWindowsToEnd());
    EXPECT_EQ (main.getSyncWindow(), nullptr);
    auto* view = main.getMainView();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getNameLabel().getText(), "Warm Lead");
    EXPECT_EQ (view->getPatchLabel().getText(), "P04");

    auto& tips = main.getTipsOverlay();
    ASSERT_TRUE (tips.isShowing());
    EXPECT_EQ (tips.getBounds(), view->getLocalBounds());
    expectTheHighlightsOnTheirComponents (tips, *view);
    EXPECT_TRUE (editor.host.screenshot ("mainview-tips-" + name).existsAsFile());

    editor.player.click (tips.getSkipButton());
    EXPECT_FALSE (tips.isShowing());
    EXPECT_TRUE (editor.host.screenshot ("mainview-synced-" + name).existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, ConnectedEditorScreenshots, everyScreenCase(),
                          screenCaseTestName);
} // namespace
