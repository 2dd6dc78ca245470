// The "Load nam" window as the player meets it, against the whole emulated device: a capture run
// over the installed reference and uploaded into the slot picked in the real menu; what a success
// leaves in the catalogue, the current preset and the device; the bar during the run; a Cancel or an
// unplug while the capture runs; the checks and failures that send nothing; the window on screen.
#include "app/LoadSCWindow.h"
#include "app/MainView.h"
#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "import/SelectSCFile.h"
#include "import/capture/CloDataRecord.h"
#include "import/capture/CloneUploadForm.h"
#include "import/nam/CaptureRunner.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "support/CloneRecords.h"
#include "support/ImportDialogWorld.h"
#include "support/ModalSteps.h"
#include "support/NamModelWriter.h"
#include "support/ProgressWindowProbe.h"
#include "support/ScreenCase.h"
#include "views/ProgressThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>

namespace
{
// A clone's code is this base plus its slot counted from 0, while the slot button shows the slot
// counted from 1. Slot 2 therefore has code cloneBase + 2 and reads "3"; the tests keep the two
// counts apart by writing slot + 1 where the button's number is meant.
constexpr int cloneBase = ConstVar::cloneCodeBase;
constexpr juce::uint32 cloneData = 0x12001013;
// The number of cloneData frames in one complete upload. The tests compare for equality, so an
// upload cut short or a second one sent by mistake both show.
constexpr int packetCount = 588;
// Long enough that only the expiries a test fires count.
constexpr int testTimeOutMs = 600000;
// A whole run over the installed reference, under AddressSanitizer too.
constexpr int conversionTimeOutMs = 180000;
// A stand-in's wait for the test; only a failed test waits this long.
constexpr int standInWaitMs = 60000;

using CancelFlag = SelectSCFile::CancelFlag;

/** (slot + the sum of every nibble of the image) mod 256, from what the device holds. */
int checksumOfImage (int slot, const Bytes& image)
{
    // Starting from the slot makes the same image give a different sum in each slot. With slot 2
    // and the bytes 0x1F and 0xA0 the result is 2 + 1 + 15 + 10 + 0 = 28.
    int sum = slot;
    for (auto byte : image)
        sum += (byte >> 4) + (byte & 0x0F);
    // Keeps the low eight bits, so a sum of 300 comes back as 44.
    return sum & 0xFF;
}

/** A pause in a stand-in conversion, opened by the test; shared, so that a worker outliving a
    failed test still finds it. */
class Gate
{
public:
    // The event is a manual-reset one, so the gate stays open once opened. The test may therefore
    // open it before the worker arrives, and the worker still passes.
    void open() { event.signal(); }
    bool waitOpen() { return event.wait (standInWaitMs); }

private:
    juce::WaitableEvent event { true };
};

/** What the conversions were given and made, written on their workers. */
struct ConversionLog
{
    // The entries are in the order the conversions started, and both vectors are filled under one
    // lock so that index n means the same run in each. The pointers are kept only to be compared
    // with each other; a flag may be gone once its run has ended, so they must not be followed.
    void add (const CancelFlag* flag, bool cancelledAtStart)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        flags.push_back (flag);
        cancelledAtStarts.push_back (cancelledAtStart);
    }

    // Files the record under the bare file name, without its folder, which is what recordOf looks
    // for. Captures of one test therefore need different names.
    void keep (const juce::String& modelPath, const Bytes& record)
    {
        const std::lock_guard<std::mutex> guard (mutex);
        records.push_back ({ juce::File (modelPath).getFileName(), record });
    }

    int recordCount()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return (int) records.size();
    }

    /** The record made of the model file of that name; empty when none was. */
    Bytes recordOf (const juce::String& modelFileName)
    {
        // The lock is held while the record is copied out, since another worker may still be
        // appending and move the vector's elements.
        const std::lock_guard<std::mutex> guard (mutex);
        for (const auto& [name, record] : records)
            if (name == modelFileName)
                return record;
        return {};
    }

    std::mutex mutex;
    std::vector<const CancelFlag*> flags;
    std::vector<bool> cancelledAtStarts;
    std::vector<std::pair<juce::String, Bytes>> records; // in the order they were made
    // Counts the conversions started, successful or not, whereas records grows only on success.
    // Being atomic, it can be read by a starting conversion without the mutex.
    std::atomic<int> calls { 0 };
};

/** The capture runner itself, keeping each record it builds. */
SelectSCFile::Converter runnerKeepingRecords (std::shared_ptr<ConversionLog> log)
{
    // The log is captured as a shared pointer by value, so the copy of this converter that a
    // worker runs keeps the log alive even after the test body has returned.
    return [log] (const juce::String& reference, const juce::String& output, const juce::String& model,
                  Bytes& result, CaptureRunner::Progress progress, const CancelFlag* cancel)
    {
        ++log->calls;
        // Reads the flag before the conversion begins. That value tells a run started with a fresh
        // flag from one that inherited an earlier Cancel.
        log->add (cancel, cancel->load());
        const bool converted = CaptureRunner::namConverterCloData (reference, output, model, result,
                                                                   std::move (progress), cancel);
        // Only successful runs are kept, so recordCount is the number of captures that were
        // converted to the end.
        if (converted)
            log->keep (model, result);
        return converted;
    };
}

/** Lets Load run `converter` for the test's length. */
class ConverterStandIn
{
public:
    explicit ConverterStandIn (SelectSCFile::Converter converter) { SelectSCFile::useConverter (converter); }
    ~ConverterStandIn() { SelectSCFile::useConverter (nullptr); }

    JUCE_DECLARE_NON_COPYABLE (ConverterStandIn)
};

