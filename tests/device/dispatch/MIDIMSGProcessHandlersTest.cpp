// What each message from the device does to the model and which listener operation it reaches, with
// what the model holds at the call: the emulated device sends, the link and the dispatcher deliver
// and decode.

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"
#include "support/DeviceMessages.h"
#include "support/InboundModelFixture.h"
#include "support/MessageBytes.h"
#include "support/MessageLoop.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

namespace
{
// Turns a braced list into a vector, since a bare list cannot be an argument of EXPECT_EQ.
std::vector<int> values (std::initializer_list<int> list)
{
    return list;
}

/** What the main screen does with the two events whose value it stores itself. */
class MainScreenStandIn : public MIDIListener
{
public:
    // The dispatcher passes the volume on without storing it, so the model keeps its old value
    // unless a listener writes it as here.
    void presetVolumeReceived (int volume) override
    {
        PresetManager::getInstance()->getCurrentPreset()->setIntValue (SharedKeys::ppVolume, volume);
    }

    // Copies the current preset, including unsaved edits, into the confirmed slot. The mask keeps
    // the low byte of the slot number.
    void presetSavedReceived (int slot) override
    {
        auto& manager = *PresetManager::getInstance();
        stored = manager.storePreset (*manager.getCurrentPreset(), slot & 0xFF);
    }

    // Holds the result of the latest save. A test that expects no save must set it back to false
    // first.
    bool stored = false;
};

// Most tests queue an action with whole() and deliver it with exchange(); deviceSends() hands over
// one frame directly. A function given to observeAtEachCall() samples the model during each
// listener call and appends to observedAtCalls. That proves the order: a value stored after the
// call would still show its old content there.
class InboundHandlersTest : public InboundModelFixture
{
protected:
    /** The one call recorded; fails when there was another number of calls. */
    ListenerCall onlyCall()
    {
        const auto calls = recorder.getCalls();
        EXPECT_EQ (calls.size(), 1u) << testing::PrintToString (recorder.getOperations());
        // The size check above does not stop the test, so an empty list must be caught here before
        // front() is used. The empty call returned then fails the caller's comparisons as well.
        return calls.empty() ? ListenerCall {} : calls.front();
    }

    // Also requires the message lock during the call, so each test that uses this checks the
    // locking along with the values.
    void expectOnlyCall (const std::string& operation, const std::vector<int>& expectedValues)
    {
        const auto call = onlyCall();
        EXPECT_EQ (call.operation, operation);
        EXPECT_EQ (call.values, expectedValues);
        EXPECT_TRUE (call.holdsMessageLock);
    }

    // Gives the flag as text so that an observer can join it to a stored value and one comparison
    // covers both.
    juce::String modifiedText() { return current().modified ? "modified" : "unmodified"; }
};
} // namespace

// Footswitch and pedal -----------------------------------------------------------------------------

TEST_F (InboundHandlersTest, AFootswitchTargetIsStoredSignedBeforeTheListenersHearOfIt)
{
    // Item 2 is stored under the key c13. The observer stays in place for the whole test, but its
    // samples are compared only after the first message.
    observeAtEachCall ([this] { return ctrlValue (SharedKeys::c13) + " " + modifiedText(); });
    whole().setCtrlAssign (2, 4);
    exchange();
    expectOnlyCall ("ctrlExpSettingReceived", values ({ 2, 4 }));
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "4 modified" }));

    recorder.clear();
    // The 16-bit value 0xFFFF is read as signed, so both the model and the listeners get -1,
    // meaning no target.
    whole().setCtrlAssign (2, 0xFFFF);
    exchange();
    expectOnlyCall ("ctrlExpSettingReceived", values ({ 2, -1 }));
    EXPECT_EQ (ctrlValue (SharedKeys::c13), "-1");

    // Every item has its own key.
    recorder.clear();
    // Items 0 to 5 get the targets 8 down to 3. They all differ, so two items sharing or swapping
    // a key would show.
    for (int item = 0; item < 6; ++item)
        whole().setCtrlAssign (item, 8 - item);
    exchange();
    // Stops the test here if a call is missing, since the loop below indexes the calls by item.
    ASSERT_EQ (recorder.getCalls().size(), 6u);
    for (int item = 0; item < 6; ++item)
    {
        EXPECT_EQ (ctrlValue (PresetModel::ctrlKeys()[item]), juce::String (8 - item));
        EXPECT_EQ (recorder.getCalls()[(size_t) item].values, values ({ item, 8 - item }));
    }
}

TEST_F (InboundHandlersTest, APedalAssignmentIsStoredAndNoneClearsCodeAndIndex)
{
    observeAtEachCall ([this] { return expSlotValue (1, SharedKeys::expMId) + " " + modifiedText(); });
    // Pedal assignments follow the six footswitch items, so assignment 1 is told as item 6 + 1 =
    // 7. The second value is 0, not the module.
    whole().setExpTarget (1, 2, 0x03000002, 4);
    exchange();
    expectOnlyCall ("ctrlExpSettingReceived", values ({ 7, 0 }));
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "2 modified" }));
    EXPECT_EQ (expSlotValue (1, SharedKeys::expCode), juce::String (0x03000002));
    EXPECT_EQ (expSlotValue (1, SharedKeys::expIndex), "4");

    recorder.clear();
    // The frame still carries a code and an index, so the zeros checked below show that the
    // decoder clears them rather than copying what was sent.
    whole().setExpTarget (1, 0xFFFF, 0x03000002, 4);
    exchange();
    expectOnlyCall ("ctrlExpSettingReceived", values ({ 7, 0 }));
    // Stored unsigned, unlike a footswitch target, where the same 0xFFFF becomes "-1".
    EXPECT_EQ (expSlotValue (1, SharedKeys::expMId), "65535");
    EXPECT_EQ (expSlotValue (1, SharedKeys::expCode), "0");
    EXPECT_EQ (expSlotValue (1, SharedKeys::expIndex), "0");

    // Assignments 0 and 2 are items 6 and 8.
    recorder.clear();
    // Module numbers 8 and 0 are the two ends of the valid range, and 0 must not be mistaken for
    // no module.
    whole().setExpTarget (0, 8, 0x09000001, 1);
    whole().setExpTarget (2, 0, 0x01000001, 2);
    exchange();
    ASSERT_EQ (recorder.getCalls().size(), 2u);
    EXPECT_EQ (recorder.getCalls()[0].values, values ({ 6, 0 }));
    EXPECT_EQ (recorder.getCalls()[1].values, values ({ 8, 0 }));
    EXPECT_EQ (expSlotValue (0, SharedKeys::expMId), "8");
    EXPECT_EQ (expSlotValue (2, SharedKeys::expMId), "0");
}

