/*
 * Checks the link between the panel's controls, the current preset and the emulated device without
 * any window. An edit must store its value in the preset and send one parameter write, while
 * filling the controls from the preset must send nothing. Tests put values into the preset or let
 * the device report them, refresh the panel, and then compare control, stored text and sent
 * messages. Taking the messages empties the list, so each check counts only what came after the
 * previous one. Further tests cover the knob bound to a "Power" switch, the row layout and changes
 * of effect.
 */
#include "views/NormalView.h"

#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSwitch.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/ValueText.h"
#include "support/ExpectedFrames.h"
#include "support/MessageLoop.h"
#include "support/PanelRefreshStandIn.h"
#include "support/TransferFixture.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// NaN differs even from itself, so tests that store it compare the stored texts and not the
// floats.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

/** One parameter write as the device received it. */
struct ParamWrite
{
    juce::uint32 command = 0;
    juce::uint32 code = 0;
    // 0 is a real parameter id, so an unfilled entry starts at -1.
    int id = -1;
    float value = 0.0f;
};

// The payload holds the algorithm code in bytes 0 to 3, the parameter id in bytes 4 and 5, and the
// value from byte 6. The command is passed on unchecked for the tests to compare.
ParamWrite decodeParamWrite (const Bytes& bytes)
{
    const juce::MidiMessage message (bytes.data(), (int) bytes.size());
    const InboundFrame frame (message);
    return { frame.getCommand(), frame.decodedUint32 (0), frame.decodedInt16 (4), frame.decodedFloat (6) };
}

// Helpers for reading and changing both ends of the link. The store and storedText pair works on
// the preset behind the panel's back, while turn acts as the player would.
class PanelLink : public TransferFixture
{
protected:
    AlgorithmModel& algorithm (const juce::String& module, int index)
    {
        auto* entry = catalogue->get().getAlgorithms (module)[index];
        EXPECT_NE (entry, nullptr) << module << " " << index;
        return *entry;
    }

    // Fetched anew on each call, so the helpers built on it follow the device to another preset.
    PresetModel& current() { return *model().getCurrentPreset(); }
    juce::ValueTree tree (const juce::String& module) { return current().getModuleTree (module); }

    // Changes the preset only: a panel already on show keeps its old value until updateFromPreset
    // is called.
    void store (const juce::String& module, int id, float value)
    {
        tree (module).setProperty (SharedKeys::paramKey (id), ValueText::fromFloat (value), nullptr);
    }
    // Returns the text unparsed, so that a test can check its exact form, such as "73" for 73.0.
    juce::String storedText (const juce::String& module, int id)
    {
        return tree (module)[SharedKeys::paramKey (id)].toString();
    }

    /** The panel showing the algorithm, filled from the current preset. */
    std::unique_ptr<NormalView> show (AlgorithmModel& entry)
    {
        auto panel = std::make_unique<NormalView> (&entry);
        panel->setAlgorithm (&entry);
        panel->updateFromPreset (&current());
        return panel;
    }

    /** Every message the device received, after the message loop has nothing left to do. */
    std::vector<Bytes> drainAndTake()
    {
        MessageLoop::dispatchPending();
        return takeSent();
    }

    // Decodes each message as if it were a parameter write, so an unexpected message of another
    // kind still raises the count.
    std::vector<ParamWrite> paramWrites()
    {
        std::vector<ParamWrite> writes;
        for (const auto& bytes : drainAndTake())
            writes.push_back (decodeParamWrite (bytes));
        return writes;
    }

    // In these three, k counts within one kind of control and is not the parameter id: FX1's combo
    // 0 has id 3, and DLY's toggle 1 has id 4.
    static DVKnob& knob (NormalView& panel, int k) { return *panel.getShownAlgorithm()->knobs[k]; }
    static DVSwitch& toggle (NormalView& panel, int k) { return *panel.getShownAlgorithm()->switches[k]; }
    static DVCombox& combo (NormalView& panel, int k) { return *panel.getShownAlgorithm()->comboBoxes[k]; }

