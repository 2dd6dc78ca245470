// The preset name dialog and the user IR and clone rename dialogs as a player meets them: in a real
// window on the test desktop, typed into and clicked, their boxes and the slot menu recorded.
#include "views/IRRename.h"
#include "views/InputName.h"
#include "views/SCRename.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "support/InputDriver.h"
#include "support/ModelFixtures.h"
#include "support/RecordingModalSeam.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Compared in full with the recorded message, so any change to the dialog's wording must be
// repeated here. Only the preset name dialog shows it; the rename dialogs cut illegal characters
// silently.
const char* const illegalWarning =
    "Input contains illegal characters, illegal characters are automatically ignored.";
// All three dialogs show this when Save finds no name left, and then they report nothing.
const char* const emptyWarning = "Name must not be empty,Please Input Name!";

// 0x7F comes directly after '~' (0x7E), the last character the name fields accept, so it tests the
// upper edge of the range. Building both characters from their code points keeps them independent
// of the source file's encoding.
const juce::String del = juce::String::charToString (0x7F);
const juce::String eAcute = juce::String::charToString (0xE9);

/** Every report of any of the three dialogs, in the order they came. */
struct Reports : public RenameAndSaveListener, public RenameAndSaveIRListener, public RenameAndSaveSCListener
{
    // One record serves all three listener interfaces. A preset save leaves code at 0, and a
    // rename leaves slot empty. The field by tells the listeners apart when several write to the
    // same log.
    struct Report
    {
        juce::String what, name, slot;
        int code = 0;
        Reports* by = nullptr;
    };

    // Keeps a reference and not a copy, so several listeners can share one log and their relative
    // order can be checked. The log must outlive them.
    explicit Reports (std::vector<Report>& logToUse)
        : log (logToUse)
    {
    }

    // The report is stored before then runs, because then may delete the dialog that is making
    // this call. Nothing here touches the dialog afterwards.
    void renameAndSave (const juce::String& name, const juce::String& slot) override
    {
        log.push_back ({ "save", name, slot, 0, this });
        if (then)
            then();
    }
    void renameIR (const juce::String& name, int code) override
    {
        log.push_back ({ "ir", name, {}, code, this });
        if (then)
            then();
    }
    void renameSC (const juce::String& name, int code) override
    {
        log.push_back ({ "clone", name, {}, code, this });
        if (then)
            then();
    }

    std::vector<Report>& log;
    std::function<void()> then; // what the listener does after noting the report
};

/** The dialogs at their content's size at scale 1 (the window's 400 x 200 less its title bar), with
    the current preset in user slot 5 (ppID 4) and named "Warm Lead". */
class NameDialogs : public ::testing::Test
{
protected:
    // A failed ASSERT here returns from SetUp, and GoogleTest then skips the test body but still
    // runs TearDown. The preset is filled in before any test builds a dialog, since setPreset
    // takes the name and slot from it.
    void SetUp() override
    {
        host = std::make_unique<TestHostWindow> (1.0f);
        ASSERT_TRUE (host->isReady());
        boxes = std::make_unique<RecordingModalSeam>();
        player = std::make_unique<InputDriver>();
        auto& preset = current();
        preset.setPropertyText (SharedKeys::ppID, "4");
        preset.setPropertyText (SharedKeys::ppName, "Warm Lead");
    }

    // Takes the helpers down in the reverse of the order SetUp made them. Resetting boxes is
    // harmless when a test has already dropped it to get the real menu. Dialogs held by a test
    // body are gone by now.
    void TearDown() override
    {
        player.reset();
        boxes.reset();
        host.reset();
    }

    PresetModel& current() { return *presets->getCurrentPreset(); }

    void show (juce::Component& dialog) { host->add (dialog, { 300, 240, 400, 156 }); }

