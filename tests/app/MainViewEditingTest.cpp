/*
 * Checks that edits made in the main view reach both the preset model and the emulated device. An
 * action comes in by mouse, through a combo box or by calling one of the view's handlers; settle()
 * then lets pending work run, takeSent() hands over the messages that went out, and the model and
 * the device's record are compared with the expected value. A bare takeSent() before an action
 * drops what the preparation sent, so that exact comparisons hold. Several tests first plant
 * marker values in the model or alter catalogue entries, so that an unwanted or missing change
 * shows.
 */
#include "app/MainView.h"

#include "controls/DVKnob.h"
#include "controls/DVSwitch.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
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

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace Record = DevicePresetRecord;

// Codes of the user slots count up from these bases, starting at slot 0: irBase + 2 is the user IR
// in slot 2, and cloneBase + 4 is the clone in slot 4.
constexpr int irBase = ConstVar::userIrCodeBase;
constexpr int cloneBase = ConstVar::cloneCodeBase;

/** A write as the device receives it: each data byte as its nibble pair. */
Bytes writeFrame (juce::uint32 command, std::initializer_list<int> dataBytes)
{
    // The high nibble goes first: 121 (0x79) becomes 7, 9. Splitting keeps the transmitted bytes
    // below 0x80, as data inside a MIDI system exclusive message must be.
    std::vector<int> nibbles;
    for (int byte : dataBytes)
    {
        nibbles.push_back ((byte >> 4) & 0xF);
        nibbles.push_back (byte & 0xF);
    }
    Bytes fields (nibbles.begin(), nibbles.end());
    return ExpectedFrames::frame (ExpectedFrames::writeKind, command, fields);
}

// Builds the control change for a module's power: status 0xB1, then controller 48 plus the
// module's index, so module 3 uses controller 51. The value runs against the stored state: callers
// pass 0 for on and 127 for off.
Bytes powerChange (int module, int value)
{
    return { 0xB1, (juce::uint8) (48 + module), (juce::uint8) value };
}

// The module's index plus one sits from bit 16 upwards: module 0 gives 0x10010001 and module 3
// gives 0x10040001.
juce::uint32 effectCommand (int module)
{
    return (juce::uint32) (0x10000001 | ((module + 1) << 16));
}

/** The main view in a real window over a model synced from the emulated device, edited the way a
    player does; the device's own record is read after every action. */
class MainViewEditing : public MainViewFixture<>
{
protected:
    // Names two user IRs and one clone, and starts in work mode 0. The tests depend on these
    // values: "Oak Room" is looked up by its code, the other two slots are deleted, and the mode
    // combo is expected to start at id 1.
    void prepareDevice (DeviceState& state) override
    {
        state.userIrs[0].name = "First Room";
        state.userIrs[2].name = "Oak Room";
        state.clones[4].name = "Crunch Box";
        state.globals.workMode = 0;
    }

    // The driver is made once the view is shown, and TearDown() releases it before the base class
    // takes down the rest, so it does not outlive what it works on.
    void viewShown() override { player = std::make_unique<InputDriver>(); }

    void TearDown() override
    {
        player.reset();
        MainViewFixture::TearDown();
    }

    // Looks up the current preset anew at each call, so the helpers below read the record as it
    // stands at that moment. Call settle() before them, or a write may still be on its way.
    const Bytes& deviceRecord() { return whole().state().currentPreset; }
    // States are 16-bit fields in module order, so module 3 is read at stateOffset + 6. Codes are
    // 32-bit fields, which puts the same module's code at codeOffset + 12.
    int deviceState (int module) { return Record::read16 (deviceRecord(), Record::stateOffset + 2 * module); }
    int deviceCode (int module)
    {
        return (int) Record::read32 (deviceRecord(), Record::codeOffset + 4 * module);
    }
    // The index is the module and the value is its position in the chain, the same shape as
    // storedChain(), so the two can be compared directly.
    ChainPositions deviceChain()
    {
        ChainPositions positions {};
        for (int m = 0; m < ModuleIndex::count; ++m)
            positions[(size_t) m] = Record::read16 (deviceRecord(), Record::positionOffset + 2 * m);
        return positions;
    }