    // Moves the knob silently and then calls its callback by hand, which makes exactly one edit
    // per call.
    void turn (DVKnob& control, double value)
    {
        control.setValue (value, juce::dontSendNotification);
        control.onChange (&control);
    }
};

// Builds the expected command from the module's index; for FX1, index 0, a test below spells the
// result out as a literal.
juce::uint32 paramCommand (const juce::String& module)
{
    return (juce::uint32) DeviceCommands::moduleCode (CMD_MODULE_PARAM, moduleIndexOf (module));
}
} // namespace

// FX1's first algorithm: three knobs (Sustain, Attack, Level) and the drop-down Ratio;
// DLY's first: Time (bound to Sync), Feedback, Mix, the switches Sync (Power) and Trail.
TEST_F (PanelLink, EachKindOfEditWritesOneParameterValue)
{
    auto& fx1 = algorithm ("FX1", 0);
    auto fx1Panel = show (fx1);
    // Besides proving that showing is silent, this empties the list, so the one write counted next
    // belongs to the edit.
    ASSERT_TRUE (drainAndTake().empty());

    turn (knob (*fx1Panel, 0), 73.0);
    auto writes = paramWrites();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].command, 0x10010002u); // FX1 is module 0
    EXPECT_EQ (writes[0].code, (juce::uint32) fx1.code);
    EXPECT_EQ (writes[0].id, 0);
    EXPECT_EQ (writes[0].value, 73.0f);
    EXPECT_EQ (storedText ("FX1", 0), "73");
    EXPECT_TRUE (current().modified);

    // Synchronous notification runs the edit before setValue returns.
    combo (*fx1Panel, 0).setValue (3.0, juce::sendNotificationSync);
    writes = paramWrites();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].id, 3);
    EXPECT_EQ (writes[0].value, 3.0f);
    EXPECT_EQ (storedText ("FX1", 3), "3");

    auto& dly = algorithm ("DLY", 0);
    auto dlyPanel = show (dly);
    ASSERT_TRUE (drainAndTake().empty());
    auto& trail = toggle (*dlyPanel, 1);
    ASSERT_FALSE (trail.getToggleState());
    for (float expected : { 1.0f, 0.0f })
    {
        // triggerClick only posts the click. It takes effect while paramWrites runs the message
        // loop, so nothing about the switch may be checked before that.
        trail.triggerClick();
        writes = paramWrites();
        ASSERT_EQ (writes.size(), 1u);
        EXPECT_EQ (writes[0].command, paramCommand ("DLY"));
        EXPECT_EQ (writes[0].code, (juce::uint32) dly.code);
        EXPECT_EQ (writes[0].id, 4);
        EXPECT_EQ (writes[0].value, expected);
        EXPECT_EQ (ValueText::toFloat (storedText ("DLY", 4)), expected);
    }
}

TEST_F (PanelLink, ChangesOfAtMostThreeTenThousandthsSendNothing)
{
    struct Case
    {
        float stored;
        bool sent;
    };
    const Case cases[] = { { 50.0f, false },    { 50.0002f, false }, { 49.9998f, false },
                           { 50.00031f, true }, { 49.9f, true },     { 51.0f, true } };
    auto panel = show (algorithm ("FX1", 0));
    for (const auto& c : cases)
    {
        store ("FX1", 0, c.stored);
        turn (knob (*panel, 0), 50.0);
        EXPECT_EQ (paramWrites().size(), c.sent ? 1u : 0u) << "stored " << c.stored;
    }
}

