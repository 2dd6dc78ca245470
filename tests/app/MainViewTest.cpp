/*
 * Checks how the main view lays itself out, follows an emulated device and answers commands.
 * Changes made on the device travel through the link into the model, settle waits for that, and
 * tick then runs the view's timer step by hand so a test decides when the view reacts. Other tests
 * hand command ids straight to the view and look at the transfer state, the message boxes and the
 * tool windows. The view used here logs each command before handling it, so arrival and order can
 * be checked. The last part saves screenshots for a set of languages and scales.
 */
#include "app/MainView.h"

#include "controls/DVKnob.h"

#include "device/transfers/TransferMessages.h"
#include "device/transfers/UploadOnePreset.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"
#include "support/ApplicationLook.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/FirmwareImageBuilder.h"
#include "support/InputDriver.h"
#include "support/MainViewFixture.h"
#include "support/MessageLoop.h"
#include "support/RecordingModalSeam.h"
#include "support/ScreenCase.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"
#include "support/TransferFixture.h"
#include "support/TransferOwners.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

namespace
{
namespace Record = DevicePresetRecord;
using Positions = CollectionView::Positions;

/** The main view, recording the commands it handles. */
class RecordingMainView : public MainView
{
public:
    // The id is noted before the base class acts on it, so the log keeps the order of arrival and
    // also contains commands the view ignores.
    void handleCommandMessage (int id) override
    {
        ids.push_back (id);
        MainView::handleCommandMessage (id);
    }

    // Tells whether the id has arrived since SetUp emptied the log. It does not say how often, or
    // whether the command had any effect.
    bool handled (int id) const { return std::find (ids.begin(), ids.end(), id) != ids.end(); }

    std::vector<int> ids;
};

/** The main view in a real window, recording the commands it handles. */
class MainViewScreen : public MainViewFixture<RecordingMainView>
{
protected:
    void SetUp() override
    {
        MainViewFixture::SetUp();
        // Commands from the first synchronisation are dropped, so that handled answers only for
        // what the test itself caused. After a fatal failure in the base set-up the view may not
        // exist, hence the check.
        if (! HasFatalFailure())
            view->ids.clear();
    }

    void prepareDevice (DeviceState& state) override
    {
        state.userIrs[2].name = "Oak Room";
        // Mode 1 is shown as "Stomp Mode", so each test begins with the footswitch button's mode
        // already active.
        state.globals.workMode = 1;
    }

    // Calls the timer step directly instead of waiting for the real timer. Tests call settle
    // first, so the device's reports are in the model when the view looks for them.
    void tick() { view->timerCallback (MainView::deviceFollowTimer); }

    int codeAt (const juce::String& module, int position)
    {
        return DataManager::getInstance()->getAlgorithms (module)[position]->code;
    }

    /** A catalogue effect of the module other than the one the preset holds (the device reports
        only changes). */
    int otherCodeOf (const juce::String& module, int preferred = 1)
    {
        // The comparison is with the editor's preset, not the device's. A change made on the
        // device therefore has to be settled before this is asked again for the same module.
        const auto stored = preset().getSectionValue (module, SharedKeys::effectCode).getIntValue();
        const auto& list = DataManager::getInstance()->getAlgorithms (module);
        // Starts at the preferred entry and wraps round once. With five entries and preferred 2
        // the order is 2, 3, 4, 0, 1. An empty list skips the loop, so the modulo never divides by
        // zero.
        for (int i = preferred; i < preferred + list.size(); ++i)
            if (list[i % list.size()]->code != stored)
                return list[i % list.size()]->code;
        // Reached when the catalogue offers nothing else. The device would then see no change and
        // report none.
        return stored;
    }

    // Gives an empty name when the panel shows nothing, as shownAlgorithmCode gives -1, so a
    // comparison fails normally instead of following a null pointer.
    juce::String shownAlgorithmModule()
    {
        auto* shown = view->getParameterPanel().getShownAlgorithm();
        return shown != nullptr ? shown->moduleName : juce::String();
    }
    int shownAlgorithmCode()
    {
        auto* shown = view->getParameterPanel().getShownAlgorithm();
        return shown != nullptr ? shown->code : -1;
    }

