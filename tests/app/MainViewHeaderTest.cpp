/*
 * Drives the main view's header and checks what follows: preset steps, the work mode, the settings
 * menu, name edits and export. Questions, notices and menus are recorded in boxes, save requests
 * in the view and page requests in RecordingOpener, while ModalSteps closes the settings window.
 * Answers are planned before the click that needs them, or a recorded menu is answered afterwards
 * with chooseMenuItem(). The outcome is then read from the view, the model, the sent frames and
 * the device's state.
 */
#include "app/MainView.h"
#include "app/SettingsWindow.h"

#include "foundation/ConstVar.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/InputDriver.h"
#include "support/MainViewFixture.h"
#include "support/ModalSteps.h"
#include "support/RecordingModalSeam.h"
#include "support/RecordingOpener.h"
#include "support/TestPaths.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

namespace
{
namespace Record = DevicePresetRecord;
using namespace ExpectedFrames;

// Counted from zero, so this is the slot the player knows as 5. Name frames carry the zero-based
// number.
constexpr int currentSlot = 4;
// These texts are compared character by character with the recorded boxes, so spacing and
// punctuation are part of the expectation.
const char* const saveQuestion = "The current preset has changed,do you want to save?";
const char* const illegalWarning =
    "Input contains illegal characters, illegal characters are automatically ignored.";

Bytes joined (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

/** The name frame as the device expects it: bank 0, the slot, eleven name bytes, one 0. */
Bytes nameFrame (int slot, const char* name)
{
    // resize() brings the name to exactly eleven bytes: "Abc" becomes three letters and eight
    // zeros, and a longer name would be cut. The letters travel as whole bytes, unlike the slot
    // below, which is split into nibbles.
    auto characters = text (name);
    characters.resize (11, 0);
    // Slot 4 gives the pair 0, 4, and slot 20 (0x14) would give 1, 4. These eight bytes, the
    // eleven of the name and the closing 0 make twenty of the frame's 34; the rest is 13 bytes in
    // front and one at the end.
    const Bytes place { 0, 0, 0, 0, (juce::uint8) ((slot >> 4) & 0xF), (juce::uint8) (slot & 0xF), 0, 0 };
    return frame (writeKind, CMD_PRESET_NAME, joined ({ place, characters, { 0 } }));
}

/** The main view that records the save requests of its bar and its questions instead of opening
    the name window. */
class SaveCountingView : public MainView
{
public:
    // Keeps the component that asked, so a test can count the requests and tell which control made
    // them. Nothing is saved, so a test that answers "save" must not expect a stored preset from
    // it.
    void saveClicked (juce::Component* source) override { saveSources.add (source); }

    juce::Array<juce::Component*> saveSources;
};

// Reads the value from the user settings and not from the view, so the test sees what was really
// stored.
juce::String storedLanguage()
{
    return openSettings()->getUserSettings()->getValue (SharedKeys::language);
}

/** The main view in its window in English over user slot 5 of a model synced from the emulated
    device; the player works the header with the mouse and keyboard. */
class MainViewHeader : public MainViewFixture<SaveCountingView>
{
protected:
    // Fixed to English because the tests compare menu, button and message texts word for word.
    std::optional<UiLanguage> language() const override { return UiLanguage::english; }

    void prepareDevice (DeviceState& state) override
    {
        state.currentBank = 0;
        state.currentSlot = currentSlot;
        // The name goes into the bank's slot first, and the finished record is then copied to the
        // current preset. The other way round, the current preset would lack the name and differ
        // from its own slot.
        Record::writeText (state.banks[0][currentSlot], Record::nameOffset, Record::nameLength, "Old Name");
        state.currentPreset = state.banks[0][currentSlot];
    }

    void viewShown() override { player = std::make_unique<InputDriver>(); }

    void TearDown() override
    {
        player.reset();
        MainViewFixture::TearDown();
    }

    juce::ImageButton& button (const char* name) { return *view->getButton (name); }
    PresetView& table() { return view->getPresetTable(); }
    // Reads the name from the device's current preset, so it changes once the device has taken in
    // a name frame, whatever the view already shows.
    juce::String deviceName()
    {
        return Record::readText (whole().state().currentPreset, Record::nameOffset, Record::nameLength);
    }

    void clickRow (int row)
    {
        auto& list = table().getTable();
        list.scrollToEnsureRowIsOnscreen (row);
        // The driver settles after the scrolling and before the row's position is read, so that
        // the click lands on the row. The later settle() lets the consequences of the click
        // finish.
        player->settle();
        player->click (list, list.getRowPosition (row, true).getCentre().toFloat());
        settle();
    }

    /** The settings menu the "set" button shows, recorded. */
    const RecordingModalSeam::ShownMenu& openSettingsMenu()
    {
        // The count taken before the click makes sure that the menu returned is a new one. EXPECT
        // is used because GoogleTest's ASSERT macros do not work in a function that returns a
        // value. The reference points into the recorder's list, so be done with it before another
        // menu is recorded.
        const auto before = boxes->menus.size();
        player->click (button ("set"));
        EXPECT_EQ (boxes->menus.size(), before + 1);
        return boxes->menus.back();
    }

    // Counts the illegal-character warnings alone, so other notices do not disturb the result.
    int warnings() const
    {
        int count = 0;
        for (const auto& notice : boxes->notices)
            count += notice.message == illegalWarning ? 1 : 0;
        return count;
    }

    std::unique_ptr<InputDriver> player;
};

//==============================================================================
TEST_F (MainViewHeader, StepButtonsKeepTheFirstAndLastRowAndStillAskToSave)
{
    // The device starts on slot 4, so the first row has to be chosen before "pre" can be tried at
    // the upper end.
    clickRow (0);
    ASSERT_EQ (table().getSelectedIndex(), 0);
    takeSent();

    // There is no row beyond either end: "pre" on row 0 stays on 0, and "next" on presetsPerBank -
    // 1 stays there. The two cases also try both answers to the question, "no" at the top and
    // "yes" at the bottom.
    struct Case
    {
        const char* button;
        int row;
        bool save;
    };
    for (const auto& c : { Case { "pre", 0, false }, Case { "next", ConstVar::presetsPerBank - 1, true } })
    {
        SCOPED_TRACE (c.button);
        if (c.row != 0)
            clickRow (c.row);
        takeSent();
        // The flag is set after the row click, so the question counted below belongs to the step
        // button. The answer is planned before the click because the question comes up while the
        // click is being handled.
        preset().setModified (true);
        const auto questionsBefore = boxes->questions.size();
        const auto savesBefore = view->saveSources.size();
        boxes->planQuestionAnswers ({ c.save });

        player->click (button (c.button));
        settle();

        ASSERT_EQ (boxes->questions.size(), questionsBefore + 1);
        EXPECT_EQ (boxes->questions.back().message, saveQuestion);
        // "Yes" adds one save request and "no" adds none. The checks that follow are the same for
        // both, since the step goes on whatever the answer is.
        EXPECT_EQ (view->saveSources.size(), savesBefore + (c.save ? 1 : 0));
        EXPECT_EQ (table().getSelectedIndex(), c.row);
        EXPECT_EQ (table().getHighlightedRow(), c.row);
        EXPECT_EQ (model().globalParam.getIntValue (SharedKeys::gPatch), c.row);
        EXPECT_EQ (preset().getIntValue (SharedKeys::ppID), c.row);
        EXPECT_FALSE (preset().modified) << "the row's stored preset again";
        EXPECT_EQ (whole().state().currentSlot, c.row);
        EXPECT_EQ (whole().state().currentBank, 0);
    }

    // From a middle row the steps move one row each way.
    clickRow (10);
    player->click (button ("next"));
    settle();
    EXPECT_EQ (whole().state().currentSlot, 11);
    // Two clicks with no settle() between them still count as two steps: 11 to 10 to 9.
    player->click (button ("pre"));
    player->click (button ("pre"));
    settle();
    EXPECT_EQ (whole().state().currentSlot, 9);
    EXPECT_EQ (table().getSelectedIndex(), 9);
}

TEST_F (MainViewHeader, StompModeButtonTogglesTheModeThroughTheCombo)
{
    whole().setGlobalValue (0x20001, 1); // the device reports the stomp mode
    settle();
    ASSERT_TRUE (takeSent().empty());
    ASSERT_EQ (view->getWorkModeCombo().getSelectedId(), 2);
    ASSERT_TRUE (button ("fs").isEnabled());

    // The order of the cases depends on the start in mode 1: the first click toggles to 0 and the
    // second back to 1.
    struct Case
    {
        const char* stored;
        int comboId;
        int mode;
    };
    for (const auto& c : { Case { "0", 1, 0 }, Case { "1", 2, 1 } })
    {
        // triggerClick() posts the click to the message queue, so nothing has changed until
        // settle() runs the queue.
        button ("Stomp_Mode").triggerClick();
        settle();
        EXPECT_EQ (model().globalParam.tree[juce::Identifier (SharedKeys::gWorkMode)].toString(), c.stored);
        EXPECT_EQ (view->getWorkModeCombo().getSelectedId(), c.comboId);
        EXPECT_EQ (view->getWorkModeCombo().getText(), c.mode == 1 ? "Stomp Mode" : "Preset Mode");
        EXPECT_EQ (button ("fs").isEnabled(), c.mode == 1);
        // The button works through the combo, yet exactly one frame may leave per click. Mode 1
        // travels as the nibbles 0, 1, followed by a zero high byte.
        EXPECT_EQ (takeSent(), (std::vector<Bytes> { frame (writeKind, 0x20001, { 0, c.mode, 0, 0 }) }));
        EXPECT_EQ (whole().state().globals.workMode, c.mode);
    }
}

TEST_F (MainViewHeader, TheSettingsMenuListsItsItemsAtTheSetButton)
{
    const auto& menu = openSettingsMenu();
    EXPECT_EQ (menu.texts, (juce::StringArray { "Global Settings", "Firmware Update", "Help", "Language",
                                                "About Strovane", "Software History" }));
    // The ids do not follow the menu's order. Help and Language have 0 because they merely open
    // submenus, whose items carry the ids 4, 6, 7 and 8.
    EXPECT_EQ (menu.ids, (juce::Array<int> { 1, 3, 0, 0, 2, 5 }));
    auto& set = button ("set");
    EXPECT_EQ (menu.targetComponent, &set);
    // The menu takes its minimum width and its row height from the button, so the numbers are read
    // from the button and not written out here.
    EXPECT_EQ (menu.minimumWidth, set.getWidth());
    EXPECT_EQ (menu.standardItemHeight, set.getHeight());
    EXPECT_EQ (menu.maximumColumns, 1);

    ASSERT_EQ (menu.items.size(), 6u);
    const auto& help = menu.items[2].submenu;
    ASSERT_EQ (help.size(), 2u);
    EXPECT_EQ (help[0].text, "Read Manual");
    EXPECT_EQ (help[0].id, 4);
    EXPECT_EQ (help[1].text, "Feedback");
    EXPECT_EQ (help[1].id, 6);
    const auto& language = menu.items[3].submenu;
    ASSERT_EQ (language.size(), 2u);
    EXPECT_EQ (language[0].text, "English");
    EXPECT_EQ (language[0].id, 7);
    EXPECT_EQ (language[1].text, "Chinese");
    EXPECT_EQ (language[1].id, 8);
    // 0 is the result JUCE gives for a menu closed without a choice, so this ends the recorded
    // menu without triggering an item.
    boxes->chooseMenuItem (0);
}

TEST_F (MainViewHeader, ChineseIsStoredForTheNextStartAndEnglishStaysTicked)
{
    // Chinese comes first, so the second pass opens the menu with "cn" already stored and still
    // expects the tick on English.
    struct Case
    {
        int item;
        const char* stored;
        int catalogueLanguage;
    };
    for (const auto& c : { Case { 8, "cn", 1 }, Case { 7, "en", 0 } })
    {
        SCOPED_TRACE (c.item);
        const auto& menu = openSettingsMenu();
        ASSERT_NE (menu.find ("English"), nullptr);
        EXPECT_TRUE (menu.find ("English")->ticked);
        EXPECT_FALSE (menu.find ("Chinese")->ticked);
        // Emptied so that the single notice expected below comes from this choice.
        boxes->notices.clear();
        boxes->chooseMenuItem (c.item);
        settle();

        EXPECT_EQ (storedLanguage(), c.stored);
        // The catalogue's language follows the choice at once, while the menu keeps its English
        // texts, as the next pass shows by finding its items under the English names.
        EXPECT_EQ (DataManager::getInstance()->language, c.catalogueLanguage);
        ASSERT_EQ (boxes->notices.size(), 1u);
        const auto& box = boxes->notices[0];
        EXPECT_EQ (box.message, "Please restart this app to change language.");
        EXPECT_EQ (box.button, "OK");
        EXPECT_EQ (box.title, "");
        EXPECT_EQ (box.icon, juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (box.parent, view.get());
    }
    EXPECT_TRUE (takeSent().empty()) << "the device is not told";
}

TEST_F (MainViewHeader, HelpItemsHandTheirPagesAndTheHistoryDocumentToTheOpener)
{
    {
        // The enclosing block ends this opener before another one with its own rules is made
        // further down.
        RecordingOpener opener;
        for (int item : { 4, 6 })
        {
            // The choice has to be planned before the menu is opened, because it is taken up as
            // soon as the menu is shown.
            boxes->planMenuChoices ({ item });
            openSettingsMenu();
        }
        EXPECT_EQ (opener.opened(), (juce::StringArray { "https://www.strovane.invalid/pages/editor",
                                                         "https://www.strovane.invalid/pages/contact" }));
        EXPECT_TRUE (boxes->notices.empty());

        // The install folder's history is found and handed on; nothing is said.
        boxes->planMenuChoices ({ 5 });
        openSettingsMenu();
        ASSERT_EQ (opener.requests().size(), 3u);
        // asked holds the bare file name that was requested, and target the full path it was
        // resolved to.
        EXPECT_EQ (opener.requests()[2].asked, "Strovane Software Release Note.rtf");
        EXPECT_TRUE (opener.requests()[2].outcome.wasOpened());
        EXPECT_EQ (
            opener.requests()[2].target,
            juce::File (getResourcePath() + "File/Strovane Software Release Note.rtf").getFullPathName());
        EXPECT_TRUE (boxes->notices.empty());

        // Items 1 to 3 open the settings window on their page and nothing else; the dismissed menu
        // does nothing. The window holds the general page, which stores and sends a level it has to
        // clamp: the model holds one its slider can show.
        model().globalParam.setValue (SharedKeys::gUsbMonitorVol, "0");
        for (int item : { 1, 2, 3 })
        {
            // -1 is no page, so it would remain if the step did not run. Pages count from zero, so
            // item 1 opens page 0, item 2 page 1 and item 3 page 2.
            int shownPage = -1;
            ModalSteps steps;
            steps.then (
                [&] (juce::Component& window)
                {
                    auto* settings = dynamic_cast<SettingsWindow*> (&window);
                    ASSERT_NE (settings, nullptr);
                    shownPage = settings->getShownPage();
                    // Closing the window from within the step ends its modal state, so the next
                    // item starts with no window open.
                    settings->closeButtonPressed();
                });
            boxes->planMenuChoices ({ item });
            openSettingsMenu();
            EXPECT_TRUE (steps.allRan()) << item;
            EXPECT_EQ (shownPage, item - 1);
        }
        boxes->planMenuChoices ({ 0 });
        openSettingsMenu();
        EXPECT_EQ (ModalSteps::modalWindow(), nullptr);
        // The count is still three, from items 4, 6 and 5: neither the settings pages nor the
        // dismissed menu asked for anything to be opened.
        EXPECT_EQ (opener.requests().size(), 3u);
        EXPECT_TRUE (boxes->notices.empty());
    }

    // Where the document is, it is handed on.
    auto folder = TestPaths::makeScratchFolder ("history");
    const auto document = folder.getChildFile ("Strovane Software Release Note.rtf");
    ASSERT_TRUE (document.replaceWithText ("{\\rtf1 1.0}"));
    // These rules have an empty first list and the scratch folder as the second part. The document
    // in the folder may be opened, while the page requested further down is refused.
    RecordingOpener opener (OpenRules ({}, folder));
    boxes->planMenuChoices ({ 5 });
    openSettingsMenu();
    EXPECT_EQ (opener.opened(), (juce::StringArray { document.getFullPathName() }));

    // A page the rules refuse: the player is told.
    boxes->planMenuChoices ({ 4 });
    openSettingsMenu();
    EXPECT_EQ (opener.refused(), (juce::StringArray { "https://www.strovane.invalid/pages/editor" }));
    // The opened document left no notice behind, so the one counted here belongs to the refused
    // page.
    ASSERT_EQ (boxes->notices.size(), 1u);
    EXPECT_EQ (boxes->notices[0].message, "The page could not be opened.");
    EXPECT_TRUE (takeSent().empty());
    folder.deleteRecursively();
}

TEST_F (MainViewHeader, ANameTypedIntoTheHeaderKeepsElevenCharactersEverywhere)
{
    auto& label = view->getNameLabel();
    ASSERT_TRUE (label.isEditableOnSingleClick());
    player->click (label);
    // A single click has to bring up the editor. Without one, the typed keys would not reach the
    // label, so the test stops here.
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    // Fifteen characters are typed and the first eleven are kept, up to the "a" of "Lead". Cutting
    // for length alone raises no warning.
    player->type ("Crunchy Lead 77");
    player->pressKey (juce::KeyPress::returnKey);
    settle();

    EXPECT_EQ (label.getText(), "Crunchy Lea");
    EXPECT_EQ (preset().getStringValue (SharedKeys::ppName), "Crunchy Lea");
    // The new name has to reach the copy in the bank as well as the current preset, and the view
    // must still hold the same current preset as the model.
    EXPECT_EQ (model().getPreset (0, currentSlot)->getStringValue (SharedKeys::ppName), "Crunchy Lea");
    EXPECT_EQ (view->getCurrentPreset(), model().getCurrentPreset());
    EXPECT_EQ (table().getCellText (currentSlot, 2), "Crunchy Lea");
    EXPECT_EQ (warnings(), 0);

    const auto sent = takeSentWith (CMD_PRESET_NAME);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0], nameFrame (currentSlot, "Crunchy Lea"));
    EXPECT_EQ (sent[0].size(), 34u);
    EXPECT_EQ (deviceName(), "Crunchy Lea");
}

TEST_F (MainViewHeader, EditedNamesAreCutAtAnIllegalCharacterWithOneWarning)
{
    // typed is a juce::String because two of the cases build a character from its code point.
    struct Case
    {
        juce::String typed;
        const char* kept;
        int warnings;
    };
    // A text is cut at its first illegal character, so "defgh" is lost although its letters are
    // legal. Space and "~" are accepted, while 0x7F and the tab are not. An empty text becomes
    // "DefaultName" without a warning, and the last case has exactly eleven characters and stays
    // whole.
    const std::vector<Case> cases {
        { "Fifteen chars!!", "Fifteen cha", 0 },
        { juce::String ("Abc") + juce::String::charToString (0xE9) + "defgh", "Abc", 1 },
        { juce::String ("Amp") + juce::String::charToString (0x7F) + "Lead", "Amp", 1 },
        { juce::String ("Tab\tName"), "Tab", 1 },
        { "", "DefaultName", 0 },
        { "~ 11 chars~", "~ 11 chars~", 0 },
    };
    auto& label = view->getNameLabel();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kept);
        boxes->notices.clear();
        // A juce::Label notifies only when its text changes, so each typed text has to differ from
        // the name the case before it left. Keep this in mind when adding or reordering cases.
        label.setText (c.typed, juce::sendNotificationSync);
        settle();

