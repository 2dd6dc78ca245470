// Presets read from a preset file: the cabinet check of the import constructor and the repairs of
// validateImported against a small catalogue.
#include "model/PresetModel.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "support/ModelFixtures.h"
#include "support/XmlElements.h"

#include <gtest/gtest.h>

namespace
{
// Slots are addressed by adding to this base. Slot 0 exists in the small catalogue, while slot 9
// is used as one that does not.
constexpr int userIrSlot0 = ConstVar::userIrCodeBase;

/** A complete preset tree as a preset file holds it; the CAB code and extra XML are filled in. */
juce::String
presetTree (int cabCode,
            const juce::String& ctrl = R"(c11="0" c12="65535" c13="8" c21="3" c22="65535" c23="4")",
            const juce::String& extra = {})
{
    // The raw string stops right after the opening quote of the CAB's effectCode and the next one
    // begins with the closing quote, so the number lands between them. Several tests edit this
    // text with replace(), which changes every match, so attribute spelling and spacing must stay
    // as they are. A pattern such as x="5" hits only the EQ line, whereas x="1" would also hit the
    // end of expIndex="1".
    return R"(<presets ppID="3" ppBank="0" ppName="File" ppIRNum="2" ppIRName="Old IR" ppIRCRC="77" ppType="4">
      <Effect effectModuleName="FX1" effectName="Comp" effectCode="101" effectState="1" x="0"/>
      <Effect effectModuleName="FX2" effectName="Drive" effectCode="201" effectState="0" x="1"/>
      <Effect effectModuleName="AMP" effectName="Clean" effectCode="301" effectState="1" x="2"/>
      <Effect effectModuleName="NR" effectName="Gate" effectCode="401" effectState="1" x="3"/>
      <Effect effectModuleName="CAB" effectName="Some Cab" effectCode=")" +
           juce::String (cabCode) + R"(" effectState="1" x="4" params_1="20"/>
      <Effect effectModuleName="EQ" effectName="Graphic" effectCode="601" effectState="0" x="5"/>
      <Effect effectModuleName="MOD" effectName="Chorus" effectCode="701" effectState="0" x="6"/>
      <Effect effectModuleName="DLY" effectName="Echo" effectCode="801" effectState="0" x="7"/>
      <Effect effectModuleName="RVB" effectName="Hall" effectCode="901" effectState="1" x="8"/>
      <ppCtrl )" +
           ctrl + R"(/>
      <ppEXP1 expTarget="0" expVolume="1"><ppEXP1_0 expMId="2" expCode="301" expIndex="1"/></ppEXP1>
      )" + extra +
           "</presets>";
}

struct PresetImportTest : ::testing::Test
{
    // Runs only the constructor, which does the cabinet check. The repairs of validateImported()
    // are left to the tests that call it, so the two stages can be told apart.
    std::unique_ptr<PresetModel> import (const juce::String& xml, bool replaceUserCab)
    {
        auto element = parseElement (xml);
        return std::make_unique<PresetModel> (*element, replaceUserCab);
    }

    // Reads through moduleTrees, so it also shows that the CAB entry there follows the
    // replacement. A missing property reads as an empty string and fails the comparison.
    static juce::String cab (PresetModel& preset, const juce::String& key)
    {
        return preset.moduleTrees[ModuleIndex::CAB][key].toString();
    }

    // The expected values all differ from those in presetTree(): state 0 instead of 1, params_1 50
    // instead of 20, IR number 0 instead of 2. The IR name and checksum must be gone altogether,
    // not just blank, and the swap must not count as an edit by the user.
    static void expectCabinetReplaced (PresetModel& preset)
    {
        EXPECT_EQ (cab (preset, SharedKeys::effectName), "Cab One");
        EXPECT_EQ (cab (preset, SharedKeys::effectCode), "501");
        EXPECT_EQ (cab (preset, SharedKeys::effectState), "0");
        EXPECT_EQ (cab (preset, "params_1"), "50");
        EXPECT_EQ (preset.getStringValue (SharedKeys::ppIRNum), "0");
        EXPECT_FALSE (preset.tree.hasProperty (SharedKeys::ppIRName));
        EXPECT_FALSE (preset.tree.hasProperty (SharedKeys::ppIRCRC));
        EXPECT_FALSE (preset.modified);
    }

    // As a member it is in place before the test body builds its first preset, and it stays until
    // the body has ended.
    ScopedCatalogue catalogue { ModelFixtures::smallCatalogue() };
};
} // namespace

