// The main view's tool windows on the test desktop: each opener's window, its place and size, its
// modal loop, its keys, and the list the view deletes them by.
#include "app/CtrlAndEXPsWindow.h"
#include "app/IRRenameWindow.h"
#include "app/InputNameWindow.h"
#include "app/LoadIRWindow.h"
#include "app/LoadSCWindow.h"
#include "app/MainView.h"
#include "app/SCRenameWindow.h"
#include "app/SNWindow.h"
#include "app/SettingsWindow.h"
#include "app/ToolWindowFrame.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "support/DevicePresetRecord.h"
#include "support/InputDriver.h"
#include "support/MainViewFixture.h"
#include "support/ModalSteps.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace Record = DevicePresetRecord;

// Written into the device's record by prepareDevice and expected again at the end of the EXP
// window's title, so both sides follow one constant.
constexpr const char* presetName = "Warm Lead";
// The spaces are part of the text. TRANS looks a string up by its exact characters, so trimming
// the 21 trailing blanks would change both the lookup key and the gap before the preset name.
const juce::String expTitleText ("  EXP  Settings                     ");

/** The main view, counting the footswitch page's reports. */
class CountingMainView : public MainView
{
public:
    // Counts first and then forwards, so the view still does its normal work and the tests can
    // compare the counter before and after one action.
    void ctrlSettingsChanged() override
    {
        ++ctrlReports;
        MainView::ctrlSettingsChanged();
    }

    int ctrlReports = 0;
};

/** One opener: how a test calls it, and what its window must be. */
struct Opener
{
    // Serves as the trace text on a failure and as the key that expectedTitle compares, so
    // renaming an entry means changing both places.
    const char* what;
    std::function<void (MainView&)> open;
    // Tells whether the shown component has the class this opener should create; filled with an
    // instance of the is template below.
    std::function<bool (juce::Component&)> isItsWindow;
    int width, height; // at scale 1
    // True when the title bar follows the view's scale: 44 * 0.8 gives 35.2, cut to 35. False when
    // it stays 44 high although the window itself shrinks.
    bool titleBarScales;
    // True when Escape closes the window. For the others Escape must leave it open, and the test
    // goes on to click the close button.
    bool isDialog;
};

// Casts a pointer, so a window of another class gives false and a failed expectation. A reference
// cast, as in asWindow, would throw instead.
template <typename Window>
bool is (juce::Component& window)
{
    return dynamic_cast<Window*> (&window) != nullptr;
}

// The table behind the parameterised test. Each opener takes the view as an argument instead of
// capturing it, because the list is built without access to the fixture. A new entry also needs
// its title in expectedTitle.
std::vector<Opener> everyOpener()
{
    return {
        { "clone rename", [] (MainView& v) { v.showRenameCloneWindow ("Clone 3", 0x0F000002); },
          is<SCRenameWindow>, 400, 200, true, true },
        { "IR rename", [] (MainView& v) { v.showRenameIRWindow ("Oak Room", 0x0A100002); },
          is<IRRenameWindow>, 400, 200, true, true },
        { "preset name", [] (MainView& v) { v.showPresetNameWindow (TRANS ("Save"), *v.getCurrentPreset()); },
          is<InputNameWindow>, 400, 200, true, true },
        { "EXP", [] (MainView& v) { v.showExpSettingsWindow(); }, is<CtrlAndEXPsWindow>, 442, 325, true,
          true },
        { "load nam", [] (MainView& v) { v.showLoadCloneWindow(); }, is<LoadSCWindow>, 500, 300, true,
          false },
        { "load IR", [] (MainView& v) { v.showLoadIRWindow(); }, is<LoadIRWindow>, 500, 300, true, false },
        { "settings", [] (MainView& v) { v.showSettingsWindow (2); }, is<SettingsWindow>, 480, 450, false,
          false },
        { "footswitch", [] (MainView& v) { v.showFootswitchWindow(); }, is<SNWindow>, 350, 185, false,
          false },
    };
}

// Builds the title through the same TRANS keys the window should use, so the comparison holds in
// whichever language is loaded. Names are matched one by one and the last return takes whatever is
// left, so a new opener without its own branch would be expected to be titled like the footswitch
// window.
juce::String expectedTitle (const Opener& opener)
{
    const juce::String what (opener.what);
    if (what == "clone rename")
        return "nam " + TRANS ("Rename");
    if (what == "IR rename")
        return "IR " + TRANS ("Rename");
    if (what == "preset name")
        return TRANS ("Save");
    // The preset name is joined on after translation; passing the joined text to TRANS would look
    // up a key that changes with the preset.
    if (what == "EXP")
        return TRANS (expTitleText) + presetName;
    if (what == "load nam")
        return TRANS (" Load nam");
    if (what == "load IR")
        return TRANS (" Load IR");
    if (what == "settings")
        return TRANS (" Settings");
    return TRANS (" FS");
}

