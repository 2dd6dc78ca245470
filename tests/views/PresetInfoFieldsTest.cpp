/*
 * Edits the author, notes, style name and style of a preset and compares the field, the current
 * preset and the messages sent. Author, notes and style choice change the current preset and leave
 * its stored slot alone until a save. The name of a user style is different: it goes into the
 * table held by ConstVar and out to the device without a save. Sent messages and recorded calls
 * are emptied between steps, so that each check counts only what its own step caused.
 */
#include "views/PresetView.h"

#include "foundation/SharedKeys.h"
#include "support/ExpectedFrames.h"
#include "support/MessageLoop.h"
#include "support/PresetViewFixture.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

namespace
{
const char* const warningText =
    "Input contains illegal characters, illegal characters are automatically ignored.";

/** The info fields of the preset table; the user bank is shown with user slot 3 current unless a
    test says otherwise. */
class PresetInfoFieldsTest : public PresetViewFixture
{
protected:
    void SetUp() override
    {
        PresetViewFixture::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before the clicks below use what it was to build.
        if (HasFatalFailure())
            return;
        clickBank (0);
        clickRow (3);
        // The two clicks above send selections and call the listeners. Both records are emptied so
        // that a test starts from nothing.
        takeSent();
        screen->calls.clear();
    }

    /** Makes user slot 3, current, of that style. */
    void useStyle (int type)
    {
        // The type is written into the stored slot and reaches the current preset when the row is
        // selected. A click on the row already selected does nothing, so row 4 is clicked first
        // and row 3 after it.
        stored (0, 3).setPropertyText (SharedKeys::ppType, juce::String (type));
        // Setting a property marks a preset as modified. Without this reset the style under test
        // would come up as an unsaved edit.
        stored (0, 3).setModified (false);
        // Leaving an edited preset asks whether to save. The planned false is the answer Cancel,
        // and it is planned only when the question will come, so that no answer is left over for a
        // later one.
        if (current().modified)
            boxes->planQuestionAnswers ({ false }); // the edits of the case before go
        clickRow (4);
        clickRow (3);
        takeSent();
    }

    std::vector<Bytes> styleNamesSent()
    {
        // Runs before the messages are taken, so that one still on its way is counted too.
        exchange();
        return takeSentWith ((juce::uint32) CMD_STYLE_NAMES);
    }
};
} // namespace

