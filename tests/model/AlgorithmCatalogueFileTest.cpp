// The catalogue the editor ships: every algorithm must build all its controls, within the device
// record's fifteen parameters per module, with the slot entries the connect-time sync fills.
#include "model/DataManager.h"

#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSlider.h"
#include "controls/DVSwitch.h"
#include "controls/DVTextEditor.h"
#include "foundation/ConstVar.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
constexpr int parametersPerModule = 15;

// Loads the catalogue once for the whole suite. The tests share that one instance and only read
// it, so their order does not matter.
struct ShippedCatalogue : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // The catalogue is a singleton that an earlier suite may have filled, so it is dropped
        // before loading, and again at the end so that nothing is left for later suites.
        DataManager::deleteInstance();
        DataManager::getInstance()->loadAlgorithms();
    }
    static void TearDownTestSuite() { DataManager::deleteInstance(); }

    static DataManager& catalogue() { return *DataManager::getInstance(); }

    // Visits module by module in list order. An ASSERT inside a visitor returns from that one
    // visit only, so the walk goes on with the next algorithm.
    template <typename Visit>
    static void forEachAlgorithm (Visit&& visit)
    {
        for (int module = 0; module < ModuleIndex::count; ++module)
            for (auto* algorithm : catalogue().algorithms[(size_t) module])
                visit (module, *algorithm);
    }

    static juce::String describe (const AlgorithmModel& algorithm)
    {
        return algorithm.moduleName + " " + juce::String (algorithm.index) + " \"" + algorithm.name + "\"";
    }

    // Goes by the code alone, since slots have no name to go by. The clone slots are included as
    // long as cloneCodeBase is not below userIrCodeBase.
    static bool isSlot (const AlgorithmModel& algorithm)
    {
        return algorithm.code >= ConstVar::userIrCodeBase;
    }
};
} // namespace

TEST_F (ShippedCatalogue, IsInstalledAndHoldsEveryModule)
{
    // Asserted, not just expected: without the file the other checks would only repeat the same
    // failure.
    ASSERT_TRUE (DataManager::catalogueFile().existsAsFile())
        << DataManager::catalogueFile().getFullPathName();
    ASSERT_NE (catalogue().document, nullptr);
    for (int module = 0; module < ModuleIndex::count; ++module)
        EXPECT_GE (catalogue().algorithms[(size_t) module].size(), 3) << moduleNameAt (module);
}

TEST_F (ShippedCatalogue, EveryAlgorithmBuildsAllItsControls)
{
    std::set<juce::String> kindsSeen;
    forEachAlgorithm (
        [&] (int module, const AlgorithmModel& algorithm)
        {
            const auto what = describe (algorithm);
            // The element is dereferenced below, so a missing one ends this visit.
            ASSERT_NE (algorithm.element, nullptr) << what;
            EXPECT_EQ (algorithm.moduleName, moduleNameAt (module)) << what;

            const auto children = algorithm.element->getNumChildElements();
            // Each child element should have become one control of one kind. A tag that no kind
            // claims leaves this sum short of the number of children.
            const auto built = algorithm.knobs.size() + algorithm.switches.size() + algorithm.sliders.size() +
                               algorithm.comboBoxes.size() + algorithm.textEditors.size();
            EXPECT_GT (children, 0) << what;
            EXPECT_EQ (built, children) << what << ": a control element of an unknown kind";
            EXPECT_EQ (algorithm.controlNames.size(), children) << what;
            EXPECT_EQ (algorithm.paramIds.size(), children) << what;

            // Ids must lie in 0 to 14 and be distinct within the algorithm, since two controls
            // with one id would share a parameter. A failed insert marks the repeat.
            std::set<int> ids;
            for (auto id : algorithm.paramIds)
            {
                EXPECT_GE (id, 0) << what;
                EXPECT_LT (id, parametersPerModule) << what;
                EXPECT_TRUE (ids.insert (id).second) << what << ": parameter id " << id << " twice";
            }

            // Position k of the names is the control of "idx" k, so every idx is its element's position.
            for (int k = 0; k < children; ++k)
            {
                const auto* child = algorithm.element->getChildElement (k);
                kindsSeen.insert (child->getTagName());
                // The default of -1 matches no position, so a missing "idx" fails even for the
                // first child.
                EXPECT_EQ (child->getIntAttribute ("idx", -1), k) << what;
                EXPECT_TRUE (child->getStringAttribute ("Name").isNotEmpty()) << what;
                EXPECT_EQ (algorithm.controlNames[k], child->getStringAttribute ("Name")) << what;
                // The XML counts ids from 1 and the model from 0: "ID" 1 is parameter 0 and "ID"
                // 15 is parameter 14.
                EXPECT_EQ (algorithm.getParamIdForIdx (k), child->getIntAttribute ("ID") - 1) << what;
            }
        });
    // Only kinds the parameter panel shows: sliders and text fields are left to the tests' own catalogues.
    EXPECT_EQ (kindsSeen, (std::set<juce::String> { "Knob", "Switch", "Combox" }));
}

