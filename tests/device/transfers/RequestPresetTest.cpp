/*
 * Checks the sync that copies a device's state into the model step by step: current state, user
 * IRs, stored presets, current preset, clones and style names. The sync posts 242 to its owner,
 * the owner answers by asking it for the step's request, and an accepted reply moves the step on
 * and posts 242 again, so the message loop must run between steps. SyncTest holds such an owner
 * next to a simulated device whose faults can be planned. Some tests run the whole exchange,
 * others set a step and hand in replies, and the order of pumping, timer expiry and dispatching
 * often decides the outcome.
 */
#include "device/transfers/RequestPreset.h"

#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "support/DeviceMessages.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/TransferFixture.h"
#include "support/TransferOwners.h"
#include "support/TransferStageCodes.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <map>
#include <set>

using namespace ExpectedFrames;
using namespace TransferStageCodes;

namespace
{

using RequestCounts = std::map<juce::uint32, int>;

/** The command of the request the sync sends at a step, as the device receives it. */
juce::uint32 requestCodeOf (int step)
{
    // The ranges are 0 for the current state, 1 to 20 for user IRs, 21 to 218 for stored presets,
    // 219 for the current preset, 220 to 224 for clones and 225 upwards for name entries. The
    // tests run from the lowest range up, so each one needs just its upper limit and their order
    // matters. A step past 285 would still give the name entry command.
    if (step == 0)
        return CMD_CURRENT_STATE;
    if (step < RequestPreset::firstBank1Step)
        return CMD_USER_IR_DATA;
    if (step < RequestPreset::currentPresetStep)
        return storedRequest;
    if (step == RequestPreset::currentPresetStep)
        return currentRequest;
    if (step < RequestPreset::firstNameStep)
        return CMD_CLONE_INFO;
    return CMD_NAME_ENTRY;
}

/** Each step's request once, from `first` to `last`. */
RequestCounts requestsForSteps (int first, int last)
{
    // A command that no step in the range uses gets no entry, which lets the map be compared
    // directly with the result of requestsSince. Steps 15 to 21, for example, give six user IR
    // requests and one stored preset request.
    RequestCounts counts;
    for (int step = first; step <= last; ++step)
        ++counts[requestCodeOf (step)];
    return counts;
}

// Slots count from 0, so slot 4 is the entry with the default name "User IR 5". The lookup result
// goes back unchecked; the full sync test asserts that it is not null before using it.
AlgorithmModel* cabSlot (int slot)
{
    return DataManager::getInstance()->findAlgorithmByCode ("CAB", ConstVar::userIrCodeBase + slot);
}

AlgorithmModel* cloneSlot (int slot)
{
    return DataManager::getInstance()->findAlgorithmByCode ("AMP", ConstVar::cloneCodeBase + slot);
}

juce::String styleName (int index)
{
    return ConstVar::getInstance()->getTypeName (index);
}

class SyncTest : public TransferFixture
{
protected:
    // The owner, and the sync it holds, must go before the base fixture is torn down. Left to the
    // member's own destruction it would still exist while TransferFixture::TearDown runs.
    void TearDown() override
    {
        owner.reset();
        TransferFixture::TearDown();
    }

    // Valid only while the owner holds a sync. Once an end has been dispatched getSync() is null,
    // so tests that go on after an end look at the owner's records instead.
    RequestPreset& sync() { return *owner->getSync(); }

    /** The sync made, reset and started at a step, with its request sent and the device's answer
        not yet delivered. */
    void beginAt (int step)
    {
        owner->startPresetSync();
        // The step is set before the start and before the loop runs, so the first request that
        // goes out belongs to this step and not to step 0.
        sync().step = step;
        sync().start();
        dispatch(); // the owner's answer to 242 sends the step's request
        // Drops the request just sent, so that a later countSent or takeSent sees new traffic
        // alone. The device's own count of received requests keeps it.
        takeSent();
    }

    /** Hands a reply straight to the sync, then runs the message loop (the owner re-asks on 242). */
    void reply (const juce::MidiMessage& message)
    {
        // Goes past the device link, so the reply is judged even when the simulated device is
        // inactive. The dispatch after it lets a request for the next step, or a repeated one, go
        // out before the test looks.
        sync().syncReplyReceived (message);
        dispatch();
    }

    /** The sync's requests the device has received so far, by command. */
    RequestCounts requestCounts() const
    {
        RequestCounts counts;
        // The casts give the braced list a single element type, which a range-for needs to deduce
        // it. Commands with a count of 0 are left out, as in requestsForSteps.
        for (auto code : { (juce::uint32) CMD_CURRENT_STATE, (juce::uint32) CMD_USER_IR_DATA, storedRequest,
                           currentRequest, (juce::uint32) CMD_CLONE_INFO, (juce::uint32) CMD_NAME_ENTRY })
            if (const int count = device->countReceived (code); count > 0)
                counts[code] = count;
        return counts;
    }

    /** What the device received since `before`. */
    RequestCounts requestsSince (const RequestCounts& before) const
    {
        // The counts are totals since the device was set up, so the earlier ones are subtracted.
        // Entries that drop to 0 are erased, or the map would differ from an expected one that
        // lacks the command: 4 stored requests before and 4 now must leave no entry at all.
        auto counts = requestCounts();
        for (const auto& [code, count] : before)
            if ((counts[code] -= count) == 0)
                counts.erase (code);
        return counts;
    }

    /** The sync's requests of one command the device received since the last look. */
    int countSent (juce::uint32 command) { return (int) takeSentWith (command).size(); }

