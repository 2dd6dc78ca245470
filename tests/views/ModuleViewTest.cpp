#include "views/ModuleView.h"

#include "controls/ControlSupport.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"
#include "support/ApplicationLook.h"
#include "support/DevicePresetRecord.h"
#include "support/EffectListListenerStandIn.h"
#include "support/InputDriver.h"
#include "support/Pixels.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"
#include "support/TransferFixture.h"

#include <gtest/gtest.h>

namespace
{
using Report = EffectListListenerStandIn::Report;

// CAB's place among the device's 32-bit code fields, so its code lies 4 * 4 = 16 bytes past
// codeOffset.
constexpr int cabIndex = 4;
constexpr int ampIndex = 2;

/** The effect list in the test host, on the emulated device, with the main screen's stand-in as its
    listener and a player at the mouse and keyboard. */
class EffectListTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        host = std::make_unique<TestHostWindow> (scale());
        ASSERT_TRUE (host->isReady());
        view = std::make_unique<ModuleView>();
        // The host gives the list its place and so its size. It comes before any row is clicked,
        // because row positions depend on that layout.
        host->setList (*view);
        standIn = std::make_unique<EffectListListenerStandIn> (*view);
        player = std::make_unique<InputDriver>();
    }

    void TearDown() override
    {
        // An open menu would outlive the test. It is dismissed first and the player then settles,
        // so that the closing is dealt with while the view still exists. The player is null if
        // SetUp stopped at its assertion.
        juce::PopupMenu::dismissAllActiveMenus();
        if (player != nullptr)
            player->settle();
        standIn.reset();
        view.reset();
        player.reset();
        host.reset();
        TransferFixture::TearDown();
    }

    virtual float scale() const { return 1.0f; }

    DataManager::AlgorithmList& listOf (const juce::String& module)
    {
        return catalogue->get().getAlgorithms (module);
    }
    // The code has to be in the module's list, since the result is dereferenced at once. The
    // reference is to the catalogue's own entry, so writing to it changes what the list shows.
    AlgorithmModel& entry (const juce::String& module, int code)
    {
        return *catalogue->get().findAlgorithmByCode (module, code);
    }

    // Chooses by catalogue index, which is also the row while no search is active. This stands for
    // a choice made from outside, so it gives no report.
    void show (const juce::String& module, int index)
    {
        view->setModule (listOf (module), index);
        player->settle();
    }

    /** Where the row lies in the list box, scrolled into view. */
    juce::Point<float> rowSpot (int row)
    {
        auto& list = view->getListBox();
        // Scrolling comes first and has to settle, because the position is taken relative to the
        // visible part of the list. Some tests call this for the scrolling alone and drop the
        // result.
        list.scrollToEnsureRowIsOnscreen (row);
        player->settle();
        return list.getRowPosition (row, true).getCentre().toFloat();
    }

    void leftClickRow (int row) { player->click (view->getListBox(), rowSpot (row)); }
    void rightClickRow (int row) { player->rightClick (view->getListBox(), rowSpot (row)); }

    /** Replaces the search text as a player does (select all, type), without Return. */
    void typeSearch (const juce::String& text)
    {
        auto& field = view->getSearchBar().getEditor();
        player->click (field);
        // commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so the shortcut selects
        // all on each of them.
        player->pressKey (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        // Typing an empty text would press no key and leave the old text standing, so the
        // selection is deleted with backspace instead.
        if (text.isEmpty())
            player->pressKey (juce::KeyPress::backspaceKey);
        else
            player->type (text);
    }

    void search (const juce::String& text)
    {
        // Return is what makes the list filter. A test that wants the text alone calls typeSearch.
        typeSearch (text);
        player->pressKey (juce::KeyPress::returnKey);
    }

    juce::StringArray rowTexts()
    {
        // Reads the texts from the view's own rows, so rows scrolled out of sight are included.
        juce::StringArray texts;
        for (int row = 0; row < view->getNumRows(); ++row)
            texts.add (view->getRowText (row));
        return texts;
    }

    /** The list box takes the keys: a click into it below its rows. */
    void focusListBelowRows()
    {
        // Gives the list the keyboard without choosing a row. The spot is 4 px above the bottom
        // edge, so it needs a list short enough to leave that place empty.
        auto& list = view->getListBox();
        player->click (list, juce::Point<float> (list.getWidth() / 2.0f, list.getHeight() - 4.0f));
        ASSERT_TRUE (list.hasKeyboardFocus (true));
    }

    /** The colour the player sees at the left end of a row, where no text is drawn. */
    juce::Colour rowFill (int row)
    {
        // Needs the row to be on screen already, as it doesn't scroll. The position goes from the
        // list's coordinates to the host's, since the snapshot shows the whole host view.
        auto& list = view->getListBox();
        const auto inView = host->getView().getLocalArea (&list, list.getRowPosition (row, true));
        return host->snapshot().getPixelAt (inView.getX() + 1, inView.getCentreY());
    }

    /** The row as the player sees it. */
    juce::Image rowImage (int row)
    {
        auto& list = view->getListBox();
        const auto inView = host->getView().getLocalArea (&list, list.getRowPosition (row, true));
        // A clipped image still refers to the pixels of the larger one. The copy holds the row
        // alone, so it can be kept and compared after later changes.
        return host->snapshot().getClippedImage (inView).createCopy();
    }

    std::vector<Bytes> clearsSent (juce::uint32 command)
    {
        exchange();
        return takeSentWith (command);
    }

    std::unique_ptr<TestHostWindow> host;
    std::unique_ptr<ModuleView> view;
    std::unique_ptr<EffectListListenerStandIn> standIn;
    std::unique_ptr<InputDriver> player;
};

