/*
 * Builds a combo control from XML text and checks that its item list acts as a slider: item n has
 * value n, so the range runs from 0 to the item count less one. Menu choices and wheel turns both
 * end in that value, and the shown name is looked up from it. The value changes at once but
 * listeners are told by a posted message, so tests deliver pending messages before they count
 * reports. Menus and translations are global, so they are cleared after use.
 */
#include "controls/DVCombox.h"

#include "foundation/SharedKeys.h"
#include "support/ControlTestSupport.h"
#include "support/DesktopTurn.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
const char* const modeElement = "<Combox Name=\"Mode\" ID=\"7\" idx=\"4\" default=\"1\" CenterX=\"100\" "
                                "CenterY=\"50\" SizeW=\"120\" SizeH=\"30\">"
                                "<Item Name=\"Low Pass\" Image=\"lp.png\"/><Item Name=\"Band Pass\"/>"
                                "<Item Name=\"High Pass\"/><Item/></Combox>";

// The parsed element lasts only until this function returns, so the control has to take what it
// needs while it is being constructed.
std::unique_ptr<DVCombox> makeCombox (const juce::String& text = modeElement)
{
    auto element = parseElement (text);
    return std::make_unique<DVCombox> (*element);
}

// Its menus are real windows on the desktop: they would take the focus from another test process's.
struct DVComboxTest : ::testing::Test
{
    // Closes a menu that a test left open, so that the next one starts with none.
    void TearDown() override { juce::PopupMenu::dismissAllActiveMenus(); }

    DesktopTurn turn;
};
} // namespace

// Name, ids, default and range fields: ControlElementTest.
TEST_F (DVComboxTest, ReadsItsItemsAndPlacesItsGroup)
{
    auto box = makeCombox();
    // The item with no attributes counts too: four items make the range 0 to 3, and its name is
    // empty.
    ASSERT_EQ (box->items.size(), 4);
    EXPECT_EQ (box->items[0]->name, "Low Pass");
    EXPECT_EQ (box->items[0]->image, "lp.png");
    EXPECT_EQ (box->items[3]->name, "");
    EXPECT_FALSE (box->items[0]->isVisible());

    EXPECT_DOUBLE_EQ (box->getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (box->getMaximum(), 3.0);
    EXPECT_DOUBLE_EQ (box->getInterval(), 1.0);
    EXPECT_DOUBLE_EQ (box->getValue(), 0.0); // the first item until the panel sets the parameter
    EXPECT_EQ (box->getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (box->getShownItemName(), "Low Pass");
    // The slider's own text is the plain number; the item's name comes from getShownItemName
    // instead.
    EXPECT_EQ (box->getTextFromValue (2.0), "2");
    EXPECT_FLOAT_EQ (box->toDeviceValue (2.0f), 2.0f);

    // CenterX is the middle, so the left edge is 100 - 120 / 2 = 40. CenterY is used as the top
    // edge as it stands, hence 50 and not 35.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (40, 50, 120, 30));
    juce::GroupComponent* group = nullptr;
    for (auto* child : box->getChildren())
        if (auto* found = dynamic_cast<juce::GroupComponent*> (child))
            group = found;
    ASSERT_NE (group, nullptr);
    EXPECT_EQ (group->getName(), "group");
    EXPECT_EQ (group->getText(), "Mode");
    EXPECT_TRUE (group->getBounds().isEmpty());
    EXPECT_EQ (group->findColour (juce::GroupComponent::outlineColourId), juce::Colour (0xff5d648c));
    EXPECT_NE (dynamic_cast<NoBordsLookAndFeel*> (&group->getLookAndFeel()), nullptr);
}

TEST_F (DVComboxTest, MissingAttributesAndItems)
{
    auto box = makeCombox ("<Combox/>");
    EXPECT_EQ (box->getParamId(), -1);
    EXPECT_TRUE (box->items.isEmpty());
    // No items gives 0 - 1 = -1. The slider must still rest at 0, and a wheel turn must not move
    // it towards that maximum.
    EXPECT_DOUBLE_EQ (box->deviceMaximum, -1.0);
    EXPECT_DOUBLE_EQ (box->getValue(), 0.0);
    EXPECT_EQ (box->getShownItemName(), "");
    box->setSize (300, 37);
    MouseEvents::turnWheel (*box, { 100.0f, 20.0f }, -1.0f);
    EXPECT_DOUBLE_EQ (box->getValue(), 0.0);
    EXPECT_EQ (box->createMenu().getNumItems(), 0);
}

TEST_F (DVComboxTest, BoxFollowsTheScaleButKeepsItsWidth)
{
    auto box = makeCombox();
    box->setSize (300, 37);
    EXPECT_EQ (box->getBoxBounds(), juce::Rectangle<int> (80, 8, 80, 30));
    const ScopedUiScale scale (1.5f);
    box->setSize (300, 56);
    // The left edge is 80 x 1.5 = 120 and the height 30 x 1.5 = 45, while the width stays 80. The
    // tops agree with (37 - 20) / 2 = 8.5 cut to 8 and (56 - 20) / 2 = 18, where the 20 is not
    // scaled.
    EXPECT_EQ (box->getBoxBounds(), juce::Rectangle<int> (120, 18, 80, 45));
}

TEST_F (DVComboxTest, MenuListsTheItemsThroughTheTranslation)
{
    // The mappings object is owned by JUCE once it is set. It must be in force when the menu is
    // built, because that is when the texts are translated, and it is taken away before the
    // checks.
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: Test\n\"Band Pass\" = \"Bandpass\"\n", false));
    auto box = makeCombox();
    const auto menu = box->createMenu();
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    juce::StringArray texts;
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);
        ids.add (it.getItem().itemID);
        EXPECT_TRUE (it.getItem().isEnabled);
        EXPECT_FALSE (it.getItem().isTicked);
    }
    EXPECT_EQ (texts, juce::StringArray ({ "Low Pass", "Bandpass", "High Pass", "" }));
    // Menu ids start at 1 because JUCE reports 0 when a menu is closed without a choice.
    EXPECT_EQ (ids, juce::Array<int> ({ 1, 2, 3, 4 }));
}

