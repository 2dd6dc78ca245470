/*
 * Runs an upload of the whole user bank against a simulated device and checks what both sides hold
 * however the run ends. The fixture snapshots the bank, renames each slot, and posts the start
 * command; exchange then moves frames and acknowledgements until the device has nothing left to
 * answer or a planned fault holds the run up. Timer callbacks are called by hand, so timeouts need
 * no waiting. The snapshots taken before and after the renaming are the shared yardstick for
 * model, device and preset table. Faults and recorded commands have to be cleared before another
 * run starts in the same test.
 */
#include "app/UpdateAllPreset.h"

#include "app/MainView.h"
#include "device/transfers/TransferMessages.h"
#include "device/transfers/UploadOnePreset.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "support/ExpectedFrames.h"
#include "support/InputDriver.h"
#include "support/MainViewFixture.h"
#include "support/ProgressWindowProbe.h"
#include "support/ScreenCase.h"
#include "support/TransferStageCodes.h"
#include "views/ProgressThread.h"

#include <gtest/gtest.h>

#include <array>

using namespace TransferStageCodes;

namespace
{
// Slots run from 0 to 98; 98 is therefore the last one in the tests that try the end of the bank.
constexpr int slots = 99;

/** The main view, recording the commands it handles. */
class RecordingMainView : public MainView
{
public:
    // Records before the base class acts, so a command handled from within another one is listed
    // after it.
    void handleCommandMessage (int id) override
    {
        ids.push_back (id);
        MainView::handleCommandMessage (id);
    }

    /** The ids handled, in order, of those given. */
    std::vector<int> only (std::initializer_list<int> wanted) const
    {
        std::vector<int> found;
        for (auto id : ids)
            if (std::find (wanted.begin(), wanted.end(), id) != wanted.end())
                found.push_back (id);
        return found;
    }

    std::vector<int> ids;
};

/** The main view over a synced model, with the user bank imported the way a preset file import
    leaves it: the bank kept for restoring, every slot renamed, the view in its all-presets state
    and the run asked for with command 123. */
class UploadAllRun : public MainViewFixture<RecordingMainView>
{
protected:
    // A failed ASSERT in the base SetUp leaves that function alone, not this one, so the failure
    // is asked for before the view is used.
    void SetUp() override
    {
        MainViewFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Forgets the commands handled while the view was being set up.
        view->ids.clear();
        // Model and device must agree at the start: the snapshot in importAndStart is read from
        // the model and later compared with the device too.
        for (int slot = 0; slot < slots; ++slot)
            ASSERT_EQ (model().serializePreset (slot), deviceSlot (slot)) << "the sync left slot " << slot;
    }

    // The faults and held answers go first and the run is reset while its view still exists; the
    // base class then takes the rest down. The view can be null when SetUp stopped early.
    void TearDown() override
    {
        whole().faults().clearAll();
        whole().releaseHeld();
        if (view != nullptr)
            view->getUploadAll().reset();
        MainViewFixture::TearDown();
    }

    UpdateAllPreset& run() { return view->getUploadAll(); }
    GlobalParam& globals() { return model().globalParam; }
    // A reference into the device's live state, so it shows what the slot holds at the moment of
    // reading. Copy it to compare across an exchange.
    const Bytes& deviceSlot (int slot) { return whole().state().banks[0][(size_t) slot]; }

    // Can be called again within a test. Both snapshots are taken anew, so a second run is
    // measured against what the first one left behind, not against the original bank.
    void importAndStart()
    {
        storedBefore = whole().getStoredUploads().size();
        for (int slot = 0; slot < slots; ++slot)
            before[(size_t) slot] = model().serializePreset (slot);
        // Has to come before the renaming, or the copy kept for a failure would already hold the
        // imported names.
        run().keepUserBankForRestore();
        for (int slot = 0; slot < slots; ++slot)
        {
            model().getPreset (0, slot)->setStringValue (SharedKeys::ppName, "Import " + juce::String (slot));
            // Serialised after the new name is in, as these are the bytes the device should end up
            // with.
            imported[(size_t) slot] = model().serializePreset (slot);
        }
        view->setTransferState (MainView::uploadingAll);
        // Posting only queues the command. Nothing has been sent when this returns; the run starts
        // in the next exchange.
        view->postCommandMessage (MainView::startUploadAllCommand);
    }

