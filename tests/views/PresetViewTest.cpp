/*
 * Drives the preset table by mouse, keys, search field and emulated device, and checks that view,
 * model, listeners and device agree afterwards. A selection by the player first passes the save
 * question if the current preset is edited, then reaches the listeners and the device. A selection
 * by the device moves the table but is not told to the listeners. Bank 1 is the factory bank and
 * bank 0 the user bank; tests start at factory slot 0. Recorded calls and sent selections are
 * emptied between steps, so that counts cover one step.
 */
#include "views/PresetView.h"

#include "foundation/SharedKeys.h"
#include "support/DevicePresetRecord.h"
#include "support/MessageLoop.h"
#include "support/PresetViewFixture.h"

#include <gtest/gtest.h>

namespace
{
using Kind = PresetScreenStandIn::Kind;
using Selections = std::vector<std::pair<int, int>>;

// A JUCE column id and not a position. Ids start at 1, because 0 stands for no column.
constexpr int numberColumn = 1;

class PresetTableTest : public PresetViewFixture
{
protected:
    // Reads the cells as drawn instead of the records, so the two characters before the number,
    // which mark an edited preset, are part of each text.
    juce::StringArray numbers()
    {
        juce::StringArray texts;
        for (int row = 0; row < view->getNumRows(); ++row)
            texts.add (view->getCellText (row, numberColumn));
        return texts;
    }

    /** The view, the model and the device agree that (bank, slot) is current and unedited. */
    void expectCurrent (int bank, int slot, const char* step)
    {
        SCOPED_TRACE (step);
        EXPECT_EQ (global (SharedKeys::gBank), bank);
        EXPECT_EQ (global (SharedKeys::gPatch), slot);
        EXPECT_EQ (current().getStringValue (SharedKeys::ppName), nameOf (bank, slot));
        EXPECT_FALSE (current().modified);
        // ASSERT_NE returns from this helper only. After a null record the calling test goes on,
        // with the failure noted under its step.
        ASSERT_NE (view->getSelectedRecord(), nullptr);
        EXPECT_EQ (view->getSelectedRecord()->bank, bank);
        EXPECT_EQ (view->getSelectedRecord()->patchIndex, slot);
        EXPECT_EQ (view->getShownBank(), bank);
        EXPECT_EQ (deviceSelection(), std::make_pair (bank, slot));
    }
};
} // namespace

//==============================================================================
TEST_F (PresetTableTest, BothBanksListTheirNinetyNinePresetsNumberedByBank)
{
    ASSERT_EQ (view->getNumRows(), 99);
    auto shown = numbers();
    // The two blanks keep the place of the asterisk that marks an edited preset. Slots count from
    // 0 and the numbers from 1, so slot 98 shows as F99.
    EXPECT_EQ (shown[0], "  F01");
    EXPECT_EQ (shown[8], "  F09");
    EXPECT_EQ (shown[9], "  F10");
    EXPECT_EQ (shown[98], "  F99");
    EXPECT_EQ (listedNames()[3], nameOf (1, 3));
    EXPECT_EQ (view->getHighlightedRow(), 0);

    clickBank (0);
    ASSERT_EQ (view->getNumRows(), 99);
    shown = numbers();
    EXPECT_EQ (shown[0], "  P01");
    EXPECT_EQ (shown[98], "  P99");
    EXPECT_EQ (listedNames()[98], nameOf (0, 98));

    // User slot 5 current and edited: an asterisk and a blank before its number, no other row.
    clickRow (5);
    editCurrentPreset();
    shown = numbers();
    EXPECT_EQ (shown[5], "* P06");
    EXPECT_EQ (shown[4], "  P05");
    EXPECT_EQ (shown[6], "  P07");
    // The table reports a row past its 99 as nothing.
    EXPECT_EQ (view->getCellText (99, numberColumn), "");
    EXPECT_EQ (view->getRow (99), nullptr);
}