TEST_F (DVComboxTest, OnlyAPressInTheBoxOpensTheMenu)
{
    auto box = makeCombox();
    box->setBounds (0, 0, 300, 37);

    // The box starts at x = 80, so this press is one pixel too far left. dismissAllActiveMenus
    // returns whether a menu was open, which makes it both the probe and the clean-up.
    box->mouseDown (MouseEvents::at (*box, { 79.0f, 20.0f }));
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    box->mouseDown (MouseEvents::at (*box, { 100.0f, 20.0f }));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    deliverPendingMessages();
    EXPECT_DOUBLE_EQ (box->getValue(), 0.0); // dismissed: nothing chosen
}

TEST_F (DVComboxTest, ChosenItemSetsTheValueAsynchronously)
{
    auto box = makeCombox();
    SliderReports reports;
    box->addListener (&reports);

    // Id 3 is the third item and so value 2. The value can be read at once, while the listener
    // hears of it only after the queue has run.
    DVCombox::menuItemChosen (3, box.get());
    EXPECT_DOUBLE_EQ (box->getValue(), 2.0);
    EXPECT_TRUE (reports.changedValues.isEmpty());
    deliverPendingMessages();
    EXPECT_EQ (reports.changedValues, juce::Array<double> ({ 2.0 }));
    EXPECT_EQ (box->getShownItemName(), "High Pass");

    // Id 0 means that the menu was dismissed, and a null pointer that there is no box to set. Both
    // must leave the value and the report count alone.
    DVCombox::menuItemChosen (0, box.get());
    DVCombox::menuItemChosen (1, nullptr);
    deliverPendingMessages();
    EXPECT_DOUBLE_EQ (box->getValue(), 2.0);
    EXPECT_EQ (reports.changedValues.size(), 1);
    box->removeListener (&reports);
}

TEST_F (DVComboxTest, WheelStepsThroughTheItemsInsideTheBox)
{
    auto box = makeCombox();
    box->setSize (300, 37);
    const juce::Point<float> inBox { 100.0f, 20.0f };

    MouseEvents::turnWheel (*box, inBox, 1.0f); // up on the first item stays there
    EXPECT_DOUBLE_EQ (box->getValue(), 0.0);
    MouseEvents::turnWheel (*box, inBox, -1.0f);
    EXPECT_DOUBLE_EQ (box->getValue(), 1.0);
    // The sign of the turn decides, not its size: -0.1 moves one whole item just as -1.0 does, so
    // the two turns go from 1 to 3.
    MouseEvents::turnWheel (*box, inBox, -0.1f);
    MouseEvents::turnWheel (*box, inBox, -1.0f);
    EXPECT_DOUBLE_EQ (box->getValue(), 3.0);
    MouseEvents::turnWheel (*box, inBox, -1.0f); // down on the last item stays there
    EXPECT_DOUBLE_EQ (box->getValue(), 3.0);
    MouseEvents::turnWheel (*box, inBox, 0.5f);
    EXPECT_DOUBLE_EQ (box->getValue(), 2.0);
    MouseEvents::turnWheel (*box, inBox, 0.0f);
    EXPECT_DOUBLE_EQ (box->getValue(), 2.0);

    MouseEvents::turnWheel (*box, { 20.0f, 20.0f }, 1.0f); // over the name
    MouseEvents::turnWheel (*box, { 100.0f, 2.0f }, 1.0f); // above the box
    EXPECT_DOUBLE_EQ (box->getValue(), 2.0);
}

TEST_F (DVComboxTest, OneItemHoldsItsOnlyValue)
{
    auto box = makeCombox ("<Combox Name=\"Mode\"><Item Name=\"Only\"/></Combox>");
    EXPECT_DOUBLE_EQ (box->deviceMaximum, 0.0);
    EXPECT_DOUBLE_EQ (box->maximum, 0.0);
    box->setSize (300, 37);
    SliderReports reports;
    box->addListener (&reports);

    // With one item the range is 0 to 0. Setting a value, turning the wheel and choosing the item
    // all end on the 0 already held, so nothing is reported.
    box->setValue (1.0, juce::sendNotificationSync); // a device value past the last item
    MouseEvents::turnWheel (*box, { 100.0f, 20.0f }, -1.0f);
    DVCombox::menuItemChosen (1, box.get());
    deliverPendingMessages();
    EXPECT_DOUBLE_EQ (box->getValue(), 0.0);
    EXPECT_EQ (box->getShownItemName(), "Only");
    EXPECT_TRUE (reports.changedValues.isEmpty());
    EXPECT_EQ (box->createMenu().getNumItems(), 1);
    box->removeListener (&reports);
}