    // Changes to the preset that the dialog should show must be made before this call. The title
    // decides the mode: the translated "Save" gives a dialog that can choose a slot, while
    // "Rename" does not. The caller owns the dialog, and the fixture's reports outlives it.
    std::unique_ptr<InputName> saveDialog()
    {
        auto dialog = std::make_unique<InputName> (TRANS ("Save"));
        dialog->setPreset (current());
        dialog->addListener (&reports);
        show (*dialog);
        return dialog;
    }

    /** The player clicks into the field, selects what it holds, types and presses Return. */
    void typeInto (juce::Label& field, const juce::String& text)
    {
        player->click (field);
        // An ASSERT in a helper leaves only the helper, so the calling test goes on and fails at
        // its own checks.
        ASSERT_NE (field.getCurrentTextEditor(), nullptr) << "a single click opens no editor";
        // Selecting everything first makes the typed text replace the old name instead of being
        // added to it.
        player->pressKey (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        player->type (text);
        player->pressKey (juce::KeyPress::returnKey);
        // Return must close the editor, which is what commits the text to the label and starts the
        // dialog's check.
        EXPECT_EQ (field.getCurrentTextEditor(), nullptr);
    }

    /** A pasted or otherwise finished edit: the field's text changes and the dialog is told. */
    static void edit (juce::Label& field, const juce::String& text)
    {
        // The synchronous notification runs the dialog's check before setText returns, so the
        // caller can look at the result at once. A label sends none when the text equals what it
        // already holds, so each edit has to differ from the field's present text.
        field.setText (text, juce::sendNotificationSync);
    }

    // Checks one recorded notice, the first unless an index is given. The size is asserted first
    // so that a missing notice fails the test instead of reading past the end.
    void expectWarning (const char* message, size_t index = 0)
    {
        ASSERT_GT (boxes->notices.size(), index);
        const auto& notice = boxes->notices[index];
        EXPECT_EQ (notice.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (notice.message, message);
        EXPECT_EQ (notice.title, "");
        EXPECT_EQ (notice.button, "OK");
    }

    // Declared first and therefore destroyed last, after everything that may still refer to the
    // current preset.
    ScopedPresetManager presets;
    std::unique_ptr<TestHostWindow> host;
    std::unique_ptr<RecordingModalSeam> boxes;
    std::unique_ptr<InputDriver> player;
    // Must stay above reports, which is bound to it by reference.
    std::vector<Reports::Report> log;
    Reports reports { log };
};

// Two characters over the sixteen that the field keeps, so a cut is visible.
const juce::String eighteen = "ABCDEFGHIJKLMNOPQR";
} // namespace

//==============================================================================
TEST_F (NameDialogs, TypedEighteenCharactersKeepSixteenAndSaveReportsElevenWithTheCurrentSlot)
{
    auto dialog = saveDialog();
    EXPECT_EQ (dialog->getNameLabel().getText(), "Warm Lead");
    EXPECT_TRUE (dialog->isSaveMode());
    EXPECT_EQ (dialog->getSlotButton().getButtonText(), "P05");

    // Two limits apply in turn. Finishing the edit keeps sixteen characters, A to P, and Save then
    // keeps eleven, A to K.
    typeInto (dialog->getNameLabel(), eighteen);
    EXPECT_EQ (dialog->getNameLabel().getText(), "ABCDEFGHIJKLMNOP");
    // Return ends the edit only; nothing is reported until Save is clicked.
    EXPECT_TRUE (log.empty());

    player->click (dialog->getSaveButton());
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].name, "ABCDEFGHIJK");
    EXPECT_EQ (log[0].slot, "4");
    // Save also writes its shorter name back to the field, so the player sees what was reported.
    EXPECT_EQ (dialog->getNameLabel().getText(), "ABCDEFGHIJK");
    EXPECT_TRUE (boxes->notices.empty());
}

