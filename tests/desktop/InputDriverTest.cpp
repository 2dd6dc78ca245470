/*
 * Sends mouse, wheel and key input through an InputDriver to JUCE components and checks what
 * arrives and what it changes. Most tests first open a TestHostWindow, require it to be ready,
 * place a component in it and then act on points in that component's own coordinates. The real
 * controls are judged by their values, toggle states and callbacks, while MouseRecorder and
 * MenuOwner store the raw events they receive. Menus and alerts open as modal components, so those
 * tests look them up after the action that opens them. The last test does without a window and
 * checks that misuse is reported as a test failure.
 */
#include "support/InputDriver.h"
#include "controls/ControlSupport.h"
#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSwitch.h"
#include "support/ControlTestSupport.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace
{
// With a range of 0 to 100 and a step of 1, a position along the track reads directly as a
// percentage: a quarter of the way gives about 25.
const char* const gainAttributes =
    "Name=\"Gain\" ID=\"3\" idx=\"0\" Dmin=\"0\" Dmax=\"100\" Min=\"0\" Max=\"100\" "
    "Step=\"1\" default=\"50\"";
// Item values count from zero, so the default of 1 starts on "Band Pass" and picking "High Pass"
// must give 2.
const char* const modeElement =
    "<Combox Name=\"Mode\" ID=\"7\" idx=\"4\" default=\"1\" CenterX=\"100\" "
    "CenterY=\"50\" SizeW=\"300\" SizeH=\"37\">"
    "<Item Name=\"Low Pass\"/><Item Name=\"Band Pass\"/><Item Name=\"High Pass\"/>"
    "</Combox>";

/** What reached a component from the mouse, as the component saw it. */
struct MouseRecorder : juce::Component
{
    // JUCE gives keyboard focus on a click just to components that want it. Without this, the key
    // presses sent after the clicks would never arrive here.
    MouseRecorder() { setWantsKeyboardFocus (true); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseDown (const juce::MouseEvent& e) override
    {
        // One entry goes into each of the three arrays per press, so the same index in downs,
        // downMods and clickCounts describes the same press.
        downs.add (e.position);
        downMods.add (e.mods);
        clickCounts.add (e.getNumberOfClicks());
    }
    void mouseDrag (const juce::MouseEvent& e) override { drags.add (e.position); }
    void mouseUp (const juce::MouseEvent& e) override { ups.add (e.position); }
    // JUCE calls this in addition to mouseDown, so a double click also leaves its presses in downs
    // and clickCounts.
    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override
    {
        wheelSteps.add (wheel.deltaY);
    }
    bool keyPressed (const juce::KeyPress& key) override
    {
        // Returning true marks the key as used, which stops JUCE from offering it to the parent
        // components.
        keys.add (key);
        return true;
    }

    juce::Array<juce::Point<float>> downs, drags, ups;
    juce::Array<juce::ModifierKeys> downMods;
    juce::Array<int> clickCounts;
    juce::Array<float> wheelSteps;
    juce::Array<juce::KeyPress> keys;
    int doubleClicks = 0;
};

/** A component with a context menu on the right button, opened at the mouse as a list's is. */
struct MenuOwner : MouseRecorder
{
    void mouseDown (const juce::MouseEvent& e) override
    {
        // The base class records the press first, so a right click is stored in downs and downMods
        // whether or not a menu follows.
        MouseRecorder::mouseDown (e);
        if (! e.mods.isPopupMenu())
            return;
        juce::PopupMenu menu;
        menu.addItem (1, "Rename");
        menu.addItem (2, "Delete");
        // The menu is asynchronous: mouseDown returns while it is still open, and the result comes
        // later. The owner may be gone by then, in which case the SafePointer reads as null and
        // the result is dropped instead of written to a deleted object.
        juce::Component::SafePointer<MenuOwner> safeThis (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                            [safeThis] (int result)
                            {
                                if (safeThis != nullptr)
                                    safeThis->results.add (result);
                            });
    }

    // Holds the item IDs given to addItem, so 2 stands for "Delete". JUCE reports 0 when a menu is
    // dismissed without a choice.
    juce::Array<int> results;
};

class InputDriverTest : public ::testing::TestWithParam<float>
{
protected:
    // A failing ASSERT leaves the test at once, perhaps with a menu still open. Open menus belong
    // to the process rather than to a test, so one left behind would block the windows of the next
    // test.
    void TearDown() override { juce::PopupMenu::dismissAllActiveMenus(); }
};

// Takes no parameter, so its tests run once each, and those that open a TestHostWindow use its
// default scale.
class InputDriverAtOneScale : public ::testing::Test
{
protected:
    void TearDown() override { juce::PopupMenu::dismissAllActiveMenus(); }
};
} // namespace

// The knob follows a drag through every step and keeps the mouse beyond the window's edge; the
// wheel steps it one interval per notch. At both scales, so that positions are converted right.
TEST_P (InputDriverTest, KnobTurnsByDragAndByWheel)
{
    TestHostWindow host (GetParam());
    ASSERT_TRUE (host.isReady());
    auto knob = makeFromElement<DVKnob> ("Knob", gainAttributes);
    juce::Array<double> reported;
    // Each change appends the knob's value at that moment, so the array shows the order and number
    // of reports as well as the final value.
    knob->onChange = [&reported] (DVKnob* turned) { reported.add (turned->getValue()); };
    const auto panel = host.boundsOf (TestHostWindow::Place::panel);
    host.add (*knob, { panel.getX() + 10, panel.getY() + 10, ControlSupport::scaled (360),
                       knob->getBarHeight() + 17 });

    InputDriver player;
    const auto track = knob->getTrackBounds().toFloat();
    const auto y = track.getCentreY();
    // The range from 25 to 100 is split into four equal moves, so the values run near 25, 44, 63,
    // 81 and 100. The first is compared with a tolerance because the press lands on a pixel and
    // the value is rounded to a step; the last sits at the end of the range and must be exact.
    player.drag (*knob, { track.getX() + track.getWidth() * 0.25f, y }, { track.getRight(), y }, 4);
    ASSERT_EQ (reported.size(), 5); // the press and each of the four moves
    EXPECT_NEAR (reported.getFirst(), 25.0, 1.0);
    EXPECT_DOUBLE_EQ (reported.getLast(), 100.0);
    // Strictly rising values show that each move had its own effect, rather than one jump at the
    // end of the drag.
    for (int i = 1; i < reported.size(); ++i)
        EXPECT_GT (reported[i], reported[i - 1]);
    EXPECT_FALSE (knob->dragging);

    // Below the window and released there: the knob keeps the mouse to the end.
    const auto belowWindow =
        (float) (host.getWindow()->getScreenBounds().getBottom() - knob->getScreenY() + 30);
    // The drag ends 20 left of the track as well as below the window, so the value has to stop at
    // the minimum of 0 instead of running past it.
    player.drag (*knob, { track.getCentreX(), y }, { track.getX() - 20.0f, belowWindow }, 3);
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.0);
    EXPECT_FALSE (knob->dragging);

    // Drops the reports of both drags. The knob now stands at 0, so three notches up give 1, 2, 3
    // and one notch down gives 2.
    reported.clear();
    player.turnWheel (*knob, 3);
    EXPECT_DOUBLE_EQ (knob->getValue(), 3.0);
    player.turnWheel (*knob, -1);
    EXPECT_DOUBLE_EQ (knob->getValue(), 2.0);
    EXPECT_EQ (reported, juce::Array<double> ({ 1.0, 2.0, 3.0, 2.0 }));
}

