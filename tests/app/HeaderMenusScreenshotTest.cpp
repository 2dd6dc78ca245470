/*
 * Opens the settings menu, its Help and Language submenus and the export menu with simulated
 * input, checks their entries and positions, and saves a screenshot of each state. The fixture
 * shows the main view at the scale and language of the current case, and a driver created once the
 * view is up does the clicking and hovering. The test body runs in a fixed order: the settings
 * menu must be open before its submenus can be hovered, and it is dismissed before the export
 * button is clicked. Menus are real desktop windows, so position checks walk the desktop's
 * components instead of the view's children.
 */
#include "app/MainView.h"

#include "support/InputDriver.h"
#include "support/MainViewFixture.h"
#include "support/ScreenCase.h"

#include <gtest/gtest.h>

namespace
{
/** The header's menus as the player opens them over the main view, from the real desktop: the
    settings menu with each of its submenus, and the export menu of the preset bar. */
class HeaderMenusScreenshots : public MainViewFixture<>, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    float scale() const override { return GetParam().scale; }
    std::optional<UiLanguage> language() const override { return GetParam().language; }

    void viewShown() override { player = std::make_unique<InputDriver>(); }

    // Menus are dismissed and pending events settled while the driver and the view still exist;
    // the base class takes the view down last. The null check covers a set-up that ended before
    // viewShown() ran.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (player != nullptr)
            player->settle();
        player.reset();
        MainViewFixture::TearDown();
    }

    juce::File shoot (const juce::String& what) const
    {
        return host->screenshotWithOverhang ("header-" + what + "-" + caseName (GetParam()));
    }

    /** Every open menu window lies on the screen and starts at or beside its button's place. */
    void expectMenusOnTheScreen (juce::Component& target)
    {
        // Passing true limits the area to the displays' usable parts, so a menu reaching under a
        // task bar or dock fails too.
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* window = juce::Desktop::getInstance().getComponent (i))
                if (window->isShowing() && window->getName() == "menu")
                {
                    const auto area = window->getScreenBounds();
                    EXPECT_TRUE (screen.contains (area)) << area.toString();
                    // Just the top edges are compared: a menu may open beside its button or below
                    // it, but not start higher.
                    EXPECT_GE (area.getY(), target.getScreenBounds().getY()) << area.toString();
                }
    }

    std::unique_ptr<InputDriver> player;
};

TEST_P (HeaderMenusScreenshots, SettingsMenuWithItsSubmenusAndTheExportMenu)
{
    boxes.reset(); // the desktop's own menus
    const auto tr = [] (const char* text) { return juce::translate (text); };

    player->click (*view->getButton ("set"));
    ASSERT_NE (player->openMenu(), nullptr);
    EXPECT_EQ (player->menuItemTexts(),
               (juce::StringArray { tr ("Global Settings"), tr ("Firmware Update"), tr ("Help"),
                                    tr ("Language"), tr ("About Tramesko"), tr ("Software History") }));
    auto& set = *view->getButton ("set");
    expectMenusOnTheScreen (set);
    EXPECT_TRUE (shoot ("settings-menu").existsAsFile());

    for (const auto* submenu : { "Help", "Language" })
    {
        auto* item = player->findMenuItem (tr (submenu));
        ASSERT_NE (item, nullptr) << submenu;
        player->moveTo (*item);
        // A submenu opens after a short hover, not at once, so the message loop runs for 300 ms
        // with the pointer resting on the item.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        player->settle();
        // Neither "Feedback" nor "Chinese" is among the six top-level entries compared above, so
        // finding one shows that the submenu itself has opened.
        ASSERT_NE (player->findMenuItem (tr (juce::String (submenu) == "Help" ? "Feedback" : "Chinese")),
                   nullptr)
            << submenu << " open";
        expectMenusOnTheScreen (set);
        EXPECT_TRUE (shoot ("settings-" + juce::String (submenu).toLowerCase()).existsAsFile());
    }
    juce::PopupMenu::dismissAllActiveMenus();
    player->settle();

    auto& bar = view->getPresetTable().getControllerBar();
    player->click (bar.getExportButton());
    ASSERT_NE (player->openMenu(), nullptr);
    EXPECT_EQ (player->menuItemTexts(),
               (juce::StringArray { tr ("Export One Patch"), tr ("Export All Patches") }));
    expectMenusOnTheScreen (bar);
    EXPECT_TRUE (view->getScreenBounds().contains (player->openMenu()->getScreenBounds()));
    EXPECT_TRUE (shoot ("export-menu").existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, HeaderMenusScreenshots, everyScreenCase(), screenCaseTestName);
} // namespace
