// The "Load IR" window as the player meets it, against the whole emulated device: picking a slot,
// typing a WAV file's path and loading it; the file checks before anything is sent; the window
// going away under its progress bar.
#include "app/LoadIRWindow.h"
#include "app/MainView.h"
#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "import/SelectIRFile.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "support/EditorWorld.h"
#include "support/ModalSteps.h"
#include "support/RecordingModalSeam.h"
#include "views/ProgressThread.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace
{
constexpr int irBase = ConstVar::userIrCodeBase;

juce::File testFolder()
{
    auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("strovane-ir-dialog");
    folder.createDirectory();
    return folder;
}

/** A 24-bit 44.1 kHz mono WAV of `samples` samples, sample i = (i + 1) / 1000. */
juce::File writeWav (const juce::String& fileName, int samples = 100)
{
    auto file = testFolder().getChildFile (fileName);
    file.deleteFile();
    juce::AudioBuffer<float> buffer (1, samples);
    for (int i = 0; i < samples; ++i)
        buffer.setSample (0, i, (float) (i + 1) / 1000.0f);
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, samples);
    return file;
}

TEST (SelectIRFileRules, SlotButtonTakesOnlyADeviceSlotFromTheCabCode)
{
    const struct
    {
        juce::int64 code;
        const char* text;
    } cases[] = {
        { irBase + 4, "5" },  { irBase, "1" },     { irBase + 19, "20" },
        { irBase + 20, "1" }, { irBase - 1, "1" }, { 0x7FFFFFFF, "1" },
        { 0, "1" },           { 0x0F000002, "1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SelectIRFile::slotTextFor ((int) c.code), c.text) << c.code;
}

TEST (SelectIRFileRules, FileNameMayHoldOnlyCharactersUpTo0x7F)
{
    EXPECT_TRUE (SelectIRFile::hasPlainFileName ("/tmp/Room A~1.wav"));
    EXPECT_TRUE (SelectIRFile::hasPlainFileName (juce::String::fromUTF8 ("/tmp/\xc3\x9c/room.wav")))
        << "only the file name counts";
    EXPECT_FALSE (SelectIRFile::hasPlainFileName (juce::String::fromUTF8 ("/tmp/\xc3\x9c"
                                                                          "ber.wav")));
    EXPECT_FALSE (SelectIRFile::hasPlainFileName (juce::String::fromUTF8 ("/tmp/a\xe5\xae\xa4.wav")));
}

class LoadIRDialog : public ::testing::Test
{
public:
    LoadIRDialog()
        : editor (EditorWorld::Options { 1.0f, UiLanguage::english, std::nullopt })
    {
        editor.connectAndSync();
    }

    MainView& view() { return *editor.main().getMainView(); }
    InputDriver& player() { return editor.player; }
    PresetModel& preset() { return *PresetManager::getInstance()->getCurrentPreset(); }
    AlgorithmModel* entryOf (int code)
    {
        return DataManager::getInstance()->findAlgorithmByCode (SharedKeys::CAB, code);
    }

    /** The device's replies and the editor's messages until `done`, or false after 20 s. */
    bool exchangeUntil (const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            editor.pump();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    /** Types a path into the file box the player's way: click, select all, type, Return. */
    void typePath (SelectIRFile& dialog, const juce::File& file)
    {
        auto* combo = dialog.getFileBox().getChildComponent (0);
        ASSERT_NE (combo, nullptr);
        player().click (*combo);
        player().pressKey ('a', juce::ModifierKeys::ctrlModifier);
        player().type (file.getFullPathName());
        player().pressKey (juce::KeyPress::returnKey);
        player().settle();
    }

    bool told (const juce::String& text) const
    {
        for (const auto& notice : boxes.notices)
            if (notice.message == text)
                return true;
        return false;
    }

    EditorWorld editor;
    RecordingModalSeam boxes;
};

TEST_F (LoadIRDialog, PlayerLoadsAFileIntoSlot4AndASyncReadsItsNameBack)
{
    constexpr int slot = 3; // the button's "4"
    const auto file = writeWav ("Cathedral Hall Large.wav");
    preset().setModuleValue (SharedKeys::CAB, SharedKeys::effectCode, juce::String (irBase + slot));
    boxes.planMenuChoices ({ 4 });

    bool closedByLoad = false;
    ModalSteps steps;
    steps.then (
        [&] (juce::Component& window)
        {
            auto* irWindow = dynamic_cast<LoadIRWindow*> (&window);
            ASSERT_NE (irWindow, nullptr);
            auto* dialog = dynamic_cast<SelectIRFile*> (irWindow->getContentComponent());
            ASSERT_NE (dialog, nullptr);
            dialog->getEngine().setTimeOutPeriod (600000);
            EXPECT_EQ (dialog->getSlotButton().getButtonText(), "4");
            player().click (dialog->getSlotButton());
            ASSERT_EQ (boxes.menus.size(), 1u);
            EXPECT_EQ (boxes.menus[0].texts.size(), 15);
            EXPECT_EQ (dialog->getSlotButton().getButtonText(), "4");

            EXPECT_FALSE (dialog->getLoadButton().isVisible());
            typePath (*dialog, file);
            ASSERT_TRUE (exchangeUntil ([&] { return dialog->getLoadButton().isVisible(); }));
            player().click (dialog->getLoadButton());
            juce::Component::SafePointer<juce::Component> alive (&window);
            EXPECT_TRUE (exchangeUntil ([&] { return alive == nullptr; })) << "onLoaded closes the window";
            closedByLoad = alive == nullptr;
        });
    auto& cabCell = *view().getStrip().getCell (ModuleIndex::CAB);
    player().click (cabCell, cabCell.iconArea().getCentre().toFloat());
    player().settle();
    player().click (*view().getButton ("import_ir"));
    EXPECT_TRUE (steps.allRan());
    ASSERT_TRUE (closedByLoad);
    EXPECT_TRUE (editor.waitForProgressWindowsToEnd());

    EXPECT_TRUE (told (TRANS ("Load success!")));
    EXPECT_EQ (view().getTransferState(), MainView::idle);
    const auto& stored = editor.device().state().userIrs[(size_t) slot];
    ASSERT_EQ (stored.image.size(), 4128u);
    EXPECT_EQ (stored.uploadsCompleted, 1);
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (stored.image.data()), 16), "Cathedral Hall L");
    EXPECT_NE (stored.image[32] | stored.image[33], 0) << "the samples arrived";
    ASSERT_NE (entryOf (irBase + slot), nullptr);
    EXPECT_EQ (entryOf (irBase + slot)->name, "Cathedral Hall L");

    editor.unplugUntilSearching();
    editor.plug();
    editor.pump();
    ASSERT_NE (entryOf (irBase + slot), nullptr);
    EXPECT_EQ (entryOf (irBase + slot)->name, "Cathedral Hall L") << "read back from the device";
}

TEST_F (LoadIRDialog, FileChecksComeBeforeAnythingIsSentAndTheWindowTakesItsBarAlong)
{
    const auto capitals = writeWav ("Room.WAV");
    const auto umlaut = writeWav (juce::String::fromUTF8 ("\xc3\x9c"
                                                          "berraum.wav"));
    const auto good = writeWav ("Plate.wav");
    int sentAtClose = -1;

    ModalSteps steps;
    steps.then (
        [&] (juce::Component& window)
        {
            auto& dialog =
                *dynamic_cast<SelectIRFile*> (dynamic_cast<LoadIRWindow&> (window).getContentComponent());
            dialog.getEngine().setTimeOutPeriod (600000);

            typePath (dialog, capitals);
            ASSERT_TRUE (exchangeUntil (
                [&]
                { return dialog.getFileBox().getRecentlyUsedFilenames()[0] == capitals.getFullPathName(); }));
            EXPECT_FALSE (dialog.getLoadButton().isVisible()) << "the extension test is case-sensitive";
            {
                auto settings = openSettings();
                EXPECT_EQ (settings->getUserSettings()->getValue (SelectIRFile::folderKey),
                           capitals.getFullPathName());
            }

            typePath (dialog, umlaut);
            ASSERT_TRUE (exchangeUntil ([&] { return dialog.getLoadButton().isVisible(); }));
            player().click (dialog.getLoadButton());
            EXPECT_TRUE (
                told (TRANS ("Input contains illegal characters, Please enter a maximum of 16 English "
                             "letters, 0-9 digits or symbols")));
            EXPECT_FALSE (dialog.getLoadButton().isVisible());
            EXPECT_EQ (dialog.getProgress(), nullptr);

            typePath (dialog, good);
            ASSERT_TRUE (exchangeUntil ([&] { return dialog.getLoadButton().isVisible(); }));
            player().click (dialog.getLoadButton());
            ASSERT_NE (dialog.getProgress(), nullptr);
            EXPECT_EQ (ProgressThread::getLiveCount(), 1);
            // The device goes away mid-transfer: the tool windows go, the bar with them, at once.
            view().closeToolWindows();
            EXPECT_EQ (ProgressThread::getLiveCount(), 0);
            sentAtClose = editor.received (0x12001002);
        });
    view().showLoadIRWindow();
    EXPECT_TRUE (steps.allRan());
    player().settle();
    EXPECT_EQ (ProgressThread::getLiveCount(), 0);
    editor.pump();
    EXPECT_EQ (editor.received (0x12001002), sentAtClose) << "nothing is sent once the window has gone";
    EXPECT_FALSE (told (TRANS ("Update error!")));
}
} // namespace