// Values are cut, not rounded: 12.349 is stored as "12.34", and 99.999 as "99.99" with 99 passed
// on. The integer part is cut toward zero, so -7.25 passes -7 and -0.5 passes 0.
TEST_F (InboundHandlersTest, PedalRangesAreCutToTwoDecimalsAndPassTheirIntegerPart)
{
    struct Case
    {
        std::function<void (DeviceBehaviour&)> send;
        int slot; // -1: ppEXP1 itself
        const juce::String& key;
        // For the three assignments this is 9 + 2 * slot, plus 1 for the maximum: slot 1 with its
        // maximum gives 12. The volume range follows with 15 and 16.
        int item;
        const char* stored;
        int passed;
    };
    const Case cases[] = {
        { [] (DeviceBehaviour& d) { d.setExpMin (0, 12.349f); }, 0, SharedKeys::expMin, 9, "12.34", 12 },
        { [] (DeviceBehaviour& d) { d.setExpMin (0, -0.5f); }, 0, SharedKeys::expMin, 9, "-0.5", 0 },
        { [] (DeviceBehaviour& d) { d.setExpMax (0, 99.999f); }, 0, SharedKeys::expMax, 10, "99.99", 99 },
        { [] (DeviceBehaviour& d) { d.setExpMin (1, 3.0f); }, 1, SharedKeys::expMin, 11, "3", 3 },
        { [] (DeviceBehaviour& d) { d.setExpMax (1, -7.25f); }, 1, SharedKeys::expMax, 12, "-7.25", -7 },
        { [] (DeviceBehaviour& d) { d.setExpMin (2, 0.019f); }, 2, SharedKeys::expMin, 13, "0.01", 0 },
        { [] (DeviceBehaviour& d) { d.setExpMax (2, 100.0f); }, 2, SharedKeys::expMax, 14, "100", 100 },
        { [] (DeviceBehaviour& d) { d.setExpVolumeMin (5.5f); }, -1, SharedKeys::expVolumeMin, 15, "5.5", 5 },
        { [] (DeviceBehaviour& d) { d.setExpVolumeMax (80.126f); }, -1, SharedKeys::expVolumeMax, 16, "80.12",
          80 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        recorder.clear();
        observedAtCalls.clear();
        // The same reader serves the observer and the check after delivery, so both look at the
        // same place. Slot -1 reads from the pedal tree itself, where the volume range is kept.
        auto stored = [this, &c] { return c.slot < 0 ? expValue (c.key) : expSlotValue (c.slot, c.key); };
        observeAtEachCall (stored);
        c.send (whole());
        exchange();
        expectOnlyCall ("ctrlExpSettingReceived", values ({ c.item, c.passed }));
        EXPECT_EQ (stored(), c.stored);
        EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { c.stored }));
        // Nothing in this loop resets the flag, so strictly it is the first case that shows a
        // range marking the preset.
        EXPECT_TRUE (current().modified);
    }
}

TEST_F (InboundHandlersTest, PedalTargetAndVolumeAreStoredAsTheirValues)
{
    whole().setExpSelect (3);
    whole().setExpVolume (90);
    exchange();
    const auto calls = recorder.getCalls();
    ASSERT_EQ (calls.size(), 2u);
    // The calls come in the order of sending, although the item numbers run the other way: the
    // target is item 18 and the volume item 17.
    EXPECT_EQ (calls[0].values, values ({ 18, 3 }));
    EXPECT_EQ (calls[1].values, values ({ 17, 90 }));
    EXPECT_EQ (expValue (SharedKeys::expTarget), "3");
    EXPECT_EQ (expValue (SharedKeys::expVolume), "90");
    EXPECT_TRUE (current().modified);
}

TEST_F (InboundHandlersTest, APresetWithoutFootswitchOrPedalTreesGetsNoneButTheListenersAreStillTold)
{
    // A template copy, as selected before the device's records were read, has neither tree.
    ASSERT_TRUE (presets().selectPreset (1, 4));
    // Confirms the starting point. If the template had a footswitch tree, the messages below would
    // be stored as usual and the test would prove nothing.
    ASSERT_FALSE (current().tree.getChildWithName (SharedKeys::ppCtrl).isValid());
    recorder.clear();

    whole().setCtrlAssign (0, 3);
    whole().setExpTarget (0, 3, 0x04000001, 1);
    whole().setExpMin (1, 2.0f);
    whole().setExpVolume (10);
    exchange();

    EXPECT_EQ (recorder.count ("ctrlExpSettingReceived"), 4);
    // The decoders must not create the missing trees: a half-filled one would hold just the single
    // value that happened to arrive.
    EXPECT_FALSE (current().tree.getChildWithName (SharedKeys::ppCtrl).isValid());
    EXPECT_FALSE (current().tree.getChildWithName (SharedKeys::ppEXP1).isValid());
}

// Drum machine -------------------------------------------------------------------------------------