TEST_F (PresetTableTest, SearchOverNameAuthorNotesAndStyleIgnoringCaseOnReturnOrLeavingTheField)
{
    // One preset each whose name, author, notes or style holds "kell", in any case.
    stored (1, 3).setPropertyText (SharedKeys::ppName, "Kelly Gold");
    stored (1, 40).setPropertyText (SharedKeys::ppAuthor, "mara kell");
    stored (1, 61).setPropertyText (SharedKeys::ppNotes, "for the kellwood set");
    // Slot 77 stores only the number 15. It can be found by "kell" only if the search looks up the
    // name of the style.
    ConstVar::getInstance()->setTypeName (15, "05 Kelltone");
    stored (1, 77).setPropertyText (SharedKeys::ppType, "15");

    typeSearch ("KELL");
    EXPECT_EQ (view->getNumRows(), 99) << "typing alone applies nothing";
    player->pressKey (juce::KeyPress::returnKey);
    EXPECT_EQ (listedNames(),
               juce::StringArray ("Kelly Gold", nameOf (1, 40), nameOf (1, 61), nameOf (1, 77)));
    // Rows are counted anew in a filtered list but the number stays that of the slot: row 1 holds
    // slot 40 and shows F41.
    EXPECT_EQ (view->getCellText (1, numberColumn), "  F41");

    // "jazz": the name of slot 5 and style 8, the style of slots 8, 19, 30 ...
    typeSearch ("JaZz");
    // Still the four rows of the search before, since the new text has not been applied yet.
    EXPECT_EQ (view->getNumRows(), 4);
    player->pressKey (juce::KeyPress::tabKey); // the field loses the focus
    // Slot 5 matches by its name and nine slots by style 8: 8, 19, 30 and so on up to 96, in steps
    // of 11. That makes ten rows, and apart from row 0 each slot leaves 8 when divided by 11.
    ASSERT_EQ (view->getNumRows(), 10);
    EXPECT_EQ (view->getRow (0)->name, "Warm Jazz");
    for (int row = 1; row < view->getNumRows(); ++row)
        EXPECT_EQ (view->getRow (row)->patchIndex % 11, 8) << row;

    // Nothing matched: no rows, no selection, nothing sent.
    search ("no such preset");
    EXPECT_EQ (view->getNumRows(), 0);
    search ("");
    EXPECT_EQ (view->getNumRows(), 99);
    EXPECT_TRUE (screen->calls.empty());
    EXPECT_TRUE (selectionsSent().empty());
}

TEST_F (PresetTableTest, ClickingAnotherRowSelectsItAndTellsTheListenersTwice)
{
    clickRow (4);
    EXPECT_TRUE (boxes->questions.empty()) << "nothing to save";
    // One click tells a listener twice with the same pair, and both calls reach the device as
    // selections of their own.
    EXPECT_EQ (screen->selections(), (Selections { { 1, 4 }, { 1, 4 } }));
    EXPECT_EQ (selectionsSent(), (Selections { { 1, 4 }, { 1, 4 } }));
    expectCurrent (1, 4, "row 4 clicked");
    EXPECT_EQ (view->getSelectedIndex(), 4);
    EXPECT_EQ (view->getHighlightedRow(), 4);
    EXPECT_EQ (view->getAuthorLabel().getText(), authorOf (1, 4));

    // The row already selected: nothing at all.
    screen->calls.clear();
    clickRow (4);
    EXPECT_TRUE (screen->calls.empty());
    EXPECT_TRUE (selectionsSent().empty());

    // A right click selects nothing.
    player->rightClick (view->getTable(), rowSpot (7));
    EXPECT_TRUE (screen->calls.empty());
    EXPECT_EQ (global (SharedKeys::gPatch), 4);
}