TEST_F (PanelLink, RefreshFromTheModelSendsNothingBack)
{
    auto& dly = algorithm ("DLY", 0);
    auto panel = show (dly);
    store ("DLY", 0, 1234.0f);
    store ("DLY", 1, 77.0f);
    store ("DLY", 4, 1.0f);
    panel->updateFromPreset (&current());
    auto fx1Panel = show (algorithm ("FX1", 0));
    store ("FX1", 3, 2.0f);
    fx1Panel->updateFromPreset (&current());

    // Had a refresh notified like an edit, the values would have gone back to the device. The loop
    // is run first, so late notifications are caught too.
    EXPECT_TRUE (drainAndTake().empty());
    EXPECT_EQ (knob (*panel, 0).getValue(), 1234.0);
    EXPECT_EQ (knob (*panel, 1).getValue(), 77.0);
    EXPECT_TRUE (toggle (*panel, 1).getToggleState());
    EXPECT_EQ (combo (*fx1Panel, 0).getValue(), 2.0);
}

TEST_F (PanelLink, UnsetParametersShowAndStoreTheirDefaults)
{
    auto& dly = algorithm ("DLY", 0);
    // The marker has to be in the preset before the panels are shown, because filling the controls
    // is what replaces it.
    for (auto id : dly.paramIds)
        store ("DLY", id, NormalView::paramUnset);
    auto& fx1 = algorithm ("FX1", 0);
    for (auto id : fx1.paramIds)
        store ("FX1", id, NormalView::paramUnset);

    auto dlyPanel = show (dly);
    auto fx1Panel = show (fx1);
    EXPECT_TRUE (drainAndTake().empty());

    for (auto* panel : { dlyPanel.get(), fx1Panel.get() })
    {
        const auto& module = panel->getShownAlgorithm()->moduleName;
        for (auto* k : panel->getShownAlgorithm()->knobs)
        {
            EXPECT_EQ (k->getValue(), k->defaultValue) << k->name;
            // The default must also take the marker's place in the preset, yet without a write to
            // the device.
            EXPECT_EQ (ValueText::toFloat (storedText (module, k->getParamId())), (float) k->defaultValue);
        }
        for (auto* s : panel->getShownAlgorithm()->switches)
        {
            // A switch has only two states, so a default other than 0 counts as on.
            EXPECT_EQ (s->getToggleState(), s->defaultValue != 0.0) << s->name;
            EXPECT_EQ (ValueText::toFloat (storedText (module, s->getParamId())), (float) s->defaultValue);
        }
        for (auto* c : panel->getShownAlgorithm()->comboBoxes)
        {
            EXPECT_EQ (c->getValue(), c->defaultValue) << c->name;
            EXPECT_EQ (ValueText::toFloat (storedText (module, c->getParamId())), (float) c->defaultValue);
        }
    }
}

// NaN has no nearest edge and shows the default, while other values stop at the end they passed:
// 1.0e9 shows Time as 2000 and Ratio as 3, and -5 shows them as 20 and 0. A switch is on for
// anything but 0, so -5 turns Trail on, while NaN leaves it at its default.
TEST_F (PanelLink, ValuesOutsideTheRangeShowAtItsEdgeAndSendNothing)
{
    struct Case
    {
        float stored;
        double time;  // DLY Time: 20 to 2000, default 400
        bool trail;   // DLY Trail, default off
        double ratio; // FX1 Ratio: items 0 to 3, default 1
    };
    const Case cases[] = {
        { notANumber, 400.0, false, 1.0 }, { infinity, 2000.0, true, 3.0 }, { -infinity, 20.0, true, 0.0 },
        { 1.0e9f, 2000.0, true, 3.0 },     { -5.0f, 20.0, true, 0.0 },
    };
    auto dlyPanel = show (algorithm ("DLY", 0));
    auto fx1Panel = show (algorithm ("FX1", 0));
    for (const auto& c : cases)
    {
        store ("DLY", 0, c.stored);
        store ("DLY", 4, c.stored);
        store ("FX1", 3, c.stored);
        // Taken before the refresh to prove that showing a clamped value does not rewrite the
        // preset, unlike the unset marker, which is replaced by the default.
        const auto before = std::make_pair (storedText ("DLY", 0), storedText ("FX1", 3));
        dlyPanel->updateFromPreset (&current());
        fx1Panel->updateFromPreset (&current());

        EXPECT_TRUE (drainAndTake().empty()) << c.stored;
        EXPECT_EQ (knob (*dlyPanel, 0).getValue(), c.time) << c.stored;
        EXPECT_EQ (toggle (*dlyPanel, 1).getToggleState(), c.trail) << c.stored;
        EXPECT_EQ (combo (*fx1Panel, 0).getValue(), c.ratio) << c.stored;
        EXPECT_EQ (std::make_pair (storedText ("DLY", 0), storedText ("FX1", 3)), before) << "kept as stored";

        // The player's next edit still goes out.
        turn (knob (*dlyPanel, 0), 500.0);
        const auto writes = paramWrites();
        ASSERT_EQ (writes.size(), 1u) << c.stored;
        EXPECT_EQ (writes[0].value, 500.0f);
    }
}