// Runs the same test body once for each scale. The parameter is available by the time SetUp asks
// for scale().
class EffectListAtBothScales : public EffectListTest, public ::testing::WithParamInterface<float>
{
protected:
    float scale() const override { return GetParam(); }
};

} // namespace

//==============================================================================
TEST_P (EffectListAtBothScales, ShowsTheModuleWithItsChosenEffectHighlightedInItsLayout)
{
    // Heights and fonts follow the scale, but the side margins don't: 150 - 2 * 10 = 130 and 120 -
    // 2 * 10 = 100 for the title, 150 - 2 * 5 = 140 and 120 - 2 * 5 = 110 for the list.
    struct Layout
    {
        float scale;
        juce::Rectangle<int> title, searchBar, list;
        int rowHeight;
        float titleFont;
    };
    // The list's place is 150 x 354 at scale 1 and 120 x 268 at 0.8.
    const Layout layouts[] = {
        { 1.0f, { 10, 4, 130, 17 }, { 10, 29, 130, 26 }, { 5, 64, 140, 280 }, 29, 16.0f },
        { 0.8f, { 10, 4, 100, 12 }, { 10, 24, 100, 19 }, { 5, 52, 110, 207 }, 23, 12.8f },
    };
    const auto& layout = layouts[GetParam() < 1.0f ? 1 : 0];
    EXPECT_EQ (view->getTitle().getBounds(), layout.title);
    EXPECT_EQ (view->getSearchBar().getBounds(), layout.searchBar);
    EXPECT_EQ (view->getListBox().getBounds(), layout.list);
    EXPECT_EQ (view->getListBox().getRowHeight(), layout.rowHeight);
    EXPECT_FLOAT_EQ (view->getTitle().getFont().getHeight(), layout.titleFont);

    // Nothing is chosen before the first module.
    EXPECT_EQ (view->getTitle().getText(), "Module");
    EXPECT_EQ (view->getNumRows(), 0);
    EXPECT_FALSE (view->hasChosenEffect());

    show ("CAB", 3);
    EXPECT_EQ (view->getTitle().getText(), "CAB");
    EXPECT_EQ (view->getModuleName(), "CAB");
    // 38 named cabinets at rows 0 to 37 and 20 user IR slots at 38 to 57. The first cabinets'
    // codes run one ahead of their index: row 3 has 0x05000004.
    EXPECT_EQ (view->getNumRows(), 58);
    EXPECT_EQ (view->getChosenEffectCode(), 0x05000004);
    EXPECT_EQ (view->getChosenEffectName(), "1x12 Open Back");
    EXPECT_EQ (view->getListBox().getSelectedRow(), 3);
    // The neighbours are checked too, so a highlight that is one row off or covers too much fails.
    EXPECT_EQ (rowFill (3), juce::Colour (ModuleView::chosenRowColour));
    EXPECT_EQ (rowFill (2), juce::Colour (ModuleView::backgroundColour));
    EXPECT_EQ (rowFill (4), juce::Colour (ModuleView::backgroundColour));
    EXPECT_TRUE (standIn->getReports().empty()); // the main screen chose it

    // -1 leaves rows, title and choice as they are.
    view->setModule (listOf ("AMP"), -1);
    EXPECT_EQ (view->getModuleName(), "CAB");
    EXPECT_EQ (view->getNumRows(), 58);
    EXPECT_EQ (view->getChosenEffectCode(), 0x05000004);
}