TEST_F (ShippedCatalogue, ControlRangesAndDefaultsAreUsable)
{
    // Collected over the whole catalogue and compared as a set at the end, so both a new value
    // type and one that no knob uses any more will fail.
    std::set<int> valueTypesSeen;
    forEachAlgorithm (
        [&] (int, const AlgorithmModel& algorithm)
        {
            const auto what = describe (algorithm);
            for (auto* knob : algorithm.knobs)
            {
                valueTypesSeen.insert (knob->valueType);
                EXPECT_LT (knob->minimum, knob->maximum) << what << " " << knob->name;
                // Equal device limits are allowed for a knob, whereas the sliders below need a
                // real range.
                EXPECT_LE (knob->deviceMinimum, knob->deviceMaximum) << what << " " << knob->name;
                EXPECT_GT (knob->step, 0.0) << what << " " << knob->name;
                EXPECT_GE (knob->defaultValue, knob->minimum) << what << " " << knob->name;
                EXPECT_LE (knob->defaultValue, knob->maximum) << what << " " << knob->name;
                EXPECT_FALSE (knob->getTextFromValue (knob->defaultValue).isEmpty()) << what;
            }
            for (auto* box : algorithm.comboBoxes)
            {
                EXPECT_GE (box->items.size(), 2) << what << " " << box->name;
                // The default is an item position, so with three items it may be 0, 1 or 2.
                EXPECT_GE (box->defaultValue, 0.0) << what;
                EXPECT_LT (box->defaultValue, (double) box->items.size()) << what;
            }
            for (auto* slider : algorithm.sliders)
            {
                EXPECT_LT (slider->deviceMinimum, slider->deviceMaximum) << what;
                EXPECT_GE (slider->defaultValue, slider->deviceMinimum) << what;
                EXPECT_LE (slider->defaultValue, slider->deviceMaximum) << what;
            }
            for (auto* field : algorithm.textEditors)
            {
                EXPECT_LT (field->minimum, field->maximum) << what;
                EXPECT_FALSE (field->getBounds().isEmpty()) << what;
            }
            // A switch has two states, so its default must be exactly 0 or 1.
            for (auto* control : algorithm.switches)
                EXPECT_TRUE (control->defaultValue == 0.0 || control->defaultValue == 1.0) << what;
        });
    EXPECT_EQ (valueTypesSeen, (std::set<int> { twoDecimals, tempoDivision, wholeNumber, oneDecimal }));
}

TEST_F (ShippedCatalogue, KnobValueTextsFitTheirValueBox)
{
    // The box is 45 wide less the label's 5-pixel borders, and the label squeezes text to 70 %.
    const juce::Font font (16.0f);
    // Text is measured unsqueezed, so the limit is the 35 pixels of room divided by 0.7, which is
    // 50.
    const auto roomAtFullWidth = (45.0f - 10.0f) / 0.7f;
    forEachAlgorithm (
        [&] (int, const AlgorithmModel& algorithm)
        {
            for (auto* knob : algorithm.knobs)
                for (auto value : { knob->getMinimum(), knob->getMaximum(), knob->defaultValue })
                {
                    const auto text = knob->getTextFromValue (value);
                    EXPECT_LE (font.getStringWidthFloat (text), roomAtFullWidth)
                        << describe (algorithm) << " " << knob->name << ": " << text;
                }
        });
}

TEST_F (ShippedCatalogue, BoundKnobsNameATempoSwitchOfTheirAlgorithm)
{
    // Counts the bound knobs, because a catalogue without any would pass the checks inside the
    // loop unnoticed.
    int bound = 0;
    forEachAlgorithm (
        [&] (int, const AlgorithmModel& algorithm)
        {
            for (auto* knob : algorithm.knobs)
            {
                if (knob->bind.isEmpty())
                    continue;
                ++bound;
                // The first switch whose name equals the knob's bind text is taken as the partner;
                // later ones of the same name are ignored.
                const DVSwitch* partner = nullptr;
                for (auto* control : algorithm.switches)
                    if (control->name == knob->bind && partner == nullptr)
                        partner = control;
                // Ends the visit for this algorithm when the name matches no switch, before the
                // partner is dereferenced.
                ASSERT_NE (partner, nullptr) << describe (algorithm);
                EXPECT_EQ (partner->subType, "Power") << describe (algorithm);
                // Synced switches start off, so the knob starts on its own range.
                EXPECT_EQ (algorithm.element->getStringAttribute ("InitState"), "Off")
                    << describe (algorithm);
                EXPECT_FALSE (partner->getToggleState()) << describe (algorithm);
            }
        });
    EXPECT_GT (bound, 10);
}