//==============================================================================
TEST_F (PresetInfoFieldsTest, TypedTextsAreCutAtTheirLimitsAndAtTheFirstIllegalCharacter)
{
    useStyle (12);
    struct Case
    {
        const char* what;
        juce::Label& (PresetView::*field)();
        juce::String typed;
        juce::String kept;
        int warnings;
    };
    // The kept texts show the limits: 20 characters for the author, 50 for the notes and 10 for a
    // style name, so "Shimmer Pads 2" becomes "Shimmer Pa". Cutting at a limit gives no warning.
    // An illegal character ends the text: "Ab", DEL, "cd" keeps "Ab" and not "Abcd". Blanks at
    // either end stay. One literal is split before its last "a" because that letter would
    // otherwise be read as part of the hex escape.
    const Case cases[] = {
        { "author of 25", &PresetView::getAuthorLabel, "ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST",
          0 },
        { "notes of 60", &PresetView::getNotesLabel, juce::String::repeatedString ("0123456789", 6),
          juce::String::repeatedString ("0123456789", 5), 0 },
        { "style name of 14", &PresetView::getTypeNameLabel, "Shimmer Pads 2", "Shimmer Pa", 0 },
        { "accented author", &PresetView::getAuthorLabel, juce::String::fromUTF8 ("Jos\xc3\xa9 Ruiz"), "Jos",
          1 },
        { "DEL in the author", &PresetView::getAuthorLabel,
          juce::String ("Ab") + juce::String::charToString (0x7F) + "cd", "Ab", 1 },
        { "tab in the notes", &PresetView::getNotesLabel, "one\ttwo", "one", 1 },
        { "illegal first", &PresetView::getNotesLabel, juce::String::fromUTF8 ("\xe2\x82\xac 5"), "", 1 },
        { "illegal style name", &PresetView::getTypeNameLabel,
          juce::String::fromUTF8 ("Lo\xc3\xb1"
                                  "a"),
          "Lo", 1 },
        { "printable ASCII", &PresetView::getAuthorLabel, " !~Az09 ", " !~Az09 ", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        boxes->notices.clear();
        // The table holds pointers to the getters, bound to the view here. std::unique_ptr has no
        // ->* operator, hence get().
        auto& field = (view.get()->*c.field)();
        edit (field, c.typed);
        EXPECT_EQ (field.getText(), c.kept);
        // Must be an ASSERT: the block below reads notices[0], which exists only if the count is
        // right.
        ASSERT_EQ ((int) boxes->notices.size(), c.warnings);
        if (c.warnings > 0)
        {
            const auto& warning = boxes->notices[0];
            EXPECT_EQ (warning.icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (warning.message, warningText);
            EXPECT_EQ (warning.title, "");
            EXPECT_EQ (warning.button, "OK");
            EXPECT_EQ (warning.parent, nullptr);
        }
        // The fields are told apart by address. Author and notes are read from the current preset,
        // the style name from the entry of style 12, which keeps its number in front: the field
        // shows "Lo" and the entry is "02 Lo".
        if (&field == &view->getAuthorLabel())
            EXPECT_EQ (current().getStringValue (SharedKeys::ppAuthor), c.kept);
        else if (&field == &view->getNotesLabel())
            EXPECT_EQ (current().getStringValue (SharedKeys::ppNotes), c.kept);
        else
            EXPECT_EQ (ConstVar::getInstance()->getTypeName (12), "02 " + c.kept);
    }
    EXPECT_TRUE (current().modified);
    // Author and notes stay in the preset until it is saved; only style names went out.
    exchange();
    for (const auto& bytes : takeSent())
        EXPECT_EQ (ExpectedFrames::commandOf (bytes), (juce::uint32) CMD_STYLE_NAMES);
}

TEST_F (PresetInfoFieldsTest, TheSameAuthorAgainChangesNothing)
{
    // The address of the first row's record serves as a mark of the list: the same address means
    // that the rows were kept, another one that they were built anew.
    const auto* firstRow = view->getRow (0);
    edit (view->getAuthorLabel(), authorOf (0, 3));
    EXPECT_FALSE (current().modified);
    EXPECT_EQ (view->getRow (0), firstRow) << "the list is not rebuilt";

    edit (view->getAuthorLabel(), "New Hand");
    EXPECT_TRUE (current().modified);
    EXPECT_NE (view->getRow (0), firstRow);
    // Asked for again after the rebuild, since a record pointer from before it may no longer be
    // valid.
    ASSERT_NE (view->getSelectedRecord(), nullptr);
    EXPECT_EQ (view->getSelectedRecord()->author, "New Hand");
    EXPECT_EQ (view->getCellText (3, 1), "* P04");
}

TEST_F (PresetInfoFieldsTest, RenamingAUserStyleStoresItsNumberAndTheDeviceKeepsTheName)
{
    struct Case
    {
        int style;
        const char* number;
    };
    // The number of a user style is its index less 10, in two digits: 12 gives "02", 25 gives "15"
    // and 59 gives "49".
    for (const auto& c : { Case { 12, "02" }, Case { 25, "15" }, Case { 59, "49" } })
    {
        SCOPED_TRACE (c.style);
        useStyle (c.style);
        ASSERT_TRUE (view->getTypeNameLabel().isEditableOnSingleClick());
        edit (view->getTypeNameLabel(), "Lush");
        // The field takes and shows the bare name. The number is put in front again for the table
        // entry and the style button.
        const auto entry = juce::String (c.number) + " Lush";
        EXPECT_EQ (ConstVar::getInstance()->getTypeName (c.style), entry);
        EXPECT_EQ (view->getTypeNameLabel().getText(), "Lush");
        EXPECT_EQ (view->getStyleButton().getButtonText(), entry);

        // One message: the index as four nibbles, the four letters and six zero bytes.
        const auto sent = styleNamesSent();
        ASSERT_EQ (sent.size(), 1u);
        // The index goes out with its high nibble first: 25 is 0x19 and gives 1, 9, 0, 0, and 59
        // is 0x3B and gives 3, 11, 0, 0. The name fills ten places, the same as the limit of the
        // field.
        EXPECT_EQ (sent[0], ExpectedFrames::frame (ExpectedFrames::writeKind, (juce::uint32) CMD_STYLE_NAMES,
                                                   { (c.style >> 4) & 0xF, c.style & 0xF, 0, 0, 'L', 'u', 's',
                                                     'h', 0, 0, 0, 0, 0, 0 }));
        EXPECT_EQ (whole().snapshot().styleNames[(size_t) c.style], "Lush");
    }

    // A factory style's name is not edited: nothing changes, nothing goes out.
    useStyle (4);
    EXPECT_FALSE (view->getTypeNameLabel().isEditableOnSingleClick());
    edit (view->getTypeNameLabel(), "Punk");
    EXPECT_EQ (ConstVar::getInstance()->getTypeName (4), "Rock");
    EXPECT_TRUE (styleNamesSent().empty());
}

TEST_F (PresetInfoFieldsTest, TheFactoryBankIsReadOnly)
{
    clickBank (1);
    for (auto* field : { &view->getAuthorLabel(), &view->getTypeNameLabel(), &view->getNotesLabel() })
    {
        EXPECT_FALSE (field->isEditableOnSingleClick());
        EXPECT_FALSE (field->isEditableOnDoubleClick());
        // Clicked as well as asked, so that an editor opened by some way other than the two flags
        // would show.
        player->click (*field);
        EXPECT_EQ (field->getCurrentTextEditor(), nullptr);
    }
    EXPECT_FALSE (view->getStyleButton().isEnabled());
    player->click (view->getStyleButton());
    EXPECT_TRUE (boxes->menus.empty());

    // Back in the user bank they open again.
    clickBank (0);
    EXPECT_TRUE (view->getAuthorLabel().isEditableOnSingleClick());
    EXPECT_TRUE (view->getNotesLabel().isEditableOnSingleClick());
    EXPECT_TRUE (view->getStyleButton().isEnabled());
}

TEST_F (PresetInfoFieldsTest, APlayerTypesTheAuthorAndTheNotes)
{
    typeInto (view->getAuthorLabel(), "Lee Ro");
    EXPECT_EQ (current().getStringValue (SharedKeys::ppAuthor), "Lee Ro");
    EXPECT_EQ (view->getAuthorLabel().getText(), "Lee Ro");
    typeInto (view->getNotesLabel(), "Verse two, less gain");
    EXPECT_EQ (current().getStringValue (SharedKeys::ppNotes), "Verse two, less gain");
    EXPECT_TRUE (current().modified);
    EXPECT_TRUE (boxes->notices.empty());
}

TEST_F (PresetInfoFieldsTest, TheStyleMenuAndWhatItsAnswersDo)
{
    useStyle (2);
    player->click (view->getStyleButton());
    ASSERT_EQ (boxes->menus.size(), 1u);
    const auto& menu = boxes->menus[0];
    ASSERT_EQ (menu.ids.size(), 60);
    // JUCE reports a dismissed menu as 0, so ids start at 1 and each is the index of its style
    // plus 1.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ (menu.ids[i], i + 1);
    EXPECT_EQ (menu.texts[0], "Metal");
    EXPECT_EQ (menu.texts[10], "Acoustic");
    EXPECT_EQ (menu.texts[12], "02 Worship");
    EXPECT_EQ (menu.texts[20], "10") << "an unnamed user style shows its number";
    EXPECT_EQ (menu.maximumColumns, 5);
    EXPECT_EQ (menu.standardItemHeight, 15);
    EXPECT_TRUE (menu.atMousePosition);

    struct Case
    {
        const char* what;
        int choice;
        int typeAfter;
        bool modified;
        const char* button;
        const char* typeName;
        bool nameEditable;
    };
    // choice is a menu id, so 13 picks style 12 and 3 picks style 2, which is already set and must
    // not mark the preset as edited. The 0 of a dismissed menu has to be caught before 1 is taken
    // off, or it would become style -1.
    const Case cases[] = {
        { "dismissed", 0, 2, false, "Indie", "Indie", false },
        { "the style it has", 3, 2, false, "Indie", "Indie", false },
        { "a factory style", 5, 4, true, "Rock", "Rock", false },
        { "a user style", 13, 12, true, "02 Worship", "Worship", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        useStyle (2);
        // Makes sure that the flag checked after the choice was set by the choice and not left by
        // the case before.
        ASSERT_FALSE (current().modified);
        player->click (view->getStyleButton());
        boxes->chooseMenuItem (c.choice);
        EXPECT_EQ (current().getIntValue (SharedKeys::ppType), c.typeAfter);
        EXPECT_EQ (current().modified, c.modified);
        EXPECT_EQ (view->getStyleButton().getButtonText(), c.button);
        EXPECT_EQ (view->getTypeNameLabel().getText(), c.typeName);
        EXPECT_EQ (view->getTypeNameLabel().isEditableOnSingleClick(), c.nameEditable);
        ASSERT_NE (view->getSelectedRecord(), nullptr);
        EXPECT_EQ (view->getSelectedRecord()->type, c.typeAfter);
        exchange();
        EXPECT_TRUE (takeSent().empty()) << "a style choice goes out with the save only";
    }
}

TEST_F (PresetInfoFieldsTest, ATypeOutsideTheStylesShowsStyleZero)
{
    // The styles run from 0 to 59, so 77 lies past the end and -4 before the start. Both must be
    // caught before they are used as an index. The stored numbers remain, and only the display
    // falls back to style 0.
    stored (0, 6).setPropertyText (SharedKeys::ppType, "77");
    stored (0, 7).setPropertyText (SharedKeys::ppType, "-4");
    for (int slot : { 6, 7 })
    {
        SCOPED_TRACE (slot);
        clickRow (slot);
        EXPECT_EQ (view->getStyleButton().getButtonText(), "Metal");
        EXPECT_EQ (view->getTypeNameLabel().getText(), "Metal");
        EXPECT_FALSE (view->getTypeNameLabel().isEditableOnSingleClick());
    }
    // Dismissing the menu shows style 0 for the stored 77 as well.
    clickRow (6);
    player->click (view->getStyleButton());
    boxes->chooseMenuItem (0);
    EXPECT_EQ (view->getStyleButton().getButtonText(), "Metal");
    // A search for the style finds them.
    search ("METAL");
    const auto names = listedNames();
    EXPECT_TRUE (names.contains (nameOf (0, 6)));
    EXPECT_TRUE (names.contains (nameOf (0, 7)));
}

TEST_F (PresetInfoFieldsTest, NotesFromTheDeviceReachTheField)
{
    whole().setPresetNotes ("from the pedal");
    exchange();
    EXPECT_EQ (view->getNotesLabel().getText(), "from the pedal");
    // Notes that came from the device must not be sent back to it as if the player had typed them.
    EXPECT_TRUE (takeSent().empty());
}

TEST_F (PresetInfoFieldsTest, EditsGoToTheCurrentPresetAfterTwoDeviceSelections)
{
    // Each device selection replaces the current preset; the one before goes at the next.
    whole().selectPreset (0, 5);
    exchange();
    whole().selectPreset (0, 8);
    exchange();
    ASSERT_EQ (current().getStringValue (SharedKeys::ppName), nameOf (0, 8));
    ASSERT_EQ (model().getReplacedPresets().size(), 1);
    // The preset replaced last is still held. Comparing it with the current one shows that the
    // field writes to the new object and not through a pointer kept from before.
    auto* replaced = model().getReplacedPresets()[0];

    typeInto (view->getAuthorLabel(), "After Two");
    EXPECT_EQ (current().getStringValue (SharedKeys::ppAuthor), "After Two");
    EXPECT_NE (replaced->getStringValue (SharedKeys::ppAuthor), "After Two");
    player->click (view->getStyleButton());
    // Id 12 is style 11, by the same offset of 1.
    boxes->chooseMenuItem (12);
    EXPECT_EQ (current().getIntValue (SharedKeys::ppType), 11);
    ASSERT_NE (view->getSelectedRecord(), nullptr);
    EXPECT_EQ (view->getSelectedRecord()->patchIndex, 8);
    EXPECT_EQ (stored (0, 8).getStringValue (SharedKeys::ppAuthor), authorOf (0, 8))
        << "stored at the save only";
}