INSTANTIATE_TEST_SUITE_P (AtBothScales, EffectListAtBothScales, ::testing::Values (1.0f, 0.8f));

//==============================================================================
TEST_F (EffectListTest, SearchAppliesOnReturnOnlyIgnoringCaseAndHidesUnnamedSlots)
{
    show ("CAB", 20); // "4x12 British 25W"
    typeSearch ("bRiT");
    EXPECT_EQ (view->getSearchBar().getText(), "bRiT");
    EXPECT_EQ (view->getNumRows(), 58) << "typing alone filters nothing";

    player->pressKey (juce::KeyPress::returnKey);
    EXPECT_EQ (rowTexts(), juce::StringArray ({ "2x12 British", "4x12 British 25W", "4x12 British 30W" }));
    // The choice stays on the same effect and not on the same row: it was row 20 in the full list
    // and is row 1 of the three matches.
    EXPECT_EQ (view->getListBox().getSelectedRow(), 1);
    EXPECT_EQ (rowFill (1), juce::Colour (ModuleView::chosenRowColour));
    EXPECT_EQ (rowFill (0), juce::Colour (ModuleView::backgroundColour));

    // A text the chosen effect lacks: nothing selected, the choice kept.
    search ("VINTAGE");
    EXPECT_EQ (view->getNumRows(), 6);
    EXPECT_EQ (view->getListBox().getNumSelectedRows(), 0);
    // -1 says that no visible row holds the choice. The code checked next is still that of index
    // 20, 0x14 + 1 = 0x15.
    EXPECT_EQ (view->rowOfChosenEffect(), -1);
    EXPECT_EQ (view->getChosenEffectCode(), 0x05000015);

    // The unnamed user IR slots show only while the text is empty, even where their label matches.
    search ("User");
    EXPECT_EQ (view->getNumRows(), 0);
    // "1" occurs in the label "User IR 1" and in names such as "1x12 Open Back". Only the latter
    // may be listed, because the search compares the stored name, which is empty for an unnamed
    // slot.
    search ("1");
    EXPECT_GT (view->getNumRows(), 0);
    for (const auto& text : rowTexts())
        EXPECT_FALSE (text.startsWith ("User IR")) << text;

    search ("");
    EXPECT_EQ (view->getNumRows(), 58);
    EXPECT_EQ (view->getRowText (38), "User IR 1");
    // With the filter gone, the choice is found again at its old row without having been set anew.
    EXPECT_EQ (view->getListBox().getSelectedRow(), 20);
    EXPECT_EQ (rowFill (20), juce::Colour (ModuleView::chosenRowColour));
    EXPECT_TRUE (standIn->getReports().empty()) << "searching chooses nothing";
}