    /** The slots of the headers sent since the last call, a resend of the same header counted once. */
    std::vector<int> headerSlots()
    {
        // Compares with the last slot alone, so 3, 3, 4 becomes 3, 4, while a return to an earlier
        // slot, 3, 4, 3, stays visible as an error in the order. The slot number is byte 14 of the
        // frame.
        std::vector<int> found;
        for (const auto& frame : takeSentWith (storedHeader))
            if (found.empty() || found.back() != frame[14])
                found.push_back (frame[14]);
        return found;
    }

    // slotsBelow (3) is 0, 1, 2. After a stop at slot n, n + 1 headers went out but n presets were
    // stored, hence the two different arguments in the tests.
    static std::vector<int> slotsBelow (int end)
    {
        std::vector<int> numbers;
        for (int slot = 0; slot < end; ++slot)
            numbers.push_back (slot);
        return numbers;
    }

    /** The slots the device stored since the run was asked for, in order. */
    std::vector<int> storedSlots()
    {
        // Skips the uploads counted before the run was asked for. Repeats are kept here, unlike in
        // headerSlots, so a preset stored twice makes the comparison fail.
        std::vector<int> found;
        const auto uploads = whole().getStoredUploads();
        for (auto upload = uploads.begin() + (long) storedBefore; upload != uploads.end(); ++upload)
            found.push_back (upload->slot);
        return found;
    }

    /** Slots below `confirmed` hold the import in the model and on the device; the others what
        they held before, in both (but `storedUnheard`, which the device took without the editor
        hearing it): the table shows nothing the device lacks. */
    void expectBankAfterFailure (int confirmed, int storedUnheard = -1)
    {
        // With confirmed = 3 and storedUnheard = 3, slots 0 to 2 hold the import on both sides,
        // slot 3 holds the old preset in the model and the import on the device, and slots 4 to 98
        // hold the old presets on both.
        for (int slot = 0; slot < slots; ++slot)
        {
            SCOPED_TRACE ("slot " + juce::String (slot));
            const auto& expected = slot < confirmed ? imported[(size_t) slot] : before[(size_t) slot];
            EXPECT_EQ (model().serializePreset (slot), expected);
            EXPECT_EQ (deviceSlot (slot), slot == storedUnheard ? imported[(size_t) slot] : expected);
        }
        auto& table = view->getPresetTable();
        for (int row = 0; row < table.getNumRows(); ++row)
        {
            const auto* listed = table.getRow (row);
            ASSERT_NE (listed, nullptr);
            // The table also lists presets of other banks, which this run does not touch.
            if (listed->bank != 0)
                continue;
            const auto name = model().getPreset (0, listed->patchIndex)->getStringValue (SharedKeys::ppName);
            EXPECT_EQ (listed->name, name) << "row " << row;
        }
    }

    /** The run has ended: no transfer, window or watchdog left, the view idle again. */
    void expectEnded()
    {
        EXPECT_FALSE (run().isActive());
        EXPECT_EQ (run().getTransfer(), nullptr);
        EXPECT_EQ (run().getProgressWindow(), nullptr);
        EXPECT_EQ (ProgressThread::getLiveCount(), 0);
        EXPECT_FALSE (run().isWatchdogRunning());
        EXPECT_FALSE (run().hasUserBankCopy());
        EXPECT_EQ (view->getTransferState(), MainView::idle);
    }

    /** Once ended, neither time nor late answers send anything more. */
    void expectNothingMoreSent()
    {
        // Empties the record first, so that whatever is found at the end was sent after the run
        // had ended.
        takeSent();
        whole().releaseHeld();
        exchange();
        // Eight ticks are more than the six that end a stalled run, so a watchdog still at work
        // would have to show itself.
        for (int tick = 0; tick < 8; ++tick)
            run().timerCallback (UpdateAllPreset::watchdogTimer);
        exchange();
        for (const auto& frame : takeSent())
            ADD_FAILURE() << "sent " << juce::String::toHexString (frame.data(), (int) frame.size());
    }

    // Reduced to the message texts, so one comparison covers both the wording and the number of
    // notices.
    std::vector<juce::String> notices() const
    {
        std::vector<juce::String> texts;
        for (const auto& notice : boxes->notices)
            texts.push_back (notice.message);
        return texts;
    }