// For steps that need the title bar, the content or the close button. A component that is no
// DocumentWindow makes the reference cast throw std::bad_cast.
juce::DocumentWindow& asWindow (juce::Component& window)
{
    return dynamic_cast<juce::DocumentWindow&> (window);
}

/** The main view in its window over a synced preset named "Warm Lead". */
class ToolWindowsScreen : public MainViewFixture<CountingMainView>
{
protected:
    // The name goes into bank 0, slot 3 before that record is copied to the current preset. In the
    // other order the current preset would keep its old name and the EXP title would not end in
    // "Warm Lead".
    void prepareDevice (DeviceState& state) override
    {
        state.currentSlot = 3;
        Record::writeText (state.banks[0][3], Record::nameOffset, Record::nameLength, presetName);
        state.currentPreset = state.banks[0][3];
    }

    // Asks the frame's own function, so the expected positions follow the display the tests run on
    // and no screen size is fixed here.
    static juce::Rectangle<int> workArea() { return ToolWindowFrame::mainWorkArea(); }

    /** Runs the opener with the steps; true when it returned with every step run. */
    bool openWith (const std::function<void()>& open, ModalSteps& steps)
    {
        // Blocks in the window's modal loop, and the queued steps run inside that loop. They must
        // therefore be added before this call, and one of them has to close the window or the
        // opener does not come back by itself.
        open();
        // Both halves matter: a window that closed early leaves steps unrun, and a loop that had
        // to be broken off shows as a timeout.
        return steps.allRan() && ! steps.timedOut();
    }

    InputDriver player;
};

/** The main view laid out at 1000 (scale 1.0) or 800 (0.8) wide. */
class ToolWindowFigures : public ToolWindowsScreen, public ::testing::WithParamInterface<float>
{
protected:
    // Hands the test parameter to the fixture, which lays the view out from it.
    float scale() const override { return GetParam(); }
};