// The five codes from cloneBase to cloneBase + 4 map to "1" to "5", and the table checks both
// edges of that range. Whatever lies outside falls back to "1". The user IR's code ends in 2, so a
// rule that looked at the last digit alone would wrongly give "3".
TEST (SelectSCFileRules, SlotButtonTakesOnlyAClonesSlotFromTheAmpCode)
{
    const struct
    {
        juce::int64 code;
        const char* text;
    } cases[] = {
        { cloneBase + 2, "3" },
        { cloneBase, "1" },
        { cloneBase + 4, "5" },
        { cloneBase + 5, "1" },
        { cloneBase - 1, "1" },
        { cloneBase + 0x100, "1" },
        { 0x0A100002, "1" }, // a user IR's code
        { 0, "1" },
        { std::numeric_limits<int>::max(), "1" },
        { std::numeric_limits<int>::min(), "1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SelectSCFile::slotTextFor ((int) c.code), c.text) << c.code;
}

// The fraction is done / total scaled by 0.99, so 50 of 100 gives 0.495 and a finished run stops
// at 0.99. The clone's name is the file name without its extension, cut at 16 characters: "Bright
// Plexi 1968 v2" loses "8 v2", while "Exactly Sixteen!" has exactly 16 and stays whole.
TEST (SelectSCFileRules, TheRunFillsTheBarUpTo99AndTheCloneTakesTheFirst16LettersOfTheName)
{
    const struct
    {
        int done, total;
        float fraction;
    } runs[] = {
        { 50, 100, 0.495f }, { 0, 3011, 0.0f }, { 3011, 3011, 0.99f }, { 1, 2, 0.495f }, { 2, 2, 0.99f },
    };
    for (const auto& r : runs)
        EXPECT_FLOAT_EQ (SelectSCFile::fractionFor (r.done, r.total), r.fraction) << r.done << "/" << r.total;

    const struct
    {
        const char* path;
        const char* name;
    } names[] = {
        { "/tmp/TweedDeluxeCrunchAmp.nam", "TweedDeluxeCrunc" },
        { "/tmp/Plexi.nam", "Plexi" },
        { "/tmp/Bright Plexi 1968 v2.nam", "Bright Plexi 196" },
        { "/tmp/Exactly Sixteen!.nam", "Exactly Sixteen!" },
    };
    for (const auto& n : names)
        EXPECT_EQ (SelectSCFile::cloneNameOf (juce::File (n.path)), n.name) << n.path;
}

/** The editor in its window against the emulated device, with what the player does in the dialog. */
class NamDialogWorld : public ImportDialogWorld
{
public:
    explicit NamDialogWorld (EditorWorld::Options options)
        : ImportDialogWorld (options, "nam-dialog")
    {
    }

    /** The whole sync, which asks the device about its clones. */
    void connect()
    {
        // The order matters: the count is taken after the sync, so frames of the same command that
        // the sync itself sends are not mistaken for upload packets.
        editor.connectAndSync();
        framesBefore = editor.received (cloneData);
    }

    /** Clone packets the device received since the sync. */
    int packetsReceived() const { return editor.received (cloneData) - framesBefore; }

    // Gives null when the catalogue has no AMP entry of that code. The entry belongs to the
    // catalogue, and the tests look it up again after a new sync instead of relying on the old
    // pointer.
    AlgorithmModel* entryOf (int code)
    {
        return DataManager::getInstance()->findAlgorithmByCode (SharedKeys::AMP, code);
    }

    // The slot counts from 0 here, unlike in pickSlot. The result is a reference into the device's
    // own state, so it shows later uploads too, and the slot must be within the clones array.
    const DeviceCloneSlot& cloneIn (int slot) { return editor.device().state().clones[(size_t) slot]; }

    // Adds up the whole device rather than one slot, so an upload that landed in the wrong slot
    // still counts and makes the tests fail.
    int uploadsCompleted()
    {
        int uploads = 0;
        for (const auto& clone : editor.device().state().clones)
            uploads += clone.uploadsCompleted;
        return uploads;
    }

    /** A small capture at 44100 Hz (no resampling): out = first x in + second x the input before. */
    juce::File captureFile (const juce::String& fileName, float first = 0.8f, float second = 0.15f)
    {
        // The two weights replace the ones the writer made, so a test can choose the response:
        // with 0.8 and 0.15, an input of 1 following an input of 1 gives 0.95. Different weights
        // make captures whose records can be told apart.
        NamModelWriter writer;
        auto model = writer.linear ("capture", 2, false);
        model.json["sample_rate"] = 44100.0;
        model.json["weights"] = { first, second };
        auto file = folder.getChildFile (fileName);
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only stand in a function
        // that returns void.
        EXPECT_TRUE (file.replaceWithText (juce::String (model.text())));
        return file;
    }

    // Both casts can fail, and either failure gives null: another window may be the modal one, or
    // the window may hold other content. Callers must check before using the result.
    static SelectSCFile* dialogIn (juce::Component& window)
    {
        auto* namWindow = dynamic_cast<LoadSCWindow*> (&window);
        return namWindow != nullptr ? dynamic_cast<SelectSCFile*> (namWindow->getContentComponent())
                                    : nullptr;
    }

    void typePath (SelectSCFile& dialog, const juce::File& file)
    {
        ImportDialogWorld::typePath (dialog.getFileBox(), file);
    }

    // Takes the number written on the button, from 1 to LoadSCFile::slotCount, not the slot
    // counted from 0.
    void pickSlot (SelectSCFile& dialog, int slot)
    {
        ImportDialogWorld::pickSlot (dialog.getSlotButton(), slot, LoadSCFile::slotCount);
    }

    /** Chooses the file and presses Load. */
    void load (SelectSCFile& dialog, const juce::File& file)
    {
        typePath (dialog, file);
        // The button shows only after the file box has reported the new path, so the click has to
        // wait for it. If it never shows, the assertion leaves this method alone and the calling
        // step carries on.
        ASSERT_TRUE (exchangeUntil ([&] { return dialog.getLoadButton().isVisible(); }));
        player().click (dialog.getLoadButton());
    }

    /** The bar's fraction, or -1 without a progress window. */
    static float barOf (SelectSCFile& dialog)
    {
        // The -1 keeps "no window" apart from a bar still at 0. A test that waits for a value
        // above 0 thus waits for the window and for the first shown progress at once.
        auto* progress = dialog.getProgress();
        return progress != nullptr ? progress->fraction.load() : -1.0f;
    }

    /** Every conversion's worker has ended (cancelled ones included) and what they posted has run. */
    bool conversionsEnd()
    {
        // A Cancel does not take a run off this count; it drops when the worker ends. The refresh
        // that follows lets the message thread handle what the workers posted just before ending,
        // so that checks made afterwards see its effects.
        const bool ended =
            exchangeUntil ([] { return SelectSCFile::getRunningConversions() == 0; }, conversionTimeOutMs);
        letItRefresh();
        return ended;
    }

    // The device's cloneData count at the end of connect. It stays 0 until then, so
    // packetsReceived means nothing before the sync.
    int framesBefore = 0;
};

// gtest builds a new fixture for each test, so every test here starts with its own editor and
// device, and the packet and upload counts start afresh.
class LoadSCDialog : public ::testing::Test, public NamDialogWorld
{
public:
    LoadSCDialog()
        : NamDialogWorld (EditorWorld::Options { 1.0f, UiLanguage::english, std::nullopt })
    {
    }

    void SetUp() override { connect(); }

    void TearDown() override
    {
        // A worker still running would post into the next test's editor.
        EXPECT_TRUE (conversionsEnd());
        SelectSCFile::useConverter (nullptr);
    }
};

// Follows one upload from the click in the strip to the device's memory. The step inside the
// dialog only collects values, because the window closes itself on success; most of the checks
// come after it has gone.
TEST_F (LoadSCDialog, PlayerLoadsACaptureIntoSlot3AndASyncReadsItsNameBack)
{
    constexpr int slot = 2; // the button's "3"
    const auto file = captureFile ("TweedDeluxeCrunchAmp.nam");
    const juce::String cloneName ("TweedDeluxeCrunc");
    // The preset starts on the clone of slot 5, not on the target. The button then opens at "5",
    // and an upload that ends in slot 3 proves that the menu's choice was used.
    preset().setModuleValue (SharedKeys::AMP, SharedKeys::effectCode, juce::String (cloneBase + 4));
    // The device answers packet 300 only when the test lets it: the upload can be seen under way.
    constexpr int heldPacket = 300;
    // Packets are counted from 0, so with number 300 unanswered the device has received 301 and
    // the upload stands still until releaseHeld.
    editor.device().faults().add (cloneData, DeviceFault::late, 1, heldPacket);
    auto log = std::make_shared<ConversionLog>();
    ConverterStandIn runner (runnerKeepingRecords (log));

    std::vector<float> barDuringRun;
    float barDuringUpload = -1.0f;
    int completedAtSuccess = -1;
    bool toldAtSuccess = false;
    int enginesChecksum = -1;
    bool closedByLoad = false;
    ModalSteps steps (conversionTimeOutMs);
    // The step is queued before anything opens the window, and it runs while the window is modal.
    // What it finds goes into locals declared above it, which outlive the window.
    steps.then (
        [&] (juce::Component& window)
        {
            auto* dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            // The held packet and a slow machine must not look like a device that stopped
            // answering, so the engine's own time-out is moved out of reach.
            dialog->getEngine().setTimeOutPeriod (testTimeOutMs);
            EXPECT_EQ (dialog->getSlotButton().getButtonText(), "5") << "the preset's clone";
            pickSlot (*dialog, slot + 1);
            // Picking a slot is not enough to offer Load; a capture file has to be chosen as well.
            EXPECT_FALSE (dialog->getLoadButton().isVisible());
            // The window's own callback closes it, engine and all: what it shows is read first.
            dialog->onLoaded = [&, dialog, closeWindow = dialog->onLoaded]
            {
                // At this moment the upload is over but the dialog is still alive. The three
                // values are copied out now because the engine cannot be asked once the window is
                // closed.
                enginesChecksum = dialog->getEngine().getChecksum();
                completedAtSuccess = uploadsCompleted();
                toldAtSuccess = told (TRANS ("Load success!"));
                // Must stay last: closing takes down the dialog, which holds this callback and its
                // captures. closeWindow is a copy of the original callback made before onLoaded
                // was replaced, so the call does not recurse.
                closeWindow();
            };

            load (*dialog, file);
            // Safe pointers turn null when their component is deleted. The loop below keeps
            // polling while the window closes itself, so it must not reach the dialog through the
            // plain pointer.
            juce::Component::SafePointer<juce::Component> alive (&window);
            juce::Component::SafePointer<SelectSCFile> content (dialog);
            EXPECT_TRUE (exchangeUntil (
                [&]
                {
                    if (content != nullptr && content->getProgress() != nullptr)
                    {
                        const auto bar = barOf (*content);
                        // True while the upload is stalled at the held packet, and only for the
                        // first look, as barDuringUpload is set right after. The packet is
                        // released only once the bar has been read; otherwise the upload could
                        // finish before the test saw it.
                        if (packetsReceived() == heldPacket + 1 && barDuringUpload < 0.0f)
                        {
                            barDuringUpload = bar;
                            editor.device().releaseHeld();
                        }
                        else if (packetsReceived() == 0 &&
                                 (barDuringRun.empty() || barDuringRun.back() != bar))
                            barDuringRun.push_back (bar);
                    }
                    return alive == nullptr;
                },
                conversionTimeOutMs))
                << "onLoaded closes the window";
            closedByLoad = alive == nullptr;
        });
    auto& ampCell = *view().getStrip().getCell (ModuleIndex::AMP);
    // The AMP cell is clicked first so that its module is the one on show; the next assertion
    // needs the "import_nam" button to be visible before the test can press it.
    player().click (ampCell, ampCell.iconArea().getCentre().toFloat());
    player().settle();
    ASSERT_TRUE (view().getButton ("import_nam")->isVisible());
    player().click (*view().getButton ("import_nam"));
    EXPECT_TRUE (steps.allRan());
    ASSERT_TRUE (closedByLoad);
    // The progress window ends on its own schedule, possibly after the dialog has closed, so its
    // end is waited for and not assumed.
    EXPECT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 0; }));

    // The bar: up the run, never past 99 %, then 99 % while the packets go.
    ASSERT_FALSE (barDuringRun.empty());
    // The bar may stand still but not go back. The later check for a value strictly between 0 and
    // 0.99 is needed too, since a bar that jumped straight from 0 to 0.99 would also be sorted.
    EXPECT_TRUE (std::is_sorted (barDuringRun.begin(), barDuringRun.end()));
    EXPECT_LE (barDuringRun.back(), 0.99f);
    EXPECT_TRUE (std::any_of (barDuringRun.begin(), barDuringRun.end(),
                              [] (float bar) { return bar > 0.0f && bar < 0.99f; }))
        << "the bar moved during the run";
    EXPECT_FLOAT_EQ (barDuringUpload, 0.99f);

    EXPECT_EQ (completedAtSuccess, 1) << "the success follows the last acknowledgement";
    EXPECT_TRUE (toldAtSuccess);
    EXPECT_EQ (boxes.notices.size(), 1u);
    EXPECT_EQ (view().getTransferState(), MainView::idle);
    EXPECT_EQ (packetsReceived(), packetCount);

    // The device holds the record's form behind the clone's name, in slot 3 only.
    ASSERT_EQ (log->recordCount(), 1);
    Bytes form;
    // The expected form is made again from the record the runner returned, independently of the
    // dialog. The device's image can then be compared byte for byte with what that record should
    // have become.
    ASSERT_TRUE (CloneUploadForm::makeCloneUploadForm (form, log->recordOf (file.getFileName())));
    const auto& clone = cloneIn (slot);
    EXPECT_EQ (clone.uploadsCompleted, 1);
    EXPECT_EQ (uploadsCompleted(), 1);
    EXPECT_EQ (clone.image, LoadSCFile::buildImage (cloneName, form));
    EXPECT_EQ (clone.name, cloneName);
    const auto stored = clone.form();
    ASSERT_EQ ((int) stored.size(), CloDataRecord::uploadSize);
    EXPECT_EQ (CloDataRecord::getU32 (stored, CloDataRecord::totalSizeOffset), 4744u);
    // The OR of the two CRC bytes is 0 only when both are 0, so one comparison covers the whole
    // field in the stored form.
    EXPECT_EQ (stored[CloDataRecord::crcOffset] | stored[CloDataRecord::crcOffset + 1], 0);

    // The catalogue: the AMP entry of slot 3 named after the file, with the engine's checksum.
    auto* entry = entryOf (cloneBase + slot);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->name, cloneName);
    // The slot goes into the sum counted from 0, here as 2. The match shows that the engine
    // computed its checksum over the same bytes the device ended up with.
    EXPECT_EQ (enginesChecksum, checksumOfImage (slot, clone.image))
        << "the engine's, of what the device holds";
    EXPECT_EQ (entry->irChecksum, enginesChecksum);

    // The wrong name is planted so that the next sync has something to correct. Without it, the
    // right name could simply be left over from the upload.
    entry->name = "stale";
    editor.unplugUntilSearching();
    editor.plug();
    editor.pump();
    entry = entryOf (cloneBase + slot);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->name, cloneName) << "read back from the device";
    // The checksum has changed its source: right after the upload the entry held the engine's
    // value, and after the reconnect it holds the one the device reports.
    EXPECT_EQ (entry->irChecksum, (int) clone.checksum) << "after a sync the device's checksum";
}