    CollectionView& strip() { return view->getStrip(); }
    ModuleCell& cell (int module) { return *strip().getCell (module); }
    ModuleView& list() { return view->getEffectList(); }
    // Tests change fields through this pointer and expect the view to act on the new values, so it
    // has to be the catalogue's own entry and not a copy.
    AlgorithmModel* entryOf (const juce::String& module, int code)
    {
        return DataManager::getInstance()->findAlgorithmByCode (module, code);
    }

    static int codeOfFirst (const juce::String& module)
    {
        return DataManager::getInstance()->getAlgorithms (module)[0]->code;
    }

    /** Shows the module in the list and clicks the row of the code. */
    void chooseInList (int module, int code)
    {
        // Selecting the cell first makes the list show that module. The row is then found by its
        // code, so callers need not know the order of the rows.
        view->moduleSelected (cell (module));
        int row = -1;
        for (int r = 0; r < list().getNumRows(); ++r)
            if (list().getRowCode (r) == code)
                row = r;
        // A fatal assertion ends this helper but not the test that called it: without a matching
        // row nothing is clicked, and the caller's own checks still run.
        ASSERT_GE (row, 0) << "no row for " << code;
        // The row has to be on screen before its position is read, because the click needs a point
        // inside the visible list. The position is taken relative to the list box, which is also
        // the component the click is given in.
        list().getListBox().scrollToEnsureRowIsOnscreen (row);
        const auto place = list().getListBox().getRowPosition (row, true);
        player->click (list().getListBox(), place.getCentre().toFloat());
        settle();
    }

    std::unique_ptr<InputDriver> player;
};

//==============================================================================
TEST_F (MainViewEditing, PowerClicksSendTheControlChangeOnZeroOff127)
{
    // from is the stored state before the click. FX2 is tried both ways: from 1 it goes to 0 and
    // sends 127, from 0 it goes to 1 and sends 0.
    struct Case
    {
        int module;
        int from;
    };
    for (const auto& c : { Case { ModuleIndex::FX2, 1 }, Case { ModuleIndex::FX2, 0 },
                           Case { ModuleIndex::DLY, 0 }, Case { ModuleIndex::RVB, 1 } })
    {
        const auto name = moduleNameAt (c.module);
        // The state is written straight into the model, so the view has to be refreshed before the
        // click for its cell to show the starting state.
        setStored (c.module, SharedKeys::effectState, juce::String (c.from));
        view->refreshAll();
        takeSent();
        player->click (cell (c.module).getPowerButton());
        settle();
        const int to = 1 - c.from;
        EXPECT_EQ (takeSent(), (std::vector<Bytes> { powerChange (c.module, to == 1 ? 0 : 127) })) << name;
        EXPECT_EQ (stored (c.module, SharedKeys::effectState).getIntValue(), to) << name;
        EXPECT_EQ (deviceState (c.module), to) << name;
        EXPECT_TRUE (preset().modified);
        EXPECT_EQ (view->getModuleLabel().getText(), name);
    }

    // The module row's own button does the same for the module the list shows.
    view->moduleSelected (cell (ModuleIndex::MOD));
    // The starting state is read here rather than set, and the expectations are worked out from
    // it: 1 leads to a sent 127 and a new state of 0, while 0 leads to a sent 0 and a new state of
    // 1.
    const int before = stored (ModuleIndex::MOD, SharedKeys::effectState).getIntValue();
    player->click (*view->getButton ("module_state"));
    settle();
    EXPECT_EQ (takeSent(), (std::vector<Bytes> { powerChange (ModuleIndex::MOD, before == 1 ? 127 : 0) }));
    EXPECT_EQ (deviceState (ModuleIndex::MOD), 1 - before);
    EXPECT_EQ (stored (ModuleIndex::MOD, SharedKeys::effectState).getIntValue(), 1 - before);
}