TEST_F (InboundHandlersTest, DrumValuesAreStoredWholeWhileTheListenersGetTheLowByteOrNothing)
{
    struct Case
    {
        std::function<void (DeviceBehaviour&)> send;
        const juce::String& key;
        const char* stored;
        const char* operation;
        std::vector<int> passed;
    };
    const Case cases[] = {
        { [] (DeviceBehaviour& d) { d.setDrumPattern (0x0123); },
          SharedKeys::drumPlayStyleEx,
          "291",
          "drumPatternReceived",
          { 0x23 } },
        { [] (DeviceBehaviour& d) { d.setDrumBpm (180); },
          SharedKeys::drumBpm,
          "180",
          "drumBpmReceived",
          { 0 } },
        { [] (DeviceBehaviour& d) { d.setDrumVolume (0x0164); },
          SharedKeys::drumVolume,
          "356",
          "drumVolumeReceived",
          { 0x64 } },
        { [] (DeviceBehaviour& d) { d.setDrumState (1); },
          SharedKeys::drumState,
          "1",
          "drumStateReceived",
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.operation);
        recorder.clear();
        observedAtCalls.clear();
        // Replaces the observer of the previous case, so that each case samples its own key.
        observeAtEachCall ([this, &c] { return drumValue (c.key); });
        c.send (whole());
        exchange();
        expectOnlyCall (c.operation, c.passed);
        EXPECT_EQ (drumValue (c.key), c.stored);
        EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { c.stored }));
    }
    // Checked once after all four messages, since none of them may mark the preset as edited.
    EXPECT_FALSE (current().modified);
}

// Global settings, tap tempo and preset volume ------------------------------------------------------

TEST_F (InboundHandlersTest, EveryGlobalValueIsStoredUnderItsKeyAndToldByItsSettingId)
{
    struct Case
    {
        int command;
        const juce::String& key;
        int id;
    };
    const Case cases[] = {
        { 0x20001, SharedKeys::gWorkMode, 112 },      { 0x20003, SharedKeys::gVolume, 114 },
        { 0x20004, SharedKeys::gInput, 116 },         { 0x20005, SharedKeys::gUsbRecLevel, 115 },
        { 0x20006, SharedKeys::gUsbMonitorVol, 127 }, { 0x20007, SharedKeys::gUsbAudioLeft, 118 },
        { 0x20008, SharedKeys::gUsbAudioRight, 119 }, { 0x2000A, SharedKeys::gNoCabLeft, 125 },
        { 0x2000B, SharedKeys::gNoCabRight, 126 },
    };
    // Incremented before each use, so the cases send 4 to 12. With a different value each time,
    // one stored under the wrong key cannot pass for the right one.
    int value = 3;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        recorder.clear();
        observedAtCalls.clear();
        observeAtEachCall ([this, &c] { return globalValue (c.key); });
        whole().setGlobalValue (c.command, ++value);
        exchange();
        expectOnlyCall ("globalSettingReceived", values ({ c.id }));
        EXPECT_EQ (globalValue (c.key), juce::String (value));
        EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { juce::String (value) }));
    }

    // 16-bit values arrive signed.
    recorder.clear();
    // 0xFFFE is -2 as a signed 16-bit number. Read as unsigned it would be stored as 65534.
    whole().setGlobalValue (0x20003, 0xFFFE);
    exchange();
    EXPECT_EQ (globalValue (SharedKeys::gVolume), "-2");
    EXPECT_FALSE (current().modified);
}

TEST_F (InboundHandlersTest, ATapTempoSettingIsStoredUnderTheModulesName)
{
    // The key is made from a prefix and the module's name, here DLY for module 7, while the
    // listeners get the module's number.
    observeAtEachCall ([this] { return globalValue ("gTapTempoSetting_DLY"); });
    whole().setTapTempo (7, 2);
    exchange();
    expectOnlyCall ("tapTempoSettingReceived", values ({ 7, 2 }));
    EXPECT_EQ (globalValue ("gTapTempoSetting_DLY"), "2");
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "2" }));
}

TEST_F (InboundHandlersTest, APresetVolumeMarksThePresetAndIsLeftToTheMainScreenToStore)
{
    // Kept to show that the dispatcher marks the preset as modified but leaves the old volume in
    // place, both during the call and after it.
    const auto volumeBefore = current().getStringValue (SharedKeys::ppVolume);
    observeAtEachCall ([this]
                       { return current().getStringValue (SharedKeys::ppVolume) + " " + modifiedText(); });
    whole().setPresetVolume (77);
    exchange();
    expectOnlyCall ("presetVolumeReceived", values ({ 77 }));
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { volumeBefore + " modified" }));
    EXPECT_EQ (current().getStringValue (SharedKeys::ppVolume), volumeBefore);

    // The main screen stores it.
    MainScreenStandIn mainScreen;
    dispatcher().addListener (&mainScreen);
    whole().setPresetVolume (78);
    exchange();
    dispatcher().removeListener (&mainScreen);
    EXPECT_EQ (current().getStringValue (SharedKeys::ppVolume), "78");
}

// Preset selection ---------------------------------------------------------------------------------

TEST_F (InboundHandlersTest, ASelectionOnTheDeviceMakesACopyOfThatSlotCurrentBeforeTheListenersHear)
{
    // An edit to the current preset, which the selection has to discard along with the old copy.
    current().setStringValue (SharedKeys::ppName, "Edited");
    // Kept just as an address to compare; it is not read after the selection.
    auto* replaced = presets().getCurrentPreset();
    observeAtEachCall (
        [this]
        {
            // Equal content in a different object. If the current preset were the bank's own
            // object, every later edit would change the stored slot without a save.
            const bool copy = current().tree.isEquivalentTo (presets().getPreset (1, 5)->tree) &&
                              presets().getCurrentPreset() != presets().getPreset (1, 5);
            return globalValue (SharedKeys::gBank) + "/" + globalValue (SharedKeys::gPatch) +
                   (copy ? " copy" : " other") + " " + modifiedText();
        });
    whole().selectPreset (1, 5);
    exchange();
    expectOnlyCall ("presetSelectedByDevice", {});
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "1/5 copy unmodified" }));
    EXPECT_NE (presets().getCurrentPreset(), replaced);

    // Any bank but 1 is bank 0.
    observedAtCalls.clear();
    observeAtEachCall ([this]
                       { return globalValue (SharedKeys::gBank) + "/" + globalValue (SharedKeys::gPatch); });
    // Bank 7 is treated as bank 0 rather than refused, and slot 98 is the last one that exists.
    deviceSends (DeviceMessages::selectPreset (7, 98));
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "0/98" }));
    EXPECT_TRUE (current().tree.isEquivalentTo (presets().getPreset (0, 98)->tree));
}