// Both cases load into slot 2. In the first the preset uses the clone of slot 4, so the load must
// leave it uncommitted; in the second it uses the loaded clone and is committed. The catalogue
// entry is renamed either way.
TEST_F (LoadSCDialog, ASuccessCommitsOnlyACurrentPresetUsingTheClone)
{
    constexpr int slot = 1; // the button's "2"
    const auto file = captureFile ("Oak Crunch.nam");
    const struct
    {
        const char* what;
        int presetCode;
        bool committed;
    } cases[] = {
        { "the current preset uses another clone", cloneBase + 3, false },
        { "the current preset uses the clone", cloneBase + slot, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        preset().setModuleValue (SharedKeys::AMP, SharedKeys::effectCode, juce::String (c.presetCode));
        ASSERT_TRUE (preset().modified);
        // The stored copy of the current preset, found by its ppID. It is read before and after
        // the load to see whether the edit was written to it.
        auto* stored = PresetManager::getInstance()->getPreset (0, preset().getIntValue (SharedKeys::ppID));
        ASSERT_NE (stored, nullptr);
        // A precondition of the later check: if the stored preset already held this code, a commit
        // could not be told from no commit.
        ASSERT_NE (stored->getSectionValue (SharedKeys::AMP, SharedKeys::effectCode).getIntValue(),
                   c.presetCode);
        boxes.notices.clear();

        ModalSteps steps (conversionTimeOutMs);
        steps.then (
            [&] (juce::Component& window)
            {
                auto* dialog = dialogIn (window);
                ASSERT_NE (dialog, nullptr);
                dialog->getEngine().setTimeOutPeriod (testTimeOutMs);
                // When the preset already uses the target clone, the dialog opens on that slot and
                // nothing is picked. This case therefore also covers loading into the slot offered
                // by default.
                if (c.presetCode != cloneBase + slot)
                    pickSlot (*dialog, slot + 1);
                load (*dialog, file);
                juce::Component::SafePointer<juce::Component> alive (&window);
                EXPECT_TRUE (exchangeUntil ([&] { return alive == nullptr; }, conversionTimeOutMs));
            });
        view().showLoadCloneWindow();
        EXPECT_TRUE (steps.allRan());
        EXPECT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 0; }));
        ASSERT_TRUE (told (TRANS ("Load success!")));
        // The comparison is true when the stored preset took the edited code, and it must agree
        // with the case's committed flag. The modified mark has to agree as well: a commit clears
        // it, otherwise it stays.
        EXPECT_EQ (stored->getSectionValue (SharedKeys::AMP, SharedKeys::effectCode).getIntValue() ==
                       c.presetCode,
                   c.committed);
        EXPECT_EQ (preset().modified, ! c.committed);
        EXPECT_EQ (entryOf (cloneBase + slot)->name, "Oak Crunch");
    }
}

