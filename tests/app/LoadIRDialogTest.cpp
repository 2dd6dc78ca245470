// The "Load IR" window as the player meets it, against the whole emulated device: picking a slot,
// typing or dropping a file and loading it; the file checks before anything is sent; reading a long
// file under the progress window and cancelling it; the upload's failures and what a success leaves
// in the catalogue and the current preset; the window going away under its progress bar.
#include "app/LoadIRWindow.h"
#include "app/MainView.h"
#include "device/link/LinkMachine.h"
#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "import/SelectIRFile.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "support/ImportDialogWorld.h"
#include "support/ModalSteps.h"
#include "support/ProgressWindowProbe.h"
#include "support/ScreenCase.h"
#include "views/ProgressThread.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace
{
constexpr int irBase = ConstVar::userIrCodeBase;
constexpr juce::uint32 irData = 0x12001002;
constexpr int packetCount = 295;
// Long enough that only the expiries a test fires count.
constexpr int testTimeOutMs = 600000;

/** A mono WAV written by the framework's writer: `samples` samples at `rate` Hz and `bits` bits,
    sample i = (i + 1) / 1000 for the first 1000, silence after them, written a second at a time. */
juce::File writeWav (const juce::File& file, juce::int64 samples = 100, double rate = 44100.0, int bits = 24)
{
    // A JUCE FileOutputStream appends to an existing file, so an old file of the same name has to
    // go first.
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::FileOutputStream (file), rate, 1, bits, {}, 0));
    if (writer == nullptr)
        return {};
    // One second per block keeps the buffer small for long files: 700 samples at 44100 Hz take one
    // block with a count of 700, while ten minutes at 192 kHz take 600 full blocks.
    const auto block = (int) rate;
    juce::AudioBuffer<float> buffer (1, block);
    for (juce::int64 start = 0; start < samples; start += block)
    {
        const auto count = (int) juce::jmin ((juce::int64) block, samples - start);
        buffer.clear();
        // Sample 0 becomes 0.001 and sample 999 becomes 1.0. The test on start + i leaves later
        // samples at the zero that clear() has just written.
        for (int i = 0; i < count && start + i < 1000; ++i)
            buffer.setSample (0, i, (float) (start + i + 1) / 1000.0f);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, count))
            return {};
    }
    // The writer is destroyed as the function returns, which completes the WAV header before a
    // caller opens the file. Failures above return an empty File, for which existsAsFile() is
    // false.
    return file;
}

/** (slot + the sum of every nibble of the image) mod 256, from what the device holds. */
int checksumOfImage (int slot, const Bytes& image)
{
    // The sum starts at the slot counted from zero, and the mask keeps its low eight bits. For
    // slot 6 and the bytes 0x12 and 0xFF it is 6 + 1 + 2 + 15 + 15 = 39.
    int sum = slot;
    for (auto byte : image)
        sum += (byte >> 4) + (byte & 0x0F);
    return sum & 0xFF;
}

/** Laid over a component, it is painted whenever the component is. */
struct PaintCounter : juce::Component
{
    // Mouse clicks pass through to the component below, so laying the counter over it does not
    // change how it reacts.
    PaintCounter() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

TEST (SelectIRFileRules, SlotButtonTakesOnlyADeviceSlotFromTheCabCode)
{
    // Codes from irBase to irBase + 19 give the texts "1" to "20". The neighbours on both sides,
    // irBase - 1 and irBase + 20, and codes far outside the range fall back to "1".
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
    // The literal is split after \x9c because a hex escape takes in as many hex digits as follow
    // it: the "be" of "ber" would otherwise become part of the escape.
    EXPECT_FALSE (SelectIRFile::hasPlainFileName (juce::String::fromUTF8 ("/tmp/\xc3\x9c"
                                                                          "ber.wav")));
    EXPECT_FALSE (SelectIRFile::hasPlainFileName (juce::String::fromUTF8 ("/tmp/a\xe5\xae\xa4.wav")));
}

/** The editor in its window against the emulated device, with what the player does in the dialog. */
class DialogWorld : public ImportDialogWorld
{
public:
    explicit DialogWorld (EditorWorld::Options options)
        : ImportDialogWorld (options, "ir-dialog")
    {
    }