TEST_F (PanelLink, RowsAtBothScales)
{
    struct Case
    {
        float scale;
        int idx;
        juce::Rectangle<int> row;
    };
    const Case cases[] = {
        { 1.0f, 0, { 20, 57, 550, 37 } },  { 1.0f, 3, { 20, 168, 550, 37 } },
        { 1.0f, 4, { 20, 205, 550, 37 } }, { 0.8f, 0, { 16, 45, 440, 29 } },
        { 0.8f, 3, { 16, 132, 440, 29 } }, { 0.8f, 4, { 16, 161, 440, 29 } },
    };
    for (const auto& c : cases)
    {
        // Set before the panels are made, so that they are laid out at this row's scale; that is
        // also why each row builds new ones.
        ConstVar::getInstance()->setUiScale (c.scale);
        EXPECT_EQ (NormalView::rowBounds (c.idx), c.row) << c.scale << " idx " << c.idx;
        // Every kind takes its own idx's row: FX1's drop-down is idx 3, DLY's switches 3 and 4.
        auto fx1Panel = show (algorithm ("FX1", 0));
        auto dlyPanel = show (algorithm ("DLY", 0));
        if (c.idx == 0)
            EXPECT_EQ (knob (*fx1Panel, 0).getBounds(), c.row);
        if (c.idx == 3)
        {
            EXPECT_EQ (combo (*fx1Panel, 0).getBounds(), c.row);
            EXPECT_EQ (toggle (*dlyPanel, 0).getBounds(), c.row);
        }
        if (c.idx == 4)
            EXPECT_EQ (toggle (*dlyPanel, 1).getBounds(), c.row);
    }
    // The scale belongs to a shared instance and would otherwise carry over into later tests.
    ConstVar::getInstance()->setUiScale (1.0f);
}