TEST_F (NameDialogs, ThePresetNameFieldCutsAtTheFirstIllegalCharacterWithOneWarning)
{
    // Each case has two stages: kept and warnings describe the field right after the edit, saved
    // what Save then reports.
    struct Case
    {
        const char* what;
        juce::String edited, kept;
        int warnings;
        juce::String saved; // empty: nothing is reported and the empty-name warning shows
    };
    // The check covers the whole input before the length cut: with eighteen letters and then an
    // accented one, the illegal character is the nineteenth and would be cut anyway, yet it still
    // warns. Being too long alone does not warn. Blanks are neither trimmed nor taken for an empty
    // name, and the accepted range runs from space to '~'.
    const Case cases[] = {
        { "accented letter in the middle", "Ca" + eAcute + "fe Tone", "Ca", 1, "Ca" },
        { "DEL", "Lead" + del + "X", "Lead", 1, "Lead" },
        { "tab", "Solo\tTwo", "Solo", 1, "Solo" },
        { "illegal first", eAcute + "clat", "", 1, "" },
        { "blanks only", "   ", "   ", 0, "   " },
        { "eighteen", eighteen, "ABCDEFGHIJKLMNOP", 0, "ABCDEFGHIJK" },
        { "illegal past sixteen", eighteen + eAcute, "ABCDEFGHIJKLMNOP", 1, "ABCDEFGHIJK" },
        { "printable ends", " !~Az09", " !~Az09", 0, " !~Az09" },
    };
    auto dialog = saveDialog();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        boxes->notices.clear();
        log.clear();
        edit (dialog->getNameLabel(), c.edited);
        EXPECT_EQ (dialog->getNameLabel().getText(), c.kept);
        ASSERT_EQ ((int) boxes->notices.size(), c.warnings);
        if (c.warnings > 0)
            expectWarning (illegalWarning);

        // Drops the warning from the edit so that the count below covers only what Save itself
        // shows.
        boxes->notices.clear();
        dialog->buttonClicked (&dialog->getSaveButton());
        if (c.saved.isEmpty())
        {
            EXPECT_TRUE (log.empty());
            ASSERT_EQ (boxes->notices.size(), 1u);
            expectWarning (emptyWarning);
        }
        else
        {
            ASSERT_EQ (log.size(), 1u);
            EXPECT_EQ (log[0].name, c.saved);
            EXPECT_TRUE (boxes->notices.empty());
        }
    }
}

TEST_F (NameDialogs, SaveCutsANameThatNoEditCheckedWithoutTheIllegalCharacterWarning)
{
    // The name reaches the field through the preset, not through an edit, so the check that warns
    // has not run. Save must still cut at the DEL, leaving "Tone", and does so without a warning.
    current().setPropertyText (SharedKeys::ppName, "Tone" + del + "1");
    auto dialog = saveDialog();
    dialog->buttonClicked (&dialog->getSaveButton());
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].name, "Tone");
    EXPECT_EQ (dialog->getNameLabel().getText(), "Tone");
    EXPECT_TRUE (boxes->notices.empty());
}

TEST_F (NameDialogs, ThePlayerTypesAnIllegalLetterAndSeesTheWarning)
{
    auto dialog = saveDialog();
    // The same cut as in the table above, but through real key presses. One warning for the whole
    // entry shows that the check does not repeat with each further letter.
    typeInto (dialog->getNameLabel(), "Ca" + eAcute + "fe");
    EXPECT_EQ (dialog->getNameLabel().getText(), "Ca");
    ASSERT_EQ (boxes->notices.size(), 1u);
    expectWarning (illegalWarning);
}

