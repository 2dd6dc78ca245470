/*
 * Checks a toggle button in its two forms, built from element attributes or from a pair of image
 * names, and how it picks and places its picture. The picture's name follows from the toggle
 * state, the style field and a module name kept in the component's properties; the tests change
 * these one at a time on a live control.
 */
#include "controls/DVSwitch.h"

#include "foundation/SharedKeys.h"
#include "support/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<DVSwitch> makeSwitch (const juce::String& attributes)
{
    return makeFromElement<DVSwitch> ("Switch", attributes);
}
} // namespace

// Name, ids and default: ControlElementTest.
TEST (DVSwitchTest, BuiltFromAnElement)
{
    auto control = makeSwitch ("Name=\"Sync\" SubType=\"Power\" default=\"1\" idx=\"3\" ID=\"5\"");
    EXPECT_EQ (control->style, fromElement);
    EXPECT_EQ (control->subType, "Power");
    EXPECT_TRUE (control->getToggleState());
    EXPECT_TRUE (control->getClickingTogglesState());

    // Without a default attribute the switch starts on.
    EXPECT_TRUE (makeSwitch ("")->getToggleState());
}

TEST (DVSwitchTest, BuiltFromImageNames)
{
    DVSwitch control ("on_png", "off_png");
    EXPECT_EQ (control.style, fromImageNames);
    EXPECT_EQ (control.onImageName, "on_png");
    EXPECT_EQ (control.offImageName, "off_png");
    EXPECT_FALSE (control.getToggleState());
    EXPECT_EQ (control.getParamId(), -2);
}

TEST (DVSwitchTest, PictureFollowsStateStyleAndModule)
{
    auto control = makeSwitch ("Name=\"Trail\"");
    EXPECT_EQ (control->getImageName(), "home_btn_switch_on_png");
    control->setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (control->getImageName(), "home_btn_switch_off_png");

    control->getProperties().set (SharedKeys::moduleName, "DLY");
    EXPECT_EQ (control->getImageName(), "home_btn_module_off_png");
    control->setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (control->getImageName(), "home_btn_module_dly_png");

    // The style wins over the module name, which is still set at this point.
    control->style = settingsCheckBox;
    EXPECT_EQ (control->getImageName(), "setting_btn_selected_png");
    control->setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (control->getImageName(), "setting_btn_select_png");
}

TEST (DVSwitchTest, PictureAreaBesideTheName)
{
    auto named = makeSwitch ("Name=\"Bright\"");
    named->setSize (300, 20);
    EXPECT_EQ (named->getImageArea(), juce::Rectangle<int> (76, 0, 76, 20));
    named->setSize (300, 40);
    // The height stops at 28 and the picture is centred: (40 - 28) / 2 = 6.
    EXPECT_EQ (named->getImageArea(), juce::Rectangle<int> (76, 6, 76, 28));
    {
        const ScopedUiScale scale (0.8f);
        // The scale is read on each call, not when the switch is built: 76 * 0.8 = 60.8, 28 * 0.8
        // = 22.4 and (40 - 22.4) / 2 = 8.8, each cut to whole pixels.
        EXPECT_EQ (named->getImageArea(), juce::Rectangle<int> (60, 8, 60, 22));
    }

    auto unnamed = makeSwitch ("");
    unnamed->setSize (50, 24);
    EXPECT_EQ (unnamed->getImageArea(), juce::Rectangle<int> (0, 0, 50, 24));
}

TEST (DVSwitchTest, ClickToggles)
{
    auto control = makeSwitch ("Name=\"Bright\"");
    control->setToggleState (false, juce::dontSendNotification);
    juce::Component parent;
    parent.setSize (300, 40);
    parent.addAndMakeVisible (*control);
    control->setBounds (0, 0, 300, 40);
    control->triggerClick();
    // triggerClick posts a message instead of toggling at once.
    deliverPendingMessages();
    EXPECT_TRUE (control->getToggleState());
}