// The bind rule on a knob bound to a "Power" switch. MOD's first algorithm: Rate 0.1 to 10 (own
// value type 0, default 1.5); DLY's: Time 20 to 2000 (own value type 2, default 400).
TEST_F (PanelLink, BindRuleStates)
{
    using V = NormalView::BindVariant;
    struct Case
    {
        const char* module;
        // withStoring also writes the resulting value to the preset, and withoutStoring leaves the
        // preset alone: 2.5 shows as index 4 but stays 2.5. Neither touches a knob already in the
        // wanted mode. A click resets in any case: 7 becomes 4 when switched on, and 3 becomes 1.5
        // when switched off.
        V variant;
        bool fromTempo; // the knob already in tempo mode
        bool on;
        float stored;
        int type;
        double maximum;
        double value; // -1: left as it was
        float storedAfter;
    };
    const Case cases[] = {
        { "MOD", V::withStoring, false, true, 2.5f, tempoDivision, 10.0, 4.0, 4.0f },
        { "MOD", V::withStoring, false, true, 7.0f, tempoDivision, 10.0, 7.0, 7.0f },
        { "MOD", V::withStoring, false, true, NormalView::paramUnset, tempoDivision, 10.0, 4.0, 4.0f },
        { "MOD", V::withStoring, true, true, 7.0f, tempoDivision, 10.0, -1.0, 7.0f },
        { "MOD", V::withStoring, true, false, 20.0f, twoDecimals, 10.0, 1.5, 1.5f },
        { "MOD", V::withStoring, true, false, 3.0f, twoDecimals, 10.0, 3.0, 3.0f },
        { "MOD", V::withStoring, false, false, 3.0f, twoDecimals, 10.0, -1.0, 3.0f },
        { "DLY", V::withStoring, false, false, 700.0f, wholeNumber, 2000.0, -1.0, 700.0f },
        { "DLY", V::withStoring, true, false, 700.0f, wholeNumber, 2000.0, 700.0, 700.0f },
        { "DLY", V::withStoring, false, true, 700.0f, tempoDivision, 10.0, 4.0, 4.0f },
        { "MOD", V::withoutStoring, false, true, 2.5f, tempoDivision, 10.0, 4.0, 2.5f },
        { "MOD", V::withoutStoring, false, true, 9.0f, tempoDivision, 10.0, 9.0, 9.0f },
        { "MOD", V::withoutStoring, true, false, 20.0f, twoDecimals, 10.0, 1.5, 20.0f },
        { "MOD", V::click, true, true, 7.0f, tempoDivision, 10.0, 4.0, 4.0f },
        { "MOD", V::click, false, false, 3.0f, twoDecimals, 10.0, 1.5, 1.5f },
        { "DLY", V::click, true, false, 700.0f, wholeNumber, 2000.0, 400.0, 400.0f },
    };
    for (const auto& c : cases)
    {
        const juce::String module (c.module);
        auto panel = show (algorithm (module, 0));
        auto& rate = knob (*panel, 0);
        // A click with the switch on is used to bring the knob into tempo mode. It also stores a
        // value, so the row's own value must be stored after it.
        if (c.fromTempo)
            panel->applyBindRule (rate, true, V::click, tree (module), 0.0f);
        store (module, 0, 55.0f); // a value no row expects
        rate.setValue (c.fromTempo ? 6.0 : 30.0, juce::dontSendNotification);
        // Read back because the knob may hold something else than it was given: 30 lies beyond
        // MOD's maximum of 10.
        const auto before = rate.getValue();
        store (module, 0, c.stored);

        panel->applyBindRule (rate, c.on, c.variant, tree (module), c.stored);

        // Several rows share a module, so the message names the row by its position in the table.
        const auto what = juce::String (c.module) + " row " + juce::String ((int) (&c - cases));
        EXPECT_EQ (rate.valueType, c.type) << what;
        EXPECT_EQ (rate.getMaximum(), c.maximum) << what;
        EXPECT_NEAR (rate.getValue(), c.value < 0.0 ? before : c.value, 1.0e-9) << what;
        EXPECT_EQ (ValueText::toFloat (storedText (module, 0)), c.storedAfter) << what;
        // The rule itself never writes to the device, whichever variant is used.
        EXPECT_TRUE (drainAndTake().empty()) << what;
    }
}