TEST_P (InputDriverTest, SwitchTogglesOnEachClick)
{
    TestHostWindow host (GetParam());
    ASSERT_TRUE (host.isReady());
    // A default of 1 starts the switch on, so the first click must turn it off and the second on
    // again.
    auto boost = makeFromElement<DVSwitch> ("Switch", "Name=\"Boost\" ID=\"4\" idx=\"1\" default=\"1\"");
    int clicks = 0;
    boost->onClick = [&clicks] { ++clicks; };
    const auto panel = host.boundsOf (TestHostWindow::Place::panel);
    host.add (*boost, { panel.getX() + 10, panel.getY() + 60, ControlSupport::scaled (200),
                        ControlSupport::scaled (30) });
    ASSERT_TRUE (boost->getToggleState());

    InputDriver player;
    player.click (*boost, boost->getImageArea().getCentre().toFloat());
    EXPECT_FALSE (boost->getToggleState());
    player.click (*boost, boost->getImageArea().getCentre().toFloat()); // right after: still a single click
    EXPECT_TRUE (boost->getToggleState());
    EXPECT_EQ (clicks, 2);

    // A press that slides off the switch before the release does not toggle it.
    player.press (*boost, boost->getImageArea().getCentre().toFloat());
    // The point is 40 beyond the right edge. The release takes no position of its own, so it
    // happens where this move left the mouse.
    player.moveTo (*boost, juce::Point<float> ((float) boost->getWidth() + 40.0f, 5.0f));
    player.release();
    EXPECT_TRUE (boost->getToggleState());
    EXPECT_EQ (clicks, 2);
}