TEST_F (LoadSCDialog, TheBarTakesOnlyANewWholePercentOfTheRun)
{
    auto reachedFirstPause = std::make_shared<std::atomic<bool>> (false);
    auto reachedSecondPause = std::make_shared<std::atomic<bool>> (false);
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    ConverterStandIn standIn (
        [=] (const juce::String&, const juce::String&, const juce::String&, Bytes&,
             CaptureRunner::Progress progress, const CancelFlag*)
        {
            progress (50, 100);   // 49 %: shown
            progress (505, 1000); // 49 % again: nothing
            progress (7, 0);      // no total: nothing
            progress (-3, 100);   // no count: nothing
            *reachedFirstPause = true;
            // Holds the worker until the test has checked that the three calls after the first
            // changed nothing.
            first->waitOpen();
            progress (51, 100); // 50 %: shown
            *reachedSecondPause = true;
            second->waitOpen();
            return false;
        });
    const auto file = captureFile ("Steps.nam");

    ModalSteps steps (conversionTimeOutMs);
    steps.then (
        [&] (juce::Component& window)
        {
            auto* dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            load (*dialog, file);
            ASSERT_NE (dialog->getProgress(), nullptr);
            auto& box = *dialog->getProgress()->getAlertWindow();

            // Both conditions are needed: the flag says all four calls were made, and the bar says
            // the first one has reached the message thread. The refresh after this gives a wrongly
            // posted later update time to show itself.
            ASSERT_TRUE (exchangeUntil ([&] { return reachedFirstPause->load() && barOf (*dialog) > 0.0f; }));
            letItRefresh();
            // An exact comparison on purpose: 505 of 1000 would give 0.49995, which a loose
            // tolerance could accept as the first value.
            EXPECT_EQ (barOf (*dialog), 0.495f) << "49.995 % is still 49 %";
            EXPECT_NEAR (ProgressWindowProbe::barValue (box), 0.495, 1e-6) << "what the player sees";
            EXPECT_EQ (ProgressWindowProbe::statusLine (box).trim(), "") << "no packet count";

            first->open();
            ASSERT_TRUE (exchangeUntil ([&] { return reachedSecondPause->load(); }));
            EXPECT_TRUE (
                exchangeUntil ([&] { return barOf (*dialog) == SelectSCFile::fractionFor (51, 100); }));

            cancelProgress();
            second->open();
            EXPECT_TRUE (conversionsEnd());
            EXPECT_TRUE (boxes.notices.empty()) << "a cancelled run fails untold";
            EXPECT_TRUE (dialog->getLoadButton().isVisible());
            close (&window);
        });
    view().showLoadCloneWindow();
    EXPECT_TRUE (steps.allRan());
    EXPECT_EQ (packetsReceived(), 0);
}