    /** The whole sync, which asks the device about its IR slots with the packets' command. */
    void connect()
    {
        editor.connectAndSync();
        // The sync already uses this command, so its frames are taken as the baseline here;
        // without it packetsReceived() would count them as upload packets.
        framesBefore = editor.received (irData);
    }

    /** IR packets the device received since the sync. */
    int packetsReceived() const { return editor.received (irData) - framesBefore; }

    // Takes the full code, irBase plus the slot counted from zero, not the number on the button.
    // Callers check the result for null before using it.
    AlgorithmModel* entryOf (int code)
    {
        return DataManager::getInstance()->findAlgorithmByCode (SharedKeys::CAB, code);
    }

    /** The file of that name in this test's own folder, written as writeWav does. */
    juce::File wavFile (const juce::String& fileName, juce::int64 samples = 100, double rate = 44100.0,
                        int bits = 24)
    {
        return writeWav (folder.getChildFile (fileName), samples, rate, bits);
    }

    // Gives null for a window of another kind, such as a progress box, so a step can assert that
    // it was handed the window it expects.
    static SelectIRFile* dialogIn (juce::Component& window)
    {
        auto* irWindow = dynamic_cast<LoadIRWindow*> (&window);
        return irWindow != nullptr ? dynamic_cast<SelectIRFile*> (irWindow->getContentComponent()) : nullptr;
    }

    void typePath (SelectIRFile& dialog, const juce::File& file)
    {
        ImportDialogWorld::typePath (dialog.getFileBox(), file);
    }

    /** A file dropped on the file box where the player lets go of it: the desktop hands the drop
        to the window. */
    bool drop (SelectIRFile& dialog, const juce::File& file)
    {
        auto& box = dialog.getFileBox();
        auto* peer = box.getPeer();
        if (peer == nullptr)
            return false;
        juce::ComponentPeer::DragInfo info;
        info.files.add (file.getFullPathName());
        // The drop position is in the coordinates of the peer's component, so the centre of the
        // file box is converted to them. JUCE finds the drop target from this point.
        info.position = peer->getComponent().getLocalPoint (&box, box.getLocalBounds().getCentre());
        peer->handleDragMove (info);
        const bool taken = peer->handleDragDrop (info);
        // JUCE delivers the dropped files in a posted message, after handleDragDrop() has
        // returned. Settling lets that message run, so callers can look at the file box straight
        // away.
        player().settle();
        return taken;
    }

    // The slot is counted from one, as on the button, while irBase offsets and the device's
    // userIrs count from zero; callers therefore pass slot + 1.
    void pickSlot (SelectIRFile& dialog, int slot)
    {
        ImportDialogWorld::pickSlot (dialog.getSlotButton(), slot, SelectIRFile::menuSlotCount);
    }

    /** Chooses the file and presses Load. */
    void load (SelectIRFile& dialog, const juce::File& file)
    {
        typePath (dialog, file);
        // Load is shown in answer to the typed path, some messages later, so the click has to wait
        // for it. A failed assertion leaves this helper alone, and the calling step goes on.
        ASSERT_TRUE (exchangeUntil ([&] { return dialog.getLoadButton().isVisible(); }));
        player().click (dialog.getLoadButton());
    }

    /** The first step of an upload: the dialog found in its window, its time-out set, the file
        loaded. */
    ModalSteps::Step loadingStep (const juce::File& file, SelectIRFile*& dialog,
                                  juce::Component::SafePointer<juce::Component>& irWindow)
    {
        // The file is captured by value, but dialog and irWindow by reference: the step runs later
        // and fills them in for the steps after it. Both variables must therefore outlive the run
        // of the steps.
        return [this, file, &dialog, &irWindow] (juce::Component& window)
        {
            dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            irWindow = &window;
            // With ten minutes on the engine's timer, time-outs come from expire() and not from a
            // slow machine, which keeps the packet counts exact.
            dialog->getEngine().setTimeOutPeriod (testTimeOutMs);
            load (*dialog, file);
        };
    }