TEST_F (NameDialogs, TheSlotMenuOffersTheNinetyNineSlotsAndP07ReportsSix)
{
    auto dialog = saveDialog();
    // The planned choice is a menu id, which counts from 1. Id 7 is therefore P07, and it is
    // reported as slot "6".
    boxes->planMenuChoices ({ 7 });
    player->click (dialog->getSlotButton());
    ASSERT_EQ (boxes->menus.size(), 1u);
    const auto& menu = boxes->menus[0];
    ASSERT_EQ (menu.texts.size(), 99);
    for (int i = 0; i < 99; ++i)
    {
        EXPECT_EQ (menu.texts[i], SharedKeys::patchLabels()[i]);
        // Ids start at 1 because a JUCE popup menu returns 0 when it is dismissed without a
        // choice.
        EXPECT_EQ (menu.ids[i], i + 1);
    }
    EXPECT_EQ (menu.texts[0], "P01");
    EXPECT_EQ (menu.texts[98], "P99");
    EXPECT_EQ (menu.standardItemHeight, 15);
    EXPECT_EQ (menu.maximumColumns, 1);
    EXPECT_TRUE (menu.atMousePosition);
    // The dialog is the menu's parent, so the menu is drawn inside it and not as a window of its
    // own.
    EXPECT_EQ (menu.parent, dialog.get());
    EXPECT_EQ (dialog->getSlotButton().getButtonText(), "P07");

    player->click (dialog->getSaveButton());
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].name, "Warm Lead");
    EXPECT_EQ (log[0].slot, "6");
}

TEST_F (NameDialogs, DismissingTheSlotMenuBringsBackTheCurrentPresetsSlot)
{
    auto dialog = saveDialog();
    // Answers the first two menus in turn: P12 is picked, then the second menu is dismissed with
    // 0. The button goes back to the preset's own P05 and not to the earlier pick, and Save
    // reports "4" to match.
    boxes->planMenuChoices ({ 12, 0 });
    player->click (dialog->getSlotButton());
    EXPECT_EQ (dialog->getSlotButton().getButtonText(), "P12");
    player->click (dialog->getSlotButton());
    EXPECT_EQ (dialog->getSlotButton().getButtonText(), "P05");
    player->click (dialog->getSaveButton());
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].slot, "4");

    // While the menu is open the button already shows the current slot.
    player->click (dialog->getSlotButton());
    EXPECT_TRUE (boxes->hasPendingMenu());
    EXPECT_EQ (dialog->getSlotButton().getButtonText(), "P05");
    // Both planned answers are used up, so this third menu stayed open and is answered by hand.
    boxes->chooseMenuItem (99);
    EXPECT_EQ (dialog->getSlotButton().getButtonText(), "P99");
    // The button's component ID holds the zero-based slot that Save reports, one less than the
    // number in its label.
    EXPECT_EQ (dialog->getSlotButton().getComponentID(), "98");
}

TEST_F (NameDialogs, RenameKeepsTheCurrentPresetsSlotWhateverTheButtonShows)
{
    // Built by hand because saveDialog() always uses the "Save" title, and this test needs the
    // other mode.
    auto dialog = std::make_unique<InputName> (TRANS ("Rename"));
    dialog->setPreset (current());
    dialog->addListener (&reports);
    show (*dialog);
    EXPECT_FALSE (dialog->isSaveMode());
    EXPECT_FALSE (dialog->getSlotButton().isEnabled());
    EXPECT_EQ (dialog->getSlotButton().getButtonText(), "P05");

    // The slot button is disabled in this mode, so a real click must not open a menu.
    player->click (dialog->getSlotButton());
    EXPECT_TRUE (boxes->menus.empty());
    dialog->buttonClicked (&dialog->getSlotButton()); // even when told directly
    EXPECT_TRUE (boxes->menus.empty());

    // Sets both the label and the ID to a different slot, P10. Save still reports "4", which shows
    // that a rename takes its slot from the preset and not from the button.
    dialog->getSlotButton().setButtonText ("P10");
    dialog->getSlotButton().setComponentID ("9");
    typeInto (dialog->getNameLabel(), "Clean");
    player->click (dialog->getSaveButton());
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].name, "Clean");
    EXPECT_EQ (log[0].slot, "4");
}

