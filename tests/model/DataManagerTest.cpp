/*
 * Checks the shared catalogue, which loads algorithms from an XML file into one list per module
 * and answers lookups by position and by code. The fixture drops the singleton around each test,
 * and load writes the text to a scratch file before handing it to the current instance. Loading
 * first clears what was there, so a failed load leaves nothing of the previous catalogue. An
 * unknown module name leads to the RVB list in lookups, but "None" and "OFF" are handled apart
 * when codes are involved.
 */
#include "model/DataManager.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// The odd entries are deliberate inputs for the tests: code 102 occurs twice, FX1 and RVB are each
// split over two blocks, one block is named "fx2" in lower case and one has no name.
const char* const fixtureCatalogue = R"(<?xml version="1.0"?>
<Anything>
  <M Name="FX1">
    <A Name="Comp" Module="FX1" Index="0" Code="101"><Knob Name="Level" ID="1" idx="0"/></A>
    <A Name="Boost" Module="FX1" Index="1" Code="102"/>
    <A Name="Twin" Module="FX1" Index="2" Code="102"/>
  </M>
  <M Name="CAB">
    <A Name="" Module="CAB" Index="0" Code="168820736"/>
  </M>
  <M Name="fx2"><A Name="Lower case" Code="201"/></M>
  <M><A Name="No module" Code="202"/></M>
  <M Name="RVB"><A Name="Hall" Module="RVB" Code="901"/></M>
  <M Name="FX1"><A Name="Second block" Module="FX1" Index="3" Code="103"/></M>
  <M Name="RVB"><A Name="off" Module="RVB" Code="902"/></M>
</Anything>
)";

struct DataManagerTest : ::testing::Test
{
    void SetUp() override
    {
        // The catalogue is one instance per process, so without this a test would start with the
        // lists of an earlier one.
        DataManager::deleteInstance();
        folder = TestPaths::makeScratchFolder ("catalogue");
    }

    void TearDown() override
    {
        DataManager::deleteInstance();
        folder.deleteRecursively();
    }

    // Overwrites the same file and reuses the existing instance, so a reference from an earlier
    // call stays valid and sees the new content.
    DataManager& load (const juce::String& content)
    {
        auto file = folder.getChildFile ("algorithm.xml");
        file.replaceWithText (content);
        auto& catalogue = *DataManager::getInstance();
        catalogue.loadAlgorithms (file);
        return catalogue;
    }

    static juce::StringArray namesOf (const DataManager::AlgorithmList& list)
    {
        juce::StringArray names;
        for (auto* algorithm : list)
            names.add (algorithm->name);
        return names;
    }

    juce::File folder;
};
} // namespace

TEST_F (DataManagerTest, StartsEmpty)
{
    auto& catalogue = *DataManager::getInstance();
    EXPECT_EQ (catalogue.document, nullptr);
    EXPECT_EQ (catalogue.language, 0);
    for (const auto& list : catalogue.algorithms)
        EXPECT_TRUE (list.isEmpty());
    EXPECT_EQ (DataManager::getInstance(), &catalogue);
}

TEST_F (DataManagerTest, ModulesAreReadByExactNameAndAppended)
{
    auto& catalogue = load (fixtureCatalogue);
    ASSERT_NE (catalogue.document, nullptr);
    EXPECT_EQ (catalogue.document->getTagName(), "Anything");
    // The second FX1 block continues the first, which puts "Second block" at position 3.
    EXPECT_EQ (namesOf (catalogue.getAlgorithms ("FX1")),
               juce::StringArray ({ "Comp", "Boost", "Twin", "Second block" }));
    EXPECT_EQ (namesOf (catalogue.getAlgorithms ("CAB")), juce::StringArray ({ "" }));
    EXPECT_TRUE (catalogue.getAlgorithms ("FX2").isEmpty()); // "fx2" is no module name
    // The blocks named "fx2" and without a name are dropped on loading. They do not land in RVB,
    // although a lookup with such a name is sent there.
    EXPECT_EQ (namesOf (catalogue.getAlgorithms ("RVB")), juce::StringArray ({ "Hall", "off" }));
    EXPECT_EQ (catalogue.getAlgorithms ("FX1")[0]->knobs.size(), 1);
    // Comparing addresses shows that the lookup returns the stored list itself, not a copy.
    EXPECT_EQ (&catalogue.getAlgorithms ("AMP"), &catalogue.algorithms[ModuleIndex::AMP]);
}

TEST_F (DataManagerTest, UnknownModuleNamesFallToTheRvbList)
{
    auto& catalogue = load (fixtureCatalogue);
    auto* rvb = &catalogue.getAlgorithms ("RVB");
    EXPECT_EQ (&catalogue.getAlgorithms ("rvb"), rvb);
    EXPECT_EQ (&catalogue.getAlgorithms (""), rvb);
    EXPECT_EQ (&catalogue.getAlgorithms ("None"), rvb);
    EXPECT_NE (&catalogue.getAlgorithms ("FX1"), rvb);
}