    /** Timer 6 runs out once, and what follows it. */
    void expire (SelectIRFile& dialog)
    {
        // The engine's callback is called directly instead of waiting for its timer. The pump
        // afterwards carries a resend to the device, so packetsReceived() is up to date on return.
        dialog.getEngine().timerCallback (LoadIRFile::timerId);
        editor.pump();
    }

    int framesBefore = 0;
};

class LoadIRDialog : public ::testing::Test, public DialogWorld
{
public:
    LoadIRDialog()
        : DialogWorld (EditorWorld::Options { 1.0f, UiLanguage::english, std::nullopt })
    {
    }

    // Connecting first puts the device's catalogue in place and sets the packet baseline before a
    // test body runs.
    void SetUp() override { connect(); }
};

TEST_F (LoadIRDialog, PlayerLoadsAFileIntoSlot4AndASyncReadsItsNameBack)
{
    constexpr int slot = 3; // the button's "4"
    const auto file = wavFile ("Cathedral Hall Large.wav");
    // The preset's cab code decides which slot the dialog opens on: irBase + 1 is the second slot,
    // so its button must read "2".
    preset().setModuleValue (SharedKeys::CAB, SharedKeys::effectCode, juce::String (irBase + 1));

    bool closedByLoad = false;
    ModalSteps steps;
    // Steps are queued before the clicks because they run while the window is open: allRan() is
    // asked as soon as the click that opens it has returned.
    steps.then (
        [&] (juce::Component& window)
        {
            auto* dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            dialog->getEngine().setTimeOutPeriod (testTimeOutMs);
            EXPECT_EQ (dialog->getSlotButton().getButtonText(), "2") << "the preset's slot";
            pickSlot (*dialog, slot + 1);

            EXPECT_FALSE (dialog->getLoadButton().isVisible());
            load (*dialog, file);
            // The SafePointer turns null when the window is deleted, so the wait can watch for the
            // closing without touching a dead window.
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
    // The progress window may outlive the dialog for a moment, so the test waits until none is
    // left before it looks at the results.
    EXPECT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 0; }));

    EXPECT_TRUE (told (TRANS ("Load success!")));
    EXPECT_EQ (view().getTransferState(), MainView::idle);
    const auto& stored = editor.device().state().userIrs[(size_t) slot];
    ASSERT_EQ (stored.image.size(), 4128u);
    EXPECT_EQ (stored.uploadsCompleted, 1);
    // The name fills the first 16 bytes of the image, and the file name is cut to fit: "Cathedral
    // Hall Large" becomes "Cathedral Hall L". The length is given because the bytes need not end
    // in a zero.
    EXPECT_EQ (juce::String (reinterpret_cast<const char*> (stored.image.data()), 16), "Cathedral Hall L");
    EXPECT_NE (stored.image[32] | stored.image[33], 0) << "the samples arrived";
    ASSERT_NE (entryOf (irBase + slot), nullptr);
    EXPECT_EQ (entryOf (irBase + slot)->name, "Cathedral Hall L");

    // The catalogue entry was already renamed by the upload. Unplugging and plugging in again runs
    // a new sync, so the second check sees a name that came from the device.
    editor.unplugUntilSearching();
    editor.plug();
    editor.pump();
    ASSERT_NE (entryOf (irBase + slot), nullptr);
    EXPECT_EQ (entryOf (irBase + slot)->name, "Cathedral Hall L") << "read back from the device";
}