TEST_F (NameDialogs, ASlotOutsideTheBankShowsP01AndAButtonIdThatIsNoNumberCountsAsZero)
{
    struct Case
    {
        const char* what;
        juce::String ppID; // empty: no ppID at all
    };
    // The last slot, P99, has the ID 98, so "99" is the first value past the end. 2147483647 is
    // the largest 32-bit int, where adding one to form a label number would overflow.
    for (const auto& c : { Case { "none", {} }, Case { "past the bank", "99" }, Case { "negative", "-1" },
                           Case { "far off", "2147483647" }, Case { "no number", "abc" } })
    {
        SCOPED_TRACE (c.what);
        if (c.ppID.isEmpty())
            current().tree.removeProperty (SharedKeys::ppID, nullptr);
        else
            current().setPropertyText (SharedKeys::ppID, c.ppID);
        InputName dialog (TRANS ("Save"));
        EXPECT_EQ (dialog.getSlotButton().getButtonText(), "P01");
        EXPECT_EQ (dialog.getSlotButton().getComponentID(), "0");
    }

    auto dialog = saveDialog();
    // Save reads the ID as a number. "P7" does not begin with a digit, so it counts as 0 and its 7
    // is ignored.
    dialog->getSlotButton().setComponentID ("P7");
    dialog->buttonClicked (&dialog->getSaveButton());
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].slot, "0");
}

//==============================================================================
namespace
{
// Four characters over the limit of sixteen: the cut takes the "s" and the three exclamation
// marks.
const juce::String twenty = "Twenty Characters!!!";
const juce::String twentyKept = "Twenty Character";

// Lets one test body run against both rename dialogs. The field make hides the concrete type
// behind a Component, and reportKind is the text that Reports writes into what for that dialog.
struct RenameKind
{
    const char* what;
    int code;
    std::function<std::unique_ptr<juce::Component> (const juce::String&, int, Reports&)> make;
    const char* reportKind;
};

// The listener is added while the concrete type is still known, because juce::Component has no
// such addListener. The caller owns the result, and the listener must outlive it.
template <typename Dialog>
std::unique_ptr<juce::Component> makeRename (const juce::String& name, int code, Reports& listener)
{
    auto dialog = std::make_unique<Dialog> (name, code);
    dialog->addListener (&listener);
    return dialog;
}

// Each code is a small offset from the base of its own kind, so a dialog that reported only the
// base would be noticed.
std::vector<RenameKind> renameKinds()
{
    return { { "user IR", ConstVar::userIrCodeBase + 3, makeRename<IRRename>, "ir" },
             { "clone", ConstVar::cloneCodeBase + 2, makeRename<SCRename>, "clone" } };
}

// Both rename dialogs derive from SlotRenameDialog. Casting to a reference throws std::bad_cast
// for any other component, where a pointer cast would give null.
SlotRenameDialog& asRename (juce::Component& dialog)
{
    return dynamic_cast<SlotRenameDialog&> (dialog);
}
} // namespace

TEST_F (NameDialogs, RenameDialogsKeepSixteenCharactersAfterAnEditAndOnSave)
{
    for (const auto& kind : renameKinds())
    {
        SCOPED_TRACE (kind.what);
        log.clear();
        auto shown = kind.make (twenty, kind.code, reports);
        auto& dialog = asRename (*shown);
        show (dialog);
        EXPECT_EQ (dialog.getNameLabel().getText(), twenty); // shown as given until it is checked

        // Saved without an edit: the name cut to sixteen, the code as given.
        player->click (dialog.getSaveButton());
        ASSERT_EQ (log.size(), 1u);
        EXPECT_EQ (log[0].what, kind.reportKind);
        EXPECT_EQ (log[0].name, twentyKept);
        EXPECT_EQ (log[0].code, kind.code);
        EXPECT_EQ (dialog.getNameLabel().getText(), twentyKept);

        // Twenty characters again, so the cut after an edit is tested apart from the cut on Save
        // above. Sixteen of them end at the "C" of "Chars".
        typeInto (dialog.getNameLabel(), "Another Twenty Chars");
        EXPECT_EQ (dialog.getNameLabel().getText(), "Another Twenty C");
        player->click (dialog.getSaveButton());
        // The log was not cleared after the first save, so this one is the second entry.
        ASSERT_EQ (log.size(), 2u);
        EXPECT_EQ (log[1].name, "Another Twenty C");
        EXPECT_EQ (log[1].code, kind.code);
        // Cutting a name for its length never warns, neither on Save nor after an edit.
        EXPECT_TRUE (boxes->notices.empty());
    }
}