// Runs the whole life of each window inside one modal step: look at it, try Escape, close it, then
// check what is left after the opener returns. The same view serves all openers, so each round has
// to leave its window list empty for the count of the next.
TEST_P (ToolWindowFigures, EachOpenerShowsItsModalWindowCentredAtItsSizeAndReturnsOnceItIsClosed)
{
    const auto k = GetParam();
    // Proves that the fixture applied the scale; otherwise the size checks below would compare
    // against the wrong factor.
    ASSERT_EQ (view->getWidth(), (int) (1000 * k));
    const auto area = workArea();
    ASSERT_FALSE (area.isEmpty());

    for (const auto& opener : everyOpener())
    {
        SCOPED_TRACE (opener.what);
        // Stays false while the opener is blocked. The step reads it to show that the call had not
        // returned while its window was up.
        bool returned = false;
        // A SafePointer turns null when its component is deleted, which is how the test sees the
        // deletion without touching the dead window.
        juce::Component::SafePointer<juce::Component> opened;
        ModalSteps steps;
        steps.then (
            [&] (juce::Component& shown)
            {
                opened = &shown;
                auto& window = asWindow (shown);
                EXPECT_TRUE (opener.isItsWindow (window));
                EXPECT_EQ (window.getName(), expectedTitle (opener));
                // Sizes are cut to whole pixels, not rounded: the EXP window at 0.8 is 442 * 0.8 =
                // 353.6, so 353 wide, and 325 * 0.8 = 260 high.
                EXPECT_EQ (window.getWidth(), (int) ((float) opener.width * k));
                EXPECT_EQ (window.getHeight(), (int) ((float) opener.height * k));
                EXPECT_EQ (window.getTitleBarHeight(), opener.titleBarScales ? (int) (44.0f * k) : 44);
                // One pixel of slack covers the halving of odd sizes: a 353 wide window cannot sit
                // exactly in the middle of a 1280 wide area.
                EXPECT_LE (std::abs (window.getScreenBounds().getCentreX() - area.getCentreX()), 1);
                EXPECT_LE (std::abs (window.getScreenBounds().getCentreY() - area.getCentreY()), 1);
                EXPECT_FALSE (window.isResizable());
                EXPECT_FALSE (window.isUsingNativeTitleBar());
                EXPECT_EQ (&window.getLookAndFeel(), &view->getWindowLook());
                ASSERT_NE (window.getContentComponent(), nullptr);
                const auto contentArea = window.getContentComponent()->getBounds();
                EXPECT_FALSE (contentArea.isEmpty());
                // The content has to start below the title bar and, two lines on, end inside the
                // window, so neither the bar nor the edge covers a control.
                EXPECT_GE (contentArea.getY(), window.getTitleBarHeight());
                EXPECT_TRUE (window.getLocalBounds().contains (contentArea));
                ASSERT_NE (window.getCloseButton(), nullptr);

                EXPECT_FALSE (returned);
                EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &window);
                EXPECT_TRUE (view->isCurrentlyBlockedByAnotherModalComponent());
                // One entry, and not more, since the previous round emptied the list after its
                // window had closed.
                EXPECT_EQ (view->getToolWindowCount(), 1);

                player.pressKey (juce::KeyPress::escapeKey);
                // Once Escape has deleted a dialog, the reference to the window is dangling. The
                // step returns here so that nothing below reads it.
                if (opener.isDialog)
                {
                    EXPECT_EQ (opened, nullptr) << "Escape deletes a dialog";
                    return;
                }
                // Asserts instead of expecting, because the next lines use the window and would
                // touch freed memory had Escape deleted it.
                ASSERT_NE (opened, nullptr) << "Escape does nothing here";
                EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &window);
                player.click (*window.getCloseButton());
                EXPECT_EQ (opened, nullptr) << "the close button deletes the window";
            });
        EXPECT_TRUE (openWith ([&] { opener.open (*view); }, steps));
        returned = true;
        // Checked again out here for both kinds of window: the opener must not return with its
        // window alive or still modal.
        EXPECT_EQ (opened, nullptr);
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

        // The window left an empty entry, which closeToolWindows skips.
        EXPECT_EQ (view->getToolWindowCount(), 1);
        view->closeToolWindows();
        EXPECT_EQ (view->getToolWindowCount(), 0);
    }
}

// Test names may hold only letters, digits and underscores, so a scale such as 0.8 is turned into
// a view width. The exact comparison works because the parameter is the very literal 1.0f.
INSTANTIATE_TEST_SUITE_P (ViewWidths, ToolWindowFigures, ::testing::Values (1.0f, 0.8f),
                          [] (const auto& info) { return info.param == 1.0f ? "At1000" : "At800"; });

//==============================================================================
TEST_F (ToolWindowsScreen, TheExpTitleWithoutAPresetNameIsTheTextAlone)
{
    // Guards the constant itself: an editor that strips blanks inside the string would otherwise
    // change the expectation without notice.
    ASSERT_EQ (expTitleText.length(), 36);
    // Emptied before the window opens, since the title is read while the window is already up.
    preset().setStringValue (SharedKeys::ppName, "");
    ModalSteps steps;
    steps.then (
        [&] (juce::Component& window)
        {
            EXPECT_EQ (window.getName(), expTitleText);
            asWindow (window).closeButtonPressed();
        });
    EXPECT_TRUE (openWith ([&] { view->showExpSettingsWindow(); }, steps));
}

