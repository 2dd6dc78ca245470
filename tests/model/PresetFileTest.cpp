// The ".prst" document: the writer's exact bytes, the reader's rules and its refusals before
// parsing, the write through a temporary file.
#include "model/PresetFile.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/PresetModel.h"
#include "support/ModelFixtures.h"
#include "support/XmlElements.h"

#include <gtest/gtest.h>

namespace
{
// A fixed time in milliseconds, so that the exported text is the same on each run and can be
// compared as a whole.
constexpr juce::int64 exportTime = 1700000000123;
constexpr int firstUserIr = ConstVar::userIrCodeBase;

// The byte count leaves out the terminating zero, so the block holds exactly what a file with this
// text would hold.
juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Takes the same road as a file's content, from raw bytes to a parsed document. A null result
// means that the document was refused.
std::unique_ptr<PresetFile::Document> readText (const juce::String& text)
{
    return PresetFile::read (bytesOf (text));
}

// The defaults form an element that the reader accepts, so a test has to pass only the attribute
// it wants to spoil. The count has no default because it decides which kind of document is read.
juce::String info (const juce::String& count, const juce::String& time = "1700000000123",
                   const juce::String& product = "Strovanex")
{
    return "<preset_info software=\"1.0.3\" firmware=\"1.3\" product=\"" + product + "\" count=\"" + count +
           "\" platform=\"WINDOWS\" time=\"" + time + "\"/>";
}

juce::String presetElement (const juce::String& id)
{
    return "<presets ppID=\"" + id + "\" ppName=\"P" + id + "\"/>";
}

// Each entry's number, name and checksum derive from its slot: slot 1 gives the base code + 1,
// "IR1" and -1. Leaving a slot out of the list makes a gap in the element names.
juce::String irList (std::initializer_list<int> slots)
{
    juce::String list = "<ppIRInfo>";
    for (int slot : slots)
        list << "<ppIRInfo" << slot << " ppIRNum=\"" << (firstUserIr + slot) << "\" ppIRName=\"IR" << slot
             << "\" ppIRCRC=\"-" << slot << "\"/>";
    return list + "</ppIRInfo>";
}

// Wraps the children in the declaration, blank line and CRLF endings that the writer uses. The
// root name can be changed to test how strictly it is compared.
juce::String document (const juce::String& children, const juce::String& root = "Strovane")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<" + root + ">" + children + "</" + root +
           ">\r\n";
}

// A valid document of the larger kind: count 3 and five children, namely the info, the IR list and
// three presets. The ids are out of order and include 0 and 98, the ends of the valid range.
juce::String threePresets (const juce::String& irs = irList ({ 0, 1 }))
{
    return document (info ("3") + irs + presetElement ("4") + presetElement ("0") + presetElement ("98"));
}

// Opens all the elements before closing any, so the result is one chain that is depth levels deep,
// not a row of siblings.
juce::String nested (int depth)
{
    juce::String text;
    for (int i = 0; i < depth; ++i)
        text << "<presets>";
    for (int i = 0; i < depth; ++i)
        text << "</presets>";
    return text;
}

// Sets up what reader and writer take from the application: a catalogue with the user IRs and a
// manager with the stored bank. The manager is declared after the catalogue, so it is built later
// and destroyed first.
struct PresetFileTest : ::testing::Test
{
    ScopedCatalogue catalogue;
    ScopedPresetManager manager;

    // The version packs major and minor into one byte each. 0x0103 is written as "1.3" in the
    // exported documents.
    void SetUp() override { manager->firmwareVersion = 0x0103; }

    // The entry belongs to the catalogue, so a change made through the reference is what the
    // writer and the comparison see. The reference must not be used after the entry has been
    // removed.
    AlgorithmModel& userIr (int slot)
    {
        auto* entry = catalogue.get().findAlgorithmByCode (SharedKeys::CAB, firstUserIr + slot);
        EXPECT_NE (entry, nullptr);
        return *entry;
    }