TEST_F (MainViewEditing, ACellsEffectIsSentOnlyWhenItChanges)
{
    auto& delay = cell (ModuleIndex::DLY);
    const int storedCode = stored (ModuleIndex::DLY, SharedKeys::effectCode).getIntValue();
    auto* current = entryOf ("DLY", storedCode);
    ASSERT_NE (current, nullptr);
    // A marker value: if the same effect were applied again, the effect's default would replace
    // it.
    setStored (ModuleIndex::DLY, "params_0", "0.123");
    delay.selectedEffectIndex = current->index;
    view->moduleEffectChanged (delay);
    settle();
    EXPECT_TRUE (takeSent().empty()) << "the effect the cell already has";
    EXPECT_EQ (stored (ModuleIndex::DLY, "params_0"), "0.123");
    EXPECT_EQ (view->getEffectLabel().getText(), current->name);
    EXPECT_EQ (view->getModuleLabel().getText(), "DLY");

    // Another one through the cell's drop-down: one effect write, the parameters start afresh.
    const auto& algorithms = DataManager::getInstance()->getAlgorithms ("DLY");
    // Takes the next entry and wraps at the end: with five effects, index 4 leads to index 0.
    // There must be at least two delay effects, or this would be the current one again.
    auto* other = algorithms[(current->index + 1) % algorithms.size()];
    // Stands for a value left over from the old effect. The property must be gone after the
    // change, not just set to another value.
    setStored (ModuleIndex::DLY, "params_14", "9.5");
    // Ids are the catalogue index plus one, since JUCE keeps id 0 for "nothing selected". The
    // synchronous notification runs the listeners before the call returns.
    delay.getEffectBox().setSelectedId (other->index + 1, juce::sendNotificationSync);
    settle();
    const auto sent = takeSent();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (ExpectedFrames::commandOf (sent[0]), effectCommand (ModuleIndex::DLY));
    EXPECT_EQ (deviceCode (ModuleIndex::DLY), other->code);
    EXPECT_EQ (stored (ModuleIndex::DLY, SharedKeys::effectCode), juce::String (other->code));
    EXPECT_EQ (stored (ModuleIndex::DLY, SharedKeys::effectName), other->name);
    EXPECT_FALSE (preset().getModuleTree ("DLY").hasProperty ("params_14"));
    // Defaults are compared as numbers, so the check does not depend on how the stored text is
    // written, such as 5 or 5.0.
    for (auto* knob : other->knobs)
        EXPECT_EQ (stored (ModuleIndex::DLY, "params_" + juce::String (knob->getParamId())).getDoubleValue(),
                   knob->defaultValue)
            << knob->name;
    EXPECT_EQ (view->getParameterPanel().getShownAlgorithm()->code, other->code);
}