TEST_F (InboundHandlersTest, AProgramChangeSelectsTheSlotInTheBankTheDeviceIsIn)
{
    // A program change carries no bank, so one is chosen first. Bank 1 is used because a decoder
    // that fell back to bank 0 would otherwise go unnoticed.
    whole().selectPreset (1, 2);
    exchange();
    recorder.clear();

    observeAtEachCall ([this]
                       { return globalValue (SharedKeys::gBank) + "/" + globalValue (SharedKeys::gPatch); });
    whole().sendProgramChange (9);
    exchange();
    expectOnlyCall ("presetSelectedByDevice", {});
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "1/9" }));
    EXPECT_TRUE (current().tree.isEquivalentTo (presets().getPreset (1, 9)->tree));

    whole().selectPreset (0, 0);
    exchange();
    whole().sendProgramChange (98);
    exchange();
    // The observer has also sampled the selection of 0/0, so the last entry is the one that
    // belongs to the program change.
    EXPECT_EQ (observedAtCalls.back(), "0/98");

    // Programs 99 to 127 name no slot.
    recorder.clear();
    const auto before = ModelSnapshot::take();
    // Both numbers fit a MIDI program change, so they do reach the decoder and have to be refused
    // there.
    for (int program : { 99, 127 })
        whole().sendProgramChange (program);
    exchange();
    EXPECT_TRUE (recorder.getCalls().empty());
    EXPECT_EQ (ModelSnapshot::differences (before, ModelSnapshot::take()), "");
}

// Modules of the current preset --------------------------------------------------------------------

TEST_F (InboundHandlersTest, AModuleSwitchIsStoredAndNoticedForTheMainScreenWithoutAListenerCall)
{
    struct Case
    {
        int module, state;
    };
    // Each module once, both ways, and a switch to the state it already has: the device's word is
    // noticed even when it repeats what the model holds.
    for (const auto& c :
         { Case { ModuleIndex::AMP, 0 }, Case { ModuleIndex::FX1, 1 }, Case { ModuleIndex::FX2, 0 },
           Case { ModuleIndex::NR, 1 }, Case { ModuleIndex::CAB, 0 }, Case { ModuleIndex::EQ, 1 },
           Case { ModuleIndex::MOD, 0 }, Case { ModuleIndex::DLY, 1 }, Case { ModuleIndex::RVB, 1 },
           Case { ModuleIndex::RVB, 1 } })
    {
        SCOPED_TRACE (juce::String (moduleNameAt (c.module)) + " " + juce::String (c.state));
        // Cleared before each switch, so the check below shows that this message, and not an
        // earlier one, marked the preset.
        current().setModified (false);
        whole().setModuleState (c.module, c.state);
        exchange();
        EXPECT_TRUE (recorder.getCalls().empty());
        EXPECT_EQ (moduleValue (c.module, SharedKeys::effectState), juce::String (c.state));
        EXPECT_TRUE (current().modified);
        // Looks at all modules, not just the one switched, so a notice left under the wrong index
        // is found. Reading a notice also removes it, which leaves a clean start for the next
        // case.
        for (int m = 0; m < ModuleIndex::count; ++m)
        {
            EXPECT_EQ (presets().takeEffectChanged (m), -1) << m;
            EXPECT_EQ (presets().takeParamsChanged (m), -1) << m;
            EXPECT_EQ (presets().takeStateNotice (m), m == c.module ? 1 : -1) << m;
        }
        EXPECT_EQ (presets().takeLastChangedModule(), c.module);
        // The loop above has already taken this notice, so a second reading gives -1.
        EXPECT_EQ (presets().takeStateNotice (c.module), -1);
    }

    // Two switches before the main screen looks: both notices wait, the later module is the last.
    whole().setModuleState (ModuleIndex::EQ, 0);
    whole().setModuleState (ModuleIndex::FX2, 1);
    exchange();
    // The last changed module is one value that the later switch overwrites, while the state
    // notices are kept for each module.
    EXPECT_EQ (presets().takeLastChangedModule(), (int) ModuleIndex::FX2);
    EXPECT_EQ (presets().takeStateNotice (ModuleIndex::EQ), 1);
    EXPECT_EQ (presets().takeStateNotice (ModuleIndex::FX2), 1);

    // A preset selection starts the new preset without pending notices.
    whole().setModuleState (ModuleIndex::DLY, 0);
    exchange();
    // The notice for DLY is deliberately left untaken. If it survived the selection, the main
    // screen would apply it to a preset it does not belong to.
    presets().selectPreset (0, 5);
    EXPECT_EQ (presets().takeStateNotice (ModuleIndex::DLY), -1);
}