TEST_P (InputDriverTest, DropDownItemPickedFromItsOpenMenu)
{
    TestHostWindow host (GetParam());
    ASSERT_TRUE (host.isReady());
    auto element = parseElement (modeElement);
    DVCombox mode (*element);
    // Declared after mode and therefore destroyed before it, which is why the listener is removed
    // again at the end of the test.
    SliderReports reports;
    mode.addListener (&reports);
    const auto panel = host.boundsOf (TestHostWindow::Place::panel);
    host.add (mode, { panel.getX() + 10, panel.getY() + 100, ControlSupport::scaled (300),
                      ControlSupport::scaled (37) });
    const auto box = mode.getBoxBounds().getCentre().toFloat();

    InputDriver player;
    player.click (mode, box);
    auto* menu = player.openMenu();
    ASSERT_NE (menu, nullptr);
    // The open menu is the modal component, and that is what keeps input away from the drop-down
    // underneath it.
    EXPECT_EQ (InputDriver::currentModalComponent(), menu);
    EXPECT_TRUE (mode.isCurrentlyBlockedByAnotherModalComponent());
    EXPECT_EQ (player.menuItemTexts(), juce::StringArray ({ "Low Pass", "Band Pass", "High Pass" }));

    // What the player sees: the menu drawn over the window, with its items.
    const auto picture = host.snapshot();
    // The scale is part of the name, ending in 1.0 or 0.8, so the second run does not overwrite
    // the picture of the first.
    host.screenshot ("driver-drop-down-menu-" + juce::String (GetParam(), 1));
    auto* item = player.findMenuItem ("Band Pass");
    ASSERT_NE (item, nullptr);
    // The pixel is read from a picture of the view, so the item's bounds are first converted from
    // its own coordinates to the view's. The sample lies 3 inside the right edge at half height,
    // where the menu's background is expected rather than the item's text.
    const auto itemInView = host.getView().getLocalArea (item, item->getLocalBounds());
    EXPECT_EQ (picture.getPixelAt (itemInView.getRight() - 3, itemInView.getCentreY()),
               juce::Colour (NoBordsLookAndFeel::menuBackgroundColour));

    // Picking the third item must close the menu, set the value to 2 and report exactly one
    // change; opening the menu must not have reported anything.
    EXPECT_TRUE (player.clickMenuItem ("High Pass"));
    EXPECT_EQ (player.openMenu(), nullptr);
    EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
    EXPECT_DOUBLE_EQ (mode.getValue(), 2.0);
    EXPECT_EQ (reports.changedValues, juce::Array<double> ({ 2.0 }));

    // Escape closes the menu and picks nothing; the click brought the focus back to the window.
    player.click (mode, box);
    ASSERT_NE (player.openMenu(), nullptr);
    // The key goes to whichever window has the focus, not to a component named by the test, so
    // this also depends on the focus being right after the click.
    player.pressKey (juce::KeyPress::escapeKey);
    EXPECT_EQ (player.openMenu(), nullptr);
    EXPECT_DOUBLE_EQ (mode.getValue(), 2.0);

    // The wheel over the box steps the items.
    player.turnWheel (mode, 1, box);
    EXPECT_DOUBLE_EQ (mode.getValue(), 1.0);
    mode.removeListener (&reports);
}