TEST_F (EffectListTest, LeftClickReportsOnlyAChangeRightClickAlwaysAndTheChoiceReachesTheDevice)
{
    show ("CAB", 3);
    // One click and whether a report should follow. The steps build on each other, since each
    // starts from the row the one before has chosen.
    struct Step
    {
        bool right;
        int row;
        bool reported;
    };
    const Step steps[] = {
        { false, 5, true },  // another row
        { false, 5, false }, // the chosen row again
        { true, 5, true },   // right button: reported though unchanged
        { true, 7, true },   { false, 3, true },
    };
    for (const auto& step : steps)
    {
        // Counts by difference, so the reports stay in place and the last one can be examined
        // after the loop.
        const auto before = standIn->countSelected();
        if (step.right)
            rightClickRow (step.row);
        else
            leftClickRow (step.row);
        // Holds after each step, also for the right clicks: rows 3, 5 and 7 are built-in cabinets,
        // and only user IR and clone rows have something to rename or delete.
        EXPECT_EQ (player->openMenu(), nullptr) << "a system cabinet offers no menu";
        EXPECT_EQ (standIn->countSelected() - before, step.reported ? 1 : 0)
            << (step.right ? "right" : "left") << " click on row " << step.row;
        EXPECT_EQ (view->getChosenEffectCode(), *view->getRowCode (step.row));
        EXPECT_EQ (view->getChosenEffectName(), listOf ("CAB")[step.row]->name);
        EXPECT_EQ (rowFill (step.row), juce::Colour (ModuleView::chosenRowColour));
    }
    ASSERT_FALSE (standIn->getReports().empty());
    EXPECT_EQ (standIn->getReports().back().code, 0x05000004);
    EXPECT_EQ (standIn->getReports().back().module, "CAB");

    // The stand-in applied the last choice to the preset and the device.
    exchange();
    auto& preset = *model().getCurrentPreset();
    // The preset keeps the code as decimal text and the device as a 32-bit number, so the same
    // choice is compared in two forms.
    EXPECT_EQ (preset.getSectionValue ("CAB", SharedKeys::effectCode), juce::String (0x05000004));
    EXPECT_EQ (DevicePresetRecord::read32 (whole().state().currentPreset,
                                           DevicePresetRecord::codeOffset + 4 * cabIndex),
               0x05000004u);
}

//==============================================================================
// Rename and Delete go with the row's own code, wherever the search put the row.
TEST_F (EffectListTest, ContextMenuOnExactlyTheUserIrAndCloneRowsAlsoInAFilteredList)
{
    // Device slots count from 0 while labels count from 1. Slot 4 is row 38 + 4 = 42 and would
    // read "User IR 5" without a name.
    whole().renameUserIr (4, "Room Five");
    exchange();
    ASSERT_EQ (entry ("CAB", ConstVar::userIrCodeBase + 4).name, "Room Five");
    entry ("AMP", ConstVar::cloneCodeBase + 2).name = "Captured Plexi"; // as the sync names it

    struct Case
    {
        const char* module;
        const char* searchText;
        int row;
        const char* rowText;
        bool offersMenu;
    };
    // Rows 37 and 38 are the border between built-in cabinets and user IRs, and row 20 is the last
    // clone. The filtered cases put a user IR and a clone on row 0, where a check by row number
    // would go wrong.
    const Case cases[] = {
        { "CAB", "", 37, "Acoustic Parlor", false },
        { "CAB", "", 38, "User IR 1", true },
        { "CAB", "", 42, "Room Five", true },
        { "CAB", "room", 0, "Room Five", true }, // first row of a filtered list
        { "CAB", "4x12", 5, "4x12 Modern Slope", false },
        { "AMP", "", 15, "Acoustic Sim", false },
        { "AMP", "", 20, "Clone 5", true },
        { "AMP", "plexi", 0, "Captured Plexi", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.module) + " '" + c.searchText + "' row " + juce::String (c.row));
        show (c.module, 0);
        // Runs for an empty text too. It clears the filter of the case before, without which the
        // row numbers wouldn't fit.
        search (c.searchText);
        ASSERT_EQ (view->getRowText (c.row), c.rowText);
        standIn->take();

        rightClickRow (c.row);
        // The right click is itself a report, whether or not a menu follows.
        ASSERT_EQ (standIn->countSelected(), 1);
        EXPECT_EQ (view->getChosenEffectCode(), *view->getRowCode (c.row));
        if (! c.offersMenu)
        {
            EXPECT_EQ (player->openMenu(), nullptr);
            continue;
        }
        ASSERT_NE (player->openMenu(), nullptr);
        EXPECT_EQ (player->menuItemTexts(), juce::StringArray ({ "Rename", "Delete" }));
        player->pressKey (juce::KeyPress::escapeKey); // dismissed: nothing reported
        EXPECT_EQ (player->openMenu(), nullptr);
        // Still the one report from the click. Closing the menu with Escape must not count as
        // picking an item.
        EXPECT_EQ (standIn->getReports().size(), 1u);
    }
}