TEST_F (InboundHandlersTest, ANewEffectResetsItsParametersAndPedalsPointingAtTheModuleAreToldFirst)
{
    const auto& cabinets = DataManager::getInstance()->getAlgorithms (SharedKeys::CAB);
    // The second cabinet is the new effect. The checks below make sure that it exists, has
    // parameters, and is not the one already loaded; otherwise the reset could not be seen.
    auto* next = cabinets[1];
    ASSERT_NE (next, nullptr);
    ASSERT_FALSE (next->paramIds.isEmpty());
    const auto oldCode = moduleValue (ModuleIndex::CAB, SharedKeys::effectCode);
    ASSERT_NE (oldCode, juce::String (next->code));

    // Pedal assignments 0 and 2 point at the cabinet, 1 at the amplifier.
    whole().setExpTarget (0, ModuleIndex::CAB, (juce::uint32) oldCode.getLargeIntValue(), 1);
    // Points away from the cabinet, so this assignment must not be told when the cabinet changes.
    whole().setExpTarget (1, ModuleIndex::AMP, 0x03000001, 1);
    whole().setExpTarget (2, ModuleIndex::CAB, (juce::uint32) oldCode.getLargeIntValue(), 2);
    exchange();
    recorder.clear();
    // The pedal assignments above mark the preset, so the flag and any pending notices are
    // cleared. What is found later then comes from the effect change.
    current().setModified (false);
    presets().clearChangeNotices();

    const auto firstParameter = SharedKeys::withSuffix (SharedKeys::params, juce::String (next->paramIds[0]));
    // Samples the code together with the first parameter, to show that the reset is finished when
    // the listeners are told of the new effect.
    observeAtEachCall (
        [this, firstParameter]
        {
            return moduleValue (ModuleIndex::CAB, SharedKeys::effectCode) + " " +
                   moduleValue (ModuleIndex::CAB, firstParameter);
        });
    whole().setModuleEffect (ModuleIndex::CAB, (juce::uint32) next->code);
    exchange();

    const auto calls = recorder.getCalls();
    ASSERT_EQ (calls.size(), 3u);
    // Pedal assignments 0 and 2 are items 6 and 8, told in ascending order and before the effect
    // itself.
    EXPECT_EQ (calls[0].values, values ({ 6, 0 }));
    EXPECT_EQ (calls[1].values, values ({ 8, 0 }));
    EXPECT_EQ (calls[2].operation, "moduleEffectReceived");
    EXPECT_EQ (calls[2].values, values ({ ModuleIndex::CAB }));
    // The third sample belongs to moduleEffectReceived. By then the new code is stored and the
    // parameter already holds the reset value.
    EXPECT_EQ (observedAtCalls[2], juce::String (next->code) + " 65525");
    for (auto id : next->paramIds)
        EXPECT_EQ (
            moduleValue (ModuleIndex::CAB, SharedKeys::withSuffix (SharedKeys::params, juce::String (id))),
            "65525");
    EXPECT_EQ (presets().takeEffectChanged (ModuleIndex::CAB), 1);
    EXPECT_EQ (presets().takeLastChangedModule(), (int) ModuleIndex::CAB);
    // An effect change by itself leaves the flag alone, unlike a module switch or a parameter
    // change.
    EXPECT_FALSE (current().modified);

    // The same code again: only the pedal pages hear of it.
    recorder.clear();
    // With the same code there must be no second reset, so parameter values set since the last
    // change would be kept.
    const auto before = ModelSnapshot::take();
    whole().setModuleEffect (ModuleIndex::CAB, (juce::uint32) next->code);
    exchange();
    EXPECT_EQ (recorder.getOperations(),
               (std::vector<std::string> { "ctrlExpSettingReceived", "ctrlExpSettingReceived" }));
    EXPECT_EQ (ModelSnapshot::differences (before, ModelSnapshot::take()), "");

    // A code the catalogue lacks is stored without touching any parameter.
    recorder.clear();
    // A ValueTree shares its data with its copies, so createCopy() is needed. Without it, the
    // later comparison would be between the tree and itself.
    const auto parametersBefore =
        current().tree.getChildWithProperty (SharedKeys::effectModuleName, "FX1").createCopy();
    whole().setModuleEffect (ModuleIndex::FX1, 0x01007777);
    exchange();
    EXPECT_EQ (recorder.getOperations(), (std::vector<std::string> { "moduleEffectReceived" }));
    auto fx1 = current().tree.getChildWithProperty (SharedKeys::effectModuleName, "FX1");
    EXPECT_EQ (fx1[SharedKeys::effectCode].toString(), juce::String (0x01007777));
    // Puts the old code back into the live tree, so that the comparison covers everything except
    // the code.
    fx1.setProperty (SharedKeys::effectCode, parametersBefore[SharedKeys::effectCode], nullptr);
    EXPECT_TRUE (fx1.isEquivalentTo (parametersBefore));
}

TEST_F (InboundHandlersTest, AParameterValueIsWrittenOnlyWhenItChanges)
{
    const auto key = SharedKeys::withSuffix (SharedKeys::params, "5");
    std::string printed;
    {
        // Collects the trace output while it is in scope, so the text has to be fetched before the
        // block ends.
        const Trace::Capture trace;
        whole().setModuleParam (ModuleIndex::AMP, 5, 0.5f);
        exchange();
        printed = trace.getText();
    }

    EXPECT_TRUE (recorder.getCalls().empty());
    EXPECT_EQ (moduleValue (ModuleIndex::AMP, key), "0.5");
    EXPECT_TRUE (current().modified);
    // Taking the notice here also clears it, so the repeated frame below starts without one and
    // has to leave none.
    EXPECT_EQ (presets().takeParamsChanged (ModuleIndex::AMP), 1);
    EXPECT_EQ (presets().takeEffectChanged (ModuleIndex::AMP), -1);
    EXPECT_NE (printed.find ("effect0 time:"), std::string::npos);

    // The same frame again changes nothing.
    whole().setModuleParam (ModuleIndex::AMP, 5, 0.5f);
    exchange();
    EXPECT_EQ (presets().takeParamsChanged (ModuleIndex::AMP), -1);
    EXPECT_EQ (moduleValue (ModuleIndex::AMP, key), "0.5");

    // A parameter the module has not had yet reads as 0: a new value is written.
    whole().setModuleParam (ModuleIndex::DLY, 40, -3.25f);
    exchange();
    EXPECT_EQ (moduleValue (ModuleIndex::DLY, SharedKeys::withSuffix (SharedKeys::params, "40")), "-3.25");
    EXPECT_EQ (presets().takeParamsChanged (ModuleIndex::DLY), 1);

    // -0.0 where the model reads 0 is a change: kept as 0, the preset would go back as +0.0.
    whole().setModuleParam (ModuleIndex::DLY, 41, -0.0f);
    exchange();
    EXPECT_EQ (moduleValue (ModuleIndex::DLY, SharedKeys::withSuffix (SharedKeys::params, "41")), "-0.0");
    EXPECT_EQ (presets().takeParamsChanged (ModuleIndex::DLY), 1);
}

// The current preset as a whole ----------------------------------------------------------------------