    /** Runs the exchange; while the sync waits with nothing on the way, fires its timer as the
        seconds would, and the device's resend timer. */
    void runWithTimers (int maxExpiries = 50)
    {
        // The limit keeps a sync that never ends from hanging the test; the caller then fails on
        // the missing result. Rounds that release a held reply or make the device repeat itself
        // count towards it too.
        for (int expiry = 0; expiry < maxExpiries; ++expiry)
        {
            exchange();
            if (! owner->results.empty() || owner->getSync() == nullptr)
                return;
            // Time passes in the order a real wait would show it: a held reply comes first, then
            // the device's own repeat, and the sync's timer fires only when neither has anything
            // to offer. Because of the short circuit, a released reply means that no repeat is
            // asked for in that round.
            if (whole().releaseHeld (1) > 0 || whole().repeatUnacknowledged())
                continue;
            sync().timerCallback (RequestPreset::timerId);
        }
    }

    /** The exchange, letting one held reply go after each round: a held copy of a reply comes
        after the reply to the next request. Stops early once the device has heard far more than a
        whole sync asks. */
    void exchangeReleasingHeld()
    {
        const auto heardBefore = device->getReceived().size();
        // Two quiet rounds in a row end the loop. One would not do as proof of rest, since a round
        // can be idle while the work it leaves behind shows up in the next.
        for (int quiet = 0; quiet < 2;)
        {
            // The three results are stored first so that the three calls run in each round. Joined
            // directly with || the later ones would be skipped as soon as an earlier one had moved
            // something.
            const bool moved = device->pumpReplies() > 0;
            const bool dispatched = dispatch() > 0;
            const bool released = whole().releaseHeld (1) > 0;
            quiet = moved || dispatched || released ? 0 : quiet + 1;
            if (device->getReceived().size() - heardBefore > 2000)
                return;
        }
    }

    std::unique_ptr<SyncOwner> owner = std::make_unique<SyncOwner>();
};
} // namespace

// A whole sync against a faultless device, with entries both named and unnamed. Unnamed ones must
// show the default names, and the counts prove that no request was repeated.
TEST_F (SyncTest, FullSyncLeavesTheModelEqualToTheDevice)
{
    auto& state = whole().state();
    state.userIrs[0].name = "Room A";
    state.userIrs[7].name = "Hall Long Tail 7";
    state.userIrs[19].name = "Last";
    state.clones[0] = { "Crunch Clone", 0x11223344 };
    state.clones[3] = { "", 0x01020304 };
    state.styleNames[15] = "Jazz";
    state.styleNames[25] = "Fusion";
    state.currentBank = 1;
    state.currentSlot = 3;
    // The live preset starts as a copy of the stored one in the same place and then gets another
    // name. If the sync mixed up the two, either the comparison of bank 1 slot 3 or that of the
    // current preset would fail.
    state.currentPreset = state.banks[1][3];
    DevicePresetRecord::writeText (state.currentPreset, DevicePresetRecord::nameOffset, 12, "Live edit");
    state.editedWord = 1;
    state.drumState = 1;

    owner->beginSync();
    exchange();

    ASSERT_EQ (owner->results, (std::vector<int> { MSG_TRANSFER_DONE }));
    EXPECT_EQ (owner->getSync(), nullptr) << "the owner deletes the sync";
    // 286 is the number of steps: 1 state, 20 user IRs, 198 stored presets, 1 current preset, 5
    // clones and 61 name entries. The last step is 285, so the step has then moved one past it.
    EXPECT_EQ (owner->progressShown.back().first, 286);

    // Every request once, nothing repeated.
    EXPECT_EQ (device->countReceived (CMD_CURRENT_STATE), 1);
    EXPECT_EQ (device->countReceived (CMD_USER_IR_DATA), 20);
    EXPECT_EQ (device->countReceived (storedRequest), 198);
    EXPECT_EQ (device->countReceived (currentRequest), 1);
    EXPECT_EQ (device->countReceived (CMD_CLONE_INFO), 5);
    EXPECT_EQ (device->countReceived (CMD_NAME_ENTRY), 61);
    EXPECT_EQ (device->countReceived (CMD_UPDATE_STATE), 1) << "the owner asks for the update state";

    for (int slot = 0; slot < 20; ++slot)
    {
        auto* entry = cabSlot (slot);
        ASSERT_NE (entry, nullptr);
        const auto& name = state.userIrs[(size_t) slot].name;
        // An empty device name is expected as a default that counts from 1: slot 0 without a name
        // would read "User IR 1". The clones below follow the same rule, so slot 3 becomes "Clone
        // 4".
        EXPECT_EQ (entry->name, name.isEmpty() ? "User IR " + juce::String (slot + 1) : name) << slot;
        EXPECT_EQ ((juce::uint32) entry->irChecksum, whole().userIrChecksum (slot)) << slot;
    }
    EXPECT_EQ (cabSlot (7)->name, "Hall Long Tail 7");

    for (int slot = 0; slot < 5; ++slot)
    {
        auto* entry = cloneSlot (slot);
        ASSERT_NE (entry, nullptr);
        const auto& clone = state.clones[(size_t) slot];
        EXPECT_EQ (entry->name, clone.name.isEmpty() ? "Clone " + juce::String (slot + 1) : clone.name)
            << slot;
        EXPECT_EQ ((juce::uint32) entry->irChecksum, clone.checksum) << slot;
    }
    EXPECT_EQ (cloneSlot (0)->name, "Crunch Clone");
    EXPECT_EQ (cloneSlot (3)->name, "Clone 4");

    // Indexes up to 10 keep their plain names. From 11 on the name carries its index less 10 in
    // two digits, so 11 gives "01", 15 gives "05" and 59 gives "49".
    EXPECT_EQ (styleName (0), "Metal");
    EXPECT_EQ (styleName (10), "Acoustic");
    EXPECT_EQ (styleName (11), "01 Style 11");
    EXPECT_EQ (styleName (15), "05 Jazz");
    EXPECT_EQ (styleName (19), "09 Style 19");
    EXPECT_EQ (styleName (20), "10 Style 20");
    EXPECT_EQ (styleName (25), "15 Fusion");
    EXPECT_EQ (styleName (59), "49 Style 59");

    // Collects the downloaded records to show that the 198 are different from each other. Were the
    // device's records alike, the comparison in the loop would pass even with presets stored in
    // the wrong slots.
    std::set<Bytes> distinct;
    for (int bank = 0; bank < 2; ++bank)
        for (int slot = 0; slot < 99; ++slot)
        {
            auto& preset = *model().getPreset (bank, slot);
            const auto record = recordOf (preset);
            EXPECT_EQ (record, state.banks[(size_t) bank][(size_t) slot]) << bank << " " << slot;
            EXPECT_FALSE (preset.modified) << bank << " " << slot;
            distinct.insert (record);
        }
    EXPECT_EQ (distinct.size(), 198u);

    auto& current = *model().getCurrentPreset();
    EXPECT_EQ (recordOf (current), state.currentPreset);
    EXPECT_EQ (current.getStringValue (SharedKeys::ppName), "Live edit");
    // The edited word set on the device is expected both as the flag of the current preset and as
    // the model's deviceModified, while the stored presets above stay unmodified.
    EXPECT_TRUE (current.modified);
    EXPECT_EQ (model().deviceModified, 1);
    EXPECT_EQ (model().globalParam.getIntValue (SharedKeys::gBank), 1);
    EXPECT_EQ (model().globalParam.getIntValue (SharedKeys::gPatch), 3);
    EXPECT_EQ (model().drum.getIntValue (SharedKeys::drumState), 1);
}