// Both passes load the same file into slot 6, counted from zero. They differ in the slot the
// edited preset refers to: with slot 2 the stored preset must stay as it was and the edit pending,
// with slot 6 the edit must be written to the stored preset.
TEST_F (LoadIRDialog, ASuccessKeepsTheEnginesChecksumAndCommitsOnlyAPresetUsingTheSlot)
{
    constexpr int slot = 6; // the button's "7"
    const auto file = wavFile ("Oak Room.wav", 700);
    const struct
    {
        const char* what;
        int presetSlot;
        bool committed;
    } cases[] = {
        { "the current preset uses another slot", 2, false },
        { "the current preset uses the slot", slot, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int presetCode = irBase + c.presetSlot;
        preset().setModuleValue (SharedKeys::CAB, SharedKeys::effectCode, juce::String (presetCode));
        // The edit has to be pending and the stored preset has to hold another code beforehand;
        // otherwise the comparisons at the end of the pass could hold without any commit.
        ASSERT_TRUE (preset().modified);
        auto* stored = PresetManager::getInstance()->getPreset (0, preset().getIntValue (SharedKeys::ppID));
        ASSERT_NE (stored, nullptr);
        ASSERT_NE (stored->getSectionValue (SharedKeys::CAB, SharedKeys::effectCode).getIntValue(),
                   presetCode);
        ASSERT_NE (entryOf (irBase + slot), nullptr);
        // A checksum lies between 0 and 255, so -1 cannot be mistaken for one. The reset, and the
        // clearing of the notices below, keep the first pass from satisfying the checks of the
        // second.
        entryOf (irBase + slot)->irChecksum = -1;
        boxes.notices.clear();

        int enginesChecksum = -1;
        ModalSteps steps;
        steps.then (
            [&] (juce::Component& window)
            {
                auto* dialog = dialogIn (window);
                ASSERT_NE (dialog, nullptr);
                dialog->getEngine().setTimeOutPeriod (testTimeOutMs);
                EXPECT_EQ (dialog->getSlotButton().getButtonText(), juce::String (c.presetSlot + 1));
                // In the second pass the dialog already opens on the wanted slot, with "7" on its
                // button, so there is nothing to pick.
                if (c.presetSlot != slot)
                    pickSlot (*dialog, slot + 1);
                // The window's own callback closes it, engine and all: its checksum is read first.
                dialog->onLoaded = [dialog, &enginesChecksum, closeWindow = dialog->onLoaded]
                {
                    enginesChecksum = dialog->getEngine().getChecksum();
                    closeWindow();
                };
                load (*dialog, file);
                juce::Component::SafePointer<juce::Component> alive (&window);
                EXPECT_TRUE (exchangeUntil ([&] { return alive == nullptr; }));
            });
        view().showLoadIRWindow();
        EXPECT_TRUE (steps.allRan());
        EXPECT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 0; }));
        ASSERT_TRUE (told (TRANS ("Load success!")));

        const auto& image = editor.device().state().userIrs[(size_t) slot].image;
        ASSERT_EQ (image.size(), 4128u);
        // The expected value is computed from the bytes the device stored, so a packet lost or
        // altered on the way would show up here as well as a wrong sum in the engine.
        EXPECT_EQ (enginesChecksum, checksumOfImage (slot, image))
            << "the engine's, of what the device holds";
        EXPECT_EQ (entryOf (irBase + slot)->irChecksum, enginesChecksum);
        // Equality with c.committed tests both directions: the stored code must match after a
        // commit and must still differ without one. The modified flag below has to be the
        // opposite.
        EXPECT_EQ (stored->getSectionValue (SharedKeys::CAB, SharedKeys::effectCode).getIntValue() ==
                       presetCode,
                   c.committed);
        EXPECT_EQ (preset().modified, ! c.committed);
    }
}