TEST_F (EffectListTest, MenuItemsReportTheSelectedRowAndDeleteClearsTheSlotOnTheDevice)
{
    // The names are also put into the device's own state, so that the empty names checked at the
    // end show a real clearing and not slots that never had one.
    whole().state().userIrs[4].name = "Room Five";
    whole().state().clones[2].name = "Captured Plexi";
    whole().renameUserIr (4, "Room Five");
    exchange();
    entry ("AMP", ConstVar::cloneCodeBase + 2).name = "Captured Plexi";

    struct Case
    {
        const char* module;
        const char* searchText;
        const char* item;
        int itemId;
        int slot;
    };
    // The renames come before the deletes. A delete clears the name, and a search for "room" or
    // "plexi" would then find no row to click. The item ids differ by kind: 1 and 2 for a user IR,
    // 3 and 4 for a clone.
    const Case cases[] = {
        { "CAB", "room", "Rename", 1, 4 },
        { "AMP", "plexi", "Rename", 3, 2 },
        { "CAB", "room", "Delete", 2, 4 },
        { "AMP", "plexi", "Delete", 4, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.module) + " " + c.item);
        show (c.module, 0);
        search (c.searchText);
        // With a single match, row 0 is sure to be the slot meant.
        ASSERT_EQ (view->getNumRows(), 1);
        standIn->take();
        rightClickRow (0);
        ASSERT_TRUE (player->clickMenuItem (c.item));

        const auto reports = standIn->take();
        ASSERT_EQ (reports.size(), 2u);
        // The order matters to a listener: the row becomes the choice first, so the menu report
        // that follows speaks of an effect already chosen.
        EXPECT_EQ (reports[0].kind, Report::Kind::selected);
        EXPECT_EQ (reports[1].kind, Report::Kind::menu);
        EXPECT_EQ (reports[1].row, 0);
        EXPECT_EQ (reports[1].item, c.itemId);
    }
    // A rename is only asked for here and changes no name, which is why the delete cases can still
    // search by the old ones.
    ASSERT_EQ (standIn->renamesAsked.size(), 2u);
    EXPECT_EQ (standIn->renamesAsked[0].slot, 4);
    EXPECT_EQ (standIn->renamesAsked[1].slot, 2);

    // Both deletes reached the device, which cleared its slots; the entries have their default names.
    exchange();
    EXPECT_EQ (whole().state().userIrs[4].name, "");
    EXPECT_EQ (whole().state().clones[2].name, "");
    EXPECT_EQ (entry ("CAB", ConstVar::userIrCodeBase + 4).name, "User IR 5");
    EXPECT_EQ (entry ("AMP", ConstVar::cloneCodeBase + 2).name, "Clone 3");
    // Clearing clone slot 2 took away the only name that matched, and the filter ran again by
    // itself, without Return.
    EXPECT_EQ (view->getNumRows(), 0) << "the list filtered again: \"plexi\" is gone";
}