TEST_F (PanelLink, ShownAfreshWithTheBindOnKeepsAStoredTempoDivision)
{
    struct Case
    {
        float stored;
        juce::String shown;
        float storedAfter;
    };
    // A tempo index stays (the device keeps it too); a rate in Hz becomes "1/4", as a fresh copy
    // of a knob of the catalogue's value type 0 does.
    const Case cases[] = { { 7.0f, "1/8", 7.0f },    { 0.0f, "1/1", 0.0f },
                           { 10.0f, "1/16", 10.0f }, { 2.5f, "1/4", 4.0f },
                           { 12.0f, "1/4", 4.0f },   { NormalView::paramUnset, "1/4", 4.0f } };
    for (const auto& c : cases)
    {
        store ("MOD", 0, c.stored);
        // Parameter 3 is the Sync switch. It has to be on in the preset before the panel is shown,
        // so that the first fill already meets the bound state.
        store ("MOD", 3, 1.0f);
        auto panel = show (algorithm ("MOD", 0));
        auto& rate = knob (*panel, 0);
        // Comparing the text proves that the knob displays tempo divisions. The 0 row also shows
        // that the tempo range decides: 0 lies below the knob's own minimum of 0.1 and is still
        // kept as "1/1".
        EXPECT_EQ (rate.getTextFromValue (rate.getValue()), c.shown) << c.stored;
        EXPECT_EQ (ValueText::toFloat (storedText ("MOD", 0)), c.storedAfter) << c.stored;
        EXPECT_TRUE (drainAndTake().empty()) << c.stored;
    }
}

// The stored 7 would fit the knob's own range of 0.1 to 10 and would survive a refresh, but a
// click resets it to the default 1.5. That reset reaches the preset only; the device hears of the
// switch alone.
TEST_F (PanelLink, ClickingPowerOffResetsTheBoundKnobAndSendsOnlyTheSwitch)
{
    store ("MOD", 0, 7.0f);
    store ("MOD", 3, 1.0f);
    auto& mod = algorithm ("MOD", 0);
    auto panel = show (mod);
    toggle (*panel, 0).triggerClick();

    // Also delivers the posted click, so the knob is checked after this line.
    const auto writes = paramWrites();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].id, 3);
    EXPECT_EQ (writes[0].value, 0.0f);
    EXPECT_EQ (knob (*panel, 0).valueType, twoDecimals);
    EXPECT_NEAR (knob (*panel, 0).getValue(), 1.5, 1.0e-9);
    EXPECT_EQ (storedText ("MOD", 0), "1.5");
}

// The first Sync is off and the second on. If the second one governed the knob as well, the stored
// 2.5 would be no tempo index and would turn into 4.
TEST_F (PanelLink, TwoSwitchesOfOneNameOnlyTheFirstBinds)
{
    const auto xml = juce::parseXML (R"(<Algorithm Name="Twin" Module="MOD" Index="0" Code="117440513">
        <Knob Name="Rate" ID="1" idx="0" Dmin="0.1" Dmax="10" default="1.5" Step="0.01" valueType="0" bind="Sync"/>
        <Switch Name="Sync" ID="2" idx="1" SubType="Power" default="0"/>
        <Switch Name="Sync" ID="3" idx="2" SubType="Power" default="0"/>
        </Algorithm>)");
    // The panel keeps a pointer to the model, so the model is declared first and outlives it. The
    // stores below address the XML's IDs 1, 2 and 3 as 0, 1 and 2.
    AlgorithmModel twin (*xml);
    store ("MOD", 0, 2.5f);
    store ("MOD", 1, 0.0f);
    store ("MOD", 2, 1.0f);
    NormalView panel (&twin);
    panel.setAlgorithm (&twin);
    panel.updateFromPreset (&current());
    EXPECT_EQ (ValueText::toFloat (storedText ("MOD", 0)), 2.5f) << "the knob pass looks at the first only";
    EXPECT_TRUE (drainAndTake().empty());
}

// The panel is filled once and not refreshed after the selections. The edit must therefore look up
// the preset that is current at that moment, not the one the panel was filled from.
TEST_F (PanelLink, EditsGoToTheCurrentPresetAfterTwoDeviceSelections)
{
    auto panel = show (algorithm ("FX1", 0));
    whole().selectPreset (0, 3);
    exchange();
    whole().selectPreset (0, 5);
    exchange();
    // Clears the traffic of the two selections, leaving the edit's write to be counted alone.
    takeSent();
    ASSERT_EQ (model().getCurrentPreset()->getIntValue (SharedKeys::ppID), 5);

    turn (knob (*panel, 0), 61.0);
    const auto writes = paramWrites();
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].value, 61.0f);
    EXPECT_EQ (storedText ("FX1", 0), "61");
    EXPECT_TRUE (current().modified);
}

