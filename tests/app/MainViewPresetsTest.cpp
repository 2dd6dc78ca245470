/*
 * Drives preset selection and saving through the main view and compares three places afterwards:
 * the frames sent, the emulated device's banks, and the editor's model with its labels. A click or
 * a call to renameAndSave starts an action, takeSent or takeSentWith collects what went out, and
 * settle lets the device answer. Checks placed before settle therefore show what the editor does
 * on its own, and those after it show what holds once the device has replied. The fixture gives
 * user slot 2 a name, author and notes, because a save has to carry the last two along.
 */
#include "app/MainView.h"

#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/InputDriver.h"
#include "support/MainViewFixture.h"
#include "support/MessageLoop.h"
#include "support/RecordingModalSeam.h"
#include "support/TestHostWindow.h"
#include "support/TransferFixture.h"
#include "support/TransferOwners.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

namespace
{
namespace Record = DevicePresetRecord;
using namespace ExpectedFrames;

/** Bytes of text padded with zeros to the length. */
Bytes padded (const char* characters, size_t length)
{
    auto bytes = text (characters);
    // A text longer than the length is cut here as well, so the result has exactly that many
    // bytes. "Ten Chars!" has ten characters and gains one zero when padded to 11.
    bytes.resize (length, 0);
    return bytes;
}

// Concatenates the parts in the order given, so a payload can be written field by field. The name
// message is eight bytes of slot, eleven of name and one closing zero, 20 in all.
Bytes joined (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

/** The main view in a real window over a model synced from the emulated device through the real
    link; the player works it with the mouse. */
class MainViewPresets : public MainViewFixture<>
{
protected:
    void prepareDevice (DeviceState& state) override
    {
        // Slot 2 is the source of the saves below. Its name must survive a save elsewhere, while
        // its author and notes must turn up in the frames.
        Record::writeText (state.banks[0][2], Record::nameOffset, Record::nameLength, "Old Name");
        Record::writeText (state.banks[0][2], Record::authorOffset, Record::authorLength, "Someone");
        Record::writeText (state.banks[0][2], Record::notesOffset, Record::notesLength, "Warm and round");
        state.currentSlot = 2;
        // The current preset is a copy of the slot, so it is taken after the texts are written.
        // Copied earlier, it would lack the author and notes.
        state.currentPreset = state.banks[0][2];
    }

    void clickRow (int row)
    {
        auto& table = view->getPresetTable().getTable();
        table.scrollToEnsureRowIsOnscreen (row);
        // The scroll has to take effect before the row's position is asked for. A row outside the
        // visible part has a position the mouse could not hit.
        player.settle();
        player.click (table, table.getRowPosition (row, true).getCentre().toFloat());
    }

    juce::String deviceName (const Bytes& record)
    {
        return Record::readText (record, Record::nameOffset, Record::nameLength);
    }

    InputDriver player;
};

TEST_F (MainViewPresets, AFactoryPresetPickedInTheTableIsSelectedOnTheDevice)
{
    // The factory tab selects the current slot's factory preset; the row another one.
    player.click (view->getPresetTable().getFactoryBankButton());
    // The second payload byte is the bank and the sixth the slot. The tab change alone asks for
    // bank 1 at slot 2, the slot that was current in the user bank.
    EXPECT_EQ (takeSentWith (CMD_SELECT_PRESET),
               (std::vector<Bytes> { frame (writeKind, CMD_SELECT_PRESET, { 0, 1, 0, 0, 0, 2, 0, 0 }) }));
    clickRow (6);
    EXPECT_EQ (takeSentWith (CMD_SELECT_PRESET),
               (std::vector<Bytes> { frame (writeKind, CMD_SELECT_PRESET, { 0, 1, 0, 0, 0, 6, 0, 0 }) }));

    settle();
    EXPECT_EQ (whole().state().currentBank, 1);
    EXPECT_EQ (whole().state().currentSlot, 6);
    EXPECT_EQ (recordOf (preset()), whole().state().currentPreset);
    EXPECT_EQ (view->getCurrentPreset(), model().getCurrentPreset());
    // The label counts from one while the device counts from zero, so factory slot 6 reads F07.
    EXPECT_EQ (view->getPatchLabel().getText(), "F07");
    EXPECT_EQ (view->getNameLabel().getText(), deviceName (whole().state().banks[1][6]));

    // Back in the user bank: bank 0.
    player.click (view->getPresetTable().getUserBankButton());
    clickRow (3);
    // Two frames are expected, in this order: the tab button first selects slot 6 again in bank 0,
    // then the click on the row selects slot 3.
    EXPECT_EQ (takeSentWith (CMD_SELECT_PRESET),
               (std::vector<Bytes> { frame (writeKind, CMD_SELECT_PRESET, { 0, 0, 0, 0, 0, 6, 0, 0 }),
                                     frame (writeKind, CMD_SELECT_PRESET, { 0, 0, 0, 0, 0, 3, 0, 0 }) }));
    settle();
    EXPECT_EQ (whole().state().currentBank, 0);
    EXPECT_EQ (whole().state().currentSlot, 3);
    EXPECT_TRUE (boxes->questions.empty());
}

TEST_F (MainViewPresets, SavingANameIntoASlotSendsTheFiveMessagesAndTheDeviceKeepsIt)
{
    view->renameAndSave ("Ten Chars!", "5");

    // The type goes out as two nibbles, high one first, so a type of 18 (0x12) would be sent as 1,
    // 2. It is read from the current preset after the save.
    const int type = preset().getIntValue (SharedKeys::ppType);
    const std::vector<Bytes> expected {
        frame (writeKind, CMD_PRESET_NAME,
               joined ({ { 0, 0, 0, 0, 0, 5, 0, 0 }, padded ("Ten Chars!", 11), { 0 } })),
        frame (writeKind, CMD_PRESET_AUTHOR, padded ("Someone", 20)),
        frame (writeKind, CMD_PRESET_TYPE, { (type >> 4) & 0x0F, type & 0x0F, 0, 0 }),
        frame (writeKind, CMD_PRESET_NOTES, padded ("Warm and round", 50)),
        frame (writeKind, CMD_SAVE_PRESET, { 0, 0, 0, 0, 0, 5, 0, 0 }),
    };
    const auto sent = takeSent();
    // The whole list is compared, so the order counts and nothing else may be sent. The save
    // message comes last, after the four that carry its contents.
    EXPECT_EQ (sent, expected);
    ASSERT_FALSE (sent.empty());
    // One start byte, eight header bytes, four command bytes, the payload of 20 and the end byte
    // make 34.
    EXPECT_EQ (sent[0].size(), 34u);

    // The editor at once: the slot is the current preset, under the name, and the table shows it.
    EXPECT_EQ (preset().getIntValue (SharedKeys::ppID), 5);
    EXPECT_EQ (model().getPreset (0, 5)->getStringValue (SharedKeys::ppName), "Ten Chars!");
    EXPECT_EQ (view->getCurrentPreset(), model().getCurrentPreset());
    EXPECT_EQ (view->getPatchLabel().getText(), "P06");
    EXPECT_EQ (view->getNameLabel().getText(), "Ten Chars!");
    EXPECT_EQ (view->getPresetTable().getCellText (5, 2), "Ten Chars!");
    EXPECT_TRUE (view->getStrip().getCell (ModuleIndex::FX1)->isSelected());

    // The device holds it in user slot 5, as the editor does, and confirms the save.
    settle();
    auto& device = whole().state();
    EXPECT_EQ (device.currentBank, 0);
    EXPECT_EQ (device.currentSlot, 5);
    EXPECT_EQ (deviceName (device.banks[0][5]), "Ten Chars!");
    EXPECT_EQ (recordOf (*model().getPreset (0, 5)), device.banks[0][5]);
    EXPECT_EQ (view->getCurrentPreset(), model().getCurrentPreset());
    EXPECT_EQ (preset().getIntValue (SharedKeys::ppID), 5);
    EXPECT_FALSE (preset().modified);
    EXPECT_EQ (deviceName (device.banks[0][2]), "Old Name") << "the slot it came from keeps its name";
    EXPECT_EQ (model().getPreset (0, 2)->getStringValue (SharedKeys::ppName), "Old Name");
}

TEST_F (MainViewPresets, ASaveTheDeviceConfirmsAfterTheNextSelectionKeepsTheSavedPresetInItsSlot)
{
    // The player saves and switches banks at once: the device's confirmation of the save arrives
    // after the factory preset has become the current one.
    view->renameAndSave ("Kept Safe", "5");
    // Taken before the bank changes, so that it holds what was saved and not what the later
    // confirmation might write into the slot.
    const auto saved = recordOf (*model().getPreset (0, 5));
    player.click (view->getPresetTable().getFactoryBankButton());
    // This runs before settle: the factory preset must already be current when the confirmation is
    // processed, or the test would not cover the late case.
    ASSERT_EQ (preset().getIntValue (SharedKeys::ppBank), 1);
    settle();

    auto& device = whole().state();
    EXPECT_EQ (device.currentBank, 1);
    EXPECT_EQ (deviceName (device.banks[0][5]), "Kept Safe");
    EXPECT_EQ (recordOf (*model().getPreset (0, 5)), saved) << "the slot keeps what was saved";
    EXPECT_EQ (recordOf (*model().getPreset (0, 5)), device.banks[0][5]);
    EXPECT_EQ (preset().getIntValue (SharedKeys::ppBank), 1) << "the factory preset stays current";
    EXPECT_EQ (recordOf (preset()), device.currentPreset);
    EXPECT_EQ (view->getCurrentPreset(), model().getCurrentPreset());
    EXPECT_EQ (view->getPatchLabel().getText(), "F06");

    // A save the device confirms with nothing chosen since stores the current preset, as before.
    view->renameAndSave ("Second", "8");
    settle();
    EXPECT_EQ (recordOf (*model().getPreset (0, 8)), device.banks[0][8]);
    EXPECT_EQ (preset().getIntValue (SharedKeys::ppID), 8);
    EXPECT_EQ (preset().getIntValue (SharedKeys::ppBank), 0);
}

TEST_F (MainViewPresets, ANameLongerThanTheDeviceKeepsGoesOutAndIsListedWithItsFirstEleven)
{
    view->renameAndSave ("Twelve Chars", "7");
    const auto names = takeSentWith (CMD_PRESET_NAME);
    ASSERT_EQ (names.size(), 1u);
    // "Twelve Chars" has twelve characters, so the last one is dropped. Eleven fill the name field
    // and leave no padding, only the closing zero.
    EXPECT_EQ (names[0], frame (writeKind, CMD_PRESET_NAME,
                                joined ({ { 0, 0, 0, 0, 0, 7, 0, 0 }, text ("Twelve Char"), { 0 } })));
    EXPECT_EQ (view->getPresetTable().getCellText (7, 2), "Twelve Char");
    settle();
    EXPECT_EQ (deviceName (whole().state().banks[0][7]), "Twelve Char");
}

TEST_F (MainViewPresets, ASlotOutsideTheUserBankSavesNothing)
{
    // The slot text counts from zero, as "5" giving P06 shows, so "99" asks for a hundredth slot.
    for (const auto* slot : { "99", "-1", "1000" })
    {
        SCOPED_TRACE (slot);
        const auto before = model().getCurrentPreset()->getStringValue (SharedKeys::ppName);
        view->renameAndSave ("Nowhere", slot);
        EXPECT_TRUE (takeSent().empty());
        // The new name must not stick in the current preset either, even though nothing was sent.
        EXPECT_EQ (model().getCurrentPreset()->getStringValue (SharedKeys::ppName), before);
    }
}

} // namespace