TEST_F (ToolWindowsScreen, EscapeWhileALabelIsEditedCancelsTheEditAndKeepsTheDialog)
{
    // Pairs each dialog with the way to its name label. The lambdas spell out juce::Label& as
    // their return type, since a deduced type would drop the reference and ask for a copy of the
    // label.
    const std::vector<std::pair<const char*, std::function<juce::Label&(juce::Component&)>>> dialogs {
        { "preset name",
          [] (juce::Component& w) -> juce::Label&
          { return dynamic_cast<InputNameWindow&> (w).getInputName().getNameLabel(); } },
        { "IR rename",
          [] (juce::Component& w) -> juce::Label&
          { return dynamic_cast<IRRenameWindow&> (w).getRename().getNameLabel(); } },
        { "clone rename",
          [] (juce::Component& w) -> juce::Label&
          { return dynamic_cast<SCRenameWindow&> (w).getRename().getNameLabel(); } },
    };
    for (const auto& dialog : dialogs)
    {
        SCOPED_TRACE (dialog.first);
        const auto& labelOf = dialog.second;
        juce::Component::SafePointer<juce::Component> opened;
        ModalSteps steps;
        steps.then (
            [&] (juce::Component& window)
            {
                opened = &window;
                auto& label = labelOf (window);
                const auto before = label.getText();
                // Opens the editor directly, and settle then lets the message loop catch up so
                // that the keys typed next reach the editor.
                label.showEditor();
                player.settle();
                ASSERT_TRUE (label.isBeingEdited());
                player.type ("xyz");
                // The first Escape belongs to the text editor: it drops "xyz", restores the old
                // text and must not travel on to the dialog.
                player.pressKey (juce::KeyPress::escapeKey);
                // Stops the step if the dialog went with the edit, as label and window would then
                // both be gone.
                ASSERT_NE (opened, nullptr) << "the dialog stays";
                EXPECT_FALSE (label.isBeingEdited());
                EXPECT_EQ (label.getText(), before);
                EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &window);

                // The edit over, Escape closes the dialog again.
                player.pressKey (juce::KeyPress::escapeKey);
                EXPECT_EQ (opened, nullptr);
            });
        const auto opener = juce::String (dialog.first);
        EXPECT_TRUE (openWith (
            [&]
            {
                // Picks the opener by the same name the table uses. The last branch takes the
                // remaining entry, the clone rename, so a fourth dialog would need a branch of its
                // own.
                if (opener == "preset name")
                    view->showPresetNameWindow (TRANS ("Rename"), preset());
                else if (opener == "IR rename")
                    view->showRenameIRWindow ("Oak Room", 0x0A100002);
                else
                    view->showRenameCloneWindow ("Clone 3", 0x0F000002);
            },
            steps));
        // Drops the entry the closed dialog left behind before the next one opens.
        view->closeToolWindows();
    }
}

TEST_F (ToolWindowsScreen, TheCloseButtonDeletesADialogAndItsEmptyEntryIsSkipped)
{
    // The content is watched apart from the window, because a window can be deleted while a
    // component it does not own lives on.
    juce::Component::SafePointer<juce::Component> opened, content;
    ModalSteps steps;
    steps.then (
        [&] (juce::Component& window)
        {
            opened = &window;
            content = asWindow (window).getContentComponent();
            player.click (*asWindow (window).getCloseButton());
        });
    EXPECT_TRUE (openWith ([&] { view->showPresetNameWindow (TRANS ("Save"), preset()); }, steps));
    EXPECT_EQ (opened, nullptr);
    EXPECT_EQ (content, nullptr) << "the content goes with its window";
    // Closing a window by its button does not shorten the list: the entry stays, now empty, until
    // closeToolWindows clears it.
    EXPECT_EQ (view->getToolWindowCount(), 1);
    view->closeToolWindows();
    EXPECT_EQ (view->getToolWindowCount(), 0);
    view->closeToolWindows(); // an empty list: nothing happens
    EXPECT_EQ (view->getToolWindowCount(), 0);
}

