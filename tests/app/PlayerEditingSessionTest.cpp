// A player edits presets and the effect lists in the editor's real window, against the whole
// emulated device: names the preset in the header, saves it into another user slot through the name
// dialog, switches banks over the save question, reorders the chain, picks a clone, renames and
// clears a user IR from the list's menu and visits the EXP window. Each step is judged by what the
// device holds afterwards and by the editor's model.
#include "app/CtrlAndEXPsWindow.h"
#include "app/IRRenameWindow.h"
#include "app/InputNameWindow.h"
#include "app/MainComponent.h"
#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "support/DevicePresetRecord.h"
#include "support/EditorWorld.h"
#include "support/ModalSteps.h"
#include "support/ModelFixtures.h"
#include "views/IRRename.h"
#include "views/InputName.h"

#include <gtest/gtest.h>

namespace
{
namespace Record = DevicePresetRecord;

PresetManager& model()
{
    return *PresetManager::getInstance();
}

// Looked up anew at each call, so a step that switches slots does not go on with a preset fetched
// before the switch.
PresetModel& currentPreset()
{
    return *model().getCurrentPreset();
}

// Can give null, so callers assert on the pointer before using an entry whose presence is in
// question.
AlgorithmModel* entryOf (const juce::String& module, int code)
{
    return DataManager::getInstance()->findAlgorithmByCode (module, code);
}

// An entry's code is its base plus a slot counted from zero: user IR slot 3 has the code irBase +
// 3, and the clone at index 1 has cloneBase + 1.
constexpr int irBase = ConstVar::userIrCodeBase;
constexpr int cloneBase = ConstVar::cloneCodeBase;
// Counted from zero, which is why the editor calls this slot "User IR 4" once it is cleared.
constexpr int renamedIrSlot = 3;

// One session whose steps are methods sharing the same editor and device. What a step leaves
// behind, such as the preset's name, the current slot, the dragged order or the renamed IR, is
// what the next ones start from, so they cannot be run alone or in another order.
class PlayerEditingSession : public ::testing::Test
{
public:
    PlayerEditingSession()
        : editor (EditorWorld::Options { 1.0f, UiLanguage::english, std::nullopt })
    {
        // The names are put into the device before the test connects, so the editor can learn them
        // only through its sync. Later steps look for both in the editor's entries.
        auto& state = editor.device().state();
        state.userIrs[(size_t) renamedIrSlot].name = "Oak Room";
        state.clones[1].name = "Crunch Box";
    }

    MainView& view() { return *editor.main().getMainView(); }
    DeviceBehaviour& device() { return editor.device(); }
    InputDriver& player() { return editor.player; }
    // Refers to the device's live bytes, which change as it handles messages. Take a copy to
    // compare a state before and after, as the EXP step does.
    const Bytes& deviceRecord() { return device().state().currentPreset; }
    juce::String deviceName (const Bytes& record)
    {
        return Record::readText (record, Record::nameOffset, Record::nameLength);
    }
    // Codes are 32-bit fields, 4 bytes apart, while states and positions are 16-bit and 2 apart.
    // For the module at index 3 the code is read at codeOffset + 12 and the state at stateOffset +
    // 6.
    int deviceCode (int module)
    {
        return (int) Record::read32 (deviceRecord(), Record::codeOffset + 4 * module);
    }
    int deviceState (int module) { return Record::read16 (deviceRecord(), Record::stateOffset + 2 * module); }
    // Indexed by module, with the place in the chain as the value, not the other way round. Values
    // starting 2, 0, 1 mean that module 0 stands third, module 1 first and module 2 second.
    std::array<int, ModuleIndex::count> chainOf (const Bytes& record)
    {
        std::array<int, ModuleIndex::count> positions {};
        for (int m = 0; m < ModuleIndex::count; ++m)
            positions[(size_t) m] = Record::read16 (record, Record::positionOffset + 2 * m);
        return positions;
    }
    // The same layout as chainOf, but read from the editor's model, so that the two arrays can be
    // compared directly.
    std::array<int, ModuleIndex::count> storedChain()
    {
        std::array<int, ModuleIndex::count> positions {};
        for (int m = 0; m < ModuleIndex::count; ++m)
            positions[(size_t) m] = currentPreset().getModulePosition (moduleNameAt (m));
        return positions;
    }

