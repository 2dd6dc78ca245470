// Preset files from the main view: the export's question, chooser and write, and the import's
// checks, questions, store and upload against the emulated device.
#include "app/MainView.h"

#include "controls/DesktopModalSeam.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetFile.h"
#include "model/PresetManager.h"
#include "support/InputDriver.h"
#include "support/MainViewFixture.h"
#include "support/MessageLoop.h"
#include "support/ScreenCase.h"
#include "support/TransferStageCodes.h"

#include <gtest/gtest.h>

namespace
{
// Compared as a whole with the notice the view shows, so a change of the view's wording has to be
// made here as well.
const char* const wrongFile =
    "Wrong patch file. Please check the patch file type (single/all) or make sure this "
    "file is compatible with your device.";
const char* const userIrQuestion =
    "This default file contains user-defined IR, which may be different from your "
    "custom IR. Do you need to use the system default CAB algorithm?";
const char* const errorDataQuestion = "This file contains error data. Do you need to continue";
// Slots count from 0 here, so this is the third of the bank's 99.
constexpr int currentSlot = 2;
// The offset 3 is also this IR's place in an exported IR list, which the export test reads back as
// userIrs[3].
constexpr int userIr3 = ConstVar::userIrCodeBase + 3;

// Notes the id of each command the view handles and still lets the view act on it, so a test can
// count commands without changing what they do.
class RecordingView : public MainView
{
public:
    void handleCommandMessage (int id) override
    {
        // Noted before the base class acts, so the ids stay in order of arrival even when handling
        // one command leads straight to another.
        ids.push_back (id);
        MainView::handleCommandMessage (id);
    }
    int count (int id) const { return (int) std::count (ids.begin(), ids.end(), id); }
    // Nothing clears this list, so count() covers the view's whole life, not just the last action
    // of a test.
    std::vector<int> ids;
};

class MainViewPresetFiles : public MainViewFixture<RecordingView>
{
protected:
    // Gives the device a current preset equal to the record in the slot it points at, so the two
    // agree when a test begins.
    void prepareDevice (DeviceState& state) override
    {
        state.currentSlot = currentSlot;
        state.currentPreset = state.banks[0][currentSlot];
    }

    // The base set-up runs first and the folder comes last; TearDown goes the other way round. If
    // the folder can't be made, the fatal assertion keeps googletest from running the test body.
    void SetUp() override
    {
        MainViewFixture::SetUp();
        // Each test starts without stored folders, also when several run in one process.
        setSetting (SharedKeys::exportDir, {});
        setSetting (SharedKeys::importPresetDir, {});
        // createTempFile only picks an unused name in the temp directory and makes nothing there,
        // hence the createDirectory call after it.
        folder = juce::File::createTempFile ("prst-app");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        MainViewFixture::TearDown();
    }

    // A key that was never stored and one stored as empty both read as an empty string, so
    // comparing with "" means that no folder is remembered.
    static juce::String setting (const juce::String& key)
    {
        return openSettings()->getUserSettings()->getValue (key);
    }
    // The value is saved to the settings file at once, so a settings object opened afterwards can
    // read it.
    static void setSetting (const juce::String& key, const juce::String& value)
    {
        auto settings = openSettings();
        settings->getUserSettings()->setValue (key, value);
        settings->getUserSettings()->saveIfNeeded();
    }

    /** The export of the menu item into the file, its question and chooser answered. */
    void exportTo (int item, const juce::File& file)
    {
        // The answers must be planned before the menu result is passed on, because the view asks
        // its question and opens its chooser as a consequence of that call.
        boxes->planQuestionAnswers ({ true });
        boxes->planFileChoices ({ file });
        view->onExportMenuResult (item);
        // The export goes through a command of the view, so pending messages have to run before a
        // test can look at the file or the notice.
        MessageLoop::dispatchPending();
    }

    /** A single-preset file of bank 0's slot, with a few properties changed. */
    juce::File singleFile (int slot, std::function<void (PresetModel&)> change = {})
    {
        PresetModel preset (model().getPreset (0, slot));
        // Set before the caller's change runs, so a change may still replace it. Tests look for
        // this name to see whether the import reached a slot.
        preset.tree.setProperty (SharedKeys::ppName, "From File", nullptr);
        if (change)
            change (preset);
        // The name is the same on each call, so a second call in a test replaces the first file.
        // Import one before making the next.
        const auto file = folder.getChildFile ("one.prst");
        // EXPECT and not ASSERT, because googletest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE (PresetFile::writeText (file, PresetFile::singlePresetText (preset, 1)));
        return file;
    }