// Nests two modal loops. The footswitch opener blocks and runs the first step; that step opens the
// EXP window and blocks in turn; the second step runs in the inner loop and closes both. Control
// then unwinds through the inner opener, the rest of the first step and the outer opener, with
// both windows already gone.
TEST_F (ToolWindowsScreen, CloseToolWindowsDeletesEveryOpenWindowAlsoOneOpenedInAnothersLoop)
{
    juce::Component::SafePointer<juce::Component> outer, inner, outerContent;
    bool innerReturned = false;
    ModalSteps steps;
    steps
        .then (
            [&] (juce::Component& window)
            {
                outer = &window;
                outerContent = asWindow (window).getContentComponent();
                // Does not return until the second step has run. From then on the reference this
                // step was given is dangling, so the lines below look at the safe pointers alone.
                view->showExpSettingsWindow();
                innerReturned = true;
                EXPECT_EQ (inner, nullptr);
                EXPECT_EQ (outer, nullptr) << "deleted in the inner window's loop";
            })
        .then (
            [&] (juce::Component& window)
            {
                inner = &window;
                EXPECT_TRUE (is<CtrlAndEXPsWindow> (window));
                EXPECT_EQ (view->getToolWindowCount(), 2);
                // Index 0 is the front modal component and index 1 the one beneath it, so the EXP
                // window lies over the footswitch window.
                EXPECT_EQ (juce::Component::getCurrentlyModalComponent (0), &window);
                EXPECT_EQ (juce::Component::getCurrentlyModalComponent (1), outer.getComponent());
                view->closeToolWindows();
                EXPECT_EQ (inner, nullptr);
                EXPECT_EQ (outer, nullptr);
                EXPECT_EQ (outerContent, nullptr);
                EXPECT_EQ (view->getToolWindowCount(), 0);
            });
    EXPECT_TRUE (openWith ([&] { view->showFootswitchWindow(); }, steps));
    // Shows that the inner opener came back as well, and that the first step ran to its end after
    // its own window had been deleted.
    EXPECT_TRUE (innerReturned);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (ToolWindowsScreen, ClosingTheExpWindowReattachesTheViewToTheCurrentPreset)
{
    ModalSteps steps;
    steps.then (
        [&] (juce::Component& window)
        {
            // A selection the view has not followed yet.
            ASSERT_TRUE (model().selectPreset (0, 5));
            ASSERT_NE (view->getCurrentPreset(), model().getCurrentPreset());
            player.click (*asWindow (window).getCloseButton());
        });
    EXPECT_TRUE (openWith ([&] { view->showExpSettingsWindow(); }, steps));
    EXPECT_EQ (view->getCurrentPreset(), model().getCurrentPreset());
}

TEST_F (ToolWindowsScreen, EachFootswitchWindowHasANewPageThatReportsToTheViewOnce)
{
    // Kept outside the loop so that the pointers outlive each round and can show that the page
    // died with its window.
    std::vector<juce::Component::SafePointer<CTLRLTarget>> pages;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ModalSteps steps;
        steps.then (
            [&] (juce::Component& window)
            {
                auto& page = dynamic_cast<SNWindow&> (window).getTarget();
                pages.emplace_back (&page);
                EXPECT_EQ (page.getParentComponent(), &window);

                // The first free module the first key does not hold yet, chosen from its list.
                auto& list = page.getList (0);
                // Ends at the first match because choice is then no longer empty. The item already
                // selected is passed over since picking it again would change nothing, and the off
                // item since it names no module.
                juce::String choice;
                for (int i = 0; i < list.getNumItems() && choice.isEmpty(); ++i)
                    if (list.getItemId (i) != list.getSelectedId() &&
                        list.isItemEnabled (list.getItemId (i)) &&
                        list.getItemId (i) != CTLRLTarget::offItemId)
                        choice = list.getItemText (i);
                ASSERT_TRUE (choice.isNotEmpty());
                // The counter runs on over both rounds, so each round measures from its own start:
                // 0 to 1, then 1 to 2.
                const auto reportsBefore = view->ctrlReports;
                player.click (list);
                ASSERT_TRUE (player.clickMenuItem (choice));
                EXPECT_EQ (list.getText(), choice);
                // A page that reported to the view through two registrations would raise the
                // counter by two here.
                EXPECT_EQ (view->ctrlReports, reportsBefore + 1) << "the view hears of it once";
                player.click (*asWindow (window).getCloseButton());
            });
        EXPECT_TRUE (openWith ([&] { view->showFootswitchWindow(); }, steps));
        ASSERT_EQ (pages.size(), (size_t) round + 1);
        EXPECT_EQ (pages.back(), nullptr) << "the page goes with its window";
    }
    EXPECT_EQ (view->ctrlReports, 2);
}