    juce::ImageButton& button (const char* name)
    {
        auto* found = view->getButton (name);
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    GlobalParam& globals() { return model().globalParam; }
};

//==============================================================================
struct Placed
{
    const char* what;
    // Both sets are written out because one factor does not explain them all. A slider height of
    // 12 becomes 9.6 and is cut to 9, but the rename button's 882 becomes 706, and the chain's top
    // of 127 becomes 105, not 101.
    juce::Rectangle<int> at1000, at800;
};

TEST_F (MainViewScreen, LaysItselfOutAtTheWidthOverAThousand)
{
    auto& bar = view->getPresetTable().getControllerBar();
    const std::vector<std::pair<Placed, juce::Component*>> places {
        { { "set", { 945, 13, 34, 34 }, { 756, 10, 27, 27 } }, &button ("set") },
        { { "drum", { 235, 13, 480, 34 }, { 188, 10, 384, 27 } }, &view->getDrumView() },
        { { "Stomp_Mode", { 865, 13, 60, 37 }, { 692, 10, 48, 29 } }, &button ("Stomp_Mode") },
        { { "combo", { 805, 13, 120, 34 }, { 644, 10, 96, 27 } }, &view->getWorkModeCombo() },
        { { "table", { 0, 70, 210, 556 }, { 0, 56, 168, 436 } }, &view->getPresetTable() },
        { { "name", { 235, 70, 180, 37 }, { 188, 56, 144, 29 } }, &view->getNameLabel() },
        { { "pre", { 425, 70, 37, 37 }, { 340, 56, 29, 29 } }, &button ("pre") },
        { { "next", { 465, 70, 37, 37 }, { 372, 56, 29, 29 } }, &button ("next") },
        { { "exp_set", { 515, 70, 45, 37 }, { 412, 56, 36, 29 } }, &button ("exp_set") },
        { { "fs", { 568, 70, 45, 37 }, { 454, 56, 36, 29 } }, &button ("fs") },
        { { "bpm", { 695, 75, 130, 12 }, { 556, 60, 104, 9 } }, &view->getBpmSlider() },
        { { "volume", { 695, 90, 130, 12 }, { 556, 72, 104, 9 } }, &view->getPresetVolumeSlider() },
        { { "chain", { 230, 127, 770, 140 }, { 184, 105, 616, 112 } }, &view->getChain() },
        { { "save", { 935, 70, 45, 37 }, { 748, 56, 36, 29 } }, &bar.getSaveButton() },
        { { "rename", { 882, 70, 45, 37 }, { 706, 56, 36, 29 } }, &bar.getRenameButton() },
        { { "list", { 230, 277, 150, 354 }, { 184, 225, 120, 268 } }, &view->getEffectList() },
        { { "effect label", { 396, 300, 100, 26 }, { 316, 243, 80, 20 } }, &view->getEffectLabel() },
        { { "panel", { 380, 277, 600, 354 }, { 304, 225, 480, 268 } }, &view->getParameterPanel() },
        { { "import_ir", { 850, 300, 90, 22 }, { 680, 243, 72, 17 } }, &button ("import_ir") },
    };

    for (const int width : { 1000, 800 })
    {
        // The smaller height is not an exact scaling either: 636 * 0.8 would be 508.8, and the
        // window is 500 high.
        const int height = width == 1000 ? 636 : 500;
        view->setSize (width, height);
        // The scale is kept in the shared ConstVar instance. Setting the view's size is what
        // updates it.
        EXPECT_FLOAT_EQ (ConstVar::getInstance()->getUiScale(), (float) width / 1000.0f);
        for (const auto& [expected, component] : places)
            EXPECT_EQ (component->getBounds(), width == 1000 ? expected.at1000 : expected.at800)
                << expected.what << " at width " << width;

        // The module row: its name, its on/off button right of it at the list's top, the output volume
        // after it; every one inside the panel and clear of the effect name.
        const auto& panel = view->getParameterPanel().getBounds();
        auto& stateButton = button ("module_state");
        EXPECT_EQ (stateButton.getX(), view->getModuleLabel().getRight());
        EXPECT_EQ (stateButton.getY(), view->getEffectList().getY());
        // At width 800 this is 26 * 0.8 = 20.8, cut to 20.
        EXPECT_EQ (stateButton.getWidth(), (int) (26.0f * (float) width / 1000.0f));
        for (juce::Component* shown :
             { (juce::Component*) &view->getModuleLabel(), (juce::Component*) &stateButton,
               (juce::Component*) &view->getOutputVolumeSlider() })
        {
            EXPECT_TRUE (shown->isVisible());
            // These controls are children of the view and not of the panel they lie on. Their
            // bounds and the panel's therefore use the same coordinates, and contains can compare
            // them directly.
            EXPECT_EQ (shown->getParentComponent(), view.get());
            EXPECT_TRUE (panel.contains (shown->getBounds())) << shown->getName() << " at " << width;
        }
        EXPECT_FALSE (button ("des").isShowing()) << "no algorithm descriptions are shipped";
    }
    // Goes back to the host window's size. This also resets the shared scale, which would
    // otherwise stay at 0.8 after the last pass.
    view->setBounds (TestHostWindow::viewBounds (scale()));
}

TEST_F (MainViewScreen, PatchLabelAndNameEditabilityFollowTheBankAndSlot)
{
    struct Case
    {
        int bank, patch;
        // F marks bank 1 and P bank 0, followed by the patch plus one in two digits. Patches 8 and
        // 9 cover the step from a leading zero, P09, to P10.
        const char* label;
        // Only names in bank 0 can be edited; the factory bank's are fixed.
        bool editable;
    };
    for (const auto& c :
         { Case { 1, 5, "F06", false }, Case { 0, 12, "P13", true }, Case { 0, 0, "P01", true },
           Case { 1, 98, "F99", false }, Case { 0, 8, "P09", true }, Case { 0, 9, "P10", true } })
    {
        // Bank and patch are written straight into the global settings while the name goes into
        // the preset. The header therefore has to combine the two sources, and no device traffic
        // is involved.
        globals().setValue (SharedKeys::gBank, juce::String (c.bank));
        globals().setValue (SharedKeys::gPatch, juce::String (c.patch));
        preset().setStringValue (SharedKeys::ppName, "Edit " + juce::String (c.patch));
        view->refreshPresetHeader();
        EXPECT_EQ (view->getPatchLabel().getText(), c.label);
        EXPECT_EQ (view->getNameLabel().getText(), "Edit " + juce::String (c.patch));
        EXPECT_EQ (view->getNameLabel().isEditableOnSingleClick(), c.editable) << c.label;
        EXPECT_FALSE (view->getNameLabel().isEditableOnDoubleClick());
    }
}

TEST_F (MainViewScreen, WorkModeComboAndFootswitchButtonFollowTheDevice)
{
    // The fixture already starts the device in mode 1, so this step confirms the state after
    // synchronisation and may cause no report. The change to 0 below is the one that must arrive
    // as a command.
    whole().setGlobalValue (0x20001, 1);
    settle();
    // Combo box ids start at one, since JUCE uses 0 for no selection. Device value 1 is therefore
    // id 2.
    EXPECT_EQ (view->getWorkModeCombo().getSelectedId(), 2);
    EXPECT_EQ (view->getWorkModeCombo().getText(), "Stomp Mode");
    EXPECT_TRUE (button ("fs").isEnabled());

    whole().setGlobalValue (0x20001, 0);
    settle();
    // The id of the global setting doubles as the command id posted to the view.
    EXPECT_TRUE (view->handled (GlobalSettingId::workMode));
    EXPECT_EQ (view->getWorkModeCombo().getText(), "Preset Mode");
    EXPECT_FALSE (button ("fs").isEnabled());

    // This part leaves the device out: the stored setting is changed and the combo refreshed by
    // hand, which shows that the refresh reads the model.
    globals().setValue (SharedKeys::gWorkMode, "1");
    view->updateWorkModeCombo();
    EXPECT_EQ (view->getWorkModeCombo().getText(), "Stomp Mode");
    EXPECT_TRUE (button ("fs").isEnabled());
}

//==============================================================================
TEST_F (MainViewScreen, TimerFollowsTheDevicesModuleChanges)
{
    ASSERT_EQ (view->getEffectList().getModuleName(), "FX1") << "FX1 leads the synced chain";
    // Discards what was sent so far, so the check at the end of the test covers only the time
    // spent following the device.
    takeSent();

    // Another module's effect: the editor switches to it.
    const int delay = otherCodeOf ("DLY", 2);
    whole().setModuleEffect (ModuleIndex::DLY, (juce::uint32) delay);
    settle();
    // The report is in the model by now. Switching the list, the panel and the label to the other
    // module is the work of the timer step.
    tick();
    EXPECT_EQ (view->getSelectedModule(), (int) ModuleIndex::DLY);
    EXPECT_EQ (view->getEffectList().getModuleName(), "DLY");
    EXPECT_EQ (view->getEffectList().getChosenEffectCode(), delay);
    EXPECT_EQ (shownAlgorithmCode(), delay);
    EXPECT_EQ (view->getModuleLabel().getText(), "DLY");
    EXPECT_TRUE (view->getStrip().getCell (ModuleIndex::DLY)->isSelected());

    // The shown module's effect: a new panel, the same module.
    const int secondDelay = otherCodeOf ("DLY", 0);
    // The code was chosen after the previous change had settled, so it differs from the delay
    // effect now stored and the device reports it.
    whole().setModuleEffect (ModuleIndex::DLY, (juce::uint32) secondDelay);
    settle();
    tick();
    EXPECT_EQ (view->getSelectedModule(), (int) ModuleIndex::DLY);
    EXPECT_EQ (shownAlgorithmCode(), secondDelay);
    EXPECT_EQ (view->getEffectLabel().getText(),
               DataManager::getInstance()->findAlgorithmByCode ("DLY", secondDelay)->name);

    // Its parameters: only the panel's values, the same algorithm copy.
    auto* before = view->getParameterPanel().getShownAlgorithm();
    ASSERT_NE (before, nullptr);
    ASSERT_GT (before->knobs.size(), 0);
    auto* knob = before->knobs[0];
    const int id = knob->getParamId();
    // A quarter of the way up the knob's own range, so a knob from 0 to 100 would get 25. Using
    // the range keeps the value valid for whichever effect the catalogue supplied.
    const auto target = (float) (knob->getMinimum() + (knob->getMaximum() - knob->getMinimum()) * 0.25);
    whole().setModuleParam (ModuleIndex::DLY, id, target);
    settle();
    tick();
    tick(); // the parameter notice set with the effect change waits for a later tick
    EXPECT_EQ (view->getParameterPanel().getShownAlgorithm(), before);
    // The knob may snap to its step, so the value is allowed to be off by one interval plus a
    // small rounding margin.
    EXPECT_NEAR (before->knobs[0]->getValue(), target, knob->getInterval() + 1e-3);

    // Two modules between two ticks: only the one changed last.
    whole().setModuleEffect (ModuleIndex::FX2, (juce::uint32) otherCodeOf ("FX2"));
    whole().setModuleEffect (ModuleIndex::MOD, (juce::uint32) otherCodeOf ("MOD"));
    settle();
    tick();
    EXPECT_EQ (view->getEffectList().getModuleName(), "MOD");
    // A second tick shows that the FX2 change is not kept back and shown later.
    tick();
    EXPECT_EQ (view->getEffectList().getModuleName(), "MOD");

    // RVB: from another module the editor switches to it; shown, it is shown again; its own state
    // notice stays with the model.
    whole().setModuleParam (ModuleIndex::RVB, 0, 0.5f);
    settle();
    tick();
    EXPECT_EQ (view->getEffectList().getModuleName(), "RVB");
    // The text serves as a marker. It is set without a notification so the list does not react to
    // it, and finding it gone later proves that the list was shown again although the module
    // stayed the same.
    view->getEffectList().getSearchBar().getEditor().setText ("zz", juce::dontSendNotification);
    whole().setModuleParam (ModuleIndex::RVB, 1, 0.5f);
    settle();
    tick();
    EXPECT_EQ (view->getEffectList().getSearchBar().getEditor().getText(), "") << "shown afresh";
    whole().setModuleState (ModuleIndex::RVB, 0);
    settle();
    tick();
    // A result of -1 would mean that no notice is waiting. Another value shows that the timer step
    // left the reverb's state notice untaken.
    EXPECT_NE (model().takeStateNotice (ModuleIndex::RVB), -1);

    // A state change of the shown module's neighbours brings the state button up to date.
    whole().setModuleEffect (ModuleIndex::CAB, (juce::uint32) otherCodeOf ("CAB"));
    settle();
    tick();
    ASSERT_EQ (view->getEffectList().getModuleName(), "CAB");
    // The import button depends on the module: the cabinet offers the IR import and hides the
    // other one.
    EXPECT_TRUE (button ("import_ir").isVisible());
    EXPECT_FALSE (button ("import_nam").isVisible());
    whole().setModuleState (ModuleIndex::CAB, 0);
    settle();
    tick();
    // The state is stored as text, so it is compared with "0" and not with a number.
    EXPECT_EQ (preset().getSectionValue ("CAB", SharedKeys::effectState), "0");
    EXPECT_FALSE (view->getStrip().getCell (ModuleIndex::CAB)->getState() == 1);

    EXPECT_TRUE (takeSent().empty()) << "following the device sends nothing back";
}

TEST_F (MainViewScreen, CabinetFirstInTheChainShowsTheIrImport)
{
    whole().setModuleOrder ({ 1, 2, 3, 4, 0, 5, 6, 7, 8 });
    settle();
    EXPECT_TRUE (view->handled (MainView::moduleOrderCommand));
    EXPECT_EQ (view->getStrip().chainNameAt (0), "CAB");
    EXPECT_EQ (view->getStrip().getMoveMarker(), -1);

    // A refresh shows the module that leads the chain. The new order alone is therefore enough to
    // bring up the cabinet.
    view->refreshAll();
    EXPECT_EQ (view->getEffectList().getModuleName(), "CAB");
    EXPECT_EQ (shownAlgorithmModule(), "CAB");
    EXPECT_TRUE (button ("import_ir").isVisible());
    EXPECT_FALSE (button ("import_nam").isVisible());
}

TEST_F (MainViewScreen, EffectsTheCatalogueLacksLeaveTheViewsAsTheyWere)
{
    // Each step has to end with the same picture: FX1 in the list and the panel, and a list that
    // still has rows. The step's name is added to the failure output.
    const auto expectUnchanged = [this] (const char* step)
    {
        SCOPED_TRACE (step);
        EXPECT_EQ (view->getEffectList().getModuleName(), "FX1");
        EXPECT_EQ (shownAlgorithmModule(), "FX1");
        EXPECT_GT (view->getEffectList().getNumRows(), 0);
    };
    constexpr juce::uint32 unknownCode = 0x7F00F00D;

    // Another module gets an effect the catalogue lacks: nothing is shown for it.
    whole().setModuleEffect (ModuleIndex::DLY, unknownCode);
    settle();
    tick();
    expectUnchanged ("unknown effect of another module");

    // The shown module gets one: the timer's effect step leaves the panel.
    whole().setModuleEffect (ModuleIndex::FX1, unknownCode);
    settle();
    tick();
    expectUnchanged ("unknown effect of the shown module");
    // These three calls each look up the selected effect on their own path, so each has to cope
    // with a code the catalogue does not know.
    view->refreshAll();
    view->showSelectedEffect();
    view->showModule ("FX1");
    expectUnchanged ("refreshes of an unknown first module");

    // No module in the first chain position.
    whole().setModuleEffect (ModuleIndex::FX1, (juce::uint32) otherCodeOf ("FX1", 0));
    // FX1 has been given a known effect again, so in the next step the missing chain position is
    // the only thing wrong.
    settle();
    tick();
    // The stored positions become 1 up to the module count. No module is left at position 0, where
    // a refresh looks for the one to show.
    for (int m = 0; m < ModuleIndex::count; ++m)
        setStored (m, SharedKeys::x, juce::String (m + 1));
    view->refreshAll();
    expectUnchanged ("no first module");

    // An empty catalogue.
    DataManager::getInstance()->loadAlgorithms (juce::File());
    view->refreshAll();
    view->showSelectedEffect();
    // A report that arrives while the catalogue is empty has no entry to be matched with. Two
    // ticks follow, because a parameter notice set along with an effect change is handled only on
    // a later one.
    whole().setModuleEffect (ModuleIndex::AMP, 7);
    settle();
    tick();
    tick();
    // The layout has to work without a catalogue as well.
    view->setSize (800, 500);
    EXPECT_NE (view->getParameterPanel().getShownAlgorithm(), nullptr) << "the panel keeps its copy";
    EXPECT_TRUE (view->isShowing());
}

//==============================================================================
TEST_F (MainViewScreen, CommandsByTransferState)
{
    // One row is one command received in one transfer state. In state 1 a single-preset upload is
    // running, in state 2 the upload of all presets.
    struct Row
    {
        // The command is an int because the table mixes named messages with plain numbers that the
        // view handles too.
        int state, command, stateAfter;
        const char* box;       // the notice shown; empty: none
        bool uploaderDeleted;  // the single-preset upload (given in state 1)
        bool uploadAllStopped; // the all-presets watchdog
        bool windowsClosed;    // the tool window given to the view
        // Defaults to true, so only the row that runs without a tool window has to mention it.
        bool withWindow = true;
    };
    // The same command can end one state and leave another alone. A missing device ends states 1
    // and 2 but leaves 5 as it is, and of the messages tried in state 3 only MSG_ABORT changes it.
    // In state 1 a timeout stops the all-presets watchdog when a tool window is open, and leaves
    // it running when there is none.
    const Row rows[] = {
        { 0, MSG_TRANSFER_ERROR, 0, "", false, false, false },
        { 3, MSG_TRANSFER_ERROR, 3, "", false, false, false },
        { 1, MSG_TRANSFER_ERROR, 0, "Update error!", true, false, false },
        { 2, MSG_TRANSFER_ERROR, 0, "", false, true, false },
        { 5, MSG_TRANSFER_ERROR, 0, "", false, false, false },
        { 0, MSG_TRANSFER_TIMEOUT, 0, "", false, false, false },
        { 3, MSG_TRANSFER_TIMEOUT, 3, "", false, false, false },
        { 1, MSG_TRANSFER_TIMEOUT, 0, "Update timeout!", true, true, true },
        { 1, MSG_TRANSFER_TIMEOUT, 0, "Update timeout!", true, false, false, false },
        { 2, MSG_TRANSFER_TIMEOUT, 0, "Update timeout!", false, true, true },
        { 5, MSG_TRANSFER_TIMEOUT, 0, "Update timeout!", false, true, true },
        { 0, MSG_DEVICE_NOT_FOUND, 0, "", false, false, false },
        { 3, MSG_DEVICE_NOT_FOUND, 3, "", false, false, false },
        { 1, MSG_DEVICE_NOT_FOUND, 0, "Device not found!", true, false, false },
        { 2, MSG_DEVICE_NOT_FOUND, 0, "", false, true, false },
        { 5, MSG_DEVICE_NOT_FOUND, 5, "", false, false, false },
        { 0, MSG_UPLOAD_OK, 0, "", false, false, false },
        { 3, MSG_UPLOAD_OK, 3, "", false, false, false },
        { 1, MSG_UPLOAD_OK, 1, "Load success!", true, false, false },
        { 5, MSG_UPLOAD_OK, 5, "", false, false, false },
        { 0, MSG_UPLOAD_FAILED, 0, "", false, false, false },
        { 3, MSG_UPLOAD_FAILED, 3, "", false, false, false },
        { 1, MSG_UPLOAD_FAILED, 0, "Update error!", true, false, false },
        { 2, MSG_UPLOAD_FAILED, 0, "Update error!", false, false, false },
        { 5, MSG_UPLOAD_FAILED, 0, "", false, false, false },
        { 1, MSG_ABORT, 0, "", false, false, false },
        { 2, MSG_ABORT, 0, "", false, true, false },
        { 3, MSG_ABORT, 0, "", false, false, false },
        { 1, 258, 0, "", false, false, false },
        { 2, 258, 0, "", false, true, false },
        { 1, 257, 0, "", true, false, false },
        { 2, 257, 0, "", false, true, false },
        { 5, 257, 0, "", false, false, false },
        { 0, 259, 0, "", false, false, false },
        // No export file chosen: the write fails and says so.
        { 0, MainView::exportAllCommand, 5, "Export failed!", false, false, false },
        { 2, MSG_UPLOAD_OK, 0, "", false, true, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("state " + juce::String (row.state) + ", command " + juce::String (row.command) +
                      (row.withWindow ? "" : ", no tool window"));
        // Notices pile up in the recorder, so they are cleared to let each row count its own.
        boxes->notices.clear();
        view->setTransferState (row.state);
        if (row.state == 1)
            view->setSingleUploader (std::make_unique<UploadOnePreset> (*view));
        // The watchdog is started in every row, whatever the state. A row that expects it to keep
        // running is then a real check.
        view->getUploadAll().startTimer (UpdateAllPreset::watchdogTimer, UpdateAllPreset::watchdogIntervalMs);
        juce::Component::SafePointer<juce::Component> window;
        if (row.withWindow)
        {
            auto* toolWindow = new juce::DocumentWindow ("tool", juce::Colours::black, 0);
            // The SafePointer watches the window without owning it, so it can report the deletion
            // after the view has closed it.
            window = toolWindow;
            view->addToolWindow (toolWindow);
        }
        // Only this combination ends by selecting a preset again. Bank 1 and patch 4 are set as
        // the target, and the modified flag is raised so the test can see it being cleared. Frames
        // sent until now are discarded.
        if (row.state == 2 && row.command == MSG_UPLOAD_OK)
        {
            globals().setValue (SharedKeys::gBank, "1");
            globals().setValue (SharedKeys::gPatch, "4");
            preset().modified = true;
            takeSent();
        }

        // Called directly instead of posted, so the effects can be checked on the lines that
        // follow.
        view->handleCommandMessage (row.command);

        EXPECT_EQ (view->getTransferState(), row.stateAfter);
        if (*row.box == 0)
        {
            EXPECT_TRUE (boxes->notices.empty());
        }
        else if (boxes->notices.size() != 1)
        {
            // Records the failure and carries on, so the remaining rows still run, and notices[0]
            // is not read when the list is empty.
            ADD_FAILURE() << boxes->notices.size() << " notices";
        }
        else
        {
            EXPECT_EQ (boxes->notices[0].message, row.box);
            EXPECT_EQ (boxes->notices[0].title, "");
            EXPECT_EQ (boxes->notices[0].button, "OK");
            EXPECT_EQ (boxes->notices[0].icon, juce::MessageBoxIconType::NoIcon);
        }
        if (row.state == 1)
            EXPECT_EQ (view->getSingleUploader() == nullptr, row.uploaderDeleted);
        EXPECT_EQ (view->getUploadAll().isWatchdogRunning(), ! row.uploadAllStopped);
        if (row.withWindow)
            EXPECT_EQ (window == nullptr, row.windowsClosed);
        // One window is left only if the row supplied one and the command did not close it.
        EXPECT_EQ (view->getToolWindowCount(), row.windowsClosed || ! row.withWindow ? 0 : 1);

        if (row.state == 2 && row.command == MSG_UPLOAD_OK)
        {
            // Bank select and program change to the current bank and preset, the editor refreshed.
            ASSERT_EQ (model().getCurrentPreset(), view->getCurrentPreset());
            EXPECT_EQ (preset().getIntValue (SharedKeys::ppBank), 1);
            EXPECT_EQ (preset().getIntValue (SharedKeys::ppID), 4);
            EXPECT_FALSE (preset().modified);
            // Patch 4 of bank 1, counted from one, reads F05.
            EXPECT_EQ (view->getPatchLabel().getText(), "F05");
            exchange();
            const auto sent = takeSent();
            // A MIDI control change on channel 2 for controller 0, bank select, with the value 1.
            // The program change to 4 on the same channel has to follow it directly, since it
            // applies to the bank chosen before it.
            const auto bankSelect = std::find (sent.begin(), sent.end(), Bytes { 0xB1, 0x00, 0x01 });
            ASSERT_NE (bankSelect, sent.end());
            // Makes sure another message follows before it is dereferenced.
            ASSERT_NE (bankSelect + 1, sent.end());
            EXPECT_EQ (*(bankSelect + 1), (Bytes { 0xC1, 0x04 }));
        }

        // Leave nothing for the next row.
        view->setSingleUploader (nullptr);
        view->closeToolWindows();
        view->getUploadAll().reset();
        // Whatever the row posted is delivered now. Left in the queue, it would run in the next
        // row and change its state or add a notice.
        MessageLoop::dispatchPending();
    }

    // The restart request of the firmware page: the tool windows go, the device is told, the link closes.
    juce::Component::SafePointer<juce::Component> window =
        new juce::DocumentWindow ("tool", juce::Colours::black, 0);
    view->addToolWindow (window);
    // No firmware file is pending here, so the restart goes out without a file being checked.
    view->handleCommandMessage (MainView::restartDeviceCommand);
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (takeSentWith ((juce::uint32) CMD_RESTART).size(), 1u);
}

TEST_F (MainViewScreen, TheRestartRequestGoesOutOnlyForAPendingFileTheUpdateWouldAccept)
{
    auto folder = TestPaths::makeScratchFolder ("restart-check");
    auto& presets = *PresetManager::getInstance();
    struct Row
    {
        const char* name;
        // The file is made by a function, so it is created when its row runs and not while the
        // table is built.
        std::function<juce::File()> pending; // none: nothing pending
        bool restarts;
    };
    const std::vector<Row> rows {
        { "an image cut short",
          [&] { return FirmwareImageBuilder().truncatedTo (79).writeTo (folder.getChildFile ("short.bin")); },
          false },
        { "a text file",
          [&]
          {
              auto file = folder.getChildFile ("notes.txt");
              file.replaceWithText ("not firmware");
              return file;
          },
          false },
        { "a file gone since", [&] { return folder.getChildFile ("gone.bin"); }, false },
        // Last: the restart closes the link. (Nothing pending restarts too: the test above.)
        { "a good image", [&] { return FirmwareImageBuilder().writeTo (folder.getChildFile ("good.bin")); },
          true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The pending file is held by the shared PresetManager, so the previous row's choice has
        // to be removed first.
        presets.clearPendingFirmware();
        juce::File file;
        if (row.pending)
        {
            file = row.pending();
            presets.setPendingFirmware (file);
        }
        boxes->notices.clear();
        // Empties the list of sent frames, so the count below belongs to this row alone.
        takeSent();
        view->handleCommandMessage (MainView::restartDeviceCommand);

        EXPECT_EQ (takeSentWith ((juce::uint32) CMD_RESTART).size(), row.restarts ? 1u : 0u);
        if (row.restarts)
        {
            EXPECT_TRUE (boxes->notices.empty());
            // A file that passes the check is recorded as chosen together with its path. After a
            // refusal both stay unset, as the other branch expects.
            EXPECT_EQ (presets.firmwareFileChosen, row.pending != nullptr);
            EXPECT_EQ (presets.firmwareFilePath,
                       file == juce::File() ? juce::String() : file.getFullPathName());
        }
        else
        {
            ASSERT_EQ (boxes->notices.size(), 1u);
            EXPECT_EQ (boxes->notices[0].message, "The firmware file is not compatible with your device.");
            EXPECT_FALSE (presets.firmwareFileChosen);
            EXPECT_TRUE (presets.firmwareFilePath.isEmpty());
        }
        settle();
    }
    // The manager is shared and would otherwise keep pointing at a file in the folder that is
    // deleted next.
    presets.clearPendingFirmware();
    folder.deleteRecursively();
}

TEST_F (MainViewScreen, SaveConfirmationsStoreOnlyIntoAUserSlot)
{
    std::vector<Bytes> bankBefore;
    // Every user slot is copied, because a confirmation for a wrong slot could overwrite any one
    // of them.
    for (int slot = 0; slot < ConstVar::presetsPerBank; ++slot)
        bankBefore.push_back (recordOf (*model().getPreset (0, slot)));
    auto* currentBefore = model().getCurrentPreset();

    // 0xFF is 255, which is no user slot. Neither a stored record nor the choice of current preset
    // may change.
    view->presetSavedReceived (0xFF);
    for (int slot = 0; slot < ConstVar::presetsPerBank; ++slot)
        EXPECT_EQ (recordOf (*model().getPreset (0, slot)), bankBefore[(size_t) slot]) << slot;
    EXPECT_EQ (model().getCurrentPreset(), currentBefore);

    // The same confirmation with a valid slot, this time coming from the device. It has to store
    // the preset under the name the device used.
    whole().storeCurrentPreset (6, "Kept Here");
    settle();
    EXPECT_EQ (model().getPreset (0, 6)->getStringValue (SharedKeys::ppName), "Kept Here");
    EXPECT_EQ (view->getCurrentPreset(), model().getCurrentPreset());
}

TEST_F (MainViewScreen, DeviceEventsReachTheView)
{
    // A selection: commands 4 and then 5; the tool windows close, the editor shows the new preset.
    juce::Component::SafePointer<juce::Component> window =
        new juce::DocumentWindow ("tool", juce::Colours::black, 0);
    view->addToolWindow (window);
    whole().selectPreset (0, 7);
    whole().storeCurrentPreset (7, "Blue Hour");
    settle();
    const auto four = std::find (view->ids.begin(), view->ids.end(), MainView::presetSelectedCommand);
    const auto five = std::find (view->ids.begin(), view->ids.end(), MainView::presetNameCommand);
    ASSERT_NE (four, view->ids.end());
    // Needed for the order check: if the name command were missing, its iterator would be the end
    // of the log and would still compare as later.
    ASSERT_NE (five, view->ids.end());
    // Both iterators point into the same log, so the smaller one arrived first. Each search stops
    // at the first occurrence.
    EXPECT_LT (four, five);
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (view->getCurrentPreset(), model().getCurrentPreset());
    EXPECT_EQ (view->getPatchLabel().getText(), "P08");
    EXPECT_EQ (view->getNameLabel().getText(), "Blue Hour");
    // Rows count from zero, so slot 7 is row 7 although its label reads P08.
    EXPECT_EQ (view->getPresetTable().getHighlightedRow(), 7);

    whole().setPresetVolume (42);
    settle();
    EXPECT_TRUE (view->handled (MainView::presetVolumeCommand));
    EXPECT_EQ (view->getPresetVolumeSlider().getValue(), 42.0);
    EXPECT_EQ (preset().getIntValue (SharedKeys::ppVolume), 42);

    whole().setPresetBpm (133);
    settle();
    EXPECT_TRUE (view->handled (MainView::presetBpmCommand));
    EXPECT_EQ (view->getBpmSlider().getValue(), 133.0);

    // This is the device's global output volume. It has its own slider and is separate from the
    // preset volume changed above.
    whole().setGlobalValue (0x20003, 55);
    settle();
    EXPECT_TRUE (view->handled (GlobalSettingId::volume));
    EXPECT_EQ (view->getOutputVolumeSlider().getValue(), 55.0);

    whole().setGlobalValue (0x20004, 0);
    settle();
    EXPECT_TRUE (view->handled (GlobalSettingId::input)) << "posted and ignored";

    whole().setCtrlAssign (3, ModuleIndex::AMP);
    settle();
    // The commands for the controls are numbered in a row, so the assignment of control 3 arrives
    // as the first id plus 3.
    EXPECT_TRUE (view->handled (MainView::firstCtrlCommand + 3));
    EXPECT_TRUE (
        view->getStrip().getCell (moduleIndexOf (view->getEffectList().getModuleName()))->isSelected());

    // All nine positions are reversed, so the module that led the chain must now be at its end.
    whole().setModuleOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    settle();
    EXPECT_TRUE (view->handled (MainView::moduleOrderCommand));
    EXPECT_EQ (view->getStrip().chainNameAt (0), "RVB");
    EXPECT_EQ (view->getStrip().chainNameAt (8), "FX1");

    // A module's new effect highlights its cell at once.
    whole().setModuleEffect (ModuleIndex::EQ, (juce::uint32) otherCodeOf ("EQ"));
    // There is no tick after this, so the highlight has to come from the arriving message itself
    // and not from the timer step.
    exchange();
    EXPECT_TRUE (view->getStrip().getCell (ModuleIndex::EQ)->isSelected());
}

TEST_F (MainViewScreen, AnEditOnTheDeviceRightAfterItsSelectionStaysInTheSelectedPresetWithoutAQuestion)
{
    // The edit reaches the editor before the view's command for the selection runs.
    struct Case
    {
        const char* what;
        int slot;
        // Each case pairs a change made on the device with a test of the editor's preset. Both are
        // functions, so they run after the selection and read the preset that is current by then.
        std::function<void()> edit;
        std::function<bool()> kept;
    };
    const Case cases[] = {
        { "the preset volume", 7, [this] { whole().setPresetVolume (42); },
          [this] { return preset().getIntValue (SharedKeys::ppVolume) == 42; } },
        { "a parameter", 11, [this] { whole().setModuleParam (ModuleIndex::AMP, 1, 21.0f); },
          [this]
          {
              // Parameters are stored as text under a key made from their number, so the value is
              // converted back first. 21 has an exact float form, which makes the plain comparison
              // work.
              return ValueText::toFloat (
                         preset().getModuleTree ("AMP")[SharedKeys::paramKey (1)].toString()) == 21.0f;
          } },
        { "the preset tempo", 3, [this] { whole().setPresetBpm (97); },
          [this] { return preset().getIntValue (SharedKeys::ppBPM) == 97; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        whole().selectPreset (0, c.slot);
        // There is deliberately no settle between the selection and the edit. Waiting here would
        // let the view finish the selection first, and the overlap would be gone.
        c.edit();
        settle();
        EXPECT_TRUE (boxes->questions.empty()) << "the selection is the device's, not the table's";
        EXPECT_TRUE (c.kept());
        EXPECT_EQ (view->getCurrentPreset(), model().getCurrentPreset());
        // The edited value must belong to the preset just selected and not to the one that was
        // current before it.
        EXPECT_EQ (preset().getIntValue (SharedKeys::ppID), c.slot);
        EXPECT_EQ (view->getPresetTable().getSelectedRecord()->patchIndex, c.slot);
        EXPECT_TRUE (takeSent().empty()) << "nothing goes back to the device";
        // Matters only after a failed case, where a question left in the list would make the next
        // case fail too.
        boxes->questions.clear();
    }
}

//==============================================================================
class MainViewScreenshots : public MainViewScreen, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    float scale() const override { return GetParam().scale; }
    std::optional<UiLanguage> language() const override { return GetParam().language; }
    void prepareDevice (DeviceState& state) override
    {
        // The base seeds come first and are kept. Only the current slot and its preset are changed
        // on top of them.
        MainViewScreen::prepareDevice (state);
        state.currentSlot = 3;
        state.currentPreset = state.banks[0][3];
        // The current preset was copied from the slot on the line above, so both records need the
        // name written. Naming only one would leave the header and the table with different texts.
        Record::writeText (state.currentPreset, Record::nameOffset, Record::nameLength, "Warm Lead");
        Record::writeText (state.banks[0][3], Record::nameOffset, Record::nameLength, "Warm Lead");
    }
};

TEST_P (MainViewScreenshots, MainViewWithASyncedPreset)
{
    InputDriver player;
    player.settle();
    // Makes the file name different for each language and scale, so the cases do not overwrite
    // each other's pictures.
    const auto suffix = caseName (GetParam());
    // Only the existence of the picture is checked. What it shows is not compared with anything.
    EXPECT_TRUE (host->screenshot ("mainview-" + suffix).existsAsFile());

    // The cabinet shown, with its IR import button.
    whole().setModuleEffect (ModuleIndex::CAB, (juce::uint32) otherCodeOf ("CAB"));
    settle();
    tick();
    // Lets the window catch up with the switch to the cabinet before the second picture is taken.
    player.settle();
    EXPECT_TRUE (host->screenshot ("mainview-cab-" + suffix).existsAsFile());
}

// Runs the screenshot test once for each case in the list, with the case's own name as part of the
// test name.
INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, MainViewScreenshots, everyScreenCase(), screenCaseTestName);
} // namespace