// Compares the exact request frame at both ends of each range of steps. The device is inactive, so
// no reply can move the step while the test sets it by hand.
TEST_F (SyncTest, EachStepSendsItsRequest)
{
    whole().setActive (false);
    // Slots follow from the step: 20 asks for user IR 19, 119 for bank 1 slot 98 and 120 for bank
    // 0 slot 0, because bank 1 comes first. Step 285 asks for name 60, sent as 3 and 0x0C since 3
    // * 16 + 12 is 60.
    const std::pair<int, Bytes> cases[] = {
        { 0, frame (requestKind, 0x13020007, {}) },    // the current state
        { 1, frame (requestKind, 0x12001002, { 0 }) }, // user IR info
        { 20, frame (requestKind, 0x12001002, { 19 }) },
        { 21, frame (requestKind, storedRequest, { 1, 0 }) },
        { 119, frame (requestKind, storedRequest, { 1, 98 }) },
        { 120, frame (requestKind, storedRequest, { 0, 0 }) },
        { 218, frame (requestKind, storedRequest, { 0, 98 }) },
        { 219, frame (requestKind, currentRequest, { 0, 0 }) },
        { 220, frame (requestKind, 0x12001012, { 0 }) }, // clone info
        { 224, frame (requestKind, 0x12001012, { 4 }) },
        { 225, frame (requestKind, 0x11000008, { 0, 0, 0, 0 }) }, // name entry
        { 285, frame (requestKind, 0x11000008, { 3, 0x0C, 0, 0 }) },
    };
    owner->startPresetSync();
    // The 242 posted by the start stays in the queue during the loop, as nothing is dispatched
    // there. The requests come from the direct calls, one for each case.
    sync().start();
    for (const auto& [step, expected] : cases)
    {
        sync().step = step;
        sync().requestNextStep();
        EXPECT_EQ (takeSent(), (std::vector<Bytes> { expected })) << "step " << step;
    }

    // One past the last step there is nothing to ask for, so the call reports the end. The
    // dispatch also handles the 242 left over from the start, and still a single result must come
    // out.
    sync().step = 286;
    sync().requestNextStep();
    EXPECT_TRUE (takeSent().empty());
    dispatch();
    EXPECT_EQ (owner->results, (std::vector<int> { MSG_TRANSFER_DONE }));
}

// Two neighbouring steps must not share a download object, or packets still under way for one
// preset could be counted for the next.
TEST_F (SyncTest, EachPresetStepUsesAFreshDownload)
{
    whole().setActive (false);
    beginAt (21);
    auto* first = sync().getDownload();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getBank(), 1);
    EXPECT_EQ (first->getSlot(), 0);

    // Stands in for the report of the finished download. It moves the step at once, but the next
    // download is made when the owner answers the posted 242; `first` must not be used after that
    // dispatch.
    sync().handleCommandMessage (MSG_DOWNLOAD_DONE);
    EXPECT_EQ (sync().step, 22);
    dispatch(); // the owner asks for step 22
    ASSERT_NE (sync().getDownload(), nullptr);
    EXPECT_EQ (sync().getDownload()->getSlot(), 1);

    // A late packet of the previous preset finds nobody waiting for it.
    device->send (DeviceMessages::xferData (1, 1, 0, 0, Bytes (64, 1)));
    dispatch();
    EXPECT_EQ (sync().getDownload()->getPacketsReceived(), 0);
    EXPECT_TRUE (sync().getDownload()->getNibbles().empty());
}