    /** The device's answers and the editor's reactions, until both are quiet. */
    void exchange()
    {
        editor.pump();
        player().settle();
    }

    // Searches the list as it is now, so the module that owns the code must be the one shown.
    // Gives -1 when no row has it.
    int rowOf (int code)
    {
        auto& list = view().getEffectList();
        for (int r = 0; r < list.getNumRows(); ++r)
            if (list.getRowCode (r) == code)
                return r;
        return -1;
    }

    /** Clicks the effect list's row of the code, with the right button to open its menu. */
    void clickListRow (int code, bool rightButton = false)
    {
        auto& list = view().getEffectList().getListBox();
        const int row = rowOf (code);
        // An assertion in a helper leaves only the helper; its caller runs on until the loop in
        // the test sees the fatal failure.
        ASSERT_GE (row, 0) << "no row for " << code;
        // The position below is taken relative to the visible part of the list, so an unscrolled
        // row could lie outside it and the click would miss. Settling lets the scroll take effect
        // first.
        list.scrollToEnsureRowIsOnscreen (row);
        player().settle();
        const auto spot = list.getRowPosition (row, true).getCentre().toFloat();
        if (rightButton)
            player().rightClick (list, spot);
        else
            player().click (list, spot);
    }

    /** Replaces the text of a label the way the player does: click, select all, type, Return. */
    void retype (juce::Label& label, const juce::String& text)
    {
        player().click (label);
        // Null when the click did not open an editor, as with a label that is not editable.
        auto* editorOfLabel = label.getCurrentTextEditor();
        ASSERT_NE (editorOfLabel, nullptr) << "one click edits the label";
        // Without selecting everything, the typed text could be added to the old name instead of
        // replacing it.
        player().pressKey ('a', juce::ModifierKeys::ctrlModifier);
        player().type (text);
        player().pressKey (juce::KeyPress::returnKey);
    }

    //==============================================================================
    void nameThePresetInTheHeader()
    {
        // Bank 0 holds the user presets. In bank 1 the name label is not editable, so this step
        // could not work there.
        ASSERT_EQ (currentPreset().getIntValue (SharedKeys::ppBank), 0) << "a user preset";
        retype (view().getNameLabel(), headerName);
        exchange();
        EXPECT_EQ (view().getNameLabel().getText(), headerName);
        EXPECT_EQ (currentPreset().getStringValue (SharedKeys::ppName), headerName);
        EXPECT_EQ (deviceName (deviceRecord()), headerName) << "the device names its current preset";
        // Row 0 is the slot the session starts in, the one the save dialog offers next as "P01".
        EXPECT_EQ (view().getPresetTable().getCellText (0, 2), headerName);
    }