TEST_F (ShippedCatalogue, IndexesAndCodesIdentifyEveryEntry)
{
    for (int module = 0; module < ModuleIndex::count; ++module)
    {
        const auto& list = catalogue().algorithms[(size_t) module];
        // Renewed for each module: a code has to be unique within its module but may occur again
        // in another.
        std::set<int> codes;
        for (int position = 0; position < list.size(); ++position)
        {
            const auto& algorithm = *list[position];
            // The stored index and the place in the list must agree, and looking up the code must
            // lead back to the same place.
            EXPECT_EQ (algorithm.index, position) << describe (algorithm);
            EXPECT_TRUE (codes.insert (algorithm.code).second) << describe (algorithm);
            EXPECT_EQ (catalogue().indexOfAlgorithmCode (moduleNameAt (module), algorithm.code), position);
            // Slots are exempt because they ship without a name.
            if (! isSlot (algorithm))
            {
                EXPECT_GT (algorithm.code, 0) << describe (algorithm);
                EXPECT_TRUE (algorithm.name.isNotEmpty()) << describe (algorithm);
            }
        }
    }
}

TEST_F (ShippedCatalogue, CabinetsEndWithTheTwentyUserIrSlots)
{
    const auto& cabinets = catalogue().getAlgorithms ("CAB");
    // Asserted because the loops below index all 58 entries directly.
    ASSERT_EQ (cabinets.size(), 38 + 20);
    for (int position = 0; position < 38; ++position)
        EXPECT_LT (cabinets[position]->code, ConstVar::userIrCodeBase) << position;
    for (int slot = 0; slot < 20; ++slot)
    {
        const auto* entry = cabinets[38 + slot];
        EXPECT_EQ (entry->code, ConstVar::userIrCodeBase + slot);
        // The slots take indexes 38 to 57, which the formula turns into User IR 1 to 20.
        EXPECT_EQ (entry->index, 38 + slot); // the effect list shows it as User IR (index - 37)
        EXPECT_TRUE (entry->name.isEmpty());
    }
}

TEST_F (ShippedCatalogue, AmplifiersEndWithTheFiveCloneSlots)
{
    const auto& amplifiers = catalogue().getAlgorithms ("AMP");
    // The first clone position is counted back from the end, so this has to hold before the
    // subtraction and the indexing. Unlike the cabinets, the number of built-in amplifiers is left
    // open.
    ASSERT_GT (amplifiers.size(), 5);
    const auto firstClone = amplifiers.size() - 5;
    for (int position = 0; position < firstClone; ++position)
        EXPECT_LT (amplifiers[position]->code, ConstVar::userIrCodeBase) << position;
    for (int slot = 0; slot < 5; ++slot)
    {
        const auto* entry = amplifiers[firstClone + slot];
        // Codes run upwards from the base in list order, so a slot's number can be read from its
        // code.
        EXPECT_EQ (entry->code, ConstVar::cloneCodeBase + slot);
        EXPECT_TRUE (entry->name.isEmpty());
    }
    // No other module may contain a slot, whichever of the two kinds.
    for (int module = 0; module < ModuleIndex::count; ++module)
        if (module != ModuleIndex::CAB && module != ModuleIndex::AMP)
            for (auto* algorithm : catalogue().algorithms[(size_t) module])
                EXPECT_FALSE (isSlot (*algorithm)) << describe (*algorithm);
}

TEST_F (ShippedCatalogue, NamesAreUniqueWithinAModule)
{
    for (int module = 0; module < ModuleIndex::count; ++module)
    {
        // Starts again for each module, so two modules may use the same name.
        std::map<juce::String, int> seen;
        // Unnamed entries are skipped, as all the slots share the empty name. A new name starts at
        // 0 and is counted to 1; a second use gives 2 and is reported with the later entry.
        for (auto* algorithm : catalogue().algorithms[(size_t) module])
            if (algorithm->name.isNotEmpty())
                EXPECT_EQ (++seen[algorithm->name], 1) << describe (*algorithm);
    }
}