TEST_F (LoadIRDialog, ALongFileIsReadOnTheWorkerUnderAMovingBarAndItsCancelSendsNothing)
{
    // Ten minutes at 192 kHz: seconds of reading and resampling to 44.1 kHz.
    const auto file = wavFile ("Ten Minutes.wav", 600 * 192000, 192000.0, 16);
    // The file holds 115,200,000 samples of two bytes, about 230 MB. If writing it fails, for
    // instance on a full disk, wavFile() returns an empty File and the test stops here.
    ASSERT_TRUE (file.existsAsFile());

    SelectIRFile* dialog = nullptr;
    juce::Component::SafePointer<juce::Component> irWindow;
    int paintsWhileReading = 0;
    ModalSteps steps (240000);
    steps
        .then (
            [&] (juce::Component& window)
            {
                dialog = dialogIn (window);
                ASSERT_NE (dialog, nullptr);
                irWindow = &window;
                load (*dialog, file);
                EXPECT_TRUE (dialog->isReading()) << "Load returns while the file is read";
            })
        .then (
            [&] (juce::Component& window)
            {
                ASSERT_NE (dialog, nullptr);
                ASSERT_NE (dialog->getProgress(), nullptr);
                auto& box = *dialog->getProgress()->getAlertWindow();
                EXPECT_EQ (&window, &box);
                auto* bar = ProgressWindowProbe::barOf (box);
                ASSERT_NE (bar, nullptr);
                {
                    // A read on the message thread would hold every repaint until it ended.
                    PaintCounter counter;
                    bar->addAndMakeVisible (counter);
                    counter.setBounds (bar->getLocalBounds());
                    // The wait ends at five paints or at the end of the read, whichever comes
                    // first. The isReading() check below tells them apart: the paints count as
                    // proof just while the worker is still busy.
                    exchangeUntil ([&] { return counter.paints >= 5 || ! dialog->isReading(); }, 120000);
                    paintsWhileReading = counter.paints;
                    EXPECT_TRUE (dialog->isReading()) << "the bar moved while the file was read";
                    // A value outside 0 to 1 makes a JUCE progress bar show endless motion, which
                    // suits a read whose progress is not reported.
                    EXPECT_EQ (ProgressWindowProbe::barValue (box), -1.0);
                    EXPECT_EQ (ProgressWindowProbe::statusLine (box).trim(), "");
                    bar->removeChildComponent (&counter);
                }

                cancelProgress();
                EXPECT_TRUE (dialog->getLoadButton().isVisible());
                // Cancel gives the Load button back at once, but the worker may still be reading.
                // The test waits for it to finish and then pumps, so a late result would have its
                // chance to start an upload before the packets are counted.
                ASSERT_TRUE (exchangeUntil ([&] { return ! dialog->isReaderBusy(); }, 180000));
                editor.pump();
                EXPECT_EQ (packetsReceived(), 0) << "the read ended after the Cancel";
                EXPECT_TRUE (boxes.notices.empty());
                EXPECT_TRUE (dialog->getLoadButton().isVisible());
                EXPECT_EQ (dialog->getProgress(), nullptr);
                close (irWindow);
            });
    view().showLoadIRWindow();
    EXPECT_TRUE (steps.allRan());
    EXPECT_GE (paintsWhileReading, 5);
    // Removed at once because of its size.
    file.deleteFile();
}

TEST_F (LoadIRDialog, ACancelledUploadEndsSilentlyAndTheNextLoadsFailureIsShown)
{
    const auto file = wavFile ("Plate.wav");
    // Packets 0 to 11 are answered, packet 12 is not.
    editor.device().faults().add (irData, DeviceFault::silent, 1, 12);

    SelectIRFile* dialog = nullptr;
    juce::Component::SafePointer<juce::Component> irWindow;
    ModalSteps steps;
    steps.then (loadingStep (file, dialog, irWindow))
        .then (
            [&] (juce::Component&)
            {
                ASSERT_NE (dialog, nullptr);
                // Thirteen packets, numbers 0 to 12, have gone out by the time the upload hangs,
                // and the engine's index stays on the unanswered one.
                ASSERT_TRUE (exchangeUntil ([&] { return packetsReceived() == 13; }));
                EXPECT_EQ (dialog->getEngine().getIndex(), 12);
                cancelProgress();
                EXPECT_TRUE (dialog->isCancelled());
                // A running upload answers three expiries with a resend and then reports a
                // failure. Five expiries would therefore bring out both if the cancelled transfer
                // were still alive.
                for (int expiry = 0; expiry < 5; ++expiry)
                    expire (*dialog);
                EXPECT_EQ (packetsReceived(), 13) << "nothing more after the Cancel";
                EXPECT_TRUE (boxes.notices.empty()) << "the abandoned transfer ends untold";
                ASSERT_TRUE (dialog->getLoadButton().isVisible());

                // The next upload: packets 0 to 2 are answered, then the device falls silent.
                editor.device().faults().add (irData, DeviceFault::silent, FaultPlan::always, 3);
                player().click (dialog->getLoadButton());
                EXPECT_FALSE (dialog->isCancelled()) << "the mark goes with the next Load";
                // The second upload starts again from packet 0. It sends packets 0 to 3 and waits
                // for the answer to the last, which makes 13 + 4 = 17 since the sync.
                ASSERT_TRUE (exchangeUntil ([&] { return packetsReceived() == 13 + 4; }));
                // The loop stops once the failure is told; the limit of eight keeps it from
                // running forever if the message never comes.
                for (int expiry = 0; expiry < 8 && ! told (TRANS ("Update error!")); ++expiry)
                    expire (*dialog);
                EXPECT_TRUE (told (TRANS ("Update error!")));
                // The three resends of packet 3 bring the total to 20.
                EXPECT_EQ (packetsReceived(), 13 + 4 + 3) << "three resends, then the failure";
                EXPECT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 0; }));
                EXPECT_TRUE (dialog->getLoadButton().isVisible());
                close (irWindow);
            });
    view().showLoadIRWindow();
    EXPECT_TRUE (steps.allRan());
    // The one notice is the failure of the second upload; the cancelled one must not have added
    // its own.
    EXPECT_EQ (boxes.notices.size(), 1u);
}