// Runs each TEST_P of this suite twice, with GetParam() returning 1.0 and then 0.8.
INSTANTIATE_TEST_SUITE_P (AtBothScales, InputDriverTest, ::testing::Values (1.0f, 0.8f));

TEST_F (InputDriverAtOneScale, RightClickReachesTheComponentAndItsMenuOpensAtTheMouse)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    MenuOwner list;
    host.setList (list);

    InputDriver player;
    // The point is in the list's own coordinates, and the recorded press must come back as exactly
    // the same point.
    const juce::Point<float> row (40.0f, 100.0f);
    player.rightClick (list, row);
    ASSERT_EQ (list.downs.size(), 1);
    EXPECT_EQ (list.downs[0], row);
    EXPECT_TRUE (list.downMods[0].isPopupMenu());
    EXPECT_TRUE (list.downMods[0].isRightButtonDown());

    auto* menu = player.openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (player.menuItemTexts(), juce::StringArray ({ "Rename", "Delete" }));
    // At the mouse: the menu's corner is where the click was.
    EXPECT_LT (menu->getScreenPosition().getDistanceFrom (list.localPointToGlobal (row).roundToInt()), 12);

    EXPECT_TRUE (player.clickMenuItem ("Delete"));
    // The recorded result is the ID of "Delete", which shows that the asynchronous callback has
    // already run when clickMenuItem returns.
    EXPECT_EQ (list.results, juce::Array<int> ({ 2 }));
    EXPECT_EQ (list.downs.size(), 1); // the click into the menu went to the menu only
}

TEST_F (InputDriverAtOneScale, ClicksDoubleClicksDragsAndModifiersAsTheComponentSeesThem)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    MouseRecorder panel;
    host.setPanel (panel);

    InputDriver player;
    // Both clicks hit the same point in quick succession, which JUCE would normally count as a
    // double click. The counts of 1 and 1 show that the driver keeps them apart, and the second
    // press must not inherit Shift from the first.
    player.click (panel, juce::Point<float> (10.0f, 10.0f), juce::ModifierKeys::shiftModifier);
    player.click (panel, juce::Point<float> (10.0f, 10.0f));
    EXPECT_EQ (panel.clickCounts, juce::Array<int> ({ 1, 1 })); // quick single clicks stay single
    EXPECT_TRUE (panel.downMods[0].isShiftDown());
    EXPECT_FALSE (panel.downMods[1].isShiftDown());
    EXPECT_EQ (panel.doubleClicks, 0);

    player.doubleClick (panel, juce::Point<float> (50.0f, 20.0f));
    EXPECT_EQ (panel.clickCounts.getLast(), 2);
    EXPECT_EQ (panel.doubleClicks, 1);

    // Removes any moves recorded during the clicks, so the comparison below sees just this drag.
    panel.drags.clear();
    player.drag (panel, { 100.0f, 100.0f }, { 180.0f, 60.0f }, 4);
    using P = juce::Point<float>;
    // The way of +80 and -40 is split into four moves of +20 and -10. The first entry is (120, 90)
    // because the starting point belongs to the press, not to the drag.
    EXPECT_EQ (panel.drags,
               juce::Array<P> (P (120.0f, 90.0f), P (140.0f, 80.0f), P (160.0f, 70.0f), P (180.0f, 60.0f)));
    EXPECT_EQ (panel.ups.getLast(), juce::Point<float> (180.0f, 60.0f));

    player.turnWheel (panel, -2, juce::Point<float> (30.0f, 30.0f));
    // Two notches arrive as two separate events, not as one event of double size, and turning down
    // gives a negative deltaY.
    EXPECT_EQ (panel.wheelSteps.size(), 2);
    EXPECT_LT (panel.wheelSteps[0], 0.0f);

    // The clicks focused it: keys come to it through the window, with their modifiers.
    EXPECT_TRUE (panel.hasKeyboardFocus (false));
    player.pressKey (juce::KeyPress::downKey);
    player.pressKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z'));
    // The capital letter has to arrive with Shift held, as from a real keyboard. Together with the
    // two pressKey calls this makes four recorded keys.
    player.type ("aB");
    ASSERT_EQ (panel.keys.size(), 4);
    EXPECT_EQ (panel.keys[0], juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_TRUE (panel.keys[1].getModifiers().isCtrlDown());
    EXPECT_EQ (panel.keys[2].getTextCharacter(), 'a');
    EXPECT_EQ (panel.keys[3].getTextCharacter(), 'B');
    EXPECT_TRUE (panel.keys[3].getModifiers().isShiftDown());
}