    // The answers are used in the order of the questions: first the one about choosing a file,
    // then the one about the user IR or the error data if it comes. Messages are dispatched but
    // the transfer is not run to its end; a test calls settle() for that, and can check the state
    // in between.
    void importFile (const juce::File& file, std::initializer_list<bool> answers)
    {
        boxes->planQuestionAnswers (answers);
        boxes->planFileChoices ({ file });
        view->importPresetFile();
        MessageLoop::dispatchPending();
    }

    // Returning all texts as one array lets a single comparison check the number, the wording and
    // the order of the questions.
    juce::StringArray questionTexts() const
    {
        juce::StringArray texts;
        for (const auto& q : boxes->questions)
            texts.add (q.message);
        return texts;
    }
    juce::StringArray noticeTexts() const
    {
        juce::StringArray texts;
        for (const auto& n : boxes->notices)
            texts.add (n.message);
        return texts;
    }

    // Reads the stored preset of the bank, not the one being edited, which is preset(). The two
    // differ after a refused upload: the slot has its old name back while preset() keeps the
    // imported one.
    juce::String slotName (int slot)
    {
        return model().getPreset (0, slot)->getStringValue (SharedKeys::ppName);
    }

    // Hands out the shared catalogue's own entry, so writing to it changes what an import compares
    // the file with. The code must be one from the CAB list, since the search result is
    // dereferenced directly.
    AlgorithmModel& catalogueEntry (int code)
    {
        return *DataManager::getInstance()->findAlgorithmByCode (SharedKeys::CAB, code);
    }