TEST_F (PresetTableTest, SaveQuestionOnAnEditedPresetThenTheSelectionGoesOnWhateverTheAnswer)
{
    // Cancel has to come first: its branch expects the original author in user slot 2, and the
    // Save pass overwrites that author.
    for (const bool save : { false, true })
    {
        SCOPED_TRACE (save ? "Save" : "Cancel");
        clickBank (0);
        clickRow (2);
        screen->calls.clear();
        boxes->questions.clear();
        // Called for its effect only: it takes the selections sent by the two clicks above, so
        // that the checks below see none of them.
        selectionsSent();
        current().setPropertyText (SharedKeys::ppAuthor, "Edited Here");

        clickRow (6);
        ASSERT_EQ (boxes->questions.size(), 1u);
        const auto& question = boxes->questions[0];
        EXPECT_EQ (question.message, "The current preset has changed,do you want to save?");
        EXPECT_EQ (question.title, "");
        EXPECT_EQ (question.firstButton, "Save");
        EXPECT_EQ (question.secondButton, "Cancel");
        EXPECT_EQ (question.parent, &host->getView());
        // Until it is answered nothing is selected.
        ASSERT_TRUE (boxes->hasPendingQuestion());
        EXPECT_TRUE (screen->calls.empty());
        EXPECT_EQ (global (SharedKeys::gPatch), 2);
        EXPECT_TRUE (selectionsSent().empty());

        boxes->answerQuestion (save);
        EXPECT_EQ (screen->count (Kind::saved), save ? 1 : 0);
        if (save)
        {
            // Looked up by kind, because other calls may be recorded around the save and its place
            // among them is not fixed.
            const auto saved = std::find_if (screen->calls.begin(), screen->calls.end(),
                                             [] (const auto& call) { return call.kind == Kind::saved; });
            ASSERT_NE (saved, screen->calls.end());
            EXPECT_EQ (saved->source, view.get()) << "the table asks for the save";
            EXPECT_EQ (saved->patch, 2);
            EXPECT_EQ (stored (0, 2).getStringValue (SharedKeys::ppAuthor), "Edited Here");
        }
        else
        {
            EXPECT_EQ (stored (0, 2).getStringValue (SharedKeys::ppAuthor), authorOf (0, 2));
        }
        // Saved or not, slot 6 is selected and told twice, last of all.
        const auto told = screen->selections();
        ASSERT_GE (told.size(), 2u);
        // Only the last two are compared, as a save can bring selections of its own before them.
        EXPECT_EQ (Selections (told.end() - 2, told.end()), (Selections { { 0, 6 }, { 0, 6 } }));
        const auto sent = selectionsSent();
        ASSERT_GE (sent.size(), 2u);
        EXPECT_EQ (sent.back(), std::make_pair (0, 6));
        expectCurrent (0, 6, "after the answer");
        EXPECT_FALSE (boxes->hasPendingQuestion());
    }
    // The device holds the saved author and name in its user slot 2.
    exchange();
    const auto saved = whole().snapshot().banks[0][2];
    EXPECT_EQ (DevicePresetRecord::readText (saved, DevicePresetRecord::authorOffset,
                                             DevicePresetRecord::authorLength),
               "Edited Here");
    EXPECT_EQ (
        DevicePresetRecord::readText (saved, DevicePresetRecord::nameOffset, DevicePresetRecord::nameLength),
        nameOf (0, 2));
}

TEST_F (PresetTableTest, TheRowClickedDecidesEvenWhenTheDeviceSelectsAnotherMeanwhile)
{
    editCurrentPreset();
    clickRow (6);
    ASSERT_TRUE (boxes->hasPendingQuestion());

    // While the question is open the device selects factory slot 9: the table follows it.
    whole().selectPreset (1, 9);
    exchange();
    EXPECT_EQ (view->getHighlightedRow(), 9);

    // The answer goes on with row 6, kept from the click. Reading the highlighted row at this
    // point would give slot 9 instead.
    boxes->answerQuestion (false);
    expectCurrent (1, 6, "the clicked row after the answer");
    EXPECT_EQ (view->getHighlightedRow(), 6);
}

TEST_F (PresetTableTest, AViewDeletedWhileItsQuestionIsOpenDoesNothingWithTheAnswer)
{
    editCurrentPreset();
    clickRow (6);
    ASSERT_TRUE (boxes->hasPendingQuestion());
    // The question outlives the view, so its callback runs with the view gone and has to find that
    // out before it touches a member.
    view.reset();
    // Answered with true because a save that still got through would show, both in the calls and
    // in the modified flag.
    boxes->answerQuestion (true);
    EXPECT_TRUE (screen->calls.empty());
    EXPECT_TRUE (current().modified);
    EXPECT_EQ (global (SharedKeys::gPatch), 0);
    EXPECT_TRUE (selectionsSent().empty());
}

TEST_F (PresetTableTest, AListenerThatDeletesTheViewStopsTheRest)
{
    PresetScreenStandIn other;
    view->addPresetSelectListener (&other); // added last: told first
    // The view is gone after the first of the usual two calls. That is why other records one
    // selection instead of two, and screen, which would come next, records none.
    other.afterCall = [this] (const PresetScreenStandIn::Call&) { view.reset(); };
    clickRow (3);
    EXPECT_EQ (other.selections(), (Selections { { 1, 3 } }));
    EXPECT_TRUE (screen->calls.empty());
    EXPECT_EQ (view, nullptr);
}