    void saveItIntoP07()
    {
        // Slots count from zero while labels count from one, so 6 is "P07".
        constexpr int slot = 6;
        // The target must start with another name, or finding the new one there afterwards would
        // prove nothing.
        ASSERT_NE (deviceName (device().state().banks[0][slot]), headerName);
        // Set on the last line of the step. An assertion that fails inside the lambda leaves only
        // the lambda, so the flag staying false shows that the step was cut short.
        bool stepsRan = false;
        ModalSteps steps;
        // Queued before the click on Save, because the dialog is opened, worked and closed within
        // that click: the checks straight after it already expect the step to have run.
        steps.then (
            [&] (juce::Component& window)
            {
                auto* nameWindow = dynamic_cast<InputNameWindow*> (&window);
                ASSERT_NE (nameWindow, nullptr) << "the name dialog";
                EXPECT_EQ (nameWindow->getName(), "Save");
                auto& dialog = nameWindow->getInputName();
                EXPECT_EQ (dialog.getNameLabel().getText(), headerName);
                EXPECT_EQ (dialog.getSlotButton().getButtonText(), "P01");
                player().click (dialog.getSlotButton());
                ASSERT_NE (player().openMenu(), nullptr);
                ASSERT_TRUE (player().clickMenuItem ("P07"));
                EXPECT_EQ (dialog.getSlotButton().getButtonText(), "P07");
                player().click (dialog.getSaveButton()); // closes the window
                stepsRan = true;
            });
        player().click (view().getPresetTable().getControllerBar().getSaveButton());
        EXPECT_TRUE (stepsRan);
        EXPECT_TRUE (steps.allRan());
        EXPECT_EQ (ModalSteps::modalWindow(), nullptr) << "the dialog has closed";
        exchange();

        const auto& saved = device().state().banks[0][slot];
        EXPECT_EQ (deviceName (saved), headerName);
        EXPECT_EQ (device().state().currentBank, 0);
        EXPECT_EQ (device().state().currentSlot, slot);
        EXPECT_EQ (currentPreset().getIntValue (SharedKeys::ppID), slot);
        EXPECT_EQ (currentPreset().getStringValue (SharedKeys::ppName), headerName);
        EXPECT_FALSE (currentPreset().modified);
        // Compares whole records, so a field lost or altered in the save shows up even if the name
        // is right.
        EXPECT_EQ (ModelFixtures::recordOf (currentPreset()), saved)
            << "the device holds the editor's preset";
        EXPECT_EQ (view().getPatchLabel().getText(), "P07");
        EXPECT_EQ (view().getPresetTable().getCellText (slot, 2), headerName);
        EXPECT_EQ (view().getPresetTable().getHighlightedRow(), slot);
    }

    void dragTheFirstCellTwoPlacesOn()
    {
        auto& strip = view().getStrip();
        const auto before = storedChain();
        // Finds the module at the head of the chain by its position, since the first place need
        // not belong to module 0.
        int first = 0;
        for (int m = 0; m < ModuleIndex::count; ++m)
            if (before[(size_t) m] == 0)
                first = m;
        auto& dragged = *strip.getCell (first);
        const auto from = dragged.iconArea().getCentre().toFloat();
        // The press is given in the cell's coordinates but the moves in the strip's, so the path
        // does not depend on where the cell is during the drag.
        const auto start = strip.getLocalPoint (&dragged, from);
        const auto pitch = (float) (strip.slotX (1) - strip.slotX (0));
        player().press (dragged, from);
        // Eight moves of a quarter of a slot each. With slots 80 apart, they go 20 at a time and
        // end 160 to the right, two places on.
        for (int i = 1; i <= 8; ++i)
            player().moveTo (strip, start + juce::Point<float> (2.0f * pitch * (float) i / 8.0f, 0.0f));
        player().release();
        exchange();

        EXPECT_EQ (currentPreset().getModulePosition (moduleNameAt (first)), 2);
        EXPECT_NE (storedChain(), before);
        EXPECT_EQ (chainOf (deviceRecord()), storedChain()) << "the device has the new order";
        EXPECT_TRUE (currentPreset().modified);
        // Kept for the next step, which looks for this order in the saved slot after another
        // preset has become current.
        draggedChain = storedChain();
    }