    static std::vector<juce::String> one (const char* text) { return { TRANS (text) }; }

    /** Runs the message loop until the window's thread has shown what the test waits for. */
    static bool waitFor (const std::function<bool()>& done, int timeoutMs = 5000)
    {
        // The condition is tried before the clock, so one that already holds returns at once
        // without running the loop. Otherwise messages are handled for 5 ms at a time until the
        // deadline.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    // Indexed by slot: the bytes from before the renaming, and those from after it.
    std::array<Bytes, slots> before, imported;
    size_t storedBefore = 0;
};

//==============================================================================
TEST_F (UploadAllRun, EverySlotGoesOutInOrderUnderTheWindowThenTheDeviceSelectsTheCurrentPreset)
{
    globals().setValue (SharedKeys::gBank, "0");
    // Makes slot 7 the current preset, which gives the program change at the end a value that
    // differs from zero and from the last slot sent.
    globals().setValue (SharedKeys::gPatch, "7");
    // Each tail's acknowledgement waits for the test: the run stops at every slot.
    whole().faults().add (storedTailAck, DeviceFault::late, FaultPlan::always);
    importAndStart();

    for (int slot = 0; slot < slots; ++slot)
    {
        SCOPED_TRACE ("slot " + juce::String (slot));
        // Runs until the device holds back this slot's tail acknowledgement. One new header per
        // round shows that the run does not go ahead to the next slot unconfirmed.
        exchange();
        ASSERT_EQ (headerSlots(), std::vector<int> { slot });
        ASSERT_TRUE (run().isActive());
        auto* window = run().getProgressWindow();
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->current.load(), slot);
        EXPECT_EQ (window->total.load(), slots);
        // The bar shows finished presets, not the one under way: 0 at slot 0 and 50 / 99, about
        // 0.505, at slot 50. At slot 98 it is still short of full.
        EXPECT_FLOAT_EQ (window->fraction.load(), (float) slot / (float) slots);
        // The drawn window is looked at for four slots only, since its own thread updates it and
        // each look may have to wait.
        if (slot == 0 || slot == 1 || slot == 50 || slot == 98)
        {
            auto& box = *window->getAlertWindow();
            const auto shown = (double) slot / (double) slots;
            EXPECT_TRUE (
                waitFor ([&] { return std::abs (ProgressWindowProbe::barValue (box) - shown) < 1e-6; }))
                << ProgressWindowProbe::barValue (box);
            EXPECT_TRUE (waitFor (
                [&]
                { return ProgressWindowProbe::statusLine (box) == ProgressThread::countText (slot, slots); }))
                << ProgressWindowProbe::statusLine (box);
            EXPECT_EQ (box.getName(), TRANS ("Importing..."));
            EXPECT_TRUE (box.isCurrentlyModal());
            EXPECT_EQ (InputDriver::findInModal (TRANS ("Cancel")), nullptr) << "nothing cancels the run";
            InputDriver player;
            player.pressKey (juce::KeyPress::escapeKey);
            EXPECT_TRUE (box.isCurrentlyModal()) << "not even Escape";
            EXPECT_EQ (run().getProgressWindow(), window);
        }
        EXPECT_TRUE (boxes->notices.empty());
        // Lets the held acknowledgement through, which is what moves the run to the next slot in
        // the coming exchange.
        EXPECT_GE (whole().releaseHeld(), 1);
    }
    exchange();

    EXPECT_EQ (storedSlots(), slotsBelow (slots)) << "each slot stored once, in order";
    for (int slot = 0; slot < slots; ++slot)
        EXPECT_EQ (deviceSlot (slot), imported[(size_t) slot]) << slot;
    EXPECT_EQ (notices(), one ("Load success!"));
    EXPECT_EQ (boxes->notices[0].title, "");
    EXPECT_EQ (boxes->notices[0].button, TRANS ("OK"));
    EXPECT_EQ (boxes->notices[0].icon, juce::MessageBoxIconType::NoIcon);
    // On success the end of the transfer is handled before the result; the failure tests expect
    // the reverse order.
    EXPECT_EQ (view->only ({ MSG_TRANSFER_DONE, MSG_UPLOAD_OK, MSG_UPLOAD_FAILED, MSG_TRANSFER_TIMEOUT }),
               (std::vector<int> { MSG_TRANSFER_DONE, MSG_UPLOAD_OK }));