TEST_F (PresetTableTest, TheRealSaveQuestionAnsweredByItsButtons)
{
    boxes.reset(); // the desktop's own boxes from here on
    struct Case
    {
        const char* button;
        // Has to differ from the current slot, or the click would do nothing: row 6 is clicked
        // from slot 0, then row 7 from slot 6.
        int row;
        bool saves;
    };
    for (const auto& c : { Case { "Cancel", 6, false }, Case { "Save", 7, true } })
    {
        SCOPED_TRACE (c.button);
        screen->calls.clear();
        editCurrentPreset();
        clickRow (c.row);
        auto* box = dynamic_cast<juce::AlertWindow*> (InputDriver::currentModalComponent());
        ASSERT_NE (box, nullptr) << "the question is a real modal box";
        EXPECT_NE (InputDriver::findInModal ("Save"), nullptr);
        EXPECT_NE (InputDriver::findInModal ("Cancel"), nullptr);
        EXPECT_TRUE (host->screenshot (juce::String ("preset-save-question-") + c.button).existsAsFile());
        EXPECT_TRUE (screen->calls.empty());

        auto* button = InputDriver::findInModal (c.button);
        ASSERT_NE (button, nullptr);
        player->click (*button);
        EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
        EXPECT_EQ (screen->count (Kind::saved), c.saves ? 1 : 0);
        const auto told = screen->selections();
        ASSERT_GE (told.size(), 2u);
        // Only the last selection is compared, since the save may have made another preset current
        // before it.
        EXPECT_EQ (told.back(), std::make_pair (1, c.row));
        // Saved into the user slot of the edited factory preset 6; then the clicked row, whatever
        // the save made current meanwhile.
        if (c.saves)
            EXPECT_EQ (stored (0, 6).getStringValue (SharedKeys::ppBPM), "133");
        expectCurrent (1, c.row, c.button);
    }
}

TEST_F (PresetTableTest, SwitchingBanksClearsTheSearchAndSelectsTheSameSlotInTheOtherBank)
{
    for (const bool edited : { false, true })
    {
        SCOPED_TRACE (edited ? "edited" : "unedited");
        clickBank (1);
        clickRow (5);
        // Leaves slot 5 alone in the list, so the switch has to bring back the full list before
        // row 5 exists again in the other bank.
        search (nameOf (1, 5));
        ASSERT_EQ (view->getNumRows(), 1);
        screen->calls.clear();
        selectionsSent();
        if (edited)
        {
            editCurrentPreset();
            // Planned ahead because the question comes up inside clickBank. With the answer ready
            // the switch is complete when that call returns.
            boxes->planQuestionAnswers ({ false });
        }
        boxes->questions.clear();

        clickBank (0);
        EXPECT_EQ (view->getSearchBar().getText(), "");
        EXPECT_EQ (view->getNumRows(), 99);
        EXPECT_EQ (boxes->questions.size(), edited ? 1u : 0u);
        expectCurrent (0, 5, "user bank");
        EXPECT_EQ (view->getSelectedIndex(), 5);
        EXPECT_EQ (numbers()[5], "  P06");
        // A bank switch tells the listeners once, unlike a click on a row, which tells them twice.
        EXPECT_EQ (screen->selections(), (Selections { { 0, 5 } }));
        EXPECT_EQ (selectionsSent(), (Selections { { 0, 5 } }));

        // The bank already shown: nothing.
        clickBank (0);
        EXPECT_EQ (screen->selections().size(), 1u);
    }
}