        EXPECT_EQ (warnings(), c.warnings);
        if (c.warnings > 0)
        {
            const auto& warning = boxes->notices[0];
            EXPECT_EQ (warning.icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (warning.title, "");
            EXPECT_EQ (warning.button, "OK");
            // The warning has no parent component, unlike the language notice, which is given the
            // view.
            EXPECT_EQ (warning.parent, nullptr);
        }
        EXPECT_EQ (label.getText(), c.kept);
        EXPECT_EQ (preset().getStringValue (SharedKeys::ppName), c.kept);
        EXPECT_EQ (model().getPreset (0, currentSlot)->getStringValue (SharedKeys::ppName), c.kept);
        EXPECT_FALSE (preset().modified) << "stored in its slot";

        const auto sent = takeSent();
        ASSERT_EQ (sent.size(), 1u) << "the name frame alone";
        EXPECT_EQ (sent[0], nameFrame (currentSlot, c.kept));
        ASSERT_EQ (sent[0].size(), 34u);
        EXPECT_EQ (deviceName(), c.kept);
    }

    // "DefaultName" fills the eleven bytes exactly: the terminator and F7 follow it.
    label.setText ("", juce::sendNotificationSync);
    const auto sent = takeSentWith (CMD_PRESET_NAME);
    ASSERT_EQ (sent.size(), 1u);
    const auto& bytes = sent[0];
    ASSERT_EQ (bytes.size(), 34u);
    // The slot block takes bytes 13 to 20, with the slot's low nibble at byte 18, and the name
    // takes bytes 21 to 31.
    EXPECT_EQ (Bytes (bytes.begin() + 13, bytes.begin() + 21), (Bytes { 0, 0, 0, 0, 0, currentSlot, 0, 0 }));
    EXPECT_EQ (Bytes (bytes.begin() + 21, bytes.begin() + 32), text ("DefaultName"));
    EXPECT_EQ (bytes[32], 0);
    EXPECT_EQ (bytes[33], 0xF7);
}