TEST_F (EffectListTest, ListenersHearLastAddedFirstAndAViewDeletedByOneEndsTheWalk)
{
    show ("CAB", 38);
    EffectListListenerStandIn first (*view);
    view->addEffectSelectListener (&first); // twice: kept once
    view->addEffectSelectListener (nullptr);
    std::vector<const EffectListListenerStandIn*> order;
    first.onReport = [&] { order.push_back (&first); };
    standIn->onReport = [&] { order.push_back (standIn.get()); };

    leftClickRow (2);
    // standIn was added before `first`: `first` hears first.
    ASSERT_EQ (order, (std::vector<const EffectListListenerStandIn*> { &first, standIn.get() }));

    // The first to hear deletes the view: nobody else hears and no menu opens.
    order.clear();
    // Destroys the view from within its own report. The walk has to notice this before it touches
    // the next listener or any member.
    first.onReport = [&]
    {
        order.push_back (&first);
        view.reset();
    };
    // Row 39 is a user IR slot, which would normally open a menu after the report. That makes the
    // missing menu below a meaningful result.
    rightClickRow (39);
    EXPECT_EQ (view, nullptr);
    EXPECT_EQ (order.size(), 1u);
    EXPECT_EQ (player->openMenu(), nullptr);
}

//==============================================================================
TEST_F (EffectListTest, ArrowKeysStepOncePerTimerRoundAndTheLastRowIsReportedAgain)
{
    show ("CAB", 0);
    // The click chooses row 5 and also gives the list the keyboard, without which the key presses
    // wouldn't arrive.
    leftClickRow (5);
    standIn->take();

    // Key repeat: three presses, one step when timer 3 fires.
    for (int i = 0; i < 3; ++i)
        player->pressKey (juce::KeyPress::downKey);
    // The key press only starts the timer; the step is taken when it fires. Holding a key down
    // thus gives at most one step and one report in 250 ms.
    EXPECT_TRUE (view->isTimerRunning (ModuleView::keyStepTimer));
    EXPECT_EQ (view->getTimerInterval (ModuleView::keyStepTimer), 250);
    EXPECT_TRUE (standIn->getReports().empty());
    {
        // Collects the trace output within this block only. The line holds the new row and its
        // code as eight hex digits: row 6 has 0x05000007.
        const Trace::Capture printed;
        view->timerCallback (ModuleView::keyStepTimer);
        EXPECT_EQ (printed.getText(), "row:6,effectCode: 05000007\n");
    }
    // The timer stops after one round. If it ran on, the list would keep stepping without a key.
    EXPECT_FALSE (view->isTimerRunning (ModuleView::keyStepTimer));
    ASSERT_EQ (standIn->countSelected(), 1);
    EXPECT_EQ (view->getChosenEffectCode(), 0x05000007);

    // Two presses before the timer fires are again one step, from row 6 to row 5 and so to code
    // 0x05000006.
    player->pressKey (juce::KeyPress::upKey);
    player->pressKey (juce::KeyPress::upKey);
    view->timerCallback (ModuleView::keyStepTimer);
    EXPECT_EQ (view->getChosenEffectCode(), 0x05000006);
    EXPECT_EQ (standIn->countSelected(), 2);

    // Another key starts the timer too, but steps nothing.
    player->pressKey (juce::KeyPress ('x'));
    EXPECT_TRUE (view->isTimerRunning (ModuleView::keyStepTimer));
    view->timerCallback (ModuleView::keyStepTimer);
    EXPECT_EQ (standIn->countSelected(), 2);

    // At the top and bottom the end row stays chosen and is reported on every step.
    leftClickRow (57);
    standIn->take();
    for (int i = 0; i < 2; ++i)
    {
        player->pressKey (juce::KeyPress::downKey);
        view->timerCallback (ModuleView::keyStepTimer);
    }
    EXPECT_EQ (standIn->countSelected(), 2);
    EXPECT_EQ (view->rowOfChosenEffect(), 57);
    EXPECT_EQ (rowFill (57), juce::Colour (ModuleView::chosenRowColour));
    for (const auto& report : standIn->getReports())
        EXPECT_EQ (report.code, ConstVar::userIrCodeBase + 19);

    leftClickRow (0);
    standIn->take();
    player->pressKey (juce::KeyPress::upKey);
    view->timerCallback (ModuleView::keyStepTimer);
    EXPECT_EQ (standIn->countSelected(), 1);
    EXPECT_EQ (view->rowOfChosenEffect(), 0);
}