// The hard case for a Cancel is a worker that does not notice it and still hands over a good
// record. The gate fixes the order: progress, Cancel, finished record, success. Nothing of that
// late success may reach the device or the player.
TEST_F (LoadSCDialog, ACancelWhileConvertingSendsNothingEvenWhenTheRecordCompletesAfterIt)
{
    auto log = std::make_shared<ConversionLog>();
    auto afterCancel = std::make_shared<Gate>();
    auto cancelledAtCompletion = std::make_shared<std::atomic<bool>> (false);
    // It ignores the flag: the record is complete after the Cancel.
    ConverterStandIn standIn (
        [=] (const juce::String&, const juce::String&, const juce::String&, Bytes& result,
             CaptureRunner::Progress progress, const CancelFlag* cancel)
        {
            log->add (cancel, cancel->load());
            progress (10, 100);
            afterCancel->waitOpen();
            result = CloneRecords::sealed (3);
            *cancelledAtCompletion = cancel->load();
            // A progress call after the Cancel must not bring the window or its bar back.
            progress (-1, -1);
            return true;
        });
    const auto file = captureFile ("Late.nam");

    ModalSteps steps (conversionTimeOutMs);
    steps.then (
        [&] (juce::Component& window)
        {
            auto* dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            dialog->getEngine().setTimeOutPeriod (testTimeOutMs);
            load (*dialog, file);
            ASSERT_TRUE (exchangeUntil ([&] { return barOf (*dialog) > 0.0f; }));
            cancelProgress();
            // The dialog is ready again at once, while the worker is still waiting at the gate; a
            // Cancel does not wait for the conversion to end.
            EXPECT_TRUE (dialog->isCancelled());
            EXPECT_TRUE (dialog->getLoadButton().isVisible());

            afterCancel->open();
            EXPECT_TRUE (conversionsEnd());
            EXPECT_TRUE (cancelledAtCompletion->load()) << "the record came after the Cancel";
            EXPECT_EQ (dialog->getProgress(), nullptr);
            EXPECT_EQ (ProgressThread::getLiveCount(), 0);
            EXPECT_TRUE (dialog->getLoadButton().isVisible());
            close (&window);
        });
    view().showLoadCloneWindow();
    EXPECT_TRUE (steps.allRan());
    // Lets the editor and device exchange whatever is still waiting, so that a packet sent by
    // mistake would be counted by the checks below.
    editor.pump();
    EXPECT_EQ (packetsReceived(), 0);
    EXPECT_EQ (uploadsCompleted(), 0);
    EXPECT_TRUE (boxes.notices.empty());
    EXPECT_EQ (log->flags.size(), 1u);
}

// Two conversions of one dialog overlap, and the cancelled one succeeds too. The test makes sure
// that only the second record is uploaded, whichever worker finishes first.
TEST_F (LoadSCDialog, CancelThenLoadAgainUploadsOnlyTheNewCapture)
{
    constexpr int slot = 4; // the button's "5"
    auto log = std::make_shared<ConversionLog>();
    auto firstMayRun = std::make_shared<Gate>();
    auto keeping = runnerKeepingRecords (log);
    // The first run waits for the next Load, then runs to its end whatever its flag says: its record
    // completes beside or after the second one's.
    ConverterStandIn standIn (
        [=] (const juce::String& reference, const juce::String& output, const juce::String& model,
             Bytes& result, CaptureRunner::Progress progress, const CancelFlag* cancel)
        {
            // The first run is the one that finds the count at 0, and it raises the count before
            // it reports progress. The test waits for that progress before loading again, so the
            // second run surely takes this branch.
            if (log->calls.load() > 0)
                return keeping (reference, output, model, result, std::move (progress), cancel);
            ++log->calls;
            log->add (cancel, cancel->load());
            progress (20, 100);
            firstMayRun->waitOpen();
            // A flag of its own that stays false, so the real runner completes in spite of the
            // Cancel. It lives on the worker's stack for the whole call.
            const CancelFlag ignored { false };
            const bool converted = CaptureRunner::namConverterCloData (reference, output, model, result,
                                                                       std::move (progress), &ignored);
            if (converted)
                log->keep (model, result);
            return converted;
        });
    // The weights differ from the default ones of the second capture. If the two records were
    // equal, the test could not tell which of them was uploaded.
    const auto cancelledFile = captureFile ("First Try.nam", 0.6f, -0.3f);
    const auto file = captureFile ("Second Try.nam");

    ModalSteps steps (conversionTimeOutMs);
    steps.then (
        [&] (juce::Component& window)
        {
            auto* dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            dialog->getEngine().setTimeOutPeriod (testTimeOutMs);
            pickSlot (*dialog, slot + 1);
            load (*dialog, cancelledFile);
            ASSERT_TRUE (exchangeUntil ([&] { return barOf (*dialog) > 0.0f; }));
            cancelProgress();
            EXPECT_TRUE (dialog->getLoadButton().isVisible());

            load (*dialog, file);
            EXPECT_FALSE (dialog->isCancelled());
            EXPECT_EQ (SelectSCFile::getRunningConversions(), 2) << "the cancelled one still runs";
            // Opened only now, after both runs have been seen alive, so the cancelled run
            // completes beside or after the new one and not before it.
            firstMayRun->open();
            juce::Component::SafePointer<juce::Component> alive (&window);
            EXPECT_TRUE (exchangeUntil ([&] { return alive == nullptr; }, conversionTimeOutMs))
                << "the new capture is loaded";
        });
    view().showLoadCloneWindow();
    EXPECT_TRUE (steps.allRan());
    EXPECT_TRUE (conversionsEnd());
    editor.pump();

    ASSERT_EQ (log->flags.size(), 2u);
    // Both runs were alive at the same time, so different addresses really mean two flags. With
    // one shared flag, the new Load would either revive the cancelled run or start out cancelled.
    EXPECT_NE (log->flags[0], log->flags[1]);
    EXPECT_FALSE (log->cancelledAtStarts[1]) << "a fresh flag for the new Load";
    ASSERT_EQ (log->recordCount(), 2) << "both captures ran to their end";
    const auto firstRecord = log->recordOf (cancelledFile.getFileName());
    const auto secondRecord = log->recordOf (file.getFileName());
    EXPECT_NE (firstRecord, secondRecord);

    EXPECT_EQ (boxes.notices.size(), 1u);
    EXPECT_TRUE (told (TRANS ("Load success!")));
    EXPECT_EQ (packetsReceived(), packetCount) << "one upload";
    EXPECT_EQ (uploadsCompleted(), 1);
    const auto& clone = cloneIn (slot);
    EXPECT_EQ (clone.name, "Second Try");
    Bytes secondForm, firstForm;
    ASSERT_TRUE (CloneUploadForm::makeCloneUploadForm (secondForm, secondRecord));
    ASSERT_TRUE (CloneUploadForm::makeCloneUploadForm (firstForm, firstRecord));
    EXPECT_EQ (clone.image, LoadSCFile::buildImage ("Second Try", secondForm));
    // The control for the line above: the image built from the cancelled capture's form must
    // differ, so the match really identifies the second capture.
    EXPECT_NE (clone.image, LoadSCFile::buildImage ("Second Try", firstForm));
    EXPECT_EQ (entryOf (cloneBase + slot)->name, "Second Try");
}