TEST_F (InboundHandlersTest, ANewChainOrderMovesEveryModuleBeforeTheListenersHear)
{
    // Entry m is the new position of module m, so module 0, FX1, moves to 8 and module 3 moves to
    // 5.
    const std::array<int, ModuleIndex::count> order { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    observeAtEachCall ([this]
                       { return moduleValue (ModuleIndex::FX1, SharedKeys::x) + " " + modifiedText(); });
    whole().setModuleOrder (order);
    exchange();
    expectOnlyCall ("moduleOrderReceived", {});
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "8 modified" }));
    for (int m = 0; m < ModuleIndex::count; ++m)
        EXPECT_EQ (moduleValue (m, SharedKeys::x), juce::String (order[(size_t) m])) << m;
}

TEST_F (InboundHandlersTest, TempoAuthorTypeAndNotesAreStoredBeforeTheListenersHear)
{
    // Reads all four fields at each call, so each sample shows what has been stored so far.
    observeAtEachCall (
        [this]
        {
            return current().getStringValue (SharedKeys::ppBPM) + "|" +
                   current().getStringValue (SharedKeys::ppAuthor) + "|" +
                   current().getStringValue (SharedKeys::ppType) + "|" +
                   current().getStringValue (SharedKeys::ppNotes);
        });
    whole().setPresetBpm (133);
    whole().setPresetAuthor ("J. Player");
    whole().setPresetType (3);
    whole().setPresetNotes ("Verse, then solo");
    exchange();

    EXPECT_EQ (recorder.getOperations(),
               (std::vector<std::string> { "presetBpmReceived", "presetAuthorReceived", "presetTypeReceived",
                                           "presetNotesReceived" }));
    const auto calls = recorder.getCalls();
    EXPECT_EQ (calls[2].values, values ({ 3 }));
    EXPECT_EQ (calls[3].text, "Verse, then solo");
    ASSERT_EQ (observedAtCalls.size(), 4u);
    // Only the start is compared, because the fields after it still hold what the preset had
    // before. The last sample can be compared whole.
    EXPECT_TRUE (observedAtCalls[0].startsWith ("133|"));
    EXPECT_TRUE (observedAtCalls[1].startsWith ("133|J. Player|"));
    EXPECT_TRUE (observedAtCalls[2].startsWith ("133|J. Player|3|"));
    EXPECT_EQ (observedAtCalls[3], "133|J. Player|3|Verse, then solo");
    EXPECT_TRUE (current().modified);
}

TEST_F (InboundHandlersTest, TextsFromTheDeviceKeepOnlyTheirPrintableCharacters)
{
    // A line feed, 0x01 and 0x7F are dropped without a space in their place, which leaves "Abc".
    // The final 0 ends the text.
    const Bytes author { 'A', 0x0A, 'b', 0x01, 0x7F, 'c', 0 };
    const Bytes notes { 'N', 0x0D, 0x0A, 'o', 0x09, 'T', 0 };
    // The entry number is in the first four payload bytes and the text starts after them. The
    // escape byte 0x1B is dropped, giving "Ska".
    const Bytes style { 0x00, 0x02, 0x00, 0x00, 'S', 0x1B, 'k', 'a', 0 }; // entry 2
    const Bytes name {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 'L', 'e', 0x0A, 'a', 'd', 0
    }; // slot 12
    deviceSends (DeviceMessages::frame (CMD_PRESET_AUTHOR, author));
    deviceSends (DeviceMessages::frame (CMD_PRESET_NOTES, notes));
    // Checked before the next frames arrive, while the notes are still the latest call. The
    // listeners get the cleaned text, not the raw one.
    EXPECT_EQ (recorder.getCalls().back().text, "NoT");
    deviceSends (DeviceMessages::frame (CMD_STYLE_NAMES, style));
    deviceSends (DeviceMessages::frame (CMD_PRESET_NAME, name));
    EXPECT_EQ (current().getStringValue (SharedKeys::ppAuthor), "Abc");
    EXPECT_EQ (current().getStringValue (SharedKeys::ppNotes), "NoT");
    EXPECT_EQ (ConstVar::getInstance()->getTypeName (2), "Ska");
    EXPECT_EQ (current().getStringValue (SharedKeys::ppName), "Lead");
    // The cleaned name must reach the stored slot as well as the current preset.
    EXPECT_EQ (presets().getPreset (0, 12)->getStringValue (SharedKeys::ppName), "Lead");
}

TEST_F (InboundHandlersTest, AStyleNameReplacesItsEntryAndAnIndexBeyondTheTableChangesNoneButIsTold)
{
    observeAtEachCall ([] { return ConstVar::getInstance()->getTypeName (5); });
    whole().setStyleName (5, "Surf");
    exchange();
    expectOnlyCall ("styleNameReceived", {});
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "Surf" }));

    recorder.clear();
    const auto before = ModelSnapshot::take();
    // Just past the handled range on one side and -1 on the other. The listeners are told without
    // an index, so a call does not mean that an entry has changed.
    whole().setStyleName (60, "Beyond");
    whole().setStyleName (0xFFFF, "Below");
    exchange();
    EXPECT_EQ (recorder.getOperations(),
               (std::vector<std::string> { "styleNameReceived", "styleNameReceived" }));
    EXPECT_EQ (ModelSnapshot::differences (before, ModelSnapshot::take()), "");
}

TEST_F (InboundHandlersTest, APatchReportOnlySetsTheSelectionTexts)
{
    // Starts from bank 1, slot 3, so that both texts have to change when the report arrives.
    whole().selectPreset (1, 3);
    exchange();
    recorder.clear();
    const auto before = ModelSnapshot::take();

    whole().announcePatch (12);
    exchange();
    EXPECT_TRUE (recorder.getCalls().empty());
    EXPECT_EQ (globalValue (SharedKeys::gPatch), "12");
    EXPECT_EQ (globalValue (SharedKeys::gBank), "0");
    auto after = ModelSnapshot::take();
    // The difference names the global parameters alone: the report changes the numbers shown but
    // loads no preset.
    EXPECT_EQ (ModelSnapshot::differences (before, after), "gParam; ");
}