TEST_F (MainViewHeader, ExportAsksToSaveAModifiedPresetAndOffersTheMenuOtherwise)
{
    auto& bar = table().getControllerBar();
    auto& exportButton = bar.getExportButton();
    ASSERT_TRUE (exportButton.isShowing());

    struct Case
    {
        bool save;
    };
    for (const auto& c : { Case { true }, Case { false } })
    {
        SCOPED_TRACE (c.save);
        // Set again in each pass, so that the second pass does not depend on what the first one
        // left behind.
        preset().setModified (true);
        const auto savesBefore = view->saveSources.size();
        boxes->planQuestionAnswers ({ c.save });
        player->click (exportButton);
        settle();
        ASSERT_EQ (boxes->questions.size(), 1u);
        const auto& question = boxes->questions[0];
        EXPECT_EQ (question.message, saveQuestion);
        EXPECT_EQ (question.firstButton, "Save");
        EXPECT_EQ (question.secondButton, "Cancel");
        EXPECT_EQ (question.title, "");
        EXPECT_EQ (question.parent, view.get());
        EXPECT_TRUE (boxes->menus.empty()) << "no export menu in the same click";
        ASSERT_EQ (view->saveSources.size(), savesBefore + (c.save ? 1 : 0));
        // The request names the controller bar as its source, not the export button that was
        // clicked.
        if (c.save)
            EXPECT_EQ (view->saveSources.getLast(), &bar);
        // Emptied so that the next pass, and the unmodified case after the loop, count their own
        // questions.
        boxes->questions.clear();
    }

    // Unmodified: the menu at the bar.
    preset().setModified (false);
    player->click (exportButton);
    settle();
    EXPECT_TRUE (boxes->questions.empty());
    ASSERT_EQ (boxes->menus.size(), 1u);
    const auto& menu = boxes->menus[0];
    EXPECT_EQ (menu.texts, (juce::StringArray { "Export One Patch", "Export All Patches" }));
    EXPECT_EQ (menu.ids, (juce::Array<int> { 1, 2 }));
    EXPECT_EQ (menu.targetComponent, &bar);
    EXPECT_EQ (menu.minimumWidth, bar.getWidth());
    EXPECT_EQ (menu.standardItemHeight, bar.getHeight());
    EXPECT_EQ (menu.maximumColumns, 1);
    // Picks "Export One Patch" with nothing further planned; the choice must not send anything to
    // the device.
    boxes->chooseMenuItem (1);
    settle();
    EXPECT_TRUE (takeSent().empty());
}