TEST_F (LoadSCDialog, AnUnplugWhileConvertingClosesTheWindowUntoldAndEndsTheRun)
{
    auto flagSeen = std::make_shared<std::atomic<bool>> (false);
    ConverterStandIn standIn (
        [=] (const juce::String&, const juce::String&, const juce::String&, Bytes&,
             CaptureRunner::Progress progress, const CancelFlag* cancel)
        {
            progress (30, 100);
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) standInWaitMs;
            while (! cancel->load() && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (2);
            *flagSeen = cancel->load();
            return false;
        });
    const auto file = captureFile ("Unplugged.nam");

    juce::Component::SafePointer<juce::Component> namWindow;
    ModalSteps steps (conversionTimeOutMs);
    steps.then (
        [&] (juce::Component& window)
        {
            namWindow = &window;
            auto* dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            load (*dialog, file);
            ASSERT_TRUE (exchangeUntil ([&] { return barOf (*dialog) > 0.0f; }));
            editor.unplugUntilSearching();
            EXPECT_TRUE (exchangeUntil ([&] { return namWindow == nullptr; })) << "the window goes";
        });
    view().showLoadCloneWindow();
    EXPECT_TRUE (steps.allRan());
    EXPECT_TRUE (conversionsEnd());
    EXPECT_TRUE (flagSeen->load()) << "the run was told to stop";
    EXPECT_EQ (ProgressThread::getLiveCount(), 0);
    EXPECT_TRUE (boxes.notices.empty());
    EXPECT_EQ (packetsReceived(), 0);
}

// Each case fails at a different point: the runner cannot read the file, the record is refused,
// the run reports failure, or it reports success but leaves the result empty. The player gets the
// same single message for all of them.
TEST_F (LoadSCDialog, AConversionThatMakesNoUsableRecordIsAWrongNamFileAndSendsNothing)
{
    auto standInRecord = [] (Bytes record)
    {
        // The record is captured by value and copied into the result on each run, so the worker
        // uses nothing that belongs to the test's stack.
        return [record] (const juce::String&, const juce::String&, const juce::String&, Bytes& result,
                         CaptureRunner::Progress progress, const CancelFlag*)
        {
            result = record;
            progress (-1, -1);
            return true;
        };
    };
    auto badCrc = CloneRecords::sealed (5);
    // Flips one payload bit after the record was sealed, so the CRC stored in it no longer fits
    // its content.
    badCrc[CloDataRecord::payloadOffset + 40] ^= 0x01;
    const auto keeping = runnerKeepingRecords (std::make_shared<ConversionLog>());
    // The byte 18 case writes 0x00010000 into the field at offset 16. With the low byte first, the
    // bytes are 00 00 01 00, so the 1 lands at 16 + 2 = 18.
    const struct
    {
        const char* what;
        const char* fileText; // null: a capture file
        SelectSCFile::Converter converter;
    } cases[] = {
        { "a file that is not JSON", "{ \"version\": \"0.5.4\", \"architecture\": ", keeping },
        { "a record whose CRC is wrong", nullptr, standInRecord (badCrc) },
        { "a record with byte 18 set", nullptr,
          standInRecord (CloneRecords::withField (CloneRecords::sealed (6), 16, 0x00010000u)) },
        { "a run that fails", nullptr,
          [] (const juce::String&, const juce::String&, const juce::String&, Bytes&, CaptureRunner::Progress,
              const CancelFlag*) { return false; } },
        { "a run that succeeds with no record", nullptr,
          [] (const juce::String&, const juce::String&, const juce::String&, Bytes&,
              CaptureRunner::Progress progress, const CancelFlag*)
          {
              progress (1, 2);
              return true;
          } },
    };
    int fileNumber = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Declared inside the loop, so each case has its own converter. The step waits for the
        // conversions to end before the window closes, so no run of one case reaches into the
        // next.
        ConverterStandIn standIn (c.converter);
        const auto name = "Capture " + juce::String (++fileNumber) + ".nam";
        auto file = captureFile (name);
        if (c.fileText != nullptr)
            ASSERT_TRUE (file.replaceWithText (c.fileText));
        boxes.notices.clear();

        ModalSteps steps (conversionTimeOutMs);
        steps.then (
            [&] (juce::Component& window)
            {
                auto* dialog = dialogIn (window);
                ASSERT_NE (dialog, nullptr);
                load (*dialog, file);
                EXPECT_TRUE (
                    exchangeUntil ([&] { return told (TRANS ("Wrong nam file!")); }, conversionTimeOutMs));
                EXPECT_TRUE (conversionsEnd());
                EXPECT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 0; }));
                EXPECT_EQ (dialog->getProgress(), nullptr);
                // A refused record leaves Load hidden, but the progress window's end shows it.
                EXPECT_TRUE (dialog->getLoadButton().isVisible());
                close (&window);
            });
        view().showLoadCloneWindow();
        EXPECT_TRUE (steps.allRan());
        // Pumped before counting, so that a second notice or a late packet would be seen. The
        // packet count is not reset between cases: 0 here covers the earlier ones as well.
        editor.pump();
        EXPECT_EQ (boxes.notices.size(), 1u);
        EXPECT_EQ (packetsReceived(), 0);
    }
    EXPECT_EQ (uploadsCompleted(), 0);
}