TEST_F (MainViewEditing, ADragSendsOneChainWritePerTargetChange)
{
    auto& dragged = cell (ModuleIndex::FX1);
    const auto from = dragged.iconArea().getCentre().toFloat();
    // The press is given in the cell's coordinates but the moves in the strip's. The start is
    // converted once, before the drag can move the cell.
    const auto start = strip().getLocalPoint (&dragged, from);
    // The distance from one slot to the next. Eight moves cover two such distances, a quarter at a
    // time, so the pointer passes slot 1 on its way to slot 2; a single large move could skip the
    // first target and its write.
    const auto pitch = (float) (strip().slotX (1) - strip().slotX (0));
    player->press (dragged, from);
    for (int i = 1; i <= 8; ++i)
        player->moveTo (strip(), start + juce::Point<float> (2.0f * pitch * (float) i / 8.0f, 0.0f));
    player->release();
    settle();
    // The dragged module, index 0, ends at position 2; modules 1 and 2 each move up to positions 0
    // and 1, and the others keep their places.
    EXPECT_EQ (storedChain(), (ChainPositions { 2, 0, 1, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (takeSentWith (0x11000001).size(), 2u) << "slot 1, then slot 2";
    EXPECT_EQ (deviceChain(), storedChain());
}

TEST_F (MainViewEditing, AnEffectChosenInTheListTakesItsDefaultsAndThePowerRule)
{
    // A Sync switch (kind "Power") after its Rate knob: off, the knob keeps its range and default;
    // on, the knob becomes a tempo division at "1/4".
    auto* chorus = DataManager::getInstance()->getAlgorithms ("MOD")[0];
    // These assertions hold the conditions the cases rest on: a single switch of the "Power" kind
    // and a knob bound to it by name. Another first MOD effect in the catalogue would stop the
    // test here.
    ASSERT_EQ (chorus->switches.size(), 1);
    auto* sync = chorus->switches[0];
    auto* rate = chorus->knobs[0];
    ASSERT_TRUE (sync->subType.equalsIgnoreCase ("Power"));
    ASSERT_TRUE (rate->bind.equalsIgnoreCase (sync->name));
    const auto rateKey = "params_" + juce::String (rate->getParamId());
    const auto syncKey = "params_" + juce::String (sync->getParamId());

    // rate is the text stored for the knob, and low and high are the range it reports afterwards.
    // With Sync on, that is "4" within 0 to 10.
    struct Case
    {
        double syncDefault;
        const char* rate;
        double low, high;
    };
    // The "on" case comes first, so the second pass also shows that the knob returns to its own
    // range after having been switched to 0 to 10.
    for (const auto& c : { Case { 1.0, "4", 0.0, 10.0 }, Case { 0.0, "1.5", rate->minimum, rate->maximum } })
    {
        sync->defaultValue = c.syncDefault;
        // Start from another effect so that the list's row is a change.
        const int elsewhere = DataManager::getInstance()->getAlgorithms ("MOD")[1]->code;
        setStored (ModuleIndex::MOD, SharedKeys::effectCode, juce::String (elsewhere));
        setStored (ModuleIndex::MOD, "params_9", "7");
        view->refreshAll();
        takeSent();
        chooseInList (ModuleIndex::MOD, chorus->code);
        EXPECT_EQ (takeSentWith (effectCommand (ModuleIndex::MOD)).size(), 1u);
        EXPECT_EQ (stored (ModuleIndex::MOD, rateKey), c.rate);
        EXPECT_EQ (stored (ModuleIndex::MOD, syncKey).getDoubleValue(), c.syncDefault);
        EXPECT_FALSE (preset().getModuleTree ("MOD").hasProperty ("params_9"));
        EXPECT_DOUBLE_EQ (rate->getMinimum(), c.low);
        EXPECT_DOUBLE_EQ (rate->getMaximum(), c.high);
        EXPECT_EQ (deviceCode (ModuleIndex::MOD), chorus->code);
        EXPECT_EQ (view->getParameterPanel().getShownAlgorithm()->code, chorus->code);
        EXPECT_EQ (list().getChosenEffectCode(), chorus->code);
    }
}

TEST_F (MainViewEditing, ACloneFromTheListSwitchesCabOffFirstButNotFromTheCell)
{
    // CAB has to be on at the start, because switching it off is the first message expected below.
    setStored (ModuleIndex::CAB, SharedKeys::effectState, "1");
    view->refreshAll();
    takeSent();
    auto* clone = entryOf ("AMP", cloneBase + 1);
    ASSERT_NE (clone, nullptr);
    chooseInList (ModuleIndex::AMP, clone->code);
    // The messages are checked by position: CAB's power change has to leave before the AMP effect
    // write.
    const auto sent = takeSent();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0], powerChange (ModuleIndex::CAB, 127));
    EXPECT_EQ (ExpectedFrames::commandOf (sent[1]), effectCommand (ModuleIndex::AMP));
    EXPECT_EQ (stored (ModuleIndex::CAB, SharedKeys::effectState), "0");
    EXPECT_EQ (deviceState (ModuleIndex::CAB), 0);
    EXPECT_EQ (deviceCode (ModuleIndex::AMP), clone->code);

    // The same clone chosen in the AMP cell leaves CAB alone.
    setStored (ModuleIndex::CAB, SharedKeys::effectState, "1");
    // AMP goes back to its first effect, because it already holds the clone and choosing an
    // unchanged effect sends nothing.
    setStored (ModuleIndex::AMP, SharedKeys::effectCode, juce::String (codeOfFirst ("AMP")));
    view->refreshAll();
    takeSent();
    cell (ModuleIndex::AMP).getEffectBox().setSelectedId (clone->index + 1, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (takeSent().size(), 1u);
    EXPECT_EQ (stored (ModuleIndex::CAB, SharedKeys::effectState), "1");
    EXPECT_EQ (stored (ModuleIndex::AMP, SharedKeys::effectCode), juce::String (clone->code));
}

TEST_F (MainViewEditing, AUserIrFromTheCabListSetsThePresetsIrFields)
{
    auto* oakRoom = entryOf ("CAB", irBase + 2);
    ASSERT_NE (oakRoom, nullptr);
    // The checksum is put on the catalogue entry by hand, so its decimal text in the preset shows
    // that the field was filled from that entry.
    oakRoom->irChecksum = 4660;
    chooseInList (ModuleIndex::CAB, oakRoom->code);
    EXPECT_EQ (preset().getStringValue (SharedKeys::ppIRNum), juce::String (irBase + 2));
    EXPECT_EQ (preset().getStringValue (SharedKeys::ppIRName), "Oak Room");
    EXPECT_EQ (preset().getStringValue (SharedKeys::ppIRCRC), "4660");
    EXPECT_EQ (takeSentWith (effectCommand (ModuleIndex::CAB)).size(), 1u);
    EXPECT_EQ (deviceCode (ModuleIndex::CAB), oakRoom->code);
}

TEST_F (MainViewEditing, DeleteNamesTheSlotAfreshAndClearsItOnTheDevice)
{
    // Default names count from one while the command carries the slot from zero: slot 0 becomes
    // "User IR 1" and slot 4 becomes "Clone 5". The deleting menu item differs by list, 2 for CAB
    // and 4 for AMP.
    struct Case
    {
        int module, item, code;
        const char* name;
        juce::uint32 command;
        int slot;
    };
    for (const auto& c : { Case { ModuleIndex::CAB, 2, irBase, "User IR 1", 0x12001001, 0 },
                           Case { ModuleIndex::AMP, 4, cloneBase + 4, "Clone 5", 0x12001014, 4 } })
    {
        view->moduleSelected (cell (c.module));
        takeSent();
        int row = -1;
        for (int r = 0; r < list().getNumRows(); ++r)
            if (list().getRowCode (r) == c.code)
                row = r;
        ASSERT_GE (row, 0);
        // The menu's handler is called directly with the item, so no menu has to be opened and
        // answered.
        view->effectMenuChosen (list(), row, c.item);
        settle();
        EXPECT_EQ (entryOf (moduleNameAt (c.module), c.code)->name, c.name);
        EXPECT_EQ (takeSent(), (std::vector<Bytes> { writeFrame (c.command, { c.slot, 0 }) })) << c.name;
        EXPECT_TRUE (list().getRowText (row).startsWith (c.name) || list().getRowText (row) == c.name);
    }
    // prepareDevice() named both slots, so the empty names prove that the device carried out the
    // writes, not merely that they were sent.
    EXPECT_EQ (whole().state().userIrs[0].name, "");
    EXPECT_EQ (whole().state().clones[4].name, "");
}

TEST_F (MainViewEditing, OnlyTheDevicesSlotsAreClearedAndUnknownEffectsChangeNothing)
{
    // A slot past the device's twenty user IRs, a cabinet that is no user IR, a clone item on a user
    // IR row, a row past the list.
    auto* last = entryOf ("CAB", irBase + 19);
    ASSERT_NE (last, nullptr);
    // The device's slots are 0 to 19, so irBase + 20 is the first code past them. The entry is
    // changed before the module is selected, so the list is shown with the new code.
    last->code = irBase + 20;
    view->moduleSelected (cell (ModuleIndex::CAB));
    const auto rowOf = [this] (int code)
    {
        for (int r = 0; r < list().getNumRows(); ++r)
            if (list().getRowCode (r) == code)
                return r;
        return -1;
    };
    struct Case
    {
        int row, item;
    };
    // The last case has a valid user IR row but item 7, which is neither of the two deleting
    // items.
    for (const auto& c : { Case { rowOf (irBase + 20), 2 }, Case { rowOf (codeOfFirst ("CAB")), 2 },
                           Case { rowOf (irBase + 2), 4 }, Case { 9999, 2 }, Case { rowOf (irBase + 2), 7 } })
    {
        view->effectMenuChosen (list(), c.row, c.item);
        settle();
        EXPECT_TRUE (takeSent().empty()) << "row " << c.row << " item " << c.item;
    }
    EXPECT_EQ (entryOf ("CAB", irBase + 2)->name, "Oak Room");

    // A cell whose index names no catalogue entry, and a list whose chosen code the catalogue lost.
    const auto recordBefore = recordOf (preset());
    // Cleared by hand, so that a flag set at the end could only come from the calls below.
    preset().modified = false;
    auto& reverb = cell (ModuleIndex::RVB);
    reverb.selectedEffectIndex = 999;
    // The state is flipped as well, so the switch would have a real change to send if the unknown
    // index did not stop it.
    reverb.setState (1 - stored (ModuleIndex::RVB, SharedKeys::effectState).getIntValue());
    view->moduleSwitched (reverb);
    view->moduleSelected (cell (ModuleIndex::DLY));
    auto* chosen = entryOf ("DLY", list().getChosenEffectCode());
    ASSERT_NE (chosen, nullptr);
    // The list keeps the code it had chosen while the catalogue entry moves to another one, so
    // looking up the chosen code finds nothing.
    chosen->code += 0x100000;
    view->effectSelected (list());
    settle();
    EXPECT_TRUE (takeSent().empty());
    EXPECT_EQ (recordOf (preset()), recordBefore);
    EXPECT_FALSE (preset().modified);
}

TEST_F (MainViewEditing, ValueSlidersSendOnDragEndOnlyWhenChanged)
{
    // device and editor are functions because their values must be read after the action, not when
    // the table is built.
    struct Case
    {
        juce::Slider& slider;
        juce::uint32 command;
        int start, end;
        std::function<int()> device;
        std::function<int()> editor;
    };
    auto& g = model().globalParam;
    const std::vector<Case> cases {
        { view->getBpmSlider(), 0x11000002, 120, 121,
          [this] { return Record::read16 (deviceRecord(), Record::bpmOffset); },
          [this] { return preset().getIntValue (SharedKeys::ppBPM); } },
        { view->getPresetVolumeSlider(), 0x11000003, 40, 55,
          [this] { return Record::read16 (deviceRecord(), Record::volumeOffset); },
          [this] { return preset().getIntValue (SharedKeys::ppVolume); } },
        { view->getOutputVolumeSlider(), 0x20003, 80, 64, [this] { return whole().state().globals.volume; },
          [&g] { return g.getIntValue (SharedKeys::gVolume); } },
    };
    // The model gets the same numbers as the start column, so the first release finds no
    // difference between slider and model and sends nothing.
    preset().setIntValue (SharedKeys::ppBPM, 120);
    preset().setIntValue (SharedKeys::ppVolume, 40);
    g.setValue (SharedKeys::gVolume, "80");
    for (const auto& c : cases)
    {
        c.slider.setValue (c.start, juce::dontSendNotification);
        view->sliderDragEnded (&c.slider);
        settle();
        EXPECT_TRUE (takeSent().empty()) << "released on its starting value";

        c.slider.setValue (c.end, juce::sendNotificationSync);
        settle();
        EXPECT_TRUE (takeSent().empty()) << "nothing while it moves";
        view->sliderDragEnded (&c.slider);
        settle();
        // The value goes out low byte first: 121 gives 0x79 and 0, which travel as the nibbles 7,
        // 9, 0, 0.
        EXPECT_EQ (takeSent(), (std::vector<Bytes> { writeFrame (c.command, { c.end & 0xFF, c.end >> 8 }) }));
        EXPECT_EQ (c.editor(), c.end);
        EXPECT_EQ (c.device(), c.end);
    }

    // A real drag of the BPM slider: one write, at the release, of the value it ended on.
    auto& bpm = view->getBpmSlider();
    // The loop left the slider at 121. If the drag ended on that value again, no write would be
    // due, so the test stops at the assertion below in that case.
    const auto before = (int) bpm.getValue();
    player->drag (bpm, { bpm.getWidth() * 0.3f, bpm.getHeight() * 0.5f },
                  { bpm.getWidth() * 0.6f, bpm.getHeight() * 0.5f }, 6);
    settle();
    const auto after = (int) bpm.getValue();
    ASSERT_NE (after, before);
    EXPECT_EQ (takeSent(), (std::vector<Bytes> { writeFrame (0x11000002, { after & 0xFF, after >> 8 }) }));
    EXPECT_EQ (Record::read16 (deviceRecord(), Record::bpmOffset), after);
    EXPECT_EQ (preset().getIntValue (SharedKeys::ppBPM), after);
}

TEST_F (MainViewEditing, StompModeIsStoredAndSent)
{
    auto& combo = view->getWorkModeCombo();
    // Id 1 stands for mode 0 and id 2 for mode 1. Starting at 1, the cases go to 2 and back, so
    // both are real changes; a juce::ComboBox does not notify when its id stays the same.
    ASSERT_EQ (combo.getSelectedId(), 1);
    struct Case
    {
        int id;
        const char* stored;
        int mode;
    };
    for (const auto& c : { Case { 2, "1", 1 }, Case { 1, "0", 0 } })
    {
        combo.setSelectedId (c.id, juce::sendNotificationSync);
        settle();
        EXPECT_EQ (model().globalParam.tree[juce::Identifier (SharedKeys::gWorkMode)].toString(), c.stored);
        EXPECT_EQ (takeSent(), (std::vector<Bytes> { writeFrame (0x20001, { c.mode, 0 }) }));
        EXPECT_EQ (whole().state().globals.workMode, c.mode);
        EXPECT_EQ (view->getButton ("fs")->isEnabled(), c.mode == 1);
    }
}

TEST_F (MainViewEditing, AModeTheDeviceReportsIsShownAndNotSentBack)
{
    // Two quick changes on the device: an echo of the first would undo the second.
    whole().setGlobalValue (0x20001, 1);
    // There is no settle() between these two reports, so the device has already moved on to the
    // second when the view handles the first.
    whole().setGlobalValue (0x20001, 0);
    settle();
    whole().setGlobalValue (0x20001, 1);
    settle();
    EXPECT_EQ (view->getWorkModeCombo().getSelectedId(), 2);
    EXPECT_TRUE (takeSentWith (0x20001).empty()) << "the device's own mode goes nowhere";
    EXPECT_EQ (whole().state().globals.workMode, 1);
}
} // namespace