namespace
{
// One name entry as the device sends it and the style name expected afterwards.
struct NameCase
{
    int index;
    const char* name;
    const char* stored; // null: nothing stored
};

// The cases sit around the limits of the numbering: 10 is the last plain name, 11 the first with a
// number, 59 the last that is stored. Index 60 is asked for and answered, yet changes no name.
const NameCase nameCases[] = {
    { 3, "Jazz", "Jazz" },     { 10, "Folk", "Folk" },      { 11, "Funk", "01 Funk" },
    { 15, "Jazz", "05 Jazz" }, { 19, "Soul", "09 Soul" },   { 20, "Jazz", "10 Jazz" },
    { 25, "Jazz", "15 Jazz" }, { 59, "Grind", "49 Grind" }, { 60, "Jazz", nullptr },
};
} // namespace

TEST_F (SyncTest, NameEntriesAreStoredWithTheirNumbers)
{
    whole().setActive (false);
    for (const auto& c : nameCases)
    {
        beginAt (225 + c.index);
        // Taken before the reply, so that the case with nothing stored can be checked against the
        // name that was there.
        const auto before = ConstVar::getInstance()->getTypeName (c.index);
        sync().syncReplyReceived (DeviceMessages::nameEntry (c.index, c.name));
        // The step is read before the loop runs. It advances for entry 60 as well, from 285 to
        // 286, although no name is stored: the reply is valid as an answer.
        EXPECT_EQ (sync().step, c.index + 226) << c.index;
        EXPECT_EQ (styleName (c.index), c.stored != nullptr ? juce::String (c.stored) : before) << c.index;
        dispatch();
    }

    // Entry 60 moved the step past the end: the owner's 242 made the sync report completion.
    EXPECT_EQ (owner->results, (std::vector<int> { MSG_TRANSFER_DONE }));
}

// Step 5 asks for slot 4, so the info is taken, the step moves to 6 and slot 5 is requested. The
// same reply at step 30, among the preset steps, must neither rename the slot nor send anything.
TEST_F (SyncTest, UserIrInfoNamesItsSlotOnlyDuringTheIrSteps)
{
    whole().setActive (false);
    beginAt (5);
    reply (whole().userIrInfoReply (4));
    EXPECT_EQ (sync().step, 6);
    EXPECT_EQ (cabSlot (4)->name, "User IR 5");
    EXPECT_EQ ((juce::uint32) cabSlot (4)->irChecksum, whole().userIrChecksum (4));
    EXPECT_EQ (countSent (CMD_USER_IR_DATA), 1) << "the owner asked for slot 5";

    whole().state().userIrs[4].name = "Renamed";
    sync().step = 30;
    reply (whole().userIrInfoReply (4));
    EXPECT_EQ (sync().step, 30);
    EXPECT_EQ (cabSlot (4)->name, "User IR 5");
    EXPECT_TRUE (takeSent().empty());
}

// Info of a different clone slot is ignored without a repeated request, unlike info of a slot that
// does not exist, which ShortOrStrayRepliesAreFailedAttempts expects to count as a failed attempt.
TEST_F (SyncTest, CloneInfoIsTakenOnlyForTheSlotAsked)
{
    whole().setActive (false);
    whole().state().clones[4] = { "Last Clone", 0x05060708 };
    // Step 224 is the last clone step and asks for slot 4, so the accepted reply also shows the
    // change to name entries at 225.
    beginAt (224);
    const auto otherName = cloneSlot (3)->name;
    reply (whole().cloneInfoReply (3));
    EXPECT_EQ (sync().step, 224) << "another slot's info answers nothing";
    EXPECT_EQ (cloneSlot (3)->name, otherName);
    EXPECT_TRUE (takeSent().empty());

    reply (whole().cloneInfoReply (4));
    EXPECT_EQ (sync().step, 225);
    EXPECT_EQ (cloneSlot (4)->name, "Last Clone");
    EXPECT_EQ ((juce::uint32) cloneSlot (4)->irChecksum, 0x05060708u);
    EXPECT_EQ (countSent (CMD_NAME_ENTRY), 1);

    // A late copy while the first name entry is asked for changes nothing.
    whole().state().clones[4].name = "Too Late";
    reply (whole().cloneInfoReply (4));
    EXPECT_EQ (sync().step, 225);
    EXPECT_EQ (cloneSlot (4)->name, "Last Clone");
    EXPECT_TRUE (takeSent().empty());
}

// A damaged reply costs one retry and leaves the step where it is. The repeat goes out through the
// owner's answer to 242, which is why it needs a dispatch but no timer expiry. The good reply then
// sets the retries back to 0.
TEST_F (SyncTest, CurrentStateWithAWrongCrcIsAskedForAgainAtOnce)
{
    whole().faults().add (CMD_CURRENT_STATE, DeviceFault::corruptCrc);
    owner->beginSync();
    dispatch(); // 242: step 0 goes out
    EXPECT_EQ (countSent (CMD_CURRENT_STATE), 1);

    deliverReplies();
    EXPECT_EQ (sync().step, 0);
    EXPECT_EQ (sync().getRetries(), 1);
    dispatch();
    EXPECT_EQ (countSent (CMD_CURRENT_STATE), 1) << "sent again without waiting for the timer";

    deliverReplies();
    EXPECT_EQ (sync().step, 1);
    EXPECT_EQ (sync().getRetries(), 0);
}