// Two progress windows exist for a moment: the failed run's, on its way out, and the new run's.
// When the old one ends, the dialog must not take that for the end of the current run by dropping
// its progress or showing Load again.
TEST_F (LoadSCDialog, AnOldProgressWindowsEndLeavesTheNextLoadsRunAlone)
{
    // The first run fails at once; the second waits for its Cancel.
    auto runs = std::make_shared<std::atomic<int>> (0);
    ConverterStandIn standIn (
        [runs] (const juce::String&, const juce::String&, const juce::String&, Bytes&,
                CaptureRunner::Progress progress, const CancelFlag* cancel)
        {
            // Raises the count and tests it in one atomic step, so exactly one run is the first
            // even if the two workers overlap.
            if (++*runs == 1)
                return false;
            progress (30, 100);
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) standInWaitMs;
            while (! cancel->load() && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (2);
            return false;
        });
    const auto file = captureFile ("Quick Retry.nam");

    SelectSCFile* dialog = nullptr;
    ProgressThread* second = nullptr;
    int windowsAtSecondLoad = 0;
    // Load again as the failure is told, while the failed run's window is still on its way out
    // (it goes at its next refresh, which needs the message loop).
    boxes.onNextNotice = [&]
    {
        // Counted before the second Load adds its own window, so a 1 here means that the failed
        // run's window is still alive.
        windowsAtSecondLoad = ProgressThread::getLiveCount();
        // Calls the handler directly instead of clicking with the mouse. A click would let the
        // message loop turn, and the old window could go before the new run starts.
        dialog->buttonClicked (&dialog->getLoadButton());
        second = dialog->getProgress();
    };
    ModalSteps steps (conversionTimeOutMs);
    steps.then (
        [&] (juce::Component& window)
        {
            dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            load (*dialog, file);
            ASSERT_TRUE (exchangeUntil ([&] { return second != nullptr; }));
            EXPECT_EQ (windowsAtSecondLoad, 1) << "the failed run's window was still there";
            // The count drops from 2 to 1 when the old window goes. Which of the two is left is
            // settled by the next check, on the dialog's progress pointer.
            ASSERT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 1; }))
                << "the old window goes";
            EXPECT_EQ (dialog->getProgress(), second) << "the new run keeps its window";
            EXPECT_FALSE (dialog->getLoadButton().isVisible()) << "Load stays hidden while it runs";
            EXPECT_FALSE (dialog->isCancelled());

            cancelProgress();
            EXPECT_TRUE (conversionsEnd());
            EXPECT_TRUE (dialog->getLoadButton().isVisible());
            close (&window);
        });
    view().showLoadCloneWindow();
    EXPECT_TRUE (steps.allRan());
    EXPECT_EQ (runs->load(), 2);
    // The one notice is the first run's failure. The second run also returns false, but after a
    // Cancel, and so goes untold.
    ASSERT_EQ (boxes.notices.size(), 1u);
    EXPECT_EQ (boxes.notices[0].message, TRANS ("Wrong nam file!"));
    EXPECT_EQ (packetsReceived(), 0);
}

TEST_F (LoadSCDialog, FileChecksComeBeforeAnyConversion)
{
    auto runs = std::make_shared<std::atomic<int>> (0);
    ConverterStandIn standIn (
        [runs] (const juce::String&, const juce::String&, const juce::String&, Bytes&,
                CaptureRunner::Progress, const CancelFlag*)
        {
            ++*runs;
            return false;
        });
    const auto text = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("notes"));
    const auto capitals = captureFile ("Plexi.NAM");
    // The literal is split after the escapes because a hex escape takes in every hex digit that
    // follows. The "b" of the name would otherwise become part of \x9c.
    const auto umlaut = captureFile (juce::String::fromUTF8 ("\xc3\x9c"
                                                             "bersteuert.nam"));
    const auto vanishing = captureFile ("Vanishing.nam");
    const auto illegal = TRANS ("Input contains illegal characters, Please enter a maximum of 16 English "
                                "letters, 0-9 digits or symbols");

    ModalSteps steps;
    steps.then (
        [&] (juce::Component& window)
        {
            auto* dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            auto& loadButton = dialog->getLoadButton();

            // Files that never show Load.
            for (const auto& file : { text, capitals })
            {
                SCOPED_TRACE (file.getFileName());
                typePath (*dialog, file);
                ASSERT_TRUE (exchangeUntil (
                    [&] {
                        // Waits until the box has taken the path in. Load is hidden beforehand
                        // anyway, so checking at once would pass without the file ever having been
                        // looked at.
                        return dialog->getFileBox().getRecentlyUsedFilenames()[0] == file.getFullPathName();
                    }));
                EXPECT_FALSE (loadButton.isVisible()) << "only \".nam\", case-sensitive";
            }
            EXPECT_TRUE (boxes.notices.empty());
            // A path with the right extension but no file behind it is reported as soon as it is
            // entered, unlike the wrong extensions above, which just leave Load hidden without a
            // notice.
            typePath (*dialog, folder.getChildFile ("Nowhere.nam"));
            EXPECT_TRUE (exchangeUntil ([&] { return told (TRANS ("Wrong nam file!")); }));
            EXPECT_FALSE (loadButton.isVisible());

            // Files refused at Load, which comes back for the next try.
            const struct
            {
                juce::File file;
                bool removedBeforeLoad;
                juce::String message;
            } refused[] = {
                { vanishing, true, TRANS ("Wrong file path") },
                { umlaut, false, illegal },
            };
            for (const auto& r : refused)
            {
                SCOPED_TRACE (r.message);
                boxes.notices.clear();
                typePath (*dialog, r.file);
                ASSERT_TRUE (exchangeUntil ([&] { return loadButton.isVisible(); }));
                // The file is deleted only after Load has appeared, so it passed the check at
                // choosing. Only the check made when Load is pressed can find it missing.
                if (r.removedBeforeLoad)
                    ASSERT_TRUE (r.file.deleteFile());
                player().click (loadButton);
                EXPECT_TRUE (exchangeUntil ([&] { return told (r.message); }));
                EXPECT_EQ (boxes.notices.size(), 1u);
                EXPECT_TRUE (loadButton.isVisible());
                EXPECT_EQ (dialog->getProgress(), nullptr);
                EXPECT_EQ (ProgressThread::getLiveCount(), 0);
            }
            close (&window);
        });
    view().showLoadCloneWindow();
    EXPECT_TRUE (steps.allRan());
    EXPECT_EQ (runs->load(), 0);
    EXPECT_EQ (SelectSCFile::getRunningConversions(), 0);
    EXPECT_EQ (packetsReceived(), 0);
}