    // After the last tail: bank select, then the program change to the current preset's ID.
    const auto sent = takeSent();
    ASSERT_FALSE (sent.empty());
    // Looks for the complete three-byte message, so other traffic sent around it does not matter.
    // The program change has to follow directly, because the bank chosen applies to the program
    // change after it.
    const auto bankSelect = std::find (sent.begin(), sent.end(), Bytes { 0xB1, 0x00, 0x00 });
    ASSERT_NE (bankSelect, sent.end());
    ASSERT_NE (bankSelect + 1, sent.end());
    EXPECT_EQ (*(bankSelect + 1), (Bytes { 0xC1, 0x07 }));
    EXPECT_EQ (preset().getIntValue (SharedKeys::ppID), 7);
    EXPECT_EQ (preset().getStringValue (SharedKeys::ppName), "Import 7");
    // The renaming left the current preset different from the device; after the upload both match,
    // so it must not count as edited.
    EXPECT_FALSE (preset().modified);
    expectEnded();
    expectNothingMoreSent();
    EXPECT_EQ (boxes->notices.size(), 1u);
}

TEST_F (UploadAllRun, FirstRefusalEndsTheRunAndPutsBackWhatTheDeviceDidNotTake)
{
    // The first slot, one in the middle and the last: nothing stored, part of the bank stored, and
    // all but one.
    for (int refused : { 0, 37, 98 })
    {
        SCOPED_TRACE ("refused at slot " + juce::String (refused));
        // The last argument is the number of tail acknowledgements let through first. With slots
        // sent in order from 0 it equals the slot refused: 37 pass, for slots 0 to 36, and that of
        // slot 37 is refused.
        whole().faults().add (storedTailAck, DeviceFault::refuse, 1, refused);
        importAndStart();
        exchange();

        EXPECT_EQ (headerSlots(), slotsBelow (refused + 1)) << "nothing after the refused slot";
        EXPECT_EQ (storedSlots(), slotsBelow (refused));
        EXPECT_EQ (notices(), one ("Update error!"));
        // The failure comes before the end of the transfer, and no success or timeout is handled
        // besides.
        EXPECT_EQ (view->only ({ MSG_TRANSFER_DONE, MSG_UPLOAD_OK, MSG_UPLOAD_FAILED, MSG_TRANSFER_TIMEOUT }),
                   (std::vector<int> { MSG_UPLOAD_FAILED, MSG_TRANSFER_DONE }));
        expectEnded();
        // The refused slot counts as not taken, so it has its old preset back along with those
        // after it.
        expectBankAfterFailure (refused);
        expectNothingMoreSent();

        // The next case starts from what both hold now.
        whole().faults().clearAll();
        boxes->notices.clear();
        view->ids.clear();
    }
}

TEST_F (UploadAllRun, UnansweredTransferEndsTheRunWithOneTimeOutAndTheViewIdle)
{
    constexpr int silentAt = 12;
    // Twelve header acknowledgements pass, for slots 0 to 11. From slot 12 on the device does not
    // answer a header, resends included.
    whole().faults().add (storedHeaderAck, DeviceFault::silent, FaultPlan::always, silentAt);
    importAndStart();
    exchange();
    ASSERT_EQ (headerSlots(), slotsBelow (silentAt + 1));

    // The header and its three resends, then the transfer gives up.
    for (int expiry = 0; expiry < UploadOnePreset::maxResends + 1; ++expiry)
    {
        // The transfer has to be alive before each expiry: the first three resend the header and
        // the fourth ends it.
        ASSERT_NE (run().getTransfer(), nullptr) << expiry;
        run().getTransfer()->timerCallback (UploadOnePreset::timerId);
        exchange();
    }

    EXPECT_EQ (notices(), one ("Update timeout!")) << "told once";
    // The end of the transfer is left out of the list, so this checks the kind of result alone.
    EXPECT_EQ (view->only ({ MSG_UPLOAD_OK, MSG_UPLOAD_FAILED, MSG_TRANSFER_TIMEOUT }),
               (std::vector<int> { MSG_TRANSFER_TIMEOUT }));
    expectEnded();
    expectBankAfterFailure (silentAt);
    expectNothingMoreSent();
    EXPECT_EQ (notices(), one ("Update timeout!")) << "the watchdog says nothing after it";
}

TEST_F (UploadAllRun, WatchdogEndsASlowRunAndItsTransferWithIt)
{
    // One stage of the transfer at which the device goes quiet, and whether it had stored the
    // preset by then.
    struct Case
    {
        const char* what;
        juce::uint32 heldAck;
        int after; // acknowledgements of that kind let through first
        bool deviceStored;
    };
    constexpr int slowSlot = 3;
    // The tail last: the device keeps what it stored, unheard, for the cases after it.
    const Case cases[] = {
        { "header", storedHeaderAck, slowSlot, false },
        { "data packet 10", storedDataAck, slowSlot * 25 + 10, false },
        { "tail", storedTailAck, slowSlot, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        whole().faults().add (c.heldAck, DeviceFault::late, FaultPlan::always, c.after);
        importAndStart();
        exchange();
        ASSERT_EQ (headerSlots(), slotsBelow (slowSlot + 1));

        // Five ticks without a finished preset are allowed; the sixth ends the run.
        for (int tick = 0; tick < UpdateAllPreset::watchdogPatience; ++tick)
            run().timerCallback (UpdateAllPreset::watchdogTimer);
        exchange();
        // After five ticks nothing may have happened yet: run and transfer are alive and the user
        // has been told nothing.
        EXPECT_TRUE (run().isActive());
        EXPECT_NE (run().getTransfer(), nullptr);
        EXPECT_TRUE (boxes->notices.empty());

        run().timerCallback (UpdateAllPreset::watchdogTimer);
        exchange();
        EXPECT_EQ (notices(), one ("Update error!"));
        EXPECT_EQ (view->only ({ MSG_TRANSFER_DONE, MSG_UPLOAD_OK, MSG_UPLOAD_FAILED, MSG_TRANSFER_TIMEOUT }),
                   (std::vector<int> { MSG_UPLOAD_FAILED, MSG_TRANSFER_DONE }));
        expectEnded();
        // The held answer arrives: the transfer went with the run and sends nothing more.
        expectNothingMoreSent();
        EXPECT_EQ (notices(), one ("Update error!"));
        // For the tail case the device has slot 3 but the editor did not hear of it, so the model
        // goes back to the old preset while the device keeps the new one.
        expectBankAfterFailure (slowSlot, c.deviceStored ? slowSlot : -1);

        whole().faults().clearAll();
        boxes->notices.clear();
        view->ids.clear();
    }
}

TEST_F (UploadAllRun, EachFinishedPresetGivesTheWatchdogItsPatienceAgain)
{
    whole().faults().add (storedTailAck, DeviceFault::late, FaultPlan::always);
    importAndStart();
    // Four slots with five ticks each make 20 ticks in all. A watchdog that did not start over
    // with each finished preset would have ended the run at the first tick of slot 1.
    for (int slot = 0; slot < 4; ++slot)
    {
        exchange();
        for (int tick = 0; tick < UpdateAllPreset::watchdogPatience; ++tick)
            run().timerCallback (UpdateAllPreset::watchdogTimer);
        ASSERT_TRUE (run().isActive()) << slot;
        whole().releaseHeld();
    }
    exchange();
    // Four presets are finished and the fifth is waiting for its tail acknowledgement.
    EXPECT_EQ (headerSlots(), slotsBelow (5));
    EXPECT_TRUE (boxes->notices.empty());
}

TEST_F (UploadAllRun, RepeatedAndLateAcknowledgementsMoveTheRunOnOnce)
{
    // Every acknowledgement comes twice; a copy of slot 5's tail acknowledgement comes again late,
    // while slot 10 waits for its own.
    whole().faults().add (storedHeaderAck, DeviceFault::duplicate, FaultPlan::always);
    whole().faults().add (storedDataAck, DeviceFault::duplicate, FaultPlan::always);
    whole().faults().add (storedTailAck, DeviceFault::repeatedLate, 1, 5);
    // This count starts where the fault above is used up: after slot 5 the acknowledgements of
    // slots 6 to 9 pass and that of slot 10 is held.
    whole().faults().add (storedTailAck, DeviceFault::late, 1, 4);
    importAndStart();
    exchange();
    ASSERT_EQ (run().getIndex(), 10);
    // The two held are the copy for slot 5 and the one slot 10 is waiting for.
    ASSERT_EQ (whole().getHeldCount(), 2);
    takeSent();

    // Both arrive in the same go. Were the old copy taken as slot 10's, the run would move on
    // twice and the list of stored slots would no longer be complete and in order.
    EXPECT_EQ (whole().releaseHeld(), 2);
    exchange();

    EXPECT_EQ (storedSlots(), slotsBelow (slots));
    EXPECT_EQ (notices(), one ("Load success!"));
    EXPECT_EQ (view->only ({ MSG_TRANSFER_DONE, MSG_UPLOAD_OK, MSG_UPLOAD_FAILED, MSG_TRANSFER_TIMEOUT }),
               (std::vector<int> { MSG_TRANSFER_DONE, MSG_UPLOAD_OK }));
    for (int slot = 0; slot < slots; ++slot)
        EXPECT_EQ (deviceSlot (slot), imported[(size_t) slot]) << slot;
    expectEnded();
}

TEST_F (UploadAllRun, StoppingTheRunFromTheViewEndsItsTransferAndRestores)
{
    // A device selection closes the tool windows, which stops the upload of all presets.
    constexpr int stoppedAt = 20;
    // 20 * 25 + 3 = 503 data acknowledgements pass: 500 for slots 0 to 19 and three of slot 20.
    // The stop thus falls in the middle of a preset.
    whole().faults().add (storedDataAck, DeviceFault::late, FaultPlan::always, stoppedAt * 25 + 3);
    importAndStart();
    exchange();
    ASSERT_EQ (run().getIndex(), stoppedAt);

    // closeToolWindows does nothing on an empty list, so a plain window is added to give it
    // something to close. The view deletes it.
    view->addToolWindow (new juce::DocumentWindow ("tool", juce::Colours::black, 0));
    view->closeToolWindows();
    exchange();

    EXPECT_EQ (run().getTransfer(), nullptr);
    EXPECT_EQ (run().getProgressWindow(), nullptr);
    EXPECT_FALSE (run().isWatchdogRunning());
    // Slot 20 was sent in part and not stored, so it is restored together with the slots after it.
    expectBankAfterFailure (stoppedAt);
    expectNothingMoreSent();
    // A stop asked for by the view is neither a success nor a failure, and the user gets no
    // message.
    EXPECT_TRUE (boxes->notices.empty());
}

//==============================================================================
class UploadAllScreens : public UploadAllRun, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    // Scale and language reach the fixture through these two overrides, so the view is built for
    // the case before the test body runs.
    float scale() const override { return GetParam().scale; }
    std::optional<UiLanguage> language() const override { return GetParam().language; }
};

TEST_P (UploadAllScreens, TheImportingWindowPartWay)
{
    constexpr int shownAt = 33;
    auto* mainWindow = host->getWindow();
    ASSERT_NE (mainWindow, nullptr);
    // Centred so that the progress window lies over it and both appear in the picture; the overlap
    // is checked before the screenshot is taken.
    mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());
    // One acknowledgement is held, that of slot 33. Once it is released, the rest of the bank goes
    // through without another stop.
    whole().faults().add (storedTailAck, DeviceFault::late, 1, shownAt);
    importAndStart();
    exchange();
    ASSERT_EQ (run().getIndex(), shownAt);

    auto& box = *run().getProgressWindow()->getAlertWindow();
    ASSERT_TRUE (waitFor (
        [&] { return ProgressWindowProbe::statusLine (box) == ProgressThread::countText (shownAt, slots); }));
    // The bar's own animation catches up.
    const auto until = juce::Time::getMillisecondCounter() + 1000;
    // Used as a plain delay of one second that keeps handling messages. A sleep would block the
    // message thread and the bar would not move.
    waitFor ([until] { return juce::Time::getMillisecondCounter() >= until; });
    EXPECT_TRUE (mainWindow->getScreenBounds().intersects (box.getScreenBounds()));
    // Checks that the picture was written, not what it shows. The case name in the file name keeps
    // the pictures of different languages and scales apart.
    EXPECT_TRUE (
        host->screenshotWithOverhang ("upload-all-progress-" + caseName (GetParam())).existsAsFile());

    // Finishes the run, so the test does not end with a transfer and its window still open.
    whole().releaseHeld();
    exchange();
    EXPECT_EQ (notices(), one ("Load success!"));
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, UploadAllScreens, everyScreenCase(), screenCaseTestName);
} // namespace