// With the choice in no row there is nothing to step up from, so nothing changes. A step down from
// row -1 arrives at row 0, and only that case gives a report.
TEST_F (EffectListTest, ArrowStepWithoutRowsOrUpWhileTheChoiceIsHiddenChangesNothing)
{
    show ("CAB", 3);
    struct Case
    {
        const char* searchText;
        int key;
        int chosenCodeAfter;
        int reports;
    };
    const Case cases[] = {
        { "zzz", juce::KeyPress::downKey, 0x05000004, 0 },     // no rows
        { "zzz", juce::KeyPress::upKey, 0x05000004, 0 },       // no rows
        { "vintage", juce::KeyPress::upKey, 0x05000004, 0 },   // the choice in no row
        { "vintage", juce::KeyPress::downKey, 0x0500000b, 1 }, // ... a down step takes row 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.searchText) + (c.key == juce::KeyPress::upKey ? " up" : " down"));
        // Puts the choice back to index 3 before each case, so that each begins with 0x05000004
        // whatever the one before did.
        view->setModule (listOf ("CAB"), 3);
        search (c.searchText);
        // A click on a row would choose it and spoil the case, so the keyboard focus is taken from
        // the empty space.
        focusListBelowRows();
        standIn->take();
        player->pressKey (c.key);
        view->timerCallback (ModuleView::keyStepTimer);
        EXPECT_EQ (view->getChosenEffectCode(), c.chosenCodeAfter);
        EXPECT_EQ (standIn->countSelected(), c.reports);

        // The step is spent: the next key is taken again.
        player->pressKey (juce::KeyPress ('x'));
        EXPECT_TRUE (view->isTimerRunning (ModuleView::keyStepTimer));
        view->timerCallback (ModuleView::keyStepTimer);
    }
}

//==============================================================================
TEST_F (EffectListTest, UnnamedSlotsAreLabelledWithTheirSlotNumber)
{
    show ("AMP", 0);
    // The label is the slot number plus one: row 16 is the first clone, and row 20 is slot 4 and
    // so "Clone 5".
    EXPECT_EQ (view->getRowText (16), "Clone 1");
    EXPECT_EQ (view->getRowText (20), "Clone 5"); // 0x0F000004
    EXPECT_EQ (view->getRowText (15), "Acoustic Sim");
    show ("CAB", 0);
    EXPECT_EQ (view->getRowText (38), "User IR 1");
    EXPECT_EQ (view->getRowText (57), "User IR 20");
    // One past the end and one before the start: both give an empty text rather than reading
    // outside the list.
    EXPECT_EQ (view->getRowText (58), "");
    EXPECT_EQ (view->getRowText (-1), "");
}

// The dispatcher tells the list; the list draws the entry's new name.
TEST_F (EffectListTest, UserIrRenamedOrClearedOnTheDeviceRepaintsTheRowWithItsNewName)
{
    show ("CAB", 0);
    // Called to scroll the row into view. rowImage doesn't scroll, and a row out of sight would
    // give no usable picture.
    rowSpot (40);
    const auto unnamed = rowImage (40);
    ASSERT_EQ (view->getRowText (40), "User IR 3");

    // Slot 2 is row 38 + 2 = 40. The row is neither chosen nor clicked, so only its text can
    // change the picture.
    whole().renameUserIr (2, "Plate Room");
    exchange();
    EXPECT_EQ (view->getRowText (40), "Plate Room");
    EXPECT_FALSE (samePixels (rowImage (40), unnamed));

    // Named, it is found by the search; cleared while shown, the row keeps its place and its label.
    search ("plate");
    ASSERT_EQ (view->getNumRows(), 1);
    // A clearing that comes from the device repaints the row but doesn't filter again, so the row
    // stays although "plate" no longer matches. This differs from a delete through the menu, after
    // which the list is filtered anew.
    whole().clearUserIr (2);
    exchange();
    EXPECT_EQ (view->getRowText (0), "User IR 3");

    search ("");
    rowSpot (40);
    // The same pixels as at the start: no trace of the name is left, and the row has its usual
    // background.
    EXPECT_TRUE (samePixels (rowImage (40), unnamed));
    EXPECT_TRUE (standIn->getReports().empty());
}