    /** An all-presets file of bank 0's slot 10 renamed "All <slot>" for each slot, with an IR list
        that matches the catalogue. */
    juce::File allPresetsFile (std::initializer_list<int> slots)
    {
        // The count is taken from the list so that it agrees with the presets written below: { 4,
        // 0, 98 } gives count="3". The IR entry copies name and checksum from the catalogue, so
        // the import has no reason to ask about user IRs.
        juce::String text =
            "<Strovane><preset_info product=\"Strovanex\" count=\"" + juce::String ((int) slots.size()) +
            "\" time=\"5\"/><ppIRInfo>"
            "<ppIRInfo0 ppIRNum=\"" +
            juce::String (ConstVar::userIrCodeBase) + "\" ppIRName=\"" +
            catalogueEntry (ConstVar::userIrCodeBase).name + "\" ppIRCRC=\"" +
            juce::String (catalogueEntry (ConstVar::userIrCodeBase).irChecksum) + "\"/></ppIRInfo>";
        for (int slot : slots)
        {
            // All presets come from the same slot and differ only in ppID and name. The ppID
            // decides where each one lands, not its place in the file: in { 4, 0, 98 } the first
            // goes to slot 4.
            PresetModel p (model().getPreset (0, 10));
            p.tree.setProperty (SharedKeys::ppID, slot, nullptr);
            p.tree.setProperty (SharedKeys::ppName, "All " + juce::String (slot), nullptr);
            text << p.tree.toXmlString();
        }
        text << "</Strovane>";
        const auto file = folder.getChildFile ("all.prst");
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    juce::File folder;
};

TEST_F (MainViewPresetFiles, ExportingOnePresetAsksChoosesAndWritesTheCurrentPreset)
{
    // This folder is never created, so the stored setting points nowhere and the chooser has to
    // fall back to the documents folder.
    setSetting (SharedKeys::exportDir, folder.getChildFile ("gone").getFullPathName());
    // Changes only the preset being edited, which also marks it as modified. The export must write
    // this version and not the one stored in the slot.
    preset().setStringValue (SharedKeys::ppName, "Unsaved");
    const auto target = folder.getChildFile ("one.prst");

    exportTo (MainView::exportOneItem, target);

    ASSERT_EQ (boxes->questions.size(), 1u);
    EXPECT_EQ (boxes->questions[0].message,
               "All exported patches will be stored as a \".prst\" file. Click \"OK\" to "
               "enter a file name and select an export directory.");
    EXPECT_EQ (boxes->questions[0].firstButton, "OK");
    EXPECT_EQ (boxes->questions[0].secondButton, "Cancel");
    ASSERT_EQ (boxes->fileChoices.size(), 1u);
    const auto& choice = boxes->fileChoices[0];
    EXPECT_EQ (choice.initialLocation, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (choice.wildcard, "*.prst");
    EXPECT_TRUE (choice.flags & juce::FileBrowserComponent::saveMode);
    EXPECT_TRUE (choice.flags & juce::FileBrowserComponent::warnAboutOverwriting);
    // The setting now holds the folder of the chosen file in place of the one that doesn't exist.
    EXPECT_EQ (setting (SharedKeys::exportDir), folder.getFullPathName());
    EXPECT_EQ (view->count (MainView::exportCurrentCommand), 1);
    EXPECT_EQ (noticeTexts(), juce::StringArray ("Export Success"));
    // Exporting is not storing: the slot still lacks the edit, so the mark has to stay.
    EXPECT_TRUE (preset().modified);

    // The unsaved edit is in the file, with the slot the preset came from.
    const auto read = PresetFile::readFile (target);
    // Fatal, because the lines below go through the pointer.
    ASSERT_NE (read, nullptr);
    ASSERT_FALSE (read->allPresets);
    EXPECT_EQ (read->preset->getStringAttribute ("ppName"), "Unsaved");
    EXPECT_EQ (read->preset->getStringAttribute ("ppID"), juce::String (currentSlot));
    EXPECT_TRUE (read->preset->getStringAttribute ("time").containsOnly ("0123456789"));

    // The next export starts where this one went, and replaces the file.
    preset().setStringValue (SharedKeys::ppName, "Second");
    exportTo (MainView::exportOneItem, target);
    ASSERT_EQ (boxes->fileChoices.size(), 2u);
    EXPECT_EQ (boxes->fileChoices[1].initialLocation, folder);
    EXPECT_EQ (PresetFile::readFile (target)->preset->getStringAttribute ("ppName"), "Second");
}

TEST_F (MainViewPresetFiles, ExportingAllPresetsWritesTheBankAndTheUserIrList)
{
    // The name is changed in the catalogue alone, so finding it in the file shows that the export
    // takes the IR list from there.
    catalogueEntry (userIr3).name = "Slot Three";
    const auto target = folder.getChildFile ("all.prst");
    exportTo (MainView::exportAllItem, target);

    ASSERT_EQ (boxes->fileChoices.size(), 1u);
    EXPECT_EQ (boxes->fileChoices[0].initialLocation,
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory))
        << "no folder stored yet";
    EXPECT_EQ (view->getTransferState(), MainView::exportedAll);
    EXPECT_EQ (noticeTexts(), juce::StringArray ("Export Success"));
    const auto read = PresetFile::readFile (target);
    ASSERT_NE (read, nullptr);
    ASSERT_TRUE (read->allPresets);
    ASSERT_EQ (read->presets.size(), 99u);
    ASSERT_EQ (read->userIrs.size(), 15u);
    EXPECT_EQ (read->userIrs[3].name, "Slot Three");
    // A list just exported must count as equal to the catalogue, otherwise importing the file
    // again on the same unit would raise the user IR question.
    EXPECT_FALSE (PresetFile::userIrListDiffers (read->userIrs));
    // The position in the file equals the slot here, so each preset is compared as a whole tree
    // with the one stored at the same index.
    for (int slot = 0; slot < 99; ++slot)
        EXPECT_TRUE (juce::ValueTree::fromXml (*read->presets[(size_t) slot])
                         .isEquivalentTo (model().getPreset (0, slot)->tree))
            << slot;
}

TEST_F (MainViewPresetFiles, AnExportThatCannotBeWrittenSaysSoAndKeepsWhatWasThere)
{
    // Despite its name this is a directory: creating the file "keep" inside it makes the parent
    // too. The second target below is therefore a path that a file can't take.
    const auto taken = folder.getChildFile ("taken.prst");
    ASSERT_TRUE (taken.getChildFile ("keep").create());

    // Two ways to fail: the first target's folder doesn't exist, the second target is a directory
    // with something in it.
    for (const auto& target : { folder.getChildFile ("gone").getChildFile ("x.prst"), taken })
    {
        SCOPED_TRACE (target.getFullPathName());
        boxes->notices.clear();
        exportTo (MainView::exportOneItem, target);
        EXPECT_EQ (noticeTexts(), juce::StringArray ("Export failed!"));
    }
    // A failed export must not leave a newly made folder behind, nor remove what stood in its way.
    EXPECT_FALSE (folder.getChildFile ("gone").exists());
    EXPECT_TRUE (taken.getChildFile ("keep").existsAsFile());
}

TEST_F (MainViewPresetFiles, CancellingAnExportOrAnImportChangesAndShowsNothing)
{
    const auto target = folder.getChildFile ("none.prst");
    const auto before = slotName (currentSlot);

    boxes->planQuestionAnswers ({ false });
    view->onExportMenuResult (MainView::exportAllItem);
    boxes->planQuestionAnswers ({ true });
    // An empty File is what a JUCE file chooser gives when the user cancels it.
    boxes->planFileChoices ({ juce::File() });
    view->onExportMenuResult (MainView::exportOneItem);
    // Stands for a menu result that matches no export: no answer is planned for it and it must not
    // open a question or a chooser.
    view->onExportMenuResult (3);
    boxes->planQuestionAnswers ({ false });
    view->importPresetFile();
    boxes->planQuestionAnswers ({ true });
    boxes->planFileChoices ({ juce::File() });
    view->importPresetFile();
    // Run only after all five attempts, so that a command or transfer started by one of them would
    // show up in the checks.
    MessageLoop::dispatchPending();
    settle();

    // One chooser for the export and one for the import whose question was accepted; a refused
    // question must not get that far.
    EXPECT_EQ (boxes->fileChoices.size(), 2u);
    EXPECT_TRUE (boxes->notices.empty());
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (view->count (MainView::exportCurrentCommand) + view->count (MainView::exportAllCommand), 0);
    EXPECT_EQ (setting (SharedKeys::exportDir), "");
    EXPECT_EQ (setting (SharedKeys::importPresetDir), "");
    EXPECT_EQ (slotName (currentSlot), before);
    EXPECT_TRUE (takeSent().empty());
}

TEST_F (MainViewPresetFiles, AWrongFileStoresNothingAndSaysSo)
{
    const auto header = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n");
    const auto info = [] (int count)
    { return "<preset_info product=\"Strovanex\" count=\"" + juce::String (count) + "\" time=\"1\"/>"; };
    // In the slot case the count of 2 fits and the first preset is fine, but ppID 99 is one past
    // the last slot, 98. The file has to be refused as a whole, without storing its good preset.
    const std::pair<const char*, juce::String> files[] = {
        { "not XML", "patch" },
        { "a DOCTYPE", header + "<!DOCTYPE Strovane SYSTEM \"a.dtd\"><Strovane>" + info (1) +
                           "<presets ppID=\"1\"/></Strovane>" },
        { "a slot past the bank", header + "<Strovane>" + info (2) +
                                      "<ppIRInfo/><presets ppID=\"1\"/><presets ppID=\"99\"/></Strovane>" },
        { "another product", header + "<Strovane><preset_info product=\"Other\" count=\"1\"/>"
                                      "<presets ppID=\"1\"/></Strovane>" },
    };
    // Collects the names of the whole bank, so that one comparison before and after shows a change
    // in whichever slot it happened.
    const auto names = [this]
    {
        juce::StringArray all;
        for (auto* p : model().getBank (0))
            all.add (p->getStringValue (SharedKeys::ppName));
        return all;
    };
    const auto before = names();

    for (const auto& [what, text] : files)
    {
        SCOPED_TRACE (what);
        boxes->notices.clear();
        const auto file = folder.getChildFile ("wrong.prst");
        ASSERT_TRUE (file.replaceWithText (text));
        importFile (file, { true });
        EXPECT_EQ (noticeTexts(), juce::StringArray (wrongFile));
    }
    boxes->notices.clear();
    // A chosen path without a file behind it ends in the same notice as unreadable content.
    importFile (folder.getChildFile ("missing.prst"), { true });
    EXPECT_EQ (noticeTexts(), juce::StringArray (wrongFile));

    settle();
    EXPECT_EQ (names(), before);
    EXPECT_EQ (view->getTransferState(), MainView::idle);
    EXPECT_EQ (view->count (MainView::startUploadAllCommand), 0);
    EXPECT_TRUE (takeSent().empty());
    // The folder is remembered from the choice itself, even though no file was accepted. A
    // cancelled chooser, in contrast, leaves the setting empty.
    EXPECT_EQ (setting (SharedKeys::importPresetDir), folder.getFullPathName());
}

TEST_F (MainViewPresetFiles, ASinglePresetGoesToTheCurrentSlotAndTheDeviceHoldsIt)
{
    // From slot 40 of the factory bank; it lands in the current user slot.
    const auto file =
        singleFile (40, [] (PresetModel& p) { p.tree.setProperty (SharedKeys::ppBank, "1", nullptr); });
    importFile (file, { true });
    EXPECT_EQ (questionTexts(), juce::StringArray ("Please select a patch file (with a \".prst\" suffix)."));
    EXPECT_EQ (boxes->fileChoices[0].wildcard, "*.prst");
    EXPECT_TRUE (boxes->fileChoices[0].flags & juce::FileBrowserComponent::openMode);
    // Checked before settle(): the preset is already in the slot of the model while the upload to
    // the device is still under way.
    EXPECT_EQ (view->getTransferState(), MainView::uploadingOne);
    EXPECT_EQ (slotName (currentSlot), "From File");
    // The file carries ppID 40; storing it rewrites that to the slot it landed in, 2.
    EXPECT_EQ (preset().getIntValue (SharedKeys::ppID), currentSlot);
    EXPECT_FALSE (preset().modified);
    EXPECT_EQ (setting (SharedKeys::importPresetDir), folder.getFullPathName());

    settle();
    EXPECT_EQ (noticeTexts(), juce::StringArray ("Load success!"));
    // After a success the state stays at uploadingOne. Only a refused upload, tested further down,
    // is seen going back to idle.
    EXPECT_EQ (view->getTransferState(), MainView::uploadingOne);
    const auto uploads = whole().getStoredUploads();
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].bank, 0);
    EXPECT_EQ (uploads[0].slot, currentSlot);
    // The model's preset is turned into the device's record form, so the whole content is compared
    // and not just the name.
    EXPECT_EQ (whole().state().banks[0][currentSlot], recordOf (*model().getPreset (0, currentSlot)));
}