    // Relies on the drag having left the preset modified, since that is what brings up the
    // question. P07 is slot 6, so the same slot in the other bank is F07.
    void switchToTheFactoryBankSavingFirst()
    {
        // The other bank's tab selects the same slot there, once the question is answered.
        constexpr int factorySlot = 6;
        auto& table = view().getPresetTable();
        player().click (table.getFactoryBankButton());
        player().settle();

        // The question is still open when the click on the tab returns, so its buttons are looked
        // up directly. Only the name dialog that follows needs a queued step.
        auto* save = InputDriver::findInModal ("Save");
        ASSERT_NE (save, nullptr) << "the save question";
        ASSERT_NE (InputDriver::findInModal ("Cancel"), nullptr);
        EXPECT_EQ (device().state().currentBank, 0) << "the question comes first";

        // "Save" opens the name dialog; the selection waits until it has saved.
        ModalSteps steps;
        steps.then (
            [&] (juce::Component& window)
            {
                auto* nameWindow = dynamic_cast<InputNameWindow*> (&window);
                ASSERT_NE (nameWindow, nullptr);
                // Checked while the dialog is open: a switch made too early would replace the
                // current preset before its changes were stored.
                EXPECT_EQ (device().state().currentBank, 0) << "nothing selected yet";
                auto& dialog = nameWindow->getInputName();
                EXPECT_EQ (dialog.getSlotButton().getButtonText(), "P07");
                player().click (dialog.getSaveButton());
            });
        player().click (*save);
        exchange();
        EXPECT_TRUE (steps.allRan());

        EXPECT_EQ (chainOf (device().state().banks[0][6]), draggedChain) << "saved before the switch";
        // Asks for the slot by bank and number, as it is no longer the current preset. The
        // editor's own copy must hold the new order as well as the device's.
        EXPECT_EQ (model().getPreset (0, 6)->getModulePosition (moduleNameAt (0)),
                   draggedChain[(size_t) ModuleIndex::FX1]);
        EXPECT_EQ (device().state().currentBank, 1);
        EXPECT_EQ (device().state().currentSlot, factorySlot);
        EXPECT_EQ (currentPreset().getIntValue (SharedKeys::ppBank), 1);
        EXPECT_EQ (currentPreset().getIntValue (SharedKeys::ppID), factorySlot);
        // The editor must have taken over the factory preset in full, not just its bank and slot
        // numbers.
        EXPECT_EQ (ModelFixtures::recordOf (currentPreset()), deviceRecord());
        EXPECT_EQ (table.getShownBank(), 1);
        EXPECT_EQ (table.getHighlightedRow(), factorySlot);
        EXPECT_EQ (view().getPatchLabel().getText(), "F07");
        EXPECT_FALSE (view().getNameLabel().isEditable()) << "factory names are the device's";
    }

    void pickACloneInAmp()
    {
        // The cabinet on first, so that the clone's effect on it shows.
        if (currentPreset().getSectionValue ("CAB", SharedKeys::effectState).getIntValue() != 1)
        {
            player().click (view().getStrip().getCell (ModuleIndex::CAB)->getPowerButton());
            exchange();
        }
        // The cabinet has to be on in the device here, or finding it off after the pick would not
        // show that the clone did it.
        ASSERT_EQ (deviceState (ModuleIndex::CAB), 1);
        // Selecting the module fills the effect list with its entries; clickListRow can find the
        // clone only after that.
        view().moduleSelected (*view().getStrip().getCell (ModuleIndex::AMP));
        exchange();
        ASSERT_EQ (view().getEffectList().getModuleName(), "AMP");
        auto* clone = entryOf ("AMP", cloneBase + 1);
        ASSERT_NE (clone, nullptr);
        EXPECT_EQ (clone->name, "Crunch Box");

        // A left click on the row picks the effect. One click has to change two modules, the amp's
        // code and the cabinet's state, in both the device and the editor.
        clickListRow (clone->code);
        exchange();
        EXPECT_EQ (deviceCode (ModuleIndex::AMP), clone->code);
        EXPECT_EQ (deviceState (ModuleIndex::CAB), 0) << "a clone switches the cabinet off";
        EXPECT_EQ (currentPreset().getSectionValue ("AMP", SharedKeys::effectCode).getIntValue(),
                   clone->code);
        EXPECT_EQ (currentPreset().getSectionValue ("CAB", SharedKeys::effectState).getIntValue(), 0);
        ASSERT_NE (view().getParameterPanel().getShownAlgorithm(), nullptr);
        EXPECT_EQ (view().getParameterPanel().getShownAlgorithm()->code, clone->code);
    }