TEST_F (InboundHandlersTest, ANameFromTheDeviceRenamesStoresIntoBankZeroAndSelectsTheSlot)
{
    // If the slot's old content were loaded instead of the edited preset being stored, this tempo
    // would be lost.
    current().setStringValue (SharedKeys::ppBPM, "141"); // an edit the device keeps in its store
    observeAtEachCall (
        [this]
        {
            auto* slot = presets().getPreset (0, 12);
            return current().getStringValue (SharedKeys::ppName) + "|" +
                   current().getStringValue (SharedKeys::ppID) + "|" +
                   slot->getStringValue (SharedKeys::ppName) + "|" +
                   (current().tree.isEquivalentTo (slot->tree) ? "selected" : "other") + "|" + modifiedText();
        });
    // The line feed in the name is dropped, so "LeadTone" must appear in both the current preset
    // and the slot.
    whole().storeCurrentPreset (12, "Lead\nTone");
    exchange();

    expectOnlyCall ("presetNameReceived", values ({ 12 }));
    // At the call the rename, the store and the selection are all finished, and the preset counts
    // as unmodified because slot and current preset now agree.
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "LeadTone|12|LeadTone|selected|unmodified" }));
    EXPECT_EQ (presets().getPreset (0, 12)->getStringValue (SharedKeys::ppBPM), "141");
    EXPECT_EQ (globalValue (SharedKeys::gBank), "0");
    EXPECT_EQ (globalValue (SharedKeys::gPatch), "12");
}

// Device state -------------------------------------------------------------------------------------

TEST_F (InboundHandlersTest, AProbeReplyAskingForHeaderlessFramesSwitchesEveryLaterFrame)
{
    // Reconnect to a device whose probe reply carries byte 14 = 2.
    device->unplug();
    // Lets the link's waiting time after the unplugging run out, so that it can connect again.
    tick (MIDIUSBFsm::backOffTicks + 2);
    device->setProbeReply (1, 2);
    recorder.clear();
    observeAtEachCall ([] { return juce::String (ConstVar::getInstance()->getDeviceVariant()); });
    connectDevice();
    EXPECT_EQ (recorder.getOperations(),
               (std::vector<std::string> { "deviceConnected", "deviceModeReceived" }));
    EXPECT_EQ (recorder.getCalls().back().values, values ({ 1 }));
    // The variant is already set when the listeners hear of the mode, so a message they send from
    // that call would use the new form.
    EXPECT_EQ (observedAtCalls.back(), "2");

    // Drops the frames received while connecting, so that the two sent next are the only ones
    // counted.
    device->clearReceived();
    manager().sendMessage (DeviceCommands::drumVolume (0x64));
    manager().sendMessage (DeviceCommands::globalStateRequest());
    const auto received = device->getReceived();
    ASSERT_EQ (received.size(), 2u);
    // F0 is followed by the four command bytes, so the payload starts at byte 5 instead of 13. The
    // value 0x64 is sent in halves as 0x06 and 0x04.
    EXPECT_EQ (bytesOf (received[0]), (Bytes { 0xF0, 0x00, 0x01, 0x02, 0x04, 0x06, 0x04, 0x00, 0x00, 0xF7 }));
    EXPECT_EQ (bytesOf (received[1]), (Bytes { 0xF0, 0x13, 0x00, 0x00, 0x00, 0xF7 }));

    // The device still understands them: its global-state reply comes back.
    recorder.clear();
    // Just one of the two messages is a request, so a single reply is expected.
    exchange();
    EXPECT_EQ (recorder.getOperations(), (std::vector<std::string> { "globalStateReceived" }));
}

TEST_F (InboundHandlersTest, OnlyAProbeReplyLongEnoughToCarryByte14CanSwitchTheFrameForm)
{
    // The mode is told for every reply, while the variant changes only if byte 14 is present and
    // equals 2. The payload starts at byte 13, so byte 14 is its second byte. When the payload is
    // cut to one byte, the closing F7 stands at that place and must not be read as a value.
    struct Case
    {
        juce::MidiMessage reply;
        int mode;
        int variant;
    };
    const Case cases[] = {
        { DeviceMessages::probeReplyShort (0), 0, 0 }, // 15 bytes
        { DeviceMessages::probeReply (1, 1), 1, 0 },   // 16 bytes, byte 14 = 1
        { DeviceMessages::withPayloadLength (DeviceMessages::probeReply (1, 2), 1), 1,
          0 }, // cut before byte 14
        { DeviceMessages::probeReply (0, 2), 0, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply.getRawDataSize());
        recorder.clear();
        deviceSends (c.reply);
        expectOnlyCall ("deviceModeReceived", values ({ c.mode }));
        EXPECT_EQ (ConstVar::getInstance()->getDeviceVariant(), c.variant);
    }
}

TEST_F (InboundHandlersTest, TheUpdateStateReplyIsToldAsZeroOrOne)
{
    // Sets the device's own state, so that the reply to the request that follows carries 1.
    whole().state().updatePending = 1;
    manager().sendMessage (DeviceCommands::updateStateRequest());
    exchange();
    expectOnlyCall ("updateStateReceived", values ({ 1 }));

    // Any flag other than 0 is told as 1, so listeners can compare with 1 whatever number the
    // device sends.
    for (int flag : { 0, 5, 0x7F })
    {
        recorder.clear();
        deviceSends (DeviceMessages::updateState (flag));
        expectOnlyCall ("updateStateReceived", values ({ flag != 0 ? 1 : 0 }));
    }
}