TEST_F (PresetImportTest, ReplacingUserCabinetsSwapsIrAndCloneCodesForTheFirstCatalogueCabinet)
{
    // Covers the first user IR slot, a later one and a clone code. All three must end at the same
    // catalogue cabinet, code 501.
    for (auto code : { userIrSlot0, userIrSlot0 + 3, ConstVar::cloneCodeBase + 5 })
    {
        SCOPED_TRACE (code);
        auto preset = import (presetTree (code), true);
        expectCabinetReplaced (*preset);
    }

    // Code 501 is an ordinary catalogue cabinet, so the constructor leaves it alone even with
    // replacement requested. The name that does not match the code and the leftover IR name both
    // survive, since correcting names is the work of validateImported().
    auto system = import (presetTree (501), true);
    EXPECT_EQ (cab (*system, SharedKeys::effectName), "Some Cab");
    EXPECT_EQ (cab (*system, "params_1"), "20");
    EXPECT_EQ (system->getStringValue (SharedKeys::ppIRName), "Old IR");
    EXPECT_FALSE (system->modified);
}

TEST_F (PresetImportTest, KeepingUserCabinetsTakesTheSlotsNameAndChecksumFromTheCatalogue)
{
    // The second CAB entry is the one found for userIrSlot0. It has to be changed before the
    // import, because the constructor copies name and checksum from it over the file's "Old IR"
    // and 77.
    auto* slot = catalogue.get().getAlgorithms ("CAB")[1];
    slot->name = "My Room";
    slot->irChecksum = 123456;

    auto preset = import (presetTree (userIrSlot0), false);
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppIRName), "My Room");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppIRCRC), "123456");
    EXPECT_EQ (cab (*preset, SharedKeys::effectCode), juce::String (userIrSlot0));
    EXPECT_FALSE (preset->modified);

    // A slot the catalogue does not have cannot be kept.
    expectCabinetReplaced (*import (presetTree (userIrSlot0 + 9), false));
}

TEST_F (PresetImportTest, APresetWithoutCabinetGetsOne)
{
    // There is no Effect element at all, and replacement is not requested, yet the constructor
    // must still create a CAB module with the catalogue defaults.
    auto preset = import (R"(<presets ppName="Bare"/>)", false);
    ASSERT_TRUE (preset->moduleTrees[ModuleIndex::CAB].isValid());
    expectCabinetReplaced (*preset);
}

TEST_F (PresetImportTest, ACompletePresetFromTheCataloguePassesUnchanged)
{
    // The cabinet gets its catalogue name first, as validateImported() would otherwise rename it
    // and the trees would differ.
    auto preset = import (presetTree (501).replace ("Some Cab", "Cab One"), false);
    // A plain ValueTree copy refers to the same data and would always compare equal, so a deep
    // copy is needed.
    const auto before = preset->tree.createCopy();
    EXPECT_TRUE (preset->validateImported());
    EXPECT_TRUE (preset->tree.isEquivalentTo (before));
    EXPECT_FALSE (preset->modified);
}

TEST_F (PresetImportTest, FootswitchTargetsOutsideTheModulesBecomeNone)
{
    struct Case
    {
        const char* value;
        bool ok;
    };
    // Modules are numbered 0 to 8, so 9 is the first value too high. Both "no target" spellings
    // end as 65535, but -1 is accepted as valid while the others make validation fail.
    const Case cases[] = {
        { "9", false }, { "-1", true }, { "-7", false }, { "65534", false }, { "70000", false }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // This ppCtrl has only c11 and c12. The -1 case still validates, so the absent attributes
        // do not count as errors.
        auto preset = import (presetTree (501, juce::String ("c11=\"0\" c12=\"") + c.value + "\""), false);
        EXPECT_EQ (preset->validateImported(), c.ok);
        const auto ctrl = preset->getChildTree (SharedKeys::ppCtrl);
        EXPECT_EQ (ctrl[SharedKeys::c12].toString(), "65535");
        EXPECT_EQ (ctrl[SharedKeys::c11].toString(), "0");
    }
}

TEST_F (PresetImportTest, AnUnknownCodeTakesTheFirstAlgorithmsNameAndKeepsItsCode)
{
    // No FX1 algorithm has code 555. Validation reports the failure but leaves the number in the
    // tree, so callers must not take a repaired name as proof of a known code.
    auto preset = import (presetTree (501).replace ("effectCode=\"101\"", "effectCode=\"555\""), false);
    EXPECT_FALSE (preset->validateImported());
    const auto fx1 = preset->moduleTrees[ModuleIndex::FX1];
    EXPECT_EQ (fx1[SharedKeys::effectName].toString(), "Comp");
    EXPECT_EQ (fx1[SharedKeys::effectCode].toString(), "555");
}