// Four attempts are the first request and three repeats, one for each of the first three expiries.
// The fourth expiry gives up instead of asking again.
TEST_F (SyncTest, SilentDeviceGetsFourAttemptsThenTheTimeOut)
{
    whole().setActive (false);
    owner->beginSync();
    dispatch();
    EXPECT_EQ (countSent (CMD_CURRENT_STATE), 1);
    // Kept because the owner's pointer becomes null at the end. It may be used up to the dispatch
    // that delivers the time-out, which is when the owner deletes the sync.
    auto* running = owner->getSync();

    for (int expiry = 1; expiry <= 3; ++expiry) // 5, 10 and 15 seconds
    {
        running->timerCallback (RequestPreset::timerId);
        dispatch();
        EXPECT_EQ (countSent (CMD_CURRENT_STATE), 1) << expiry;
        EXPECT_TRUE (owner->results.empty());
    }
    running->timerCallback (RequestPreset::timerId - 1);
    dispatch();
    EXPECT_TRUE (takeSent().empty()) << "other timers are not the sync's";

    running->timerCallback (RequestPreset::timerId); // 20 seconds
    // Read before the dispatch, while the sync still exists: the timer must have stopped already
    // at the moment of giving up, not when the owner hears of it.
    EXPECT_FALSE (running->isTimerRunning (RequestPreset::timerId));
    EXPECT_EQ (running->step, 0);
    dispatch();
    EXPECT_EQ (owner->results, (std::vector<int> { MSG_TRANSFER_TIMEOUT }));
    EXPECT_EQ (owner->lastMessage, "Request timeout!");
    EXPECT_EQ (owner->getSync(), nullptr);
    EXPECT_EQ (countSent (CMD_CURRENT_STATE), 0);
}

// Failed downloads use up the same four attempts as silence, but without waiting in between. After
// the fourth failure no more requests go out, and the time-out itself is reported at the next
// timer expiry.
TEST_F (SyncTest, DownloadThatKeepsFailingItsCheckEndsInTheTimeOut)
{
    // Every tail's CRC is wrong, and the device answers at once each time.
    whole().faults().add (storedData, DeviceFault::corruptCrc, FaultPlan::always);
    owner->beginSync();
    exchange();

    EXPECT_EQ (sync().step, 21);
    EXPECT_EQ (device->countReceived (storedRequest), 4) << "the step and three repeats";
    EXPECT_TRUE (owner->results.empty());
    EXPECT_EQ (countSent (storedRequest), 4);

    sync().timerCallback (RequestPreset::timerId);
    dispatch();
    EXPECT_EQ (owner->results, (std::vector<int> { MSG_TRANSFER_TIMEOUT }));
    EXPECT_EQ (device->countReceived (storedRequest), 4);
}

// Attempts 1 and 2 fail their check, attempt 3 gets no tail and attempt 4 succeeds. The two
// failures give 2 retries and the expiry uses the third, so the stored requests total 198 + 3. One
// more failure of either kind would end the sync.
TEST_F (SyncTest, FailuresAndSilenceShareTheRetries)
{
    whole().faults().add (storedData, DeviceFault::corruptCrc, 2);
    // The last two arguments are how often the fault strikes and how many such messages pass
    // first. Two tails pass, those of the failed attempts, and the third stays away.
    whole().faults().add (storedTail, DeviceFault::silent, 1, 2);
    owner->beginSync();
    exchange();
    EXPECT_EQ (sync().step, 21);
    EXPECT_EQ (sync().getRetries(), 2);

    sync().timerCallback (RequestPreset::timerId); // the third attempt was silent
    exchange();
    EXPECT_EQ (owner->results, (std::vector<int> { MSG_TRANSFER_DONE })) << "the fourth came through";
    EXPECT_EQ (device->countReceived (storedRequest), 198 + 3);
}

TEST_F (SyncTest, AnEndPostedTwiceEndsTheSyncOnce)
{
    // The last reply and a timer expiry both post 242 before the owner has run; only one of them
    // asks for the step past the last.
    beginAt (RequestPreset::lastStep);
    // The pump handles the last reply without running the loop, so its 242 is still queued when
    // the timer fires. A dispatch between the two would remove the overlap under test.
    ASSERT_EQ (device->pumpReplies(), 1);
    sync().timerCallback (RequestPreset::timerId);
    exchange();

    EXPECT_EQ (owner->endsPosted, (std::vector<int> { MSG_TRANSFER_DONE }));
    EXPECT_EQ (owner->results, (std::vector<int> { MSG_TRANSFER_DONE }));
    EXPECT_EQ (owner->getSync(), nullptr);
    // A second end would make the owner ask for the update state again, so one request shows that
    // the end was handled once.
    EXPECT_EQ (countSent (CMD_UPDATE_STATE), 1);
}