TEST_F (DataManagerTest, CodeAtAPosition)
{
    auto& catalogue = load (fixtureCatalogue);
    EXPECT_EQ (catalogue.getAlgorithmCode ("FX1", 0), 101);
    EXPECT_EQ (catalogue.getAlgorithmCode ("FX1", 3), 103);
    // "None" does not fall through to RVB here, otherwise the result would be 901, the code of
    // "Hall".
    EXPECT_EQ (catalogue.getAlgorithmCode ("None", 0), 0);
    EXPECT_EQ (catalogue.getAlgorithmCode ("FX1", -1), 0);
    EXPECT_EQ (catalogue.getAlgorithmCode ("FX1", 4), 0);
    EXPECT_EQ (catalogue.getAlgorithmCode ("CAB", 0), 0x0A100000);
    // Any other unknown name does use the RVB list, whose position 1 holds 902.
    EXPECT_EQ (catalogue.getAlgorithmCode ("somewhere", 1), 902);
}

TEST_F (DataManagerTest, PositionOfACode)
{
    auto& catalogue = load (fixtureCatalogue);
    EXPECT_EQ (catalogue.indexOfAlgorithmCode ("FX1", 102), 1); // the first of two
    EXPECT_EQ (catalogue.indexOfAlgorithmCode ("FX1", 103), 3);
    EXPECT_EQ (catalogue.indexOfAlgorithmCode ("FX1", 999), -1);
    // -2 stands for the module name "OFF" and is given without a search, whereas -1 means that no
    // entry was found.
    EXPECT_EQ (catalogue.indexOfAlgorithmCode ("OFF", 101), -2);
    EXPECT_EQ (catalogue.indexOfAlgorithmCode ("None", 101), -1);
    EXPECT_EQ (catalogue.indexOfAlgorithmCode ("off", 902), 1); // not special: the RVB list
    // RVB holds 901 at position 0, so -1 proves that "None" is answered before the fallback
    // applies.
    EXPECT_EQ (catalogue.indexOfAlgorithmCode ("None", 901), -1);

    EXPECT_EQ (catalogue.findAlgorithmByCode ("FX1", 102), catalogue.getAlgorithms ("FX1")[1]);
    EXPECT_EQ (catalogue.findAlgorithmByCode ("FX1", 999), nullptr);
    // Both negative positions, -1 and -2, end as a null pointer.
    EXPECT_EQ (catalogue.findAlgorithmByCode ("OFF", 101), nullptr);
}

TEST_F (DataManagerTest, ReloadReplacesTheLists)
{
    auto& catalogue = load (fixtureCatalogue);
    EXPECT_EQ (catalogue.getAlgorithms ("FX1").size(), 4);
    load ("<R><M Name=\"FX1\"><A Name=\"Only\" Code=\"5\"/></M></R>");
    EXPECT_EQ (namesOf (catalogue.getAlgorithms ("FX1")), juce::StringArray ({ "Only" }));
    // RVB is absent from the second file, so its two old entries can only have gone because
    // loading clears every list first.
    EXPECT_TRUE (catalogue.getAlgorithms ("RVB").isEmpty());
}

TEST_F (DataManagerTest, MissingOrBrokenFileLeavesAnEmptyCatalogueThatAnswersSafely)
{
    const auto expectEmptyAndSafe = [] (DataManager& catalogue, const char* what)
    {
        EXPECT_EQ (catalogue.document, nullptr) << what;
        for (const auto& list : catalogue.algorithms)
            EXPECT_TRUE (list.isEmpty()) << what;
        // Callers may ask an empty list for its first entry and get null. A code lookup gives 0 in
        // the same situation.
        EXPECT_EQ (catalogue.getAlgorithms ("FX1")[0], nullptr) << what;
        EXPECT_EQ (catalogue.getAlgorithms ("FX1").getFirst(), nullptr) << what;
        EXPECT_EQ (catalogue.getAlgorithmCode ("FX1", 0), 0) << what;
        EXPECT_EQ (catalogue.indexOfAlgorithmCode ("CAB", 0x0A100000), -1) << what;
        EXPECT_EQ (catalogue.findAlgorithmByCode ("AMP", 0), nullptr) << what;
    };

    auto& catalogue = load (fixtureCatalogue);
    // The good catalogue is loaded beforehand so that the check can tell a cleared catalogue from
    // one that was never filled.
    catalogue.loadAlgorithms (folder.getChildFile ("missing.xml"));
    expectEmptyAndSafe (catalogue, "missing file");

    // An empty file, an A element left open when its parent closes, and plain text all count as
    // failed parses; the readable start of the second is not kept.
    for (const auto* broken : { "", "<R><M Name=\"FX1\"><A Code=\"1\"></M>", "not xml at all" })
    {
        load (fixtureCatalogue);
        load (broken);
        expectEmptyAndSafe (catalogue, broken);
    }
}

TEST_F (DataManagerTest, InstallFolderCatalogueFile)
{
    // Only the last three parts of the path are compared, because the root above them depends on
    // the machine.
    EXPECT_EQ (DataManager::catalogueFile().getFileName(), "algorithm.xml");
    EXPECT_EQ (DataManager::catalogueFile().getParentDirectory().getFileName(), "File");
    EXPECT_EQ (DataManager::catalogueFile().getParentDirectory().getParentDirectory().getFileName(),
               "Strovane");
}