TEST_F (PresetImportTest, AKnownCodeUnderAnotherNameIsRenamedWithoutFailing)
{
    // The code decides: 102 is known, so the stale name becomes "Boost" and the result stays true.
    auto preset = import (presetTree (501).replace ("effectName=\"Comp\" effectCode=\"101\"",
                                                    "effectName=\"Old Name\" effectCode=\"102\""),
                          false);
    EXPECT_TRUE (preset->validateImported());
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::FX1][SharedKeys::effectName].toString(), "Boost");

    // Names are compared without regard to case, so "HALL" is accepted for 901 and is not
    // rewritten.
    auto caseOnly = import (presetTree (501).replace ("effectName=\"Hall\"", "effectName=\"HALL\""), false);
    EXPECT_TRUE (caseOnly->validateImported());
    EXPECT_EQ (caseOnly->moduleTrees[ModuleIndex::RVB][SharedKeys::effectName].toString(), "HALL");
}

TEST_F (PresetImportTest, MissingModulesAndFootswitchTreeAreAdded)
{
    auto preset = import (
        R"(<presets><Effect effectModuleName="CAB" effectName="Cab One" effectCode="501"/></presets>)",
        false);
    // False here means that something had to be repaired, not that the preset is unusable:
    // afterwards all nine modules exist, each added one taking its defaults from the catalogue,
    // such as "Echo" for DLY.
    EXPECT_FALSE (preset->validateImported());
    for (int m = 0; m < ModuleIndex::count; ++m)
        EXPECT_TRUE (preset->moduleTrees[(size_t) m].isValid()) << m;
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::DLY][SharedKeys::effectName].toString(), "Echo");
    EXPECT_TRUE (preset->tree.getChildWithName (SharedKeys::ppCtrl).isValid());
}

TEST_F (PresetImportTest, PedalTargetsChainPositionsAndStylesOutsideTheirRangesAreReset)
{
    struct Case
    {
        const char* name;
        juce::String from, to;
        std::function<juce::String (PresetModel&)> read;
        const char* repaired;
    };
    // Each case breaks one attribute of an otherwise good preset. Module 12 lies beyond 8 and
    // becomes 65535 for none, position 15 goes back to the EQ's own index 5, and style 80 falls to
    // 0.
    const std::vector<Case> cases {
        { "pedal module", "expMId=\"2\"", "expMId=\"12\"",
          [] (PresetModel& p) { return p.getExpSlotValue ("ppEXP1_0", SharedKeys::expMId); }, "65535" },
        { "chain position", "x=\"5\"", "x=\"15\"",
          [] (PresetModel& p) { return p.moduleTrees[ModuleIndex::EQ][SharedKeys::x].toString(); }, "5" },
        { "style", "ppType=\"4\"", "ppType=\"80\"",
          [] (PresetModel& p) { return p.getStringValue (SharedKeys::ppType); }, "0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto preset = import (presetTree (501).replace (c.from, c.to), false);
        EXPECT_FALSE (preset->validateImported());
        EXPECT_EQ (c.read (*preset), c.repaired);
    }
}

TEST (PresetImportEmptyCatalogueTest, EmptyModuleListsChangeNothingAndAreNotDereferenced)
{
    // Only FX1 has an algorithm, so the CAB, DLY and RVB lists are empty. The fixture is not used
    // because it would install the small catalogue.
    ScopedCatalogue empty (
        R"(<Algorithms><Module Name="FX1"><A Name="Comp" Code="101"/></Module></Algorithms>)");

    auto element = parseElement (presetTree (ConstVar::cloneCodeBase + 1));
    PresetModel replaced (*element, true);
    // With no first cabinet to swap in, the clone code and the IR name remain although replacement
    // was requested.
    EXPECT_EQ (replaced.moduleTrees[ModuleIndex::CAB][SharedKeys::effectCode].toString(),
               juce::String (ConstVar::cloneCodeBase + 1));
    EXPECT_EQ (replaced.getStringValue (SharedKeys::ppIRName), "Old IR");

    PresetModel kept (*element, false);
    EXPECT_EQ (kept.moduleTrees[ModuleIndex::CAB][SharedKeys::effectName].toString(), "Some Cab");

    // Unknown names are served from the RVB list, which is empty here.
    EXPECT_FALSE (kept.validateImported());
    // Validation fails, but without a fallback entry the module keeps the name it came with.
    EXPECT_EQ (kept.moduleTrees[ModuleIndex::DLY][SharedKeys::effectName].toString(), "Echo");
}