TEST_F (NameDialogs, RenameDialogsCutIllegalCharactersSilently)
{
    struct Case
    {
        const char* what;
        juce::String edited, kept;
    };
    // The same kinds of input as for the preset name, but without a warning count, because these
    // dialogs drop illegal characters in silence.
    const Case cases[] = {
        { "accented letter in the middle", "Ro" + eAcute + "om", "Ro" },
        { "DEL", "Hall" + del + "2", "Hall" },
        { "illegal first", eAcute + "cho", "" },
        { "blanks only", "    ", "    " },
        { "illegal past sixteen", twenty + eAcute, twentyKept },
    };
    for (const auto& kind : renameKinds())
    {
        // One dialog goes through all the cases, so each edit replaces what the case before it
        // left in the field.
        auto shown = kind.make ("Old Name", kind.code, reports);
        auto& dialog = asRename (*shown);
        show (dialog);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (kind.what) + ": " + c.what);
            log.clear();
            boxes->notices.clear();
            edit (dialog.getNameLabel(), c.edited);
            EXPECT_EQ (dialog.getNameLabel().getText(), c.kept);
            EXPECT_TRUE (boxes->notices.empty());

            dialog.buttonClicked (&dialog.getSaveButton());
            // Silence covers the cut only. When nothing remains, Save still shows the empty-name
            // warning and reports nothing.
            if (c.kept.isEmpty())
            {
                EXPECT_TRUE (log.empty());
                ASSERT_EQ (boxes->notices.size(), 1u);
                expectWarning (emptyWarning);
            }
            else
            {
                ASSERT_EQ (log.size(), 1u);
                EXPECT_EQ (log[0].name, c.kept);
                EXPECT_EQ (log[0].code, kind.code);
                EXPECT_TRUE (boxes->notices.empty());
            }
        }
    }
}

TEST_F (NameDialogs, RenameDialogsPassAnyCodeBackUnchanged)
{
    for (const auto& kind : renameKinds())
        for (const int code : { 0, -1, kind.code + 100, std::numeric_limits<int>::min() })
        {
            log.clear();
            auto shown = kind.make ("Name", code, reports);
            auto& dialog = asRename (*shown);
            EXPECT_EQ (dialog.getCode(), code);
            // Called directly, so the dialog needs no window here and is not added to the host.
            dialog.buttonClicked (&dialog.getSaveButton());
            ASSERT_EQ (log.size(), 1u);
            EXPECT_EQ (log[0].code, code) << kind.what;
        }
}