// Load's visibility is not withdrawn by a dropped file of the wrong kind, so the refusal has to
// come from reading the file. A WAV path is typed first to bring the button up, and the text file
// is then dropped over it.
TEST_F (LoadIRDialog, ADroppedTextFileNeverShowsLoadAndLoadingItIsRefused)
{
    const auto text = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("notes"));
    const auto wav = wavFile ("Plate.wav");

    ModalSteps steps;
    steps.then (
        [&] (juce::Component& window)
        {
            auto* dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            EXPECT_TRUE (drop (*dialog, text));
            EXPECT_EQ (dialog->getFileBox().getCurrentFile(), text);
            EXPECT_FALSE (dialog->getLoadButton().isVisible()) << "a fresh dialog";

            typePath (*dialog, wav);
            ASSERT_TRUE (exchangeUntil ([&] { return dialog->getLoadButton().isVisible(); }));
            EXPECT_TRUE (drop (*dialog, text));
            EXPECT_EQ (dialog->getFileBox().getCurrentFile(), text);
            EXPECT_TRUE (dialog->getLoadButton().isVisible()) << "left as it was";
            EXPECT_TRUE (boxes.notices.empty());

            player().click (dialog->getLoadButton());
            EXPECT_TRUE (exchangeUntil ([&] { return told (TRANS ("Wrong Wav file!")); }));
            // The refused file's progress window closes after the notice, so its end is awaited
            // before the button and the packet count are checked.
            EXPECT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 0; }));
            EXPECT_TRUE (dialog->getLoadButton().isVisible());
            EXPECT_EQ (packetsReceived(), 0);
            close (&window);
        });
    view().showLoadIRWindow();
    EXPECT_TRUE (steps.allRan());
    EXPECT_EQ (boxes.notices.size(), 1u);
}