TEST_F (InputDriverAtOneScale, AlertBlocksTheWindowUntilItsButtonIsClicked)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    auto boost = makeFromElement<DVSwitch> ("Switch", "Name=\"Boost\" ID=\"4\"");
    host.add (*boost, { 40, 40, 200, 30 }); // clear of the alert in the middle of the screen
    juce::Array<int> answers;

    InputDriver player;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withMessage ("Load success!")
                                      .withButton ("OK"),
                                  [&answers] (int result) { answers.add (result); });
    // showAsync returns without waiting for the alert, so the test lets the program settle before
    // it looks for the modal component.
    player.settle();
    ASSERT_NE (InputDriver::currentModalComponent(), nullptr);

    player.click (*boost, boost->getImageArea().getCentre().toFloat()); // blocked: the alert stays
    // The switch has to be on still; had the click reached it, it would be off.
    EXPECT_TRUE (boost->getToggleState());
    EXPECT_NE (InputDriver::currentModalComponent(), nullptr);

    auto* ok = InputDriver::findInModal ("OK");
    // The button is looked up inside the modal component by its text. The pointer is of no use
    // after the click, because closing the alert ends the life of its button.
    ASSERT_NE (ok, nullptr);
    player.click (*ok);
    EXPECT_EQ (answers.size(), 1);
    EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);

    // The same click as before now gets through, which shows that the alert alone had been
    // blocking it.
    player.click (*boost, boost->getImageArea().getCentre().toFloat());
    EXPECT_FALSE (boost->getToggleState());
}

TEST_F (InputDriverAtOneScale, MistakesInATestAreReported)
{
    // It has a size but is neither on the desktop nor inside a window, so there is no place on the
    // screen to click.
    MouseRecorder notShown;
    notShown.setSize (50, 50);
    InputDriver player;
    // EXPECT_NONFATAL_FAILURE catches the failure raised by the driver and passes if there is
    // exactly one and its text contains the given words. The driver must therefore report a
    // mistake and return, not abort.
    EXPECT_NONFATAL_FAILURE (player.click (notShown), "not showing in a window");
    EXPECT_NONFATAL_FAILURE (player.pressKey (juce::KeyPress::returnKey),
                             "no window of the program has the keyboard focus");
    EXPECT_NONFATAL_FAILURE (player.clickMenuItem ("Delete"), "no open menu has the item \"Delete\"");
    // Besides being reported, the impossible click must not have been delivered to the component
    // directly.
    EXPECT_TRUE (notShown.downs.isEmpty());
}