TEST_F (NameDialogs, ListenersAreToldLastAddedFirstUntilOneDeletesTheDialog)
{
    std::unique_ptr<juce::Component> dialog;
    Reports first { log }, second { log }, third { log };
    // Builds the dialog for an index, 0 for the preset name, 1 for the user IR and 2 for the
    // clone, and stores it in dialog, which owns it. The returned pointer is only for immediate
    // use.
    const auto makeAll = [&] (int which) -> juce::Component*
    {
        // A generic lambda, because the three dialogs take different listener interfaces. Reports
        // implements all of them, so the same objects fit each one.
        const auto add = [&] (auto& target)
        {
            target.addListener (&first);
            target.addListener (&second);
            // Neither the null nor the repeated listener may add a report: three entries are
            // expected below. Adding second again does not move it either, since it still reports
            // between third and first.
            target.addListener (nullptr);
            target.addListener (&third);
            target.addListener (&second); // once only
        };
        if (which == 0)
        {
            auto made = std::make_unique<InputName> (TRANS ("Save"));
            made->setPreset (current());
            add (*made);
            dialog = std::move (made);
        }
        else if (which == 1)
        {
            auto made = std::make_unique<IRRename> ("Room", ConstVar::userIrCodeBase);
            add (*made);
            dialog = std::move (made);
        }
        else
        {
            auto made = std::make_unique<SCRename> ("Amp", ConstVar::cloneCodeBase);
            add (*made);
            dialog = std::move (made);
        }
        show (*dialog);
        return dialog.get();
    };
    // The preset name dialog is tried first with a pointer cast, which gives null for the two
    // rename dialogs. Those then go through asRename.
    const auto saveButtonOf = [] (juce::Component& shown) -> juce::Button&
    {
        if (auto* name = dynamic_cast<InputName*> (&shown))
            return name->getSaveButton();
        return asRename (shown).getSaveButton();
    };

    for (int which = 0; which < 3; ++which)
    {
        SCOPED_TRACE (which);
        log.clear();
        // The pass before left an action here that deletes the dialog, so it must be removed
        // before the order of all three is checked.
        second.then = nullptr;
        player->click (saveButtonOf (*makeAll (which)));
        ASSERT_EQ (log.size(), 3u);
        EXPECT_EQ (log[0].by, &third);
        EXPECT_EQ (log[1].by, &second);
        EXPECT_EQ (log[2].by, &first);

        // The second listener ends by closing the dialog, as the main view closes its windows.
        log.clear();
        // Deletes the dialog while it is still calling its listeners. It must notice this and
        // stop, so first, which would be next, gets no report and the log ends at two entries.
        second.then = [&dialog] { dialog.reset(); };
        player->click (saveButtonOf (*dialog));
        EXPECT_EQ (dialog, nullptr);
        ASSERT_EQ (log.size(), 2u);
        EXPECT_EQ (log[0].by, &third);
        EXPECT_EQ (log[1].by, &second);
    }
}

TEST_F (NameDialogs, ThePlayerPicksASlotInTheMenuDrawnInsideTheDialog)
{
    boxes.reset(); // the desktop's own menu
    auto dialog = saveDialog();
    player->click (dialog->getSlotButton());
    auto* menu = player->openMenu();
    ASSERT_NE (menu, nullptr);
    // With the real menu, this confirms what the recorded menu's parent only states: it is a child
    // of the dialog.
    EXPECT_TRUE (dialog->isParentOf (menu));
    const auto texts = player->menuItemTexts();
    ASSERT_FALSE (texts.isEmpty());
    EXPECT_EQ (texts[0], "P01");
    host->screenshot ("name-dialog-slot-menu");
    ASSERT_TRUE (player->clickMenuItem ("P03"));
    EXPECT_EQ (player->openMenu(), nullptr);
    EXPECT_EQ (dialog->getSlotButton().getButtonText(), "P03");
    player->click (dialog->getSaveButton());
    ASSERT_EQ (log.size(), 1u);
    // Third in the list, so the zero-based slot is 2, the same mapping as with the recorded menus.
    EXPECT_EQ (log[0].slot, "2");
}

TEST_F (NameDialogs, ClosingTheDialogUnderItsOpenSlotMenuClosesTheMenu)
{
    boxes.reset();
    auto dialog = saveDialog();
    player->click (dialog->getSlotButton());
    // A SafePointer turns null when its component is deleted, so the menu's end can be checked
    // later without touching freed memory.
    const juce::Component::SafePointer<juce::Component> menu (player->openMenu());
    ASSERT_NE (menu, nullptr);
    dialog.reset();
    // The menu is checked only after this, so it need not be gone the moment the dialog is
    // destroyed.
    player->settle();
    EXPECT_EQ (menu, nullptr);
    // A modal component left behind would go on blocking input to the other windows.
    EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
    EXPECT_TRUE (log.empty());
}