    // Opens the cabinet's list, which the next step goes on using without selecting the module
    // again.
    void renameAUserIrFromTheListsMenu()
    {
        view().moduleSelected (*view().getStrip().getCell (ModuleIndex::CAB));
        exchange();
        const int code = irBase + renamedIrSlot;
        // Held across the rename on purpose: the check of the new name reads this same object, so
        // the entry has to be updated in place.
        auto* entry = entryOf ("CAB", code);
        ASSERT_NE (entry, nullptr);
        ASSERT_EQ (entry->name, "Oak Room");

        ModalSteps steps;
        steps.then (
            [&] (juce::Component& window)
            {
                auto* renameWindow = dynamic_cast<IRRenameWindow*> (&window);
                ASSERT_NE (renameWindow, nullptr) << "the user IR rename dialog";
                EXPECT_EQ (renameWindow->getName(), "IR Rename");
                auto& dialog = renameWindow->getRename();
                EXPECT_EQ (dialog.getCode(), code);
                // The assertion inside retype does not stop this lambda. Save would still be
                // clicked, and the failure then ends the session after the step.
                retype (dialog.getNameLabel(), "Stone Hall");
                player().click (dialog.getSaveButton());
            });
        // The right click selects the row as well as opening its menu, which the last check of
        // this step confirms through the cabinet's code.
        clickListRow (code, true);
        ASSERT_NE (player().openMenu(), nullptr);
        ASSERT_TRUE (player().clickMenuItem ("Rename"));
        exchange();
        EXPECT_TRUE (steps.allRan());
        EXPECT_EQ (ModalSteps::modalWindow(), nullptr);

        EXPECT_EQ (device().state().userIrs[(size_t) renamedIrSlot].name, "Stone Hall");
        EXPECT_EQ (entry->name, "Stone Hall");
        // The row is looked up again by its code, so the check does not depend on the list keeping
        // its order after the rename.
        EXPECT_TRUE (view().getEffectList().getRowText (rowOf (code)).contains ("Stone Hall"))
            << "the list's row is renamed";
        EXPECT_EQ (deviceCode (ModuleIndex::CAB), code) << "the clicked row is the cabinet now";
    }

    // Needs the cabinet's list still shown from the rename step. The entry stays in the list under
    // its code, with a default name counted from one: slot 3 becomes "User IR 4".
    void deleteThatUserIr()
    {
        const int code = irBase + renamedIrSlot;
        clickListRow (code, true);
        ASSERT_NE (player().openMenu(), nullptr);
        ASSERT_TRUE (player().clickMenuItem ("Delete"));
        exchange();
        EXPECT_EQ (device().state().userIrs[(size_t) renamedIrSlot].name, "") << "the slot is cleared";
        EXPECT_EQ (entryOf ("CAB", code)->name, "User IR 4");
        EXPECT_EQ (ModalSteps::modalWindow(), nullptr);
    }