TEST_F (LoadIRDialog, AnOldProgressWindowsEndLeavesTheNextLoadsUploadAlone)
{
    const auto text = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("notes"));
    const auto wav = wavFile ("Plate.wav");
    // The device answers no upload packet at all, which holds the second load at its first packet
    // while the old progress window goes away.
    editor.device().faults().add (irData, DeviceFault::silent, FaultPlan::always, 0);

    SelectIRFile* dialog = nullptr;
    ProgressThread* second = nullptr;
    int windowsAtSecondLoad = 0;
    // Load the good file as the refusal is told, while the refused file's window is still on its
    // way out (and modal: the file is set as a drop would set it).
    boxes.onNextNotice = [&]
    {
        // Counted before the second load creates its own window, so a 1 here means that the
        // refused file's window was still alive.
        windowsAtSecondLoad = ProgressThread::getLiveCount();
        dialog->getFileBox().setCurrentFile (wav, false, juce::dontSendNotification);
        // The handler is called directly because the old progress window is still modal and would
        // block a simulated click on Load.
        dialog->buttonClicked (&dialog->getLoadButton());
        second = dialog->getProgress();
    };
    ModalSteps steps;
    steps.then (
        [&] (juce::Component& window)
        {
            dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            dialog->getEngine().setTimeOutPeriod (testTimeOutMs);
            typePath (*dialog, wav);
            ASSERT_TRUE (exchangeUntil ([&] { return dialog->getLoadButton().isVisible(); }));
            ASSERT_TRUE (drop (*dialog, text));
            player().click (dialog->getLoadButton());
            ASSERT_TRUE (exchangeUntil ([&] { return second != nullptr; }));
            EXPECT_EQ (windowsAtSecondLoad, 1) << "the refused file's window was still there";
            // Two windows exist for a while, and the old one must be the one to go. The count
            // alone cannot tell which is left, so the pointer comparison below checks that the
            // dialog still holds the second.
            ASSERT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 1; }))
                << "the old window goes";
            ASSERT_TRUE (exchangeUntil ([&] { return packetsReceived() == 1; })) << "the upload started";
            EXPECT_EQ (dialog->getProgress(), second) << "the upload keeps its window";
            EXPECT_FALSE (dialog->getLoadButton().isVisible()) << "Load stays hidden while it runs";
            EXPECT_TRUE (dialog->getEngine().isRunning());

            cancelProgress();
            EXPECT_TRUE (dialog->getLoadButton().isVisible());
            close (&window);
        });
    view().showLoadIRWindow();
    EXPECT_TRUE (steps.allRan());
    ASSERT_EQ (boxes.notices.size(), 1u);
    EXPECT_EQ (boxes.notices[0].message, TRANS ("Wrong Wav file!"));
}

/** The editor's window with no device: the link searches. */
class LoadIRDialogWithoutDevice : public LoadIRDialog
{
public:
    // Replaces the connecting set-up, so framesBefore stays 0 and packetsReceived() counts from
    // the very start.
    void SetUp() override { editor.reportCheck(); }
};

TEST_F (LoadIRDialogWithoutDevice, LoadTellsDeviceNotFoundAndSendsNothing)
{
    ASSERT_EQ (editor.link().getState(), LinkState::Searching);
    const auto file = wavFile ("Plate.wav");
    // The dialog is placed straight into the editor's host without its usual window, so no modal
    // steps are needed and the test can drive it in plain order.
    SelectIRFile dialog;
    editor.host.add (dialog, { 100, 100, 500, 256 });
    player().settle();

    load (dialog, file);
    EXPECT_TRUE (exchangeUntil ([&] { return told (TRANS ("Device not found!")); }));
    EXPECT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 0; }));
    EXPECT_EQ (dialog.getProgress(), nullptr);
    EXPECT_TRUE (dialog.getLoadButton().isVisible());
    EXPECT_EQ (packetsReceived(), 0);
    EXPECT_EQ (boxes.notices.size(), 1u);
}