TEST_F (MainViewPresetFiles, TheUserIrQuestionComesOnlyWhenTheSlotDiffers)
{
    // The cases below are measured against this name and checksum.
    auto& entry = catalogueEntry (userIr3);
    entry.name = "Room Three";
    entry.irChecksum = 777;
    // The choice of the system IR puts the first CAB of the catalogue into the preset.
    const auto firstCab = DataManager::getInstance()->getAlgorithms (SharedKeys::CAB)[0]->code;

    struct Case
    {
        const char* what;
        const char* name;
        int checksum;
        int answer; // to the user IR question: 1 the system IR, 0 the user IR, -1 not asked
        bool asked;
        int cabAfter; // 0: the file's user IR
    };
    // "ROOM THREE" with 777 matches "Room Three" with 777, as case doesn't count, so nothing is
    // asked. Checksum 778 differs and answer 1 presses the first button, giving firstCab. "Other"
    // differs by name and answer 0 presses the second, leaving the code at userIr3.
    const Case cases[] = {
        { "same slot", "ROOM THREE", 777, -1, false, 0 },
        { "other checksum, system IR", "Room Three", 778, 1, true, firstCab },
        { "other name, user IR", "Other", 777, 0, true, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        boxes->questions.clear();
        const auto file = singleFile (
            currentSlot,
            [&c] (PresetModel& p)
            {
                p.tree.setProperty (SharedKeys::ppIRNum, userIr3, nullptr);
                p.tree.setProperty (SharedKeys::ppIRName, c.name, nullptr);
                p.tree.setProperty (SharedKeys::ppIRCRC, c.checksum, nullptr);
                // The CAB module has to use the same user IR, since the code checked after the
                // import is read from there.
                p.getModuleTree (SharedKeys::CAB).setProperty (SharedKeys::effectCode, userIr3, nullptr);
            });
        // The plan holds as many answers as questions are expected: one when only the file is
        // asked for, two when the IR question follows.
        if (c.answer < 0)
            importFile (file, { true });
        else
            importFile (file, { true, c.answer == 1 });
        settle();

        ASSERT_EQ (boxes->questions.size(), c.asked ? 2u : 1u);
        if (c.asked)
        {
            EXPECT_EQ (boxes->questions[1].message, userIrQuestion);
            EXPECT_EQ (boxes->questions[1].firstButton, "Use System First IR");
            EXPECT_EQ (boxes->questions[1].secondButton, "Use User IR");
        }
        const auto cab =
            model().getPreset (0, currentSlot)->getSectionValue (SharedKeys::CAB, SharedKeys::effectCode);
        EXPECT_EQ (cab.getIntValue(), c.cabAfter != 0 ? c.cabAfter : userIr3);
        EXPECT_EQ (whole().state().banks[0][currentSlot], recordOf (*model().getPreset (0, currentSlot)));
    }
}

TEST_F (MainViewPresetFiles, APresetThatNeedsRepairIsStoredOnlyAfterContinue)
{
    // An effect code that makes the import treat the preset as containing error data, while the
    // file itself is still well formed.
    const auto damaged = [] (PresetModel& p)
    { p.getModuleTree (SharedKeys::FX1).setProperty (SharedKeys::effectCode, 999999, nullptr); };
    const auto before = slotName (currentSlot);

    importFile (singleFile (5, damaged), { true, false });
    settle();
    EXPECT_EQ (questionTexts(), juce::StringArray ("Please select a patch file (with a \".prst\" suffix).",
                                                   errorDataQuestion));
    EXPECT_EQ (boxes->questions[1].firstButton, "Continue");
    EXPECT_EQ (slotName (currentSlot), before);
    EXPECT_TRUE (whole().getStoredUploads().empty());
    EXPECT_EQ (view->getTransferState(), MainView::idle);

    importFile (singleFile (5, damaged), { true, true });
    settle();
    EXPECT_EQ (slotName (currentSlot), "From File");
    // The notices were not cleared since the first attempt, so this single entry also shows that
    // declining gave no notice.
    EXPECT_EQ (noticeTexts(), juce::StringArray ("Load success!"));
    EXPECT_EQ (whole().getStoredUploads().size(), 1u);
}

TEST_F (MainViewPresetFiles, ARefusedUploadGivesTheSlotBackAndLeavesTheImportModified)
{
    // A ValueTree is a reference to shared data. Without createCopy this would follow the slot's
    // changes and the comparison below would prove nothing.
    const auto before = model().getPreset (0, currentSlot)->tree.createCopy();

    // The device refuses the preset's last part: it keeps what it had.
    whole().faults().add (TransferStageCodes::storedTailAck, DeviceFault::refuse, 1, 0);
    importFile (singleFile (7), { true });
    settle();
    whole().faults().clearAll();

    EXPECT_EQ (noticeTexts(), juce::StringArray ("Update error!"));
    EXPECT_EQ (view->getTransferState(), MainView::idle);
    EXPECT_TRUE (model().getPreset (0, currentSlot)->tree.isEquivalentTo (before));
    // The edited preset keeps the import although the slot was put back. It no longer equals the
    // stored one, hence the modified mark, and the user can still store it.
    EXPECT_EQ (preset().getStringValue (SharedKeys::ppName), "From File");
    EXPECT_TRUE (preset().modified);
    EXPECT_TRUE (whole().getStoredUploads().empty());
}

TEST_F (MainViewPresetFiles, AllPresetsAreStoredIntoTheirSlotsAndTheirUploadIsAskedForOnce)
{
    // Three presets for slots 4, 0 and 98; the IR list matches the catalogue.
    const auto file = allPresetsFile ({ 4, 0, 98 });

    importFile (file, { true });
    EXPECT_EQ (questionTexts(), juce::StringArray ("Please select a patch file (with a \".prst\" suffix)."));
    // One command for the whole file, not one for each of its three presets.
    EXPECT_EQ (view->count (MainView::startUploadAllCommand), 1);
    for (int slot : { 4, 0, 98 })
        EXPECT_EQ (slotName (slot), "All " + juce::String (slot));
    EXPECT_FALSE (preset().modified);
    // Drops the upload run that the import started, because this test ends without carrying it
    // through to the device.
    view->getUploadAll().reset();
}
TEST_F (MainViewPresetFiles, AnAllPresetsImportWhoseRunIsRefusedKeepsOnlyWhatTheDeviceTook)
{
    const auto nameBefore1 = slotName (1);
    const auto nameBefore2 = slotName (2);
    // The device takes slot 0 and refuses slot 1.
    whole().faults().add (TransferStageCodes::storedTailAck, DeviceFault::refuse, 1, 1);
    importFile (allPresetsFile ({ 0, 1, 2 }), { true });
    // The number of rounds is limited so that a run which never ends fails the check below instead
    // of hanging the test.
    for (int round = 0; round < 5 && view->getUploadAll().isActive(); ++round)
        settle();

    EXPECT_FALSE (view->getUploadAll().isActive());
    // The refusal ends the run with one notice, however many presets were left.
    EXPECT_EQ (noticeTexts(), juce::StringArray ("Update error!"));
    EXPECT_EQ (slotName (0), "All 0") << "the device took it";
    EXPECT_EQ (slotName (1), nameBefore1) << "refused: put back";
    EXPECT_EQ (slotName (2), nameBefore2) << "never sent: put back";
    whole().faults().clearAll();
}
/** Questions shown on the desktop for the player to answer; file choices from the plan (the
    desktop's own file box cannot be driven). */
class DesktopQuestions : public RecordingModalSeam
{
public:
    // The callback goes to the desktop seam, to be called when the player presses a button.
    // Answers set with planQuestionAnswers have no effect here.
    void ask (const Question& question, Answer answer) override
    {
        desktop.ask (question, std::move (answer));
    }
    // Both parts need it: the open boxes belong to the desktop seam, the rest to the recording
    // base class.
    void dismissAll() override
    {
        desktop.dismissAll();
        RecordingModalSeam::dismissAll();
    }

private:
    DesktopModalSeam desktop;
};

/** Questions and menus on the desktop for the player; notices and file choices recorded and
    planned as the recording seam does. */
class DesktopQuestionsAndMenus : public DesktopQuestions
{
public:
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   MenuChoice choice) override
    {
        desktop.showMenu (menu, options, std::move (choice));
    }
    void dismissAll() override
    {
        desktop.dismissAll();
        DesktopQuestions::dismissAll();
    }

private:
    // Separate from the private member of the same name in the base class. Menus live in this one
    // and questions in the other, which is why dismissAll() has to clear both.
    DesktopModalSeam desktop;
};