//==============================================================================
namespace
{
// One language and one scale. Both are needed before the window is built, so they come as a test
// parameter and not as a loop inside the test.
struct ScreenCase
{
    UiLanguage language;
    float scale;
};

/** The list as the player sees it, in the application look and its translation. */
class EffectListScreens : public EffectListTest, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    void SetUp() override
    {
        // Before the view, which takes its texts from the translation when it is made.
        application = std::make_unique<ScopedApplicationLook> (GetParam().language);
        EffectListTest::SetUp();
    }

    void TearDown() override
    {
        // The view is destroyed before the look and the translation it was made with.
        EffectListTest::TearDown();
        application.reset();
    }

    float scale() const override { return GetParam().scale; }

    /** The list's place and room for a menu at its right, written to build/test-output. */
    void shoot (const juce::String& what)
    {
        const auto place = host->boundsOf (TestHostWindow::Place::list);
        // A menu opens outside the list's own place, so the picture is widened by 200 scaled
        // pixels, plus 8 on each side.
        const auto area = place.withWidth (place.getWidth() + ControlSupport::scaled (200)).expanded (8);
        const auto picture = host->snapshot().getClippedImage (area);
        const auto name = "effect-list-" + what + "-" +
                          (GetParam().language == UiLanguage::chinese ? "zh" : "en") + "-scale-" +
                          juce::String (GetParam().scale, 1) + ".png";
        const auto file = TestPaths::testOutputFolder().getChildFile (name);
        // A juce::FileOutputStream continues at the end of an existing file. Without the deletion,
        // a second run would put its picture behind the old one, and viewers would go on showing
        // the first.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, stream));
    }

    std::unique_ptr<ScopedApplicationLook> application;
};
} // namespace

TEST_P (EffectListScreens, ListWithItsChoiceSearchAndContextMenu)
{
    // Slot 1 is row 39, so the first picture shows a named user IR among unnamed ones.
    whole().renameUserIr (1, "Plate Room");
    exchange();
    show ("CAB", 36); // "Acoustic Jumbo", with the user IR slots below it
    // Scrolling down to row 42 and then up to row 34 leaves both in view. The nine rows need 9 *
    // 29 = 261 of 280 px at scale 1, and 9 * 23 = 207 of 207 px at 0.8, so they just fit.
    rowSpot (42);
    rowSpot (34);
    EXPECT_EQ (rowFill (36), juce::Colour (ModuleView::chosenRowColour));
    shoot ("cab");

    rightClickRow (39);
    ASSERT_NE (player->openMenu(), nullptr);
    // The expected texts go through the same translation as the menu, so one check serves both
    // languages.
    EXPECT_EQ (player->menuItemTexts(),
               juce::StringArray (juce::translate ("Rename"), juce::translate ("Delete")));
    shoot ("menu");
    player->pressKey (juce::KeyPress::escapeKey);

    show ("AMP", 2);
    search ("clean");
    EXPECT_EQ (view->getNumRows(), 4);
    shoot ("search");
}

INSTANTIATE_TEST_SUITE_P (
    LanguagesAndScales, EffectListScreens,
    ::testing::Values (ScreenCase { UiLanguage::english, 1.0f }, ScreenCase { UiLanguage::english, 0.8f },
                       ScreenCase { UiLanguage::chinese, 1.0f }, ScreenCase { UiLanguage::chinese, 0.8f }),
    [] (const auto& info)
    {
        // Test names may hold only letters, digits and underscores and have to differ, so 0.8 is
        // written as Scale08 and the language comes first.
        return std::string (info.param.language == UiLanguage::chinese ? "Chinese" : "English") +
               (info.param.scale < 1.0f ? "Scale08" : "Scale10");
    });