//==============================================================================
/** The menu's texts and the addresses they open, as each translation gives them. */
class MainViewHeaderLanguages : public MainViewFixture<>, public ::testing::WithParamInterface<UiLanguage>
{
protected:
    // Each test runs once per language, and the parameter takes the place of the fixed English
    // used above.
    std::optional<UiLanguage> language() const override { return GetParam(); }
};

TEST_P (MainViewHeaderLanguages, TheMenuAndItsPagesFollowTheTranslation)
{
    const bool chinese = GetParam() == UiLanguage::chinese;
    InputDriver player;
    player.click (*view->getButton ("set"));
    ASSERT_EQ (boxes->menus.size(), 1u);
    const auto& menu = boxes->menus[0];
    // Decodes the literal as UTF-8. The plain const char* constructor of juce::String is meant for
    // ASCII text and would not read these characters correctly.
    const auto zh = [] (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); };
    EXPECT_EQ (menu.texts,
               chinese ? (juce::StringArray { zh ("全局设置"), zh ("固件升级"), zh ("帮助"), zh ("语言"),
                                              zh ("关于 Strovane"), zh ("软件更新记录") })
                       : (juce::StringArray { "Global Settings", "Firmware Update", "Help", "Language",
                                              "About Strovane", "Software History" }));
    // The item is looked up by its translated text, and its tick is expected under both
    // translations.
    const auto* english = menu.find (juce::translate ("English"));
    ASSERT_NE (english, nullptr);
    EXPECT_EQ (english->id, 7);
    EXPECT_TRUE (english->ticked);
    boxes->chooseMenuItem (0);

    RecordingOpener opener;
    // The order matches the expected list below: the editor page, the contact page, then the
    // history document.
    for (int item : { 4, 6, 5 })
    {
        boxes->planMenuChoices ({ item });
        player.click (*view->getButton ("set"));
    }
    const juce::String site = "https://www.strovane.invalid/";
    // The two pages share their last part in both languages; Chinese merely puts "cn/" in front of
    // "pages/".
    const juce::String path = chinese ? "cn/pages/" : "pages/";
    // The history in the language's own document of the install folder.
    const auto history = juce::File (getResourcePath() + "File/")
                             .getChildFile (chinese ? zh ("Strovane 软件更新说明.rtf")
                                                    : juce::String ("Strovane Software Release Note.rtf"));
    EXPECT_EQ (opener.opened(), (juce::StringArray { site + path + "editor", site + path + "contact",
                                                     history.getFullPathName() }));
}

INSTANTIATE_TEST_SUITE_P (BothLanguages, MainViewHeaderLanguages,
                          ::testing::Values (UiLanguage::english, UiLanguage::chinese),
                          [] (const auto& info) {
                              // These words become part of the test names. GoogleTest allows
                              // letters, digits and underscores there, and the names must differ
                              // from one another.
                              return std::string (info.param == UiLanguage::chinese ? "Chinese" : "English");
                          });
} // namespace