    void visitTheExpWindowAndLeaveWithEscape()
    {
        // A copy, not a reference, so it keeps the record as it was before the window opened.
        const auto before = device().state().currentPreset;
        bool shown = false;
        ModalSteps steps;
        steps.then (
            [&] (juce::Component& window)
            {
                auto* expWindow = dynamic_cast<CtrlAndEXPsWindow*> (&window);
                ASSERT_NE (expWindow, nullptr) << "the EXP window";
                EXPECT_EQ (expWindow->getName(), "  EXP  Settings                     " +
                                                     currentPreset().getStringValue (SharedKeys::ppName));
                // Looks up which component really lies at the window's spot and takes its
                // top-level parent, so a window covered by another one would fail.
                EXPECT_EQ (InputDriver::componentAt (*expWindow)->getTopLevelComponent(), expWindow)
                    << "in front";
                shown = true;
                // Sent from within the step, while the window is modal; the flag above is set
                // first to show that the checks were reached.
                player().pressKey (juce::KeyPress::escapeKey);
            });
        player().click (*view().getButton ("exp_set"));
        exchange();
        EXPECT_TRUE (shown);
        EXPECT_TRUE (steps.allRan());
        EXPECT_EQ (ModalSteps::modalWindow(), nullptr) << "Escape closed it";
        // The page brings ranges beyond its fields into them; otherwise looking changes nothing, and
        // the device and the editor agree on the pedal's settings.
        const auto pedalPart = [] (const Bytes& record)
        { return Bytes (record.begin() + Record::expTargetOffset, record.begin() + Record::irNumberOffset); };
        // The range runs from the pedal's target field up to, but not including, the IR number, so
        // changes elsewhere in the record do not count.
        EXPECT_EQ (pedalPart (ModelFixtures::recordOf (currentPreset())),
                   pedalPart (device().state().currentPreset));
        // Only the three module fields and the target are held against the copy. The ranges are
        // left out because opening the page may adjust them.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (Record::read16 (device().state().currentPreset, Record::expModuleOffset + 2 * k),
                       Record::read16 (before, Record::expModuleOffset + 2 * k));
        EXPECT_EQ (Record::read16 (device().state().currentPreset, Record::expTargetOffset),
                   Record::read16 (before, Record::expTargetOffset));
        // Compares pointers: the view has to show the very object the model calls current, not an
        // equal one.
        EXPECT_EQ (view().getCurrentPreset(), model().getCurrentPreset());
    }

    const juce::String headerName { "Night Drive" };
    // Module index to chain position, as in storedChain. Holds zeros until the drag step fills it.
    std::array<int, ModuleIndex::count> draggedChain {};
    // Owns the editor, the emulated device and the input driver that the accessors above hand out,
    // so their references last as long as the fixture.
    EditorWorld editor;
};
} // namespace

TEST_F (PlayerEditingSession, NameSaveSwitchBanksReorderPickACloneRenameAndClearAUserIrVisitTheExpWindow)
{
    ASSERT_TRUE (editor.host.isReady());
    editor.connectAndSync();
    // view() dereferences this pointer unchecked, so it is tested once here before a step uses it.
    ASSERT_NE (editor.main().getMainView(), nullptr);
    player().settle();

    // The order is part of the test: the save looks for the name typed before it, the bank switch
    // needs the unsaved drag, and the delete needs the IR just renamed.
    const std::pair<const char*, void (PlayerEditingSession::*)()> session[] = {
        { "naming the preset in the header", &PlayerEditingSession::nameThePresetInTheHeader },
        { "saving it into P07", &PlayerEditingSession::saveItIntoP07 },
        { "dragging a cell", &PlayerEditingSession::dragTheFirstCellTwoPlacesOn },
        { "switching banks over the save question",
          &PlayerEditingSession::switchToTheFactoryBankSavingFirst },
        { "picking a clone", &PlayerEditingSession::pickACloneInAmp },
        { "renaming a user IR", &PlayerEditingSession::renameAUserIrFromTheListsMenu },
        { "clearing it", &PlayerEditingSession::deleteThatUserIr },
        { "the EXP window", &PlayerEditingSession::visitTheExpWindowAndLeaveWithEscape },
    };
    for (const auto& [what, step] : session)
    {
        // Adds the step's description to failures reported while it runs, which tells apart
        // failures raised in the shared helpers.
        SCOPED_TRACE (what);
        (this->*step)();
        // A failed ASSERT returns only from the step it is in. This ends the session there, since
        // later steps build on that state; a failed EXPECT lets it go on.
        ASSERT_FALSE (HasFatalFailure());
    }
}