// The device accepts the upload although the catalogue has no entry to rename. The success is
// still told, but the preset stays uncommitted even though it uses this very slot, which would
// otherwise be the case for a commit.
TEST_F (LoadSCDialog, ASuccessWithNoCatalogueEntryForTheSlotRenamesAndCommitsNothing)
{
    constexpr int slot = 3; // the button's "4"
    const auto file = captureFile ("Nowhere Listed.nam");
    // The slot's entry moves to a code no clone has: the catalogue has none for the slot.
    auto* entry = entryOf (cloneBase + slot);
    ASSERT_NE (entry, nullptr);
    // With its code changed, the entry can no longer be found under the slot's code, while the
    // pointer held here still lets the test see that its name and checksum were left alone.
    entry->code = cloneBase + 0x70;
    const auto nameBefore = entry->name;
    const auto checksumBefore = entry->irChecksum;
    preset().setModuleValue (SharedKeys::AMP, SharedKeys::effectCode, juce::String (cloneBase + slot));
    ASSERT_TRUE (preset().modified);

    ModalSteps steps (conversionTimeOutMs);
    steps.then (
        [&] (juce::Component& window)
        {
            auto* dialog = dialogIn (window);
            ASSERT_NE (dialog, nullptr);
            dialog->getEngine().setTimeOutPeriod (testTimeOutMs);
            EXPECT_EQ (dialog->getSlotButton().getButtonText(), "4");
            load (*dialog, file);
            juce::Component::SafePointer<juce::Component> alive (&window);
            EXPECT_TRUE (exchangeUntil ([&] { return alive == nullptr; }, conversionTimeOutMs));
        });
    view().showLoadCloneWindow();
    EXPECT_TRUE (steps.allRan());
    EXPECT_TRUE (exchangeUntil ([] { return ProgressThread::getLiveCount() == 0; }));

    EXPECT_TRUE (told (TRANS ("Load success!")));
    EXPECT_EQ (cloneIn (slot).name, "Nowhere Listed") << "the device has it";
    EXPECT_EQ (entry->name, nameBefore);
    EXPECT_EQ (entry->irChecksum, checksumBefore);
    EXPECT_TRUE (preset().modified) << "not committed";
    // The catalogue is reached through a shared instance, so the entry gets its own code back
    // before others look it up.
    entry->code = cloneBase + slot;
}

/** The dialog in its window, and under its progress window, as the player sees them. */
class LoadSCDialogScreens : public ::testing::TestWithParam<ScreenCase>, public NamDialogWorld
{
public:
    // gtest has the parameter ready before it constructs the fixture, so the scale and language
    // can already shape the editor built here.
    LoadSCDialogScreens()
        : NamDialogWorld (EditorWorld::Options { GetParam().scale, GetParam().language, std::nullopt })
    {
    }

    void SetUp() override { connect(); }

    void TearDown() override
    {
        EXPECT_TRUE (conversionsEnd());
        SelectSCFile::useConverter (nullptr);
    }
};

// Two steps, one for each modal window: the first chooses a capture and presses Load, the second
// works on the progress window that the press opens. The first must not wait for the run itself,
// since it is the second that cancels it.
TEST_P (LoadSCDialogScreens, TheLoadNamWindowWithACaptureChosenAndUnderItsProgressPartWay)
{
    // The run stays at 49 % until it is cancelled.
    ConverterStandIn standIn (
        [] (const juce::String&, const juce::String&, const juce::String&, Bytes&,
            CaptureRunner::Progress progress, const CancelFlag* cancel)
        {
            progress (50, 100);
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) standInWaitMs;
            while (! cancel->load() && juce::Time::getMillisecondCounter() < end)
                juce::Thread::sleep (2);
            return false;
        });
    const auto file = captureFile ("Plexi Crunch.nam");

    // Shared by both steps, because the second is handed the progress window and could not find
    // the dialog through it.
    SelectSCFile* dialog = nullptr;
    juce::Component::SafePointer<juce::Component> namWindow;
    juce::File chosenShot, progressShot;
    ModalSteps steps (conversionTimeOutMs);
    steps
        .then (
            [&] (juce::Component& window)
            {
                namWindow = &window;
                dialog = dialogIn (window);
                ASSERT_NE (dialog, nullptr);
                pickSlot (*dialog, 3);
                typePath (*dialog, file);
                ASSERT_TRUE (exchangeUntil ([&] { return dialog->getLoadButton().isVisible(); }));
                // Lets the window finish drawing the chosen slot, the path and the new button
                // before the picture is taken.
                player().settle();
                chosenShot = editor.host.screenshotWithOverhang ("loadnam-" + caseName (GetParam()));
                player().click (dialog->getLoadButton());
            })
        .then (
            [&] (juce::Component& window)
            {
                ASSERT_NE (dialog, nullptr);
                auto* box = dynamic_cast<juce::AlertWindow*> (&window);
                ASSERT_NE (box, nullptr);
                ASSERT_TRUE (exchangeUntil ([&] { return barOf (*dialog) > 0.0f; }));
                letItRefresh(); // the bar's own animation catches up
                EXPECT_EQ (box->getName(), TRANS ("Loading...."));
                EXPECT_NEAR (ProgressWindowProbe::barValue (*box), 0.495, 1e-6);
                // The two windows must overlap on the screen, or the picture would not show the
                // dialog under its progress.
                EXPECT_TRUE (namWindow->getScreenBounds().intersects (box->getScreenBounds()));
                progressShot =
                    editor.host.screenshotWithOverhang ("loadnam-progress-" + caseName (GetParam()));
                cancelProgress();
                EXPECT_TRUE (conversionsEnd());
                // Closed only after the run has ended; the safe pointer would be null had the
                // window already gone.
                close (namWindow);
            });
    // The editor's window opens centred on the screen, as the tool windows do: the player sees
    // them over its middle.
    auto* mainWindow = editor.host.getWindow();
    ASSERT_NE (mainWindow, nullptr);
    mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());
    player().settle();
    view().showLoadCloneWindow();
    EXPECT_TRUE (steps.allRan());
    // Both files start out empty and are set only by their steps, so these checks also fail when a
    // step stopped before its picture.
    EXPECT_TRUE (chosenShot.existsAsFile());
    EXPECT_TRUE (progressShot.existsAsFile());
}

// Each screen case becomes a separate test with its own editor, so a failure names the language
// and scale it belongs to.
INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, LoadSCDialogScreens, everyScreenCase(), screenCaseTestName);
} // namespace