TEST_F (SyncTest, RepliesThatComeTwiceAskForEachStepOnce)
{
    // Answering each copy would ask for the next step twice, and so each step after it twice as
    // often; a copy that comes after the next step's reply would take the sync a step back.
    struct Case
    {
        const char* what;
        juce::uint32 reply;
        int firstStep;
    };
    const Case cases[] = {
        { "current state", CMD_CURRENT_STATE, 0 },
        { "user IR info, slots 14 to 19", CMD_USER_IR_DATA, 15 },
        { "clone info, all five", CMD_CLONE_INFO, RequestPreset::firstCloneStep },
        { "name entries 55 to 60", CMD_NAME_ENTRY, RequestPreset::firstNameStep + 55 },
    };
    // With no answer to stored requests, a run that starts at step 0 or 15 stops at step 21, where
    // the first download waits. This keeps those cases short and their expected counts exact.
    device->setSilent (storedRequest, true); // the first steps end at the first download
    for (const auto fault : { DeviceFault::duplicate, DeviceFault::repeatedLate })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) +
                          (fault == DeviceFault::duplicate ? ", copy at once" : ", copy late"));
            // A new owner with a new sync, so that no step, retry or recorded end is carried over
            // from the case before.
            owner = std::make_unique<SyncOwner>();
            whole().faults().clearAll();
            whole().faults().add (c.reply, fault, FaultPlan::always);
            // Taken before beginAt, because the request sent there is part of the expected count.
            const auto before = requestCounts();
            beginAt (c.firstStep);
            exchangeReleasingHeld();

            // Clone and name steps lie beyond the downloads and so run to the end. The user IR
            // case, from 15 to 21, expects six user IR requests, one stored request and no end.
            const bool reachesTheEnd = c.firstStep > RequestPreset::firstBank1Step;
            EXPECT_EQ (requestsSince (before),
                       requestsForSteps (c.firstStep, reachesTheEnd ? RequestPreset::lastStep
                                                                    : RequestPreset::firstBank1Step));
            EXPECT_EQ (owner->endsPosted,
                       reachesTheEnd ? std::vector<int> { MSG_TRANSFER_DONE } : std::vector<int> {});
        }
}

// A time-out makes two answers possible for one request. Whichever comes first moves the step, and
// the other must not move it again or cause a further request.
TEST_F (SyncTest, AReplySlowerThanTheTimeOutAndTheReplyToItsResendAreOneAnswer)
{
    struct Case
    {
        const char* what;
        juce::uint32 reply;
        int step;
    };
    const Case cases[] = {
        { "current state", CMD_CURRENT_STATE, 0 },
        { "user IR info", CMD_USER_IR_DATA, 5 },
        { "clone info", CMD_CLONE_INFO, 222 },
        { "name entry", CMD_NAME_ENTRY, 230 },
        { "the last name entry", CMD_NAME_ENTRY, RequestPreset::lastStep },
    };
    device->setSilent (storedRequest, true);
    // Without the dispatch the expiry's 242 is still queued when the late reply arrives, so the
    // step has moved on before the owner asks and no resend goes out. With it the request is sent
    // twice and two replies wait together.
    for (const bool resendWentOut : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (resendWentOut ? ", the resend answered first"
                                                                 : ", late reply before the loop runs"));
            owner = std::make_unique<SyncOwner>();
            whole().faults().clearAll();
            whole().faults().add (c.reply, DeviceFault::late);
            const auto before = requestCounts();
            beginAt (c.step);
            sync().timerCallback (RequestPreset::timerId); // five seconds without an answer
            if (resendWentOut)
                dispatch(); // the owner asks again and the device answers at once
            ASSERT_EQ (whole().releaseHeld(), 1);
            device->pumpReplies(); // the late reply (and the resend's) before the loop runs
            exchange();

            const bool reachesTheEnd = c.step > RequestPreset::firstBank1Step;
            // From step 5 on, for example, 16 user IR requests and one stored request are
            // expected. If the resend went out, the command of the case gets one more, which makes
            // 17.
            auto expected = requestsForSteps (c.step, reachesTheEnd ? RequestPreset::lastStep
                                                                    : RequestPreset::firstBank1Step);
            if (resendWentOut)
                ++expected[c.reply];
            EXPECT_EQ (requestsSince (before), expected);
            EXPECT_EQ (owner->endsPosted,
                       reachesTheEnd ? std::vector<int> { MSG_TRANSFER_DONE } : std::vector<int> {});
        }
}

TEST_F (SyncTest, AResultOfADownloadTheSyncHasReplacedIsNotTaken)
{
    // The tail comes as the step times out: the download stores the preset and reports, but the
    // owner's answer to the time-out has replaced it by a fresh download of the same preset.
    whole().faults().add (storedTail, DeviceFault::late);
    const auto before = requestCounts();
    // Step 50 is bank 1 slot 29, as bank 1 starts at step 21.
    beginAt (50);
    exchange();
    ASSERT_EQ (whole().releaseHeld(), 1);
    device->pumpReplies();
    // The tail must be pumped first and the timer fired second, both before the dispatch. The old
    // download's result and the 242 are then queued together, and the sync has to tell that the
    // result is not from the download it now holds.
    sync().timerCallback (RequestPreset::timerId);
    dispatch();
    EXPECT_EQ (sync().step, 50) << "the step waits for the download it holds";
    EXPECT_EQ (requestsSince (before), (RequestCounts { { storedRequest, 2 } }));

    exchange();
    EXPECT_EQ (owner->endsPosted, (std::vector<int> { MSG_TRANSFER_DONE }));
    auto expected = requestsForSteps (50, RequestPreset::lastStep);
    ++expected[storedRequest];
    EXPECT_EQ (requestsSince (before), expected);
    const auto& state = whole().state();
    // Starts at slot 29 because the sync began there; lower slots of bank 1 were not downloaded in
    // this test.
    for (int slot = 29; slot < 99; ++slot)
        EXPECT_EQ (recordOf (*model().getPreset (1, slot)), state.banks[1][(size_t) slot]) << slot;
}

