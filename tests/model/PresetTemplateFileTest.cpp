// The template preset the editor ships: it must name algorithms of the shipped catalogue and give
// each of their parameters its default, so that every bank slot is a preset the device accepts.
#include "model/PresetManager.h"

#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Checks the installed template file against the catalogue that the fixture loads for each test.
struct ShippedTemplate : ::testing::Test
{
    // Returns a copy of the first preset in the "Factory Preset" groups, or null when the file
    // does not parse or lacks its "Presets" element.
    static std::unique_ptr<juce::XmlElement> presetElement()
    {
        auto document = juce::parseXML (PresetManager::installedTemplateFile());
        if (document == nullptr)
            return nullptr;
        auto* presets = document->getChildByName ("Presets");
        if (presets == nullptr)
            return nullptr;
        std::unique_ptr<juce::XmlElement> found;
        // Counts on past the first preset, so that a second one fails the expectation below
        // instead of being passed over.
        int count = 0;
        for (auto* group : presets->getChildWithTagNameIterator ("Group"))
            if (group->getStringAttribute ("TypeName") == "Factory Preset")
                for (auto* preset : group->getChildIterator())
                    if (count++ == 0)
                        found = std::make_unique<juce::XmlElement> (*preset);
        EXPECT_EQ (count, 1) << "one template preset fills both banks";
        return found;
    }

    ScopedCatalogue catalogue;
};
} // namespace

TEST_F (ShippedTemplate, NamesEveryModuleWithACatalogueAlgorithmAndItsDefaults)
{
    ASSERT_TRUE (PresetManager::installedTemplateFile().existsAsFile());
    const auto preset = presetElement();
    ASSERT_NE (preset, nullptr);
    EXPECT_TRUE (preset->getStringAttribute ("Name").isNotEmpty());
    // The fallback of -1 keeps a missing ID from passing as 0.
    EXPECT_EQ (preset->getIntAttribute ("ID", -1), 0);

    // No name may repeat and each must have a module index, so reaching the full count at the end
    // means that every module is present exactly once.
    juce::StringArray modulesSeen;
    for (auto* module : preset->getChildIterator())
    {
        const auto name = module->getStringAttribute ("Module");
        SCOPED_TRACE (name);
        ASSERT_GE (moduleIndexOf (name), 0);
        EXPECT_FALSE (modulesSeen.contains (name));
        modulesSeen.add (name);

        auto* algorithm = catalogue.get().findAlgorithmByCode (name, module->getIntAttribute ("code"));
        ASSERT_NE (algorithm, nullptr) << "code " << module->getIntAttribute ("code");
        EXPECT_EQ (algorithm->name, module->getStringAttribute ("Name"));
        EXPECT_LT (algorithm->code, ConstVar::userIrCodeBase) << "a template needs no user slot";

        // Keyed by the parameter's ID; an entry without an ID would land under -1, which no
        // control with an ID of one or more asks for.
        std::map<int, double> values;
        for (auto* parameter : module->getChildIterator())
            values[parameter->getIntAttribute ("ID", -1)] = parameter->getDoubleAttribute ("value");

        ASSERT_NE (algorithm->element, nullptr);
        int controls = 0;
        for (auto* control : algorithm->element->getChildIterator())
        {
            ++controls;
            // Controls in the catalogue are numbered from one and preset parameters from zero:
            // control ID 1 is matched with parameter ID 0.
            const auto id = control->getIntAttribute ("ID") - 1;
            const auto label = control->getStringAttribute ("Name");
            // Has to come before the first values[id], because that operator inserts a zero for a
            // missing key. A missing parameter would then look like one set to 0.
            ASSERT_EQ (values.count (id), 1u) << label;
            EXPECT_DOUBLE_EQ (values[id], control->getDoubleAttribute ("default")) << label;
            if (control->hasAttribute ("Dmin"))
                EXPECT_GE (values[id], control->getDoubleAttribute ("Dmin")) << label;
            if (control->hasAttribute ("Dmax"))
                EXPECT_LE (values[id], control->getDoubleAttribute ("Dmax")) << label;
            // The value is the number of the chosen entry, counted from zero. With three entries
            // it has to stay below 3.
            if (control->hasTagNameIgnoringNamespace ("Combox"))
                EXPECT_LT (values[id], control->getNumChildElements()) << label;
            if (control->hasTagNameIgnoringNamespace ("Switch"))
                EXPECT_TRUE (values[id] == 0.0 || values[id] == 1.0) << label;
        }
        // Each control has been found in the map by now, so equal sizes leave no room for extra
        // parameters.
        EXPECT_EQ ((int) values.size(), controls) << "a parameter the algorithm does not have";
    }
    EXPECT_EQ (modulesSeen.size(), ModuleIndex::count);
}

TEST_F (ShippedTemplate, FillsBothBanksOfTheInstalledPresetManager)
{
    ScopedPresetManager manager;
    // ASSERT, because slot 42 is indexed below and must exist.
    ASSERT_EQ (manager->getBank (0).size(), 99);
    ASSERT_EQ (manager->getBank (1).size(), 99);

    auto* preset = manager->getBank (0)[42];
    EXPECT_TRUE (preset->validateImported());
    // Writes the slot to bytes and parses them back, so the checks below look at the record as it
    // is serialized and not at the tree.
    const auto record = *PresetDump::fromBytes (manager->serializePreset (42));
    EXPECT_EQ (record.patch, 42);
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        // The template's chain is in plain module order, so each position equals the module's
        // index.
        EXPECT_EQ (record.positions[(size_t) m], m);
        EXPECT_GE (catalogue.get().indexOfAlgorithmCode (moduleNameAt (m), (int) record.codes[(size_t) m]),
                   0);
    }
    EXPECT_EQ (manager->getCurrentPreset()->getStringValue (SharedKeys::ppBank), "1");
}