    // This is just an unused name in the temporary directory; a test that needs the folder has to
    // create it. It is deleted with all its contents after each test, even when an assertion ended
    // the test early.
    juce::File folder { juce::File::createTempFile ("prst-folder") };
    void TearDown() override { folder.deleteRecursively(); }
};

// Pins the whole text, including line breaks, indentation and attribute order, so that a change in
// the XML output settings is noticed even where a parser would see no difference.
TEST_F (PresetFileTest, TheSinglePresetDocumentIsTheFrameworksDefaultTextByteForByte)
{
    PresetModel preset (static_cast<const PresetModel*> (nullptr));
    // Replaces the whole tree, so the document holds exactly the attributes listed here and none
    // of the model's defaults. The quotes, ampersand and angle brackets test the escaping.
    preset.tree = juce::ValueTree::fromXml (*parseElement (
        R"(<presets ppID="7" ppBank="1" ppName="Lead &amp; &quot;Co&quot;" ppAuthor="Someone" ppType="7" ppVolume="60" ppBPM="120" ppNotes="Warm &lt;round&gt;">
             <Effect effectModuleName="AMP" effectName="Clean" effectCode="301" effectState="1" x="2"/>
             <ppCtrl c11="0" c12="65535"/>
             <ppEXP1 expTarget="0"><ppEXP1_0 expMId="2"/></ppEXP1>
           </presets>)"));

    // The writer must leave the modified flag as it found it, whichever value it had. The second
    // pass also shows that exporting twice gives the same text, although the first pass has
    // already put ppTypeName into the tree.
    for (const bool modified : { true, false })
    {
        preset.modified = modified;
        const auto text = PresetFile::singlePresetText (preset, exportTime);

        const char* const expected =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "\r\n"
            "<Strovane>\r\n"
            "  <preset_info software=\"1.0.3\" firmware=\"1.3\" product=\"Strovanex\" count=\"1\"\r\n"
            "               platform=\"WINDOWS\" time=\"1700000000123\"/>\r\n"
            "  <presets ppID=\"7\" ppBank=\"1\" ppName=\"Lead &amp; &quot;Co&quot;\" ppAuthor=\"Someone\"\r\n"
            "           ppType=\"7\" ppVolume=\"60\" ppBPM=\"120\" ppNotes=\"Warm &lt;round&gt;\"\r\n"
            "           ppTypeName=\"Blues\">\r\n"
            "    <Effect effectModuleName=\"AMP\" effectName=\"Clean\" effectCode=\"301\" "
            "effectState=\"1\"\r\n"
            "            x=\"2\"/>\r\n"
            "    <ppCtrl c11=\"0\" c12=\"65535\"/>\r\n"
            "    <ppEXP1 expTarget=\"0\">\r\n"
            "      <ppEXP1_0 expMId=\"2\"/>\r\n"
            "    </ppEXP1>\r\n"
            "  </presets>\r\n"
            "</Strovane>\r\n";
        EXPECT_EQ (text, juce::String (expected));
        EXPECT_EQ (preset.modified, modified);
        // The style name is derived from ppType 7 during the export and stays in the model
        // afterwards, where it follows the attributes that were there before.
        EXPECT_EQ (preset.getStringValue (SharedKeys::ppTypeName), "Blues");
    }

    // A style index outside the names gives an empty style name; the document still reads back.
    preset.tree.setProperty (SharedKeys::ppType, "60", nullptr);
    const auto text = PresetFile::singlePresetText (preset, exportTime);
    EXPECT_EQ (preset.getStringValue (SharedKeys::ppTypeName), "");
    const auto read = readText (text);
    ASSERT_NE (read, nullptr);
    EXPECT_FALSE (read->allPresets);
    ASSERT_NE (read->preset, nullptr);
    // The escaped characters come back as plain text, which closes the circle with the expected
    // string above.
    EXPECT_EQ (read->preset->getStringAttribute (SharedKeys::ppName), "Lead & \"Co\"");
}

// Follows one export from the catalogue and the bank into the text, then back through the reader,
// and ends by comparing the list that was read with the catalogue.
TEST_F (PresetFileTest, TheAllPresetsDocumentHoldsTheUserIrListAndTheStoredBank)
{
    userIr (0).name = "Room";
    userIr (0).irChecksum = -123456;
    userIr (3).name = "Plate 3";
    userIr (3).irChecksum = 99;
    // A slot the catalogue lacks is written empty.
    auto& cabs = catalogue.get().getAlgorithms (SharedKeys::CAB);
    // Removing an object from an owning array also deletes it, so slot 14 may not be looked up
    // through the helper after this line.
    cabs.removeObject (&userIr (14));
    manager->getPreset (0, 5)->tree.setProperty (SharedKeys::ppType, "4", nullptr);
    manager->getPreset (0, 5)->modified = true;
    // Editing the current preset after selecting it makes a difference between the working copy
    // and the bank. The export has to take the bank's preset, so "Unsaved" must not appear in it.
    manager->selectPreset (0, 5);
    manager->getCurrentPreset()->tree.setProperty (SharedKeys::ppName, "Unsaved", nullptr);

    const auto text = PresetFile::allPresetsText (manager.get(), exportTime);
    ASSERT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Strovane>\r\n"));
    EXPECT_TRUE (text.endsWith ("</Strovane>\r\n"));
    // With the CRLF pairs removed no line feed may remain, which proves that no line ends in a
    // bare one.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto root = parseElement (text);
    // One info element, one IR list and 99 presets.
    ASSERT_EQ (root->getNumChildElements(), 101);
    const auto* infoElement = root->getChildElement (0);
    EXPECT_EQ (infoElement->getTagName(), "preset_info");
    EXPECT_EQ (infoElement->getStringAttribute ("count"), "99");
    EXPECT_EQ (infoElement->getStringAttribute ("time"), "1700000000123");
    EXPECT_EQ (infoElement->getStringAttribute ("firmware"), "1.3");

    const auto* list = root->getChildElement (1);
    ASSERT_EQ (list->getTagName(), "ppIRInfo");
    ASSERT_EQ (list->getNumChildElements(), 15);
    for (int slot = 0; slot < 15; ++slot)
    {
        const auto* item = list->getChildElement (slot);
        SCOPED_TRACE (slot);
        EXPECT_EQ (item->getTagName(), "ppIRInfo" + juce::String (slot));
        // The number is spelled out instead of using the constant, so a changed base code fails
        // here. A changed base would break the link to files that have already been exported.
        EXPECT_EQ (item->getStringAttribute ("ppIRNum"), juce::String (168820736 + slot));
        // The list keeps all 15 entries even when the catalogue has fewer, because the reader
        // expects the numbered names to follow on without a gap.
        if (slot == 14)
        {
            EXPECT_EQ (item->getStringAttribute ("ppIRName"), "");
            EXPECT_EQ (item->getStringAttribute ("ppIRCRC"), "0");
        }
    }
    EXPECT_EQ (list->getChildElement (0)->getStringAttribute ("ppIRName"), "Room");
    EXPECT_EQ (list->getChildElement (0)->getStringAttribute ("ppIRCRC"), "-123456");
    EXPECT_EQ (list->getChildElement (3)->getStringAttribute ("ppIRName"), "Plate 3");

    for (int slot = 0; slot < 99; ++slot)
    {
        // The presets come after the info and the list, so bank slot n is child n + 2, and child 7
        // below is slot 5.
        const auto* element = root->getChildElement (2 + slot);
        auto& stored = *manager->getPreset (0, slot);
        SCOPED_TRACE (slot);
        EXPECT_EQ (element->getTagName(), "presets");
        // The stored preset is compared after the export. Both sides hold the style name by then,
        // as the export writes it into the stored tree too.
        EXPECT_TRUE (juce::ValueTree::fromXml (*element).isEquivalentTo (stored.tree));
        EXPECT_EQ (element->getStringAttribute ("ppTypeName"),
                   ConstVar::getInstance()->getTypeName (stored.getIntValue (SharedKeys::ppType)));
    }
    EXPECT_EQ (root->getChildElement (7)->getStringAttribute ("ppTypeName"), "Rock");
    EXPECT_NE (root->getChildElement (7)->getStringAttribute ("ppName"), "Unsaved");
    // Exporting is not saving, so the flag set before the export has to be still there.
    EXPECT_TRUE (manager->getPreset (0, 5)->modified);

    // What the writer makes, the reader takes; the list matches the catalogue it came from.
    const auto read = readText (text);
    ASSERT_NE (read, nullptr);
    EXPECT_TRUE (read->allPresets);
    EXPECT_EQ (read->presets.size(), 99u);
    ASSERT_EQ (read->userIrs.size(), 15u);
    EXPECT_EQ (read->userIrs[0].checksum, -123456);
    EXPECT_EQ (read->userIrs[3].name, "Plate 3");
    // The slot the catalogue lacks counts as different.
    EXPECT_TRUE (PresetFile::userIrListDiffers (read->userIrs));
    // Dropping the last entry removes slot 14, the one without a partner in the catalogue. The
    // other 14 must then match, which shows that a shorter list is compared entry by entry and not
    // by its length.
    read->userIrs.pop_back();
    EXPECT_FALSE (PresetFile::userIrListDiffers (read->userIrs));
    // Names match without regard to case, whereas a checksum that is off by one, 98 for 99,
    // already counts as a different IR.
    read->userIrs[3].name = "PLATE 3";
    EXPECT_FALSE (PresetFile::userIrListDiffers (read->userIrs));
    read->userIrs[3].checksum = 98;
    EXPECT_TRUE (PresetFile::userIrListDiffers (read->userIrs));
}

TEST_F (PresetFileTest, TheReaderTakesOnlyDocumentsOfEitherShape)
{
    // Builds the smaller kind of document around a given info element, so that the cases can vary
    // the info or the root name while the rest stays valid.
    const auto single = [] (const juce::String& infoElement, const juce::String& root = "Strovane")
    { return document (infoElement + presetElement ("5"), root); };

    // The padding is an ordinary XML comment inside the root element, so the document stays well
    // formed and its size is the ground for refusing it.
    juce::String oversized = document (info ("1") + presetElement ("5"));
    oversized = oversized.replace (
        "</Strovane>", "<!--" + juce::String::repeatedString ("x", 4 * 1024 * 1024) + "--></Strovane>");

    struct Case
    {
        const char* what;
        juce::String text;
        int presets; // -1: refused; 0: the single kind; more: the all kind with that many
    };
    // The count picks the kind. With 1 the root must have two children; with more it must have
    // count + 2, so 3 needs five and six are refused. List entries may come in any order but must
    // be numbered from 0 without a gap, and a ppID must lie between 0 and 98. The depth limit
    // includes the root: nested (maximumDepth - 1) inside it just reaches the limit.
    const Case cases[] = {
        { "a single preset", single (info ("1")), 0 },
        { "root name in other case", single (info ("1"), "STROVANE"), 0 },
        { "other root", single (info ("1"), "Strovan"), -1 },
        { "time as a date", single (info ("1", "2024-03-01 10:22:31")), -1 },
        { "no time", document ("<preset_info product=\"Strovanex\" count=\"1\"/>" + presetElement ("5")), 0 },
        { "product in other case", single (info ("1", "1", "STROVANEX")), 0 },
        { "other product", single (info ("1", "1", "Strovane")), -1 },
        { "no preset_info", document ("<info count=\"1\"/>" + presetElement ("5")), -1 },
        { "preset_info not first", document (presetElement ("5") + info ("1")), 0 },
        { "single with a third child", document (info ("1") + presetElement ("5") + presetElement ("6")),
          -1 },
        { "single with count 2", single (info ("2")), -1 },
        { "count missing", single ("<preset_info product=\"Strovanex\"/>"), -1 },
        { "single without presets", document (info ("1") + "<preset ppID=\"5\"/>"), -1 },
        { "text inside a preset",
          document (info ("1") + "<presets ppID=\"5\">text<![CDATA[<x>]]><ppCtrl>t</ppCtrl></presets>"), 0 },
        { "count 3 with five children", threePresets(), 3 },
        { "count 3 with six children",
          document (info ("3") + irList ({ 0 }) + presetElement ("1") + presetElement ("2") +
                    presetElement ("3") + presetElement ("4")),
          -1 },
        { "IR list in other order and case",
          threePresets ("<PPIRINFO><PPIRINFO1 ppIRNum=\"1\"/><ppirinfo0 ppIRNum=\"0\"/></PPIRINFO>"), 3 },
        { "no IR list",
          document (info ("3") + presetElement ("1") + presetElement ("2") + presetElement ("3") +
                    presetElement ("4")),
          -1 },
        { "an IR entry missing", threePresets (irList ({ 0, 2 })), -1 },
        { "an empty IR list", threePresets ("<ppIRInfo/>"), 3 },
        { "ppID 99",
          document (info ("3") + irList ({ 0 }) + presetElement ("1") + presetElement ("99") +
                    presetElement ("3")),
          -1 },
        { "ppID missing",
          document (info ("3") + irList ({ 0 }) + presetElement ("1") + "<presets ppName=\"x\"/>" +
                    presetElement ("3")),
          -1 },
        { "ppID not a number",
          document (info ("3") + irList ({ 0 }) + presetElement ("1") + presetElement ("-1") +
                    presetElement ("3")),
          -1 },
        { "empty", "", -1 },
        { "not XML", "Wrong patch file", -1 },
        { "cut mid-element", threePresets().substring (0, threePresets().indexOf ("<presets") + 12), -1 },
        { "a DOCTYPE",
          document (info ("1") + presetElement ("5"))
              .replace ("<Strovane>", "<!DOCTYPE Strovane SYSTEM \"/etc/passwd\"><Strovane>"),
          -1 },
        { "an entity declaration",
          document (info ("1") + presetElement ("5")).replace ("<Strovane>", "<!ENTITY e \"e\"><Strovane>"),
          -1 },
        // Names the framework's parser would read and then assert on.
        { "an element name with a leading digit",
          document (info ("1") + presetElement ("5")).replace ("<presets ", "<0presets "), -1 },
        { "an attribute name with a leading dot",
          document (info ("1") + presetElement ("5")).replace ("ppID=", ".ppID="), -1 },
        { "an element name with a leading dash", document (info ("1") + presetElement ("5") + "<-x/>"), -1 },
        { "a name with a superscript digit",
          document (info ("1") + presetElement ("5"))
              .replace ("ppID=", juce::String::fromUTF8 ("pp\xc2\xb2ID=")),
          -1 },
        { "a cut tag whose name has a leading digit",
          document (info ("1")).replace ("</Strovane>", "<0presets pp"), -1 },
        // The parser stops reading a tag at a stray character and reads on as text, so a quoted
        // value after it is markup to the parser.
        { "markup in a value after a stray character",
          document (info ("1") + presetElement ("5"))
              .replace ("<presets ",
                        juce::String ("<presets ") + juce::String::charToString (0x19) + " x=\"<-e>\" "),
          -1 },
        { "an encoding other than UTF",
          document (info ("1") + presetElement ("5"))
              .replace ("<Strovane>", "<?xml version=\"1.0\" encoding=\"latin1\"?><Strovane>"),
          -1 },
        { "a declaration in UTF-8 and a comment",
          document (info ("1") + presetElement ("5"))
              .replace ("<Strovane>",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- kept -->\r\n<Strovane>"),
          0 },
        // The parser would go round for ever over text after an instruction inside an element.
        { "an instruction inside an element",
          document (info ("1") + presetElement ("5")).replace ("<presets ", "<?x y?>text<presets "), -1 },
        { "an instruction before a tag inside an element",
          document (info ("1") + presetElement ("5")).replace ("<presets ", "<?x y?> <presets "), 0 },
        { "a closing tag that closes another element",
          document (info ("1") + presetElement ("5")).replace ("</Strovane>", "</Strovan>"), -1 },
        { "a leading digit inside a quoted value is no name",
          document (info ("1") + presetElement ("5")).replace ("<presets ", "<presets x=\"0a -b .c\" "), 0 },
        { "nested 10000 deep", document (info ("1") + nested (10000)), -1 },
        { "nested one level too deep", document (info ("1") + nested (PresetFile::maximumDepth)), -1 },
        { "nested as deep as allowed", document (info ("1") + nested (PresetFile::maximumDepth - 1)), 0 },
        { "over the size cap", oversized, -1 },
    };

    // Each document is judged by itself, and the trace names the case. A refusal has nothing
    // further to check, so the loop moves on to the next one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto read = readText (c.text);
        if (c.presets < 0)
        {
            EXPECT_EQ (read, nullptr);
            continue;
        }
        ASSERT_NE (read, nullptr);
        // The expected number also tells the kind: 0 for a single preset, more for a whole bank.
        EXPECT_EQ (read->allPresets, c.presets > 0);
        if (c.presets == 0)
        {
            ASSERT_NE (read->preset, nullptr);
            // Being accepted is not enough, as the caller turns the element into a tree. This
            // matters for the case with text and CDATA inside the preset.
            EXPECT_TRUE (juce::ValueTree::fromXml (*read->preset).isValid());
        }
        else
            EXPECT_EQ ((int) read->presets.size(), c.presets);
    }
}

TEST_F (PresetFileTest, TheAllPresetsReaderKeepsDocumentOrderAndTheListsValues)
{
    // The ids in this document are 4, 0 and 98. The reader must hand them over in that order,
    // without sorting them or placing them by id.
    const auto read = readText (threePresets());
    ASSERT_NE (read, nullptr);
    ASSERT_EQ (read->presets.size(), 3u);
    EXPECT_EQ (read->presets[0]->getStringAttribute ("ppID"), "4");
    EXPECT_EQ (read->presets[1]->getStringAttribute ("ppID"), "0");
    EXPECT_EQ (read->presets[2]->getStringAttribute ("ppID"), "98");
    ASSERT_EQ (read->userIrs.size(), 2u);
    EXPECT_EQ (read->userIrs[1].code, firstUserIr + 1);
    // The checksum is a signed number, written as "-1" for slot 1, and must keep its sign.
    EXPECT_EQ (read->userIrs[1].checksum, -1);
    EXPECT_EQ (read->userIrs[1].name, "IR1");

    // Missing attributes are not a reason to refuse the document. They read as 0, and the
    // comparison with the catalogue then reports the difference.
    const auto missingValues = readText (threePresets ("<ppIRInfo><ppIRInfo0/></ppIRInfo>"));
    ASSERT_NE (missingValues, nullptr);
    EXPECT_EQ (missingValues->userIrs[0].code, 0);
    EXPECT_EQ (missingValues->userIrs[0].checksum, 0);
    EXPECT_TRUE (PresetFile::userIrListDiffers (missingValues->userIrs)); // no entry has code 0
}

TEST_F (PresetFileTest, ASinglePresetAsksAboutItsUserIrOnlyWhenTheSlotDiffers)
{
    userIr (3).name = "My Room";
    userIr (3).irChecksum = 4242;
    // Takes slot 4 out of the catalogue, so one case can ask about a code in the user range that
    // has no entry.
    catalogue.get().getAlgorithms (SharedKeys::CAB).removeObject (&userIr (4));

    struct Case
    {
        int code;
        const char* name;
        const char* checksum;
        bool differs;
    };
    // Name and checksum are compared only for codes from the base to the base + 15. Outside that
    // range the answer is always false, even for a name and checksum that match nothing, since
    // there is no user IR to ask about.
    const Case cases[] = {
        { firstUserIr + 3, "My Room", "4242", false },
        { firstUserIr + 3, "MY ROOM", "4242", false },
        { firstUserIr + 3, "My Room", "4243", true },
        { firstUserIr + 3, "Other", "4242", true },
        { firstUserIr + 3, "My Room", "", true },
        { firstUserIr + 4, "", "0", true }, // a slot the catalogue lacks
        { firstUserIr + 15, "Other", "1", true },
        { firstUserIr + 16, "Other", "1", false }, // no user IR
        { firstUserIr - 1, "Other", "1", false },
        { 501, "Other", "1", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.code) + " " + c.name + " " + c.checksum);
        juce::XmlElement preset ("presets");
        preset.setAttribute ("ppIRNum", c.code);
        preset.setAttribute ("ppIRName", c.name);
        // A row without a checksum text leaves the attribute out altogether, which tests a preset
        // that carries no checksum and not one that carries an unreadable one.
        if (*c.checksum != 0)
            preset.setAttribute ("ppIRCRC", c.checksum);
        EXPECT_EQ (PresetFile::singleUserIrDiffers (preset), c.differs);
    }
}