// Ends a sync in four ways and then throws late replies, timer expiries and direct calls at it.
// The kept sync must stay silent and add no second end; a reset is expected to report no end at
// all.
TEST_F (SyncTest, AfterItsEndTheSyncSendsNothingAndReportsOnce)
{
    struct Case
    {
        const char* what;
        int step;
        std::vector<int> ends;
    };
    // `ends` both holds the expected reports and selects the setup of a case further down.
    // Starting two steps before the last leaves three name entries to fetch, 58, 59 and 60.
    const Case cases[] = {
        { "done", RequestPreset::lastStep - 2, { MSG_TRANSFER_DONE } },
        { "timed out", 230, { MSG_TRANSFER_TIMEOUT } },
        { "reset during a download", 60, {} },
        { "no device", 0, { MSG_DEVICE_NOT_FOUND } }, // last: it unplugs the device
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        whole().faults().clearAll();
        whole().setActive (true);
        // An owner that answers 242 as the main component does but keeps the sync after its end.
        CommandRecorder recorder;
        // Declared after the recorder it reports to, so it is destroyed first. The callback set
        // next refers to it, and therefore nothing may be dispatched to this recorder once the
        // sync is gone.
        RequestPreset kept (recorder);
        recorder.onCommand = [&kept] (int id)
        {
            if (id == MSG_PROGRESS)
                kept.requestNextStep();
        };
        kept.step = c.step;
        if (c.ends == std::vector<int> { MSG_DEVICE_NOT_FOUND })
            unplugUntilSearching();
        if (c.ends == std::vector<int> { MSG_TRANSFER_TIMEOUT })
            whole().setActive (false);
        // Lets five data packets through and holds back the rest, which leaves the download half
        // finished when the sync is reset.
        if (c.ends.empty())
            whole().faults().add (storedData, DeviceFault::late, FaultPlan::always, 5);

        kept.start();
        exchange();
        if (c.ends == std::vector<int> { MSG_TRANSFER_TIMEOUT })
            for (int expiry = 0; expiry < 4; ++expiry)
            {
                kept.timerCallback (RequestPreset::timerId);
                dispatch();
            }
        if (c.ends.empty())
        {
            ASSERT_NE (kept.getDownload(), nullptr);
            kept.reset();
        }
        takeSent();

        // What may still come: held and repeated replies, timer expiries, a 242 posted before the end.
        whole().releaseHeld();
        // The header is for bank 1 slot 39, the preset that step 60 was downloading (60 - 21 =
        // 39). It would fit the dropped download if anything were still listening.
        for (const auto& reply :
             { whole().currentStateReply(), whole().userIrInfoReply (0), whole().cloneInfoReply (0),
               whole().nameEntryReply (5), DeviceMessages::xferHeader (1, 1, 39, 1564, 64) })
            device->send (reply);
        // Five expiries are one more than the four that end a waiting sync, so a timer still being
        // counted would show up as a second end.
        for (int expiry = 0; expiry < 5; ++expiry)
            kept.timerCallback (RequestPreset::timerId);
        kept.requestNextStep();
        kept.handleCommandMessage (MSG_DOWNLOAD_DONE);
        kept.handleCommandMessage (MSG_DOWNLOAD_FAILED);
        exchange();

        EXPECT_TRUE (takeSent().empty());
        std::vector<int> ends;
        // Keeps the ids from MSG_TRANSFER_DONE to MSG_DEVICE_NOT_FOUND and drops the progress
        // reports. This relies on the numeric order of those codes.
        for (auto id : recorder.ids)
            if (id >= MSG_TRANSFER_DONE && id <= MSG_DEVICE_NOT_FOUND)
                ends.push_back (id);
        EXPECT_EQ (ends, c.ends);
        EXPECT_EQ (kept.getDownload(), nullptr);
    }
}

namespace
{
// A reply that must be turned down, with the step at which it is handed in.
struct ShortReplyCase
{
    const char* what;
    int step;
    juce::MidiMessage message;
};

std::vector<ShortReplyCase> shortReplies()
{
    auto crcFrame = [] (juce::uint32 command, Bytes payload)
    { return DeviceMessages::withCrc (command, payload); };
    // The steps fit the replies: 5 waits for user IR 4, 222 for clone 2 and 230 for name 5. Slot
    // 20 is the first past the 20 user IRs, and clone 7 lies outside the five. Some have a correct
    // CRC, so their length or slot alone must get them refused.
    return {
        { "current state covering nothing", 0, DeviceMessages::frame (CMD_CURRENT_STATE, Bytes (8, 0)) },
        { "current state cut short, CRC right", 0, crcFrame (CMD_CURRENT_STATE, Bytes (6, 0)) },
        { "user IR info covering nothing", 5, DeviceMessages::frame (CMD_USER_IR_DATA, Bytes (7, 4)) },
        { "user IR info cut short, CRC right", 5, crcFrame (CMD_USER_IR_DATA, { 4, 4, 1, 4, 1 }) },
        { "user IR info of slot 20", 5,
          crcFrame (CMD_USER_IR_DATA,
                    []
                    {
                        Bytes b (65, 0);
                        b[0] = 20;
                        return b;
                    }()) },
        { "clone info without its name", 222,
          DeviceMessages::withPayloadLength (DeviceMessages::cloneInfo (2, 0x01010101, "Cut"), 11) },
        { "clone info of slot 7", 222, DeviceMessages::cloneInfo (7, 0x01010101, "Seven") },
        { "name entry without its index", 230, DeviceMessages::frame (CMD_NAME_ENTRY, { 0, 5 }) },
        { "name entry of a negative index", 230, DeviceMessages::nameEntry (-3, "Minus") },
    };
}
} // namespace