TEST_F (ToolWindowsScreen, AStoredScaleBelowAThirdSizesTheScaledWindowsWithOne)
{
    struct Case
    {
        const char* what;
        std::function<void()> open;
        int width, height;
    };
    const std::vector<Case> cases {
        { "preset name", [&] { view->showPresetNameWindow (TRANS ("Save"), preset()); }, 400, 200 },
        { "settings", [&] { view->showSettingsWindow (0); }, 480, 450 },
        { "footswitch", [&] { view->showFootswitchWindow(); }, 350, 185 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set again for each case, because opening a window replaces the stored value with 1.0, as
        // the check after it shows. With 0.2 taken at its word the preset name window would be 80
        // by 40 instead of 400 by 200.
        ConstVar::getInstance()->setUiScale (0.2f);
        ModalSteps steps;
        steps.then (
            [&] (juce::Component& window)
            {
                EXPECT_EQ (window.getWidth(), c.width);
                EXPECT_EQ (window.getHeight(), c.height);
                // Calls the handler directly instead of clicking, as this test is about sizes and
                // not about the button.
                asWindow (window).closeButtonPressed();
            });
        EXPECT_TRUE (openWith (c.open, steps));
        EXPECT_EQ (ConstVar::getInstance()->getUiScale(), 1.0f) << "the stored scale became 1.0";
        view->closeToolWindows();
    }
}

TEST_F (ToolWindowsScreen, TheSettingsWindowShowsThePageItWasAskedFor)
{
    // Asks for pages 0, 1 and 2 in turn, each in a new window, so a page remembered from the
    // window before would show up as a mismatch.
    for (int page = 0; page < 3; ++page)
    {
        ModalSteps steps;
        steps.then (
            [&] (juce::Component& window)
            {
                EXPECT_EQ (dynamic_cast<SettingsWindow&> (window).getShownPage(), page);
                asWindow (window).closeButtonPressed();
            });
        EXPECT_TRUE (openWith ([&] { view->showSettingsWindow (page); }, steps));
    }
}

TEST_F (ToolWindowsScreen, AWindowLargerThanTheWorkAreaKeepsItsSizeAndItsTopLeftOnTheArea)
{
    const auto area = workArea();
    struct Case
    {
        const char* what;
        float scale;
        std::function<void()> open;
        int width, height; // at scale 1
    };
    // The first case gives 480 * 3 = 1440 by 1350. The second takes its scale from the area: 1280
    // / 300 is about 4.27, which makes the window 1493 by 789, too wide for a 1280 by 1024 area
    // but not too tall. One case can thus reach both limits, the other the width alone.
    const std::vector<Case> cases {
        { "settings, taller and wider", 3.0f, [&] { view->showSettingsWindow (0); }, 480, 450 },
        { "footswitch, wider", (float) area.getWidth() / 300.0f, [&] { view->showFootswitchWindow(); }, 350,
          185 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ConstVar::getInstance()->setUiScale (c.scale);
        const int width = (int) ((float) c.width * c.scale), height = (int) ((float) c.height * c.scale);
        // The premise of the test. On a work area 1440 or more pixels wide the first case would
        // fit, and the test stops here instead of judging the wrong situation.
        ASSERT_GT (width, area.getWidth());
        ModalSteps steps;
        steps.then (
            [&] (juce::Component& window)
            {
                const auto bounds = window.getScreenBounds();
                EXPECT_EQ (bounds.getWidth(), width);
                EXPECT_EQ (bounds.getHeight(), height);
                EXPECT_EQ (bounds.getX(), area.getX());
                // Each direction is judged by itself: a height that overflows is pinned to the
                // top, one that fits is still centred although the width is pinned.
                if (height > area.getHeight())
                    EXPECT_EQ (bounds.getY(), area.getY());
                else
                    EXPECT_LE (std::abs (bounds.getCentreY() - area.getCentreY()), 1);
                // The title bar's start is on the area: the player can drag the window by it.
                EXPECT_TRUE (area.contains (bounds.getTopLeft() + juce::Point<int> (20, 20)));
                asWindow (window).closeButtonPressed();
            });
        EXPECT_TRUE (openWith (c.open, steps));
        view->closeToolWindows();
    }
}

// Checks the placement as plain arithmetic, without a display, so the figures are fixed.
TEST (ToolWindowPlacement, CentredInTheAreaWithTheTopLeftKeptInIt)
{
    struct Case
    {
        juce::Rectangle<int> area;
        int width, height;
        juce::Rectangle<int> expected;
    };
    // Half the window's size is taken from the area's centre: 640 - 200 = 440 and 512 - 100 = 412.
    // For an odd width the half is cut first, 640 - 176 = 464. An area starting at 100, 50 shifts
    // the result with it. Where the start would fall before the area it is moved to the edge: 640
    // - 700 = -60 becomes 0, and 600 - 720 = -120 becomes 100. The size stays untouched.
    const std::vector<Case> cases {
        { { 0, 0, 1280, 1024 }, 400, 200, { 440, 412, 400, 200 } },
        { { 0, 0, 1280, 1024 }, 353, 260, { 464, 382, 353, 260 } },
        { { 100, 50, 1000, 800 }, 400, 200, { 400, 350, 400, 200 } },
        { { 0, 0, 1280, 1024 }, 1400, 740, { 0, 142, 1400, 740 } },
        { { 0, 0, 1280, 1024 }, 300, 1100, { 490, 0, 300, 1100 } },
        { { 100, 50, 1000, 800 }, 1440, 1350, { 100, 50, 1440, 1350 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ToolWindowFrame::placeIn (c.area, c.width, c.height), c.expected)
            << c.area.toString() << " " << c.width << " x " << c.height;
}
} // namespace