/** A spot of the button that takes the pointer (a picture button takes it only where its picture
    is drawn). */
InputDriver::Spot spotOf (juce::Button& button)
{
    // Searches from the middle row down and returns the first hit: a button 30 pixels high is
    // tried in rows 15 to 29.
    for (int y = button.getHeight() / 2; y < button.getHeight(); ++y)
        for (int x = 0; x < button.getWidth(); ++x)
        {
            // Half a pixel is added to aim at the centre of the pixel and not at its edge.
            const juce::Point<float> spot ((float) x + 0.5f, (float) y + 0.5f);
            if (InputDriver::componentAt (button, spot) == &button)
                return spot;
        }
    // No pixel in the lower half takes the pointer, so the result is a default Spot.
    return {};
}

TEST_F (MainViewPresetFiles, PlayerExportsTheUserBankAndImportsItBackIntoTheDevice)
{
    // Plans and notices of this test are read from this seam and not from the fixture's boxes.
    DesktopQuestionsAndMenus seam;
    InputDriver player;
    auto& bar = view->getPresetTable().getControllerBar();
    auto* exportButton = &bar.getExportButton();
    auto* importButton = &bar.getImportButton();
    ASSERT_NE (exportButton, nullptr);
    ASSERT_NE (importButton, nullptr);
    const auto file = folder.getChildFile ("bank.prst");

    // Export all: the menu, the question, the file.
    seam.planFileChoices ({ file });
    player.click (*exportButton, spotOf (*exportButton));
    ASSERT_NE (player.openMenu(), nullptr);
    EXPECT_EQ (player.menuItemTexts(), juce::StringArray ({ "Export One Patch", "Export All Patches" }));
    ASSERT_TRUE (player.clickMenuItem ("Export All Patches"));
    // The button is looked up by its translated text, as the box shows it. The pointer is good
    // only while that box is open, so it is fetched again for the import's question.
    auto* ok = InputDriver::findInModal (TRANS ("OK"));
    ASSERT_NE (ok, nullptr);
    player.click (*ok);
    settle();
    ASSERT_EQ (seam.notices.size(), 1u);
    EXPECT_EQ (seam.notices[0].message, "Export Success");
    ASSERT_TRUE (file.existsAsFile());

    // The device's bank changes behind the editor's back; the import puts the exported one back.
    const auto exported = whole().state().banks[0];
    // Each slot gets the record of slot 50, which itself stays as it is.
    for (auto& stored : whole().state().banks[0])
        stored = whole().state().banks[0][50];
    // Only uploads made from here on count; the difference at the end must be 99, one for each
    // slot.
    const auto uploadsBefore = whole().getStoredUploads().size();

    seam.planFileChoices ({ file });
    player.click (*importButton, spotOf (*importButton));
    ok = InputDriver::findInModal (TRANS ("OK"));
    ASSERT_NE (ok, nullptr);
    player.click (*ok);
    // Waits for both the end of the run and the second notice, the first being the export's, but
    // for five rounds at most.
    for (int round = 0; round < 5 && (view->getUploadAll().isActive() || seam.notices.size() < 2); ++round)
        settle();

    EXPECT_FALSE (view->getUploadAll().isActive());
    ASSERT_EQ (seam.notices.size(), 2u);
    EXPECT_EQ (seam.notices[1].message, "Load success!");
    EXPECT_TRUE (seam.questions.empty()) << "the user IR list matched: no question";
    EXPECT_EQ (whole().getStoredUploads().size() - uploadsBefore, 99u);
    for (int slot = 0; slot < 99; ++slot)
        EXPECT_EQ (whole().state().banks[0][(size_t) slot], exported[(size_t) slot]) << slot;
}