TEST_F (PanelLink, WithoutAPresetOrModuleNothingIsSent)
{
    auto& fx1 = algorithm ("FX1", 0);
    // setAlgorithm alone creates the controls, so the knob can be turned although no preset was
    // ever given to the panel.
    NormalView unattached (&fx1);
    unattached.setAlgorithm (&fx1);
    turn (knob (unattached, 0), 12.0);
    EXPECT_TRUE (drainAndTake().empty());

    // Works on a copy of the XML, so the catalogue's own entry keeps its module name.
    auto element = std::make_unique<juce::XmlElement> (*fx1.element);
    element->setAttribute ("Module", "XYZ");
    AlgorithmModel nowhere (*element);
    NormalView panel (&nowhere);
    panel.setAlgorithm (&nowhere);
    panel.updateFromPreset (&current());
    turn (knob (panel, 0), 12.0);
    EXPECT_TRUE (drainAndTake().empty());
}

TEST_F (PanelLink, DeviceEffectChangeShowsTheNewAlgorithmWithTheDevicesValues)
{
    auto& chorus = algorithm ("MOD", 0);
    auto& vintage = algorithm ("MOD", 1);
    NormalView panel (&chorus);
    PanelRefreshStandIn refresh (panel, "MOD");
    refresh.showModule();
    ASSERT_EQ (panel.getShownAlgorithm()->code, chorus.code);

    const int mod = ModuleIndex::MOD;
    // Effect and parameter arrive in one exchange. The next tick reports the change of algorithm,
    // and the reported 66 must already show on the new control.
    whole().setModuleEffect (mod, (juce::uint32) vintage.code);
    whole().setModuleParam (mod, 1, 66.0f);
    exchange();
    EXPECT_EQ (refresh.tick(), PanelRefreshStandIn::Refresh::algorithm);
    ASSERT_EQ (panel.getShownAlgorithm()->code, vintage.code);
    // One child for each XML element also proves that the former algorithm's controls are gone.
    EXPECT_EQ (panel.getNumChildComponents(), vintage.element->getNumChildElements());
    EXPECT_EQ (knob (panel, 1).getValue(), 66.0);
    EXPECT_EQ (knob (panel, 2).getValue(), knob (panel, 2).defaultValue) << "not yet reported: the default";
    EXPECT_TRUE (drainAndTake().empty());

    // Reports of the parameters: the controls move, nothing goes back.
    whole().setModuleParam (mod, 2, 12.0f);
    whole().setModuleParam (mod, 1, 40.0f);
    exchange();
    EXPECT_EQ (refresh.tick(), PanelRefreshStandIn::Refresh::parameters);
    EXPECT_EQ (knob (panel, 1).getValue(), 40.0);
    EXPECT_EQ (knob (panel, 2).getValue(), 12.0);
    EXPECT_TRUE (drainAndTake().empty());
    // A tick uses up the change it found, so a further one without new reports has nothing to do.
    EXPECT_EQ (refresh.tick(), PanelRefreshStandIn::Refresh::none);
}