TEST_F (PresetTableTest, ArrowKeysTakeOneStepPerFiveHundredMilliseconds)
{
    clickRow (2);
    // The arrow keys go to the component with the focus. Without this check a step that is missing
    // below could have the wrong cause.
    ASSERT_TRUE (view->getTable().hasKeyboardFocus (true));
    screen->calls.clear();
    // Only the ticks the test fires count: the running timer is stopped after each key.
    const auto press = [this] (int key)
    {
        player->pressKey (key);
        view->stopTimer (PresetView::keyRepeatTimer);
    };

    press (juce::KeyPress::downKey);
    expectCurrent (1, 3, "one step down");
    EXPECT_EQ (view->getSelectedIndex(), 3);
    // A key that is taken sets the counter to 10, each tick takes 1 off, and an arrow is taken
    // only at 0.
    EXPECT_EQ (view->getKeyRepeatCounter(), 10);

    // Held: the keys that come before ten ticks of timer 4 are not taken.
    for (int tick = 0; tick < 9; ++tick)
    {
        // Nine ticks bring the counter from 10 to 1, so each of these keys is refused. A refused
        // key must not set the counter back to 10, or the tenth tick after the loop would not
        // reach 0.
        view->timerCallback (PresetView::keyRepeatTimer);
        press (juce::KeyPress::downKey);
    }
    EXPECT_EQ (view->getSelectedIndex(), 3);
    view->timerCallback (PresetView::keyRepeatTimer);
    EXPECT_EQ (view->getKeyRepeatCounter(), 0);
    view->timerCallback (PresetView::keyRepeatTimer);
    EXPECT_EQ (view->getKeyRepeatCounter(), 0) << "never below 0";
    press (juce::KeyPress::upKey);
    expectCurrent (1, 2, "one step up");
    EXPECT_EQ (screen->selections(), (Selections { { 1, 3 }, { 1, 2 } })) << "a key step tells once";

    // Another key selects nothing; at either end the arrows stay.
    const auto ticks = [this]
    {
        // Runs the counter down to 0, so that the next key is refused or taken on its own account
        // and not because of the waiting time.
        for (int tick = 0; tick < PresetView::keyRepeatTicks; ++tick)
            view->timerCallback (PresetView::keyRepeatTimer);
    };
    ticks();
    screen->calls.clear();
    press ('x');
    EXPECT_TRUE (screen->calls.empty());
    clickRow (98);
    // Without these ticks a counter still running could hide a step past the last row.
    ticks();
    screen->calls.clear();
    press (juce::KeyPress::downKey);
    EXPECT_TRUE (screen->calls.empty());
    EXPECT_EQ (view->getSelectedIndex(), 98);
    clickRow (0);
    ticks();
    screen->calls.clear();
    press (juce::KeyPress::upKey);
    EXPECT_TRUE (screen->calls.empty());
    EXPECT_EQ (view->getSelectedIndex(), 0);
}

TEST_F (PresetTableTest, NextAndPreviousStepFromTheSelectedIndexAndStopAtTheEnds)
{
    view->selectNextPreset();
    expectCurrent (1, 1, "next");
    view->selectPreviousPreset();
    view->selectPreviousPreset();
    // The second step back is held at slot 0 but still tells the listeners, hence { 1, 0 } twice.
    // An arrow key at the end of the list tells nothing.
    expectCurrent (1, 0, "previous twice");
    EXPECT_EQ (screen->selections(), (Selections { { 1, 1 }, { 1, 0 }, { 1, 0 } }));

    search (nameOf (1, 13)); // one row
    screen->calls.clear();
    // The list holds one row, so the step is held to row 0, which is now slot 13.
    view->selectNextPreset();
    EXPECT_EQ (screen->selections(), (Selections { { 1, 13 } })) << "the one row, then";
}

TEST_F (PresetTableTest, ADeviceSelectionMovesTheBankAndTheHighlightButNotTheSelectedIndex)
{
    clickRow (3);
    screen->calls.clear();
    takeSent();

    whole().selectPreset (0, 7);
    exchange();
    EXPECT_EQ (view->getShownBank(), 0);
    EXPECT_TRUE (view->getUserBankButton().getToggleState());
    EXPECT_EQ (view->getHighlightedRow(), 7);
    EXPECT_EQ (numbers()[7], "  P08");
    // The index keeps the row the player chose last, while highlight and record follow the device.
    // Code that needs the current preset must read the record, as the index can point to another
    // slot.
    EXPECT_EQ (view->getSelectedIndex(), 3);
    ASSERT_NE (view->getSelectedRecord(), nullptr);
    EXPECT_EQ (view->getSelectedRecord()->patchIndex, 7);
    EXPECT_EQ (view->getAuthorLabel().getText(), authorOf (0, 7));
    EXPECT_TRUE (screen->calls.empty()) << "nothing is told back";
    EXPECT_TRUE (takeSent().empty());
}