// Repeats the test below for each screen case; scale and language come from the parameter through
// the fixture's hooks.
class PresetFileScreens : public MainViewPresetFiles, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    float scale() const override { return GetParam().scale; }
    std::optional<UiLanguage> language() const override { return GetParam().language; }
};

TEST_P (PresetFileScreens, TheUserIrQuestionOverTheMainView)
{
    // The checksum is 777 on both sides and only the name differs from the file's "Other Room",
    // which is enough to raise the question.
    auto& entry = catalogueEntry (userIr3);
    entry.name = "Room Three";
    entry.irChecksum = 777;
    const auto file = singleFile (currentSlot,
                                  [] (PresetModel& p)
                                  {
                                      p.tree.setProperty (SharedKeys::ppIRNum, userIr3, nullptr);
                                      p.tree.setProperty (SharedKeys::ppIRName, "Other Room", nullptr);
                                      p.tree.setProperty (SharedKeys::ppIRCRC, 777, nullptr);
                                  });
    DesktopQuestions seam;
    seam.planFileChoices ({ file });
    InputDriver player;

    view->importPresetFile();
    player.settle();
    auto* ok = InputDriver::findInModal (TRANS ("OK"));
    ASSERT_NE (ok, nullptr) << "the file question";
    player.click (*ok);
    player.settle();
    // Found by its text in the case's language, so a missing translation on the button would make
    // the lookup fail.
    auto* userIr = InputDriver::findInModal (TRANS ("Use User IR"));
    ASSERT_NE (userIr, nullptr) << "the user IR question";
    EXPECT_NE (InputDriver::findInModal (TRANS ("Use System First IR")), nullptr);
    // Taken while the question is still open, so it must come before the click. The case name in
    // the file name keeps one case from replacing another's picture.
    EXPECT_TRUE (
        host->screenshotWithOverhang ("preset-import-ir-question-" + caseName (GetParam())).existsAsFile());

    player.click (*userIr);
    settle();
    EXPECT_EQ (slotName (currentSlot), "From File");
    EXPECT_EQ (whole().getStoredUploads().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, PresetFileScreens, everyScreenCase(), screenCaseTestName);
} // namespace