TEST_F (SyncTest, ShortOrStrayRepliesAreFailedAttempts)
{
    whole().setActive (false);
    for (const auto& c : shortReplies())
    {
        // Ends the sync of the previous case, so that the retry count starts from 0 and must read
        // exactly 1 below.
        owner->stopPresetSync();
        beginAt (c.step);
        // Remembers the three entries that steps 5, 222 and 230 would fill, to show that a refused
        // reply has changed none of them.
        const auto irName = cabSlot (4)->name;
        const auto cloneName = cloneSlot (2)->name;
        const auto style = styleName (5);

        reply (c.message);
        EXPECT_EQ (sync().step, c.step) << c.what;
        EXPECT_EQ (sync().getRetries(), 1) << c.what;
        EXPECT_EQ (takeSent().size(), 1u) << c.what << ": asked again";
        EXPECT_EQ (cabSlot (4)->name, irName) << c.what;
        EXPECT_EQ (cloneSlot (2)->name, cloneName) << c.what;
        EXPECT_EQ (styleName (5), style) << c.what;
    }
}

// A reply has 13 bytes before its payload, 8 CRC nibbles and one end byte, 22 in total. With 22
// bytes nothing is covered and the check must fail; with 23 one byte is covered and it can pass.
// The two-byte frame at the end is shorter than any of this.
TEST_F (SyncTest, ReplyCrcCheck)
{
    EXPECT_TRUE (RequestPreset::checkReplyCrc (whole().currentStateReply()));
    EXPECT_TRUE (RequestPreset::checkReplyCrc (whole().userIrInfoReply (3)));
    EXPECT_TRUE (RequestPreset::checkReplyCrc (DeviceMessages::withCrc (CMD_CURRENT_STATE, { 7 })))
        << "23 bytes cover one";
    EXPECT_FALSE (RequestPreset::checkReplyCrc (DeviceMessages::frame (CMD_CURRENT_STATE, Bytes (8, 0))))
        << "22 bytes cover none";
    EXPECT_FALSE (
        RequestPreset::checkReplyCrc (DeviceMessages::withByte (whole().currentStateReply(), 20, 9)));
    const juce::uint8 emptyFrame[] = { 0xF0, 0xF7 };
    EXPECT_FALSE (RequestPreset::checkReplyCrc (juce::MidiMessage (emptyFrame, 2)));
}

TEST_F (SyncTest, StartWhileSearchingReportsNoDevice)
{
    unplugUntilSearching();
    ASSERT_EQ (state(), LinkState::Searching);
    // Clears what was sent while the link was searching, so that the final check sees the sync's
    // traffic alone.
    takeSent();

    owner->beginSync();
    // The sync still exists here because the owner has not yet heard of the failure. It must not
    // have started its timer, or it would wait for a device that is not there.
    EXPECT_FALSE (sync().isTimerRunning (RequestPreset::timerId));
    dispatch();
    EXPECT_EQ (owner->results, (std::vector<int> { MSG_DEVICE_NOT_FOUND }));
    EXPECT_EQ (owner->lastMessage, "Device not found!");
    EXPECT_TRUE (takeSent().empty());
}

TEST_F (SyncTest, FaultyDeviceStillEndsWithEveryPreset)
{
    auto& faults = whole().faults();
    // Without further arguments a fault strikes the first such message; otherwise they give the
    // number of strikes and of messages let through first. At 25 packets a preset, 300 data
    // packets let about twelve downloads pass.
    faults.add (CMD_CURRENT_STATE, DeviceFault::late);
    faults.add (CMD_USER_IR_DATA, DeviceFault::silent, 1, 3);
    faults.add (CMD_USER_IR_DATA, DeviceFault::corruptData, 1, 6);
    faults.add (storedHeader, DeviceFault::misaddress, 1, 10);
    faults.add (storedData, DeviceFault::silent, 1, 300);
    faults.add (storedData, DeviceFault::duplicate, 1, 900);
    faults.add (storedTail, DeviceFault::duplicate, 3, 40);
    faults.add (storedData, DeviceFault::corruptData, 1, 2000);
    faults.add (CMD_CLONE_INFO, DeviceFault::truncate, 1, 2);
    faults.add (CMD_NAME_ENTRY, DeviceFault::silent, 1, 30);

    owner->beginSync();
    runWithTimers();

    ASSERT_EQ (owner->results, (std::vector<int> { MSG_TRANSFER_DONE }));
    // Faults still pending would mean that the sync finished without meeting them, and the good
    // result would prove little.
    for (auto code :
         { (juce::uint32) CMD_CURRENT_STATE, storedHeader, storedTail, (juce::uint32) CMD_NAME_ENTRY })
        EXPECT_FALSE (faults.isPending (code)) << std::hex << code;
    EXPECT_EQ (faults.applied (storedTail), 3);
    EXPECT_EQ (faults.applied (storedData), 3);
    const auto& state = whole().state();
    for (int bank = 0; bank < 2; ++bank)
        for (int slot = 0; slot < 99; ++slot)
            EXPECT_EQ (recordOf (*model().getPreset (bank, slot)), state.banks[(size_t) bank][(size_t) slot])
                << bank << " " << slot;
    EXPECT_EQ (recordOf (*model().getCurrentPreset()), state.currentPreset);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ (cloneSlot (slot)->name, "Clone " + juce::String (slot + 1));
    EXPECT_EQ (styleName (40), "30 Style 40");
}