// The same clamping as for stored values, but with the values coming in from the device: 5000
// shows Time as 2000, and 1 shows it as 20 while turning Trail on.
TEST_F (PanelLink, BadReportsFromTheDeviceShowAtTheEdgeAndSendNothing)
{
    struct Case
    {
        float reported;
        double time;
        bool trail;
    };
    const Case cases[] = { { notANumber, 400.0, false },
                           { infinity, 2000.0, true },
                           { -infinity, 20.0, true },
                           { 5000.0f, 2000.0, true },
                           { 1.0f, 20.0, true } };
    NormalView panel (&algorithm ("DLY", 0));
    PanelRefreshStandIn refresh (panel, "DLY");
    refresh.showModule();
    for (const auto& c : cases)
    {
        whole().setModuleParam (ModuleIndex::DLY, 0, c.reported);
        whole().setModuleParam (ModuleIndex::DLY, 4, c.reported);
        exchange();
        // Drops the messages of the exchange itself, so that the check at the end sees only what
        // the refresh sends.
        takeSent();
        refresh.tick();
        EXPECT_EQ (knob (panel, 0).getValue(), c.time) << c.reported;
        EXPECT_EQ (toggle (panel, 1).getToggleState(), c.trail) << c.reported;
        EXPECT_TRUE (drainAndTake().empty()) << c.reported;
    }
}

TEST_F (PanelLink, AnEffectTheCatalogueLacksLeavesThePanelEmpty)
{
    NormalView panel (&algorithm ("MOD", 0));
    PanelRefreshStandIn refresh (panel, "MOD");
    refresh.showModule();
    ASSERT_GT (panel.getNumChildComponents(), 0);

    // With no catalogue entry for this code, the panel must drop the old controls instead of
    // leaving them to edit an effect that is no longer loaded.
    whole().setModuleEffect (ModuleIndex::MOD, 0x07ABCDEFu);
    exchange();
    refresh.tick();
    EXPECT_EQ (panel.getShownAlgorithm(), nullptr);
    EXPECT_EQ (panel.getNumChildComponents(), 0);
    // A refresh has to cope with there being no algorithm on show.
    panel.updateFromPreset (&current());
    EXPECT_TRUE (drainAndTake().empty());

    // A known effect afterwards is shown again.
    whole().setModuleEffect (ModuleIndex::MOD, (juce::uint32) algorithm ("MOD", 1).code);
    exchange();
    refresh.tick();
    // Stops the test here if the panel is still empty, since the next line dereferences the
    // pointer.
    ASSERT_NE (panel.getShownAlgorithm(), nullptr);
    EXPECT_EQ (panel.getShownAlgorithm()->code, algorithm ("MOD", 1).code);
}

TEST_F (PanelLink, EveryParameterOfEveryShippedAlgorithmIsEditable)
{
    // One panel serves all algorithms in turn, so a control left over from the one before would
    // appear as a surplus id.
    NormalView panel (&algorithm ("FX1", 0));
    int algorithms = 0;
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        for (auto* entry : catalogue->get().getAlgorithms (moduleNameAt (m)))
        {
            ++algorithms;
            panel.setAlgorithm (entry);
            panel.updateFromPreset (&current());
            const auto what = moduleNameAt (m) + " " + entry->name;
            // The loop below collects ids from knobs, switches and drop-downs only; a parameter on
            // another kind of control would be missing from the comparison.
            EXPECT_TRUE (entry->sliders.isEmpty() && entry->textEditors.isEmpty()) << what;

            juce::Array<int> editable;
            for (auto* child : panel.getChildren())
            {
                EXPECT_TRUE (child->isVisible() && ! child->getBounds().isEmpty()) << what;
                if (auto* k = dynamic_cast<DVKnob*> (child))
                    editable.add (k->getParamId());
                else if (auto* s = dynamic_cast<DVSwitch*> (child))
                    editable.add (s->getParamId());
                else if (auto* c = dynamic_cast<DVCombox*> (child))
                    editable.add (c->getParamId());
            }
            editable.sort();
            // A copy is sorted, which leaves the model's order alone. Both lists need sorting
            // because arrays compare element by element, and the order of the children need not
            // match that of the ids.
            auto ids = entry->paramIds;
            ids.sort();
            EXPECT_EQ (editable, ids) << what;
        }
    }
    // Guards against an empty or barely loaded catalogue, with which the loops would pass without
    // checking much.
    EXPECT_GT (algorithms, 50);
    EXPECT_TRUE (drainAndTake().empty());
}