// Covers success first and then three kinds of failure, looking each time at the folder as well as
// the result, since a leftover temporary file would not show in the return value.
TEST_F (PresetFileTest, AWriteReplacesTheTargetOnlyWhenItSucceeded)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("bank.prst");
    // The old content is 400 bytes long, far longer than the new text, so a write that overwrote
    // the file in place without cutting it would leave a visible tail.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("old ", 100)));

    ASSERT_TRUE (PresetFile::writeText (target, "<a/>\r\n"));
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    EXPECT_EQ (written, bytesOf ("<a/>\r\n"));
    // Counted once without hidden files and once with them, because a temporary file may be hidden
    // and would be missed by the first count.
    EXPECT_EQ (folder.getNumberOfChildFiles (
                   juce::File::findFilesAndDirectories + juce::File::ignoreHiddenFiles, "*"),
               1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // Targets that cannot be written: nothing there changes and nothing is left beside them.
    const auto missingFolder = folder.getChildFile ("gone").getChildFile ("bank.prst");
    EXPECT_FALSE (PresetFile::writeText (missingFolder, "<a/>"));
    // The missing parent folder must not be created as a side effect of the failed write.
    EXPECT_FALSE (missingFolder.exists());

    const auto directory = folder.getChildFile ("taken.prst");
    // Creating the inner file also creates the directory around it. The target's name is then
    // taken by a folder that is not empty, and its content must survive the attempt.
    ASSERT_TRUE (directory.getChildFile ("inside").create());
    EXPECT_FALSE (PresetFile::writeText (directory, "<a/>"));
    EXPECT_TRUE (directory.getChildFile ("inside").existsAsFile());

    EXPECT_FALSE (PresetFile::writeText (target, ""));
    written.reset();
    ASSERT_TRUE (target.loadFileAsData (written));
    // After the failures the target still holds the bytes of the one write that succeeded.
    EXPECT_EQ (written, bytesOf ("<a/>\r\n"));
    // The two entries are the target and the folder "taken.prst". The file inside that folder is
    // not counted, as the search does not go into subfolders.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2);
}

// Shows first that the file is readable as it stands, so that the refusal at the end can come only
// from the bytes added in between.
TEST_F (PresetFileTest, AFileIsMeasuredBeforeItIsRead)
{
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("one.prst");
    const auto text = document (info ("1") + presetElement ("5"));
    ASSERT_TRUE (file.replaceWithText (text));
    EXPECT_NE (PresetFile::readFile (file), nullptr);
    EXPECT_EQ (PresetFile::readFile (folder.getChildFile ("none.prst")), nullptr);
    // A folder exists but is not a file, so a check for existence alone would let it through.
    EXPECT_EQ (PresetFile::readFile (folder), nullptr);

    // Padding past the cap after the document's end: refused on its size alone.
    {
        // Opening the stream keeps the present content. One byte written at position
        // maximumFileSize makes the file one byte longer than the limit, without having to write
        // all the padding. The block closes the stream, so the full size is on disk before the
        // file is read.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (PresetFile::maximumFileSize);
        out.writeByte (' ');
    }
    EXPECT_EQ (PresetFile::readFile (file), nullptr);
}
} // namespace