TEST_F (InboundHandlersTest, ASaveTheDeviceConfirmsReachesTheMainScreenWhichStoresTheCurrentPreset)
{
    MainScreenStandIn mainScreen;
    dispatcher().addListener (&mainScreen);
    // An unsaved edit, by which the stored slot can be told from its earlier content.
    current().setStringValue (SharedKeys::ppName, "To keep");

    manager().sendMessage (DeviceCommands::savePreset (7));
    exchange();
    expectOnlyCall ("presetSavedReceived", values ({ 7 }));
    EXPECT_TRUE (mainScreen.stored);
    EXPECT_EQ (presets().getPreset (0, 7)->getStringValue (SharedKeys::ppName), "To keep");

    // A refusal, a failure code or a slot outside the bank reaches nobody and stores nothing.
    mainScreen.stored = false;
    recorder.clear();
    const auto before = ModelSnapshot::take();
    // Slot 120 goes through the emulated device's own refusal, while the replies below are made by
    // hand.
    manager().sendMessage (DeviceCommands::savePreset (120)); // the device refuses: (1, 0, slot)
    exchange();
    // The first two values must both be 0 for a save to count. The last two replies report
    // success, but for the slots 99 and 255, which the bank does not have.
    for (const auto& reply : { DeviceMessages::saveReply (1, 0, 7), DeviceMessages::saveReply (0, 2, 7),
                               DeviceMessages::saveReply (0, 0, 99), DeviceMessages::saveReply (0, 0, 0xFF) })
        deviceSends (reply);
    dispatcher().removeListener (&mainScreen);
    EXPECT_TRUE (recorder.getCalls().empty());
    EXPECT_FALSE (mainScreen.stored);
    EXPECT_EQ (ModelSnapshot::differences (before, ModelSnapshot::take()), "");
}

TEST_F (InboundHandlersTest, FactoryResetProgressAndDeviceNoticesChangeNothingAndAreTold)
{
    const auto before = ModelSnapshot::take();
    // The two reports are delivered in one exchange and have to stay separate calls in their
    // order.
    whole().reportFactoryReset (40);
    whole().sendNotice (0x0A);
    exchange();
    const auto calls = recorder.getCalls();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].operation, "factoryResetProgress");
    EXPECT_EQ (calls[0].values, values ({ 40 }));
    EXPECT_EQ (calls[1].operation, "deviceNoticeReceived");
    EXPECT_EQ (calls[1].values, values ({ 0x0A }));
    EXPECT_EQ (ModelSnapshot::differences (before, ModelSnapshot::take()), "");
}

// User IR slots ------------------------------------------------------------------------------------

TEST_F (InboundHandlersTest, AUserIrNameNamesItsCatalogueEntryBeforeTheListenersHear)
{
    observeAtEachCall ([this] { return userIrName (3); });
    whole().renameUserIr (3, "Room Mic");
    exchange();
    const auto call = onlyCall();
    EXPECT_EQ (call.operation, "userIRRenamed");
    EXPECT_EQ (call.values, values ({ 3 }));
    EXPECT_EQ (call.text, "Room Mic");
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "Room Mic" }));
    // Another slot must stay unnamed, which shows that the name went to slot 3 alone.
    EXPECT_EQ (userIrName (19), "");

    // The name ends at the first 0x00; bytes 17 and 18 are not read.
    const Bytes payload {
        0x00, 0x0C, 0x00, 0x00, 'Z', 'Z', 'A', 'b', 0x0A, 'c', 0, 'x', 'y', 'z'
    }; // slot 12
    // The text starts at the seventh payload byte, after the slot number and the two skipped
    // bytes. The line feed is dropped and the rest after the 0 is ignored, which gives "Abc".
    deviceSends (DeviceMessages::frame (CMD_USER_IR_NAME, payload));
    EXPECT_EQ (userIrName (12), "Abc");

    recorder.clear();
    // The earlier samples are dropped so that the one below belongs to the clearing. It shows that
    // the name is already empty when the listeners are told.
    observedAtCalls.clear();
    whole().clearUserIr (3);
    exchange();
    expectOnlyCall ("userIRCleared", values ({ 3 }));
    EXPECT_EQ (observedAtCalls, (std::vector<juce::String> { "" }));
}

TEST_F (InboundHandlersTest, AUserIrSlotTheCatalogueLacksIsOnlyTold)
{
    // The catalogue is replaced for as long as this object lives, so it needs a name: an unnamed
    // temporary would put the old one back at once.
    ScopedCatalogue small (ModelFixtures::smallCatalogue()); // holds slot 0 only
    whole().renameUserIr (4, "Elsewhere");
    whole().clearUserIr (4);
    exchange();
    // Slot 4 is a valid number, so unlike slot 20 it is still told although there is no entry to
    // change.
    EXPECT_EQ (recorder.getOperations(), (std::vector<std::string> { "userIRRenamed", "userIRCleared" }));
    EXPECT_EQ (DataManager::getInstance()->getAlgorithms (SharedKeys::CAB)[1]->name, "");
}

// The MIDI input thread ------------------------------------------------------------------------------

TEST_F (InboundHandlersTest, OnTheInputThreadEveryDecoderRunsUnderTheMessageThreadLock)
{
    // Queues six messages, but this one has no listener operation, so five calls are expected
    // below.
    whole().setModuleParam (ModuleIndex::MOD, 2, 0.75f);
    whole().selectPreset (0, 40);
    whole().setCtrlAssign (1, 6);
    whole().storeCurrentPreset (41, "Thread");
    whole().renameUserIr (5, "Far Mic");
    whole().sendProgramChange (42);
    // Delivers the queued replies from another thread instead of through exchange(), which is the
    // path a real MIDI input takes.
    MessageLoop::runOnInputThread ([this] { device->pumpReplies(); });

    EXPECT_EQ (
        recorder.getOperations(),
        (std::vector<std::string> { "presetSelectedByDevice", "ctrlExpSettingReceived", "presetNameReceived",
                                    "userIRRenamed", "presetSelectedByDevice" }));
    for (const auto& call : recorder.getCalls())
    {
        // The calls stay on the input thread and are not passed on to the message thread. Holding
        // the message lock is what lets listeners touch the model here.
        EXPECT_FALSE (call.onMessageThread) << call.operation;
        EXPECT_TRUE (call.holdsMessageLock) << call.operation;
    }
    // Slot 41 keeps the stored name although the program change that came last has moved the
    // selection on to slot 42.
    EXPECT_EQ (presets().getPreset (0, 41)->getStringValue (SharedKeys::ppName), "Thread");
    EXPECT_EQ (globalValue (SharedKeys::gPatch), "42");
    EXPECT_EQ (userIrName (5), "Far Mic");
    EXPECT_TRUE (current().tree.isEquivalentTo (presets().getPreset (0, 42)->tree));
}