TEST_F (PresetTableTest, ADeviceRenameListsBySearchedNameOnly)
{
    clickBank (0);
    // "road" is the name of user slot 9 and the author of slots 20 and 21.
    stored (0, 20).setPropertyText (SharedKeys::ppAuthor, "Road Crew");
    stored (0, 21).setPropertyText (SharedKeys::ppNotes, "a road song");
    search ("road");
    // Slot 9 matches by name, slot 20 by author and slot 21 by notes.
    ASSERT_EQ (view->getNumRows(), 3);

    whole().storeCurrentPreset (4, "Roadhouse");
    exchange();
    // After a rename by the device the list is filtered again by name alone. Slots 20 and 21 drop
    // out, and the renamed slot 4 comes in ahead of slot 9, in slot order.
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Roadhouse", "Open Road" }));
    EXPECT_EQ (view->getSearchBar().getText(), "road");
}

TEST_F (PresetTableTest, APatchThatNamesNoSlotSelectsNothing)
{
    // At construction: no record, nothing selected, the fields empty and closed.
    view.reset();
    // Slots end at 98, so 150 names none. The value has to be in the model before the view is
    // built, because the first selection is made at construction.
    model().globalParam.setValue (SharedKeys::gPatch, "150");
    buildView();
    EXPECT_EQ (view->getSelectedRecord(), nullptr);
    EXPECT_EQ (view->getSelectedIndex(), -1);
    view->refreshPresetList();
    EXPECT_EQ (view->getHighlightedRow(), -1);
    EXPECT_TRUE (screen->calls.empty());
    EXPECT_EQ (view->getAuthorLabel().getText(), "");
    EXPECT_FALSE (view->getAuthorLabel().isEditableOnSingleClick());
    EXPECT_FALSE (view->getStyleButton().isEnabled());

    // A row click still selects.
    clickRow (4);
    expectCurrent (1, 4, "clicked without a record");

    // On a device selection naming no slot the record stays.
    model().globalParam.setValue (SharedKeys::gPatch, "-3");
    view->presetSelectedByDevice();
    // Runs the messages that are waiting, so that a change of the record made later than the call
    // itself would show in the checks below.
    MessageLoop::dispatchPending();
    ASSERT_NE (view->getSelectedRecord(), nullptr);
    EXPECT_EQ (view->getSelectedRecord()->patchIndex, 4);
    EXPECT_EQ (view->getAuthorLabel().getText(), authorOf (1, 4));
}

TEST_F (PresetTableTest, RenamingAUserPresetShowsTheUserBankWithTheNewName)
{
    // Called with the factory bank shown. The name goes straight into the stored user slot, which
    // is marked as modified, and the view changes to the user bank to show it.
    view->renameUserPreset ("Fresh One", 12);
    EXPECT_EQ (stored (0, 12).getStringValue (SharedKeys::ppName), "Fresh One");
    EXPECT_TRUE (stored (0, 12).modified);
    EXPECT_EQ (view->getShownBank(), 0);
    EXPECT_FALSE (view->getFactoryBankButton().getToggleState());
    EXPECT_EQ (global (SharedKeys::gBank), 0);
    EXPECT_EQ (listedNames()[12], "Fresh One");

    // 99 is one past the last slot, the nearest number that has to be refused.
    view->renameUserPreset ("Nowhere", 99); // no such slot: nothing
    EXPECT_EQ (listedNames().indexOf ("Nowhere"), -1);
}

TEST_F (PresetTableTest, TheHeaderNeverSortsAndTheColumnsFitTheTable)
{
    auto& header = view->getTable().getHeader();
    EXPECT_EQ (header.getHeight(), 0);
    EXPECT_EQ (header.getNumColumns (true), 2);
    EXPECT_EQ (header.getColumnName (1), "NO.");
    EXPECT_EQ (header.getColumnName (2), "Patch Name");
    // Both widths are a share of the table width less 10, cut to a whole number and then held
    // within limits. A table 210 wide gives b = 200 and columns of 50 and 148. At b = 100 the
    // shares of 25 and 74 are raised to 35 and 85.
    const int b = view->getTable().getWidth() - 10;
    EXPECT_EQ (header.getColumnWidth (1), juce::jlimit (35, 200, (int) (0.25 * b)));
    EXPECT_EQ (header.getColumnWidth (2), juce::jlimit (85, 200, (int) (0.74 * b)));
    // Called directly, because a header of height 0 offers nothing to click. A sort column id of 0
    // means that no column sorts the table.
    header.columnClicked (2, {});
    EXPECT_EQ (header.getSortColumnId(), 0);
    EXPECT_EQ (listedNames()[0], nameOf (1, 0));
}