TEST_F (LoadIRDialog, FileChecksComeBeforeAnythingIsSentAndTheWindowTakesItsBarAlong)
{
    const auto capitals = wavFile ("Room.WAV");
    const auto umlaut = wavFile (juce::String::fromUTF8 ("\xc3\x9c"
                                                         "berraum.wav"));
    const auto good = wavFile ("Plate.wav");
    int sentAtClose = -1;

    ModalSteps steps;
    steps.then (
        [&] (juce::Component& window)
        {
            auto& dialog =
                *dynamic_cast<SelectIRFile*> (dynamic_cast<LoadIRWindow&> (window).getContentComponent());
            dialog.getEngine().setTimeOutPeriod (testTimeOutMs);

            typePath (dialog, capitals);
            // Load never appears for this file, so it cannot serve as the signal to wait for. The
            // path reaching the top of the recent files shows that the dialog has dealt with the
            // typing.
            ASSERT_TRUE (exchangeUntil (
                [&]
                { return dialog.getFileBox().getRecentlyUsedFilenames()[0] == capitals.getFullPathName(); }));
            EXPECT_FALSE (dialog.getLoadButton().isVisible()) << "the extension test is case-sensitive";
            {
                auto settings = openSettings();
                // The path is remembered although the file is not offered for loading, and despite
                // the key's name it is the full path of the file.
                EXPECT_EQ (settings->getUserSettings()->getValue (SelectIRFile::folderKey),
                           capitals.getFullPathName());
            }

            typePath (dialog, umlaut);
            ASSERT_TRUE (exchangeUntil ([&] { return dialog.getLoadButton().isVisible(); }));
            // The extension is fine, so Load is shown; the name is checked on the press. The
            // refusal hides the button again and no progress window is made.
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
            // There is no pump between the closing and this check, so the progress window has to
            // be gone by the time closeToolWindows() returns.
            EXPECT_EQ (ProgressThread::getLiveCount(), 0);
            // Read before any further messages are handled, so a packet sent by a transfer that
            // outlived its window would raise the count after the pump below.
            sentAtClose = editor.received (irData);
        });
    view().showLoadIRWindow();
    EXPECT_TRUE (steps.allRan());
    player().settle();
    EXPECT_EQ (ProgressThread::getLiveCount(), 0);
    editor.pump();
    EXPECT_EQ (editor.received (irData), sentAtClose) << "nothing is sent once the window has gone";
    EXPECT_FALSE (told (TRANS ("Update error!")));
}

/** The dialog in its window with its own progress window over it, as the player sees them. */
class LoadIRDialogScreens : public ::testing::TestWithParam<ScreenCase>, public DialogWorld
{
public:
    // GoogleTest sets the parameter before it constructs the fixture, so the editor's world can
    // already be built with the case's scale and language.
    LoadIRDialogScreens()
        : DialogWorld (EditorWorld::Options { GetParam().scale, GetParam().language, std::nullopt })
    {
    }

    void SetUp() override { connect(); }
};

TEST_P (LoadIRDialogScreens, TheLoadIRWindowUnderItsProgressAtPacket12)
{
    const auto file = wavFile ("Oak Room.wav");
    // Packets 0 to 11 are answered: the window stays at packet 12.
    editor.device().faults().add (irData, DeviceFault::silent, 1, 12);

    SelectIRFile* dialog = nullptr;
    juce::Component::SafePointer<juce::Component> irWindow;
    juce::File shot;
    ModalSteps steps;
    steps.then (loadingStep (file, dialog, irWindow))
        .then (
            [&] (juce::Component& window)
            {
                auto* box = dynamic_cast<juce::AlertWindow*> (&window);
                ASSERT_NE (box, nullptr);
                // With packets 0 to 11 answered the status line reads "12/295". The device stays
                // silent from there, so the picture does not depend on timing.
                const auto atPacket12 = juce::String ("12/") + juce::String (packetCount);
                ASSERT_TRUE (
                    exchangeUntil ([&] { return ProgressWindowProbe::statusLine (*box) == atPacket12; }));
                letItRefresh(); // the bar's own animation catches up
                EXPECT_EQ (box->getName(), TRANS ("Updating..."));
                EXPECT_TRUE (irWindow->getScreenBounds().intersects (box->getScreenBounds()));
                // Taken inside the step, while the dialog and its progress box are both open;
                // after showLoadIRWindow() returns there would be nothing left to show.
                shot = editor.host.screenshotWithOverhang ("loadir-progress-" + caseName (GetParam()));
                // The progress box lies over the dialog, so it is cancelled before the window
                // beneath it is closed.
                cancelProgress();
                close (irWindow);
            });
    // The editor's window opens centred on the screen, as the tool windows do: the player sees
    // them over its middle.
    auto* mainWindow = editor.host.getWindow();
    ASSERT_NE (mainWindow, nullptr);
    mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());
    player().settle();
    view().showLoadIRWindow();
    EXPECT_TRUE (steps.allRan());
    EXPECT_TRUE (shot.existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, LoadIRDialogScreens, everyScreenCase(), screenCaseTestName);
} // namespace
