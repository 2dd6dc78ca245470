/*
 * Drives one preset download or sync against the simulated device, one fuzz byte choosing each
 * step, and checks the presets and the traffic as it goes. start() sets the transfer up from two
 * input bytes, then step() delivers, injects, fires timers, plans faults or abandons. Most steps
 * end in runLoop(), which compares the transfer and the presets before and after the message loop
 * is dispatched. Owner callbacks arriving during that dispatch verify the result and set
 * completedNow, which runLoop() clears first and reads afterwards. The count of completions then
 * decides whether checkFinished() demands untouched presets.
 */
#include "fuzz/PresetTransferRun.h"

#include "device/transfers/RequestPreset.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "fuzz/FuzzSupport.h"
#include "support/DeviceMessages.h"
#include "support/MessageLoop.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr int presetsPerBank = ConstVar::presetsPerBank;
constexpr int patchCount = WatchedPresets::patchCount;
constexpr int currentIndex = WatchedPresets::currentIndex;
// Each record byte travels as two nibbles, so lengths and offsets into a download's checked data
// are twice those of the record.
constexpr size_t recordNibbles = 2 * PresetDump::recordSize;
// A 32-bit CRC takes eight nibbles, which follow the record's own.
constexpr size_t crcNibbles = 8;

juce::uint32 xferCode (int target, int stage)
{
    return (juce::uint32) DeviceCommands::presetXferCode (target, stage);
}

bool isPlace (int patch)
{
    return juce::isPositiveAndBelow (patch, patchCount);
}

bool isDownloadResult (int id)
{
    return id == MSG_DOWNLOAD_DONE || id == MSG_DOWNLOAD_FAILED || id == MSG_TRANSFER_ERROR ||
           id == MSG_TRANSFER_TIMEOUT;
}

bool isSyncEnd (int id)
{
    return id == MSG_TRANSFER_DONE || id == MSG_TRANSFER_ERROR || id == MSG_TRANSFER_TIMEOUT ||
           id == MSG_DEVICE_NOT_FOUND;
}

/** The download's and the sync's requests, and the download's acknowledgements. */
TransferTraffic::Role presetRole (const juce::MidiMessage& message)
{
    using Role = TransferTraffic::Role;
    // A message without a readable command, or one that does not begin as SysEx, is left out of
    // the request rules.
    const auto command = readFrameCommand (message);
    if (! command || message.getRawData()[0] != 0xF0)
        return Role::other;
    switch (*command)
    {
    case CMD_CURRENT_STATE:
    case CMD_USER_IR_DATA:
    case CMD_CLONE_INFO:
    case CMD_NAME_ENTRY:
        return Role::request;
    default:
        break;
    }
    // A transfer command carries its target in bits 16 to 23 and its stage in the low 16 bits, so
    // target 2 with stage 3 ends in 0x020003.
    const int target = (int) ((*command >> 16) & 0xFF);
    const int stage = (int) (*command & 0xFFFF);
    if ((*command & 0xFF000000u) != (juce::uint32) CMD_PRESET_XFER ||
        (target != XFER_STORED && target != XFER_CURRENT) || stage > XFER_TAIL_ACK ||
        ((*command >> 8) & 0xFF) != 0)
        return Role::other;
    // The header and data acknowledgements answer something the device sent; the other stages up
    // to and including XFER_TAIL_ACK count as requests.
    return stage == XFER_HEADER_ACK || stage == XFER_DATA_ACK ? Role::acknowledgement : Role::request;
}

Bytes recordFrom (const Bytes& checkedNibbles)
{
    return fromNibbles (checkedNibbles, (int) recordNibbles);
}

// The patch number is the first two bytes, low byte first and signed: 65 00 (hex) gives 101, and
// FF FF gives -1, which isPlace() turns down. The record must hold at least two bytes.
int patchOf (const Bytes& record)
{
    return (juce::int16) (record[0] | (record[1] << 8));
}

/** The device's command codes whose messages a fault may hit. */
const juce::uint32 faultableCodes[] = { xferCode (1, 1), xferCode (1, 3), xferCode (1, 5),   xferCode (2, 1),
                                        xferCode (2, 3), xferCode (2, 5), CMD_CURRENT_STATE, CMD_USER_IR_DATA,
                                        CMD_CLONE_INFO,  CMD_NAME_ENTRY };
const juce::uint32 syncReplyCodes[] = { CMD_NAME_ENTRY, CMD_USER_IR_DATA, CMD_CLONE_INFO, CMD_CURRENT_STATE };
// A byte modulo 12 picks an entry, so repeats are weights: stage 3 fills four of the twelve
// places, stages 1 and 5 two each, and 2, 4, 6 and 0 one each.
constexpr int transferStages[] = { 1, 3, 5, 1, 3, 5, 3, 3, 2, 4, 6, 0 };
} // namespace

/** The sync's owner as the main component answers it, telling the run of every end it is sent, a
    stale one (posted by a sync that has since ended) too. */
class PresetTransferRun::CountingSyncOwner : public SyncOwner
{
public:
    explicit CountingSyncOwner (std::function<void (int)> endCallback)
        : onEnd (std::move (endCallback))
    {
    }

    void handleCommandMessage (int id) override
    {
        // The end is reported before the base class handles it, so syncEnded() checks the presets
        // and the traffic before the owner reacts.
        if (isSyncEnd (id))
            onEnd (id);
        SyncOwner::handleCommandMessage (id);
    }

private:
    std::function<void (int)> onEnd;
};

// Both owners call back through a captured "this", so the run must stay at one address for as long
// as they live.
PresetTransferRun::PresetTransferRun (WatchedPresets& presets, TransferWorld& w, FuzzInput& input, Scenario s)
    : TransferRun (w, input, presetRole)
    , model (presets)
    , scenario (s)
    , syncOwner (std::make_unique<CountingSyncOwner> ([this] (int id) { syncEnded (id); }))
{
    downloadOwner.onCommand = [this] (int id) { downloadResult (id); };
}

// Defined here, where CountingSyncOwner is a complete type, because the unique_ptr that owns it
// must be able to delete it.
PresetTransferRun::~PresetTransferRun() = default;

// Starting and ending ---------------------------------------------------------------------------------

void PresetTransferRun::start()
{
    // Two bytes are taken whatever the scenario, so the steps that follow start at the same place
    // in the input.
    const int a = in.byte();
    const int b = in.byte();
    auto& state = world.behaviour->state();
    switch (scenario)
    {
    case Scenario::storedDownload:
        startDownload (a & 1, b % presetsPerBank, 0);
        break;
    case Scenario::currentDownload:
        // The device's current preset is made a copy of one of its stored records. With a = 3 and
        // b = 5 it is bank 1, slot 5, with the edited word set to 1.
        state.currentBank = a & 1;
        state.currentSlot = b % presetsPerBank;
        state.currentPreset = state.banks[(size_t) state.currentBank][(size_t) state.currentSlot];
        state.editedWord = (a >> 1) & 1;
        startDownload (0, 0, 1);
        break;
    case Scenario::syncAtStep:
        // The start step ranges from 0 to lastStep + 1, so a sync can also begin one past its last
        // step. checkSyncStored() uses the same value to know which downloads were skipped.
        firstSyncStep = ((a << 8) | b) % (RequestPreset::lastStep + 2);
        syncOwner->startPresetSync();
        // The step has to be set between creating the sync and starting it, or the sync would
        // start from its own first step.
        syncOwner->getSync()->step = firstSyncStep;
        syncOwner->getSync()->start();
        break;
    case Scenario::wholeSync:
        syncOwner->beginSync();
        break;
    }
    runLoop();
}

void PresetTransferRun::releaseAllHeld()
{
    world.behaviour->releaseHeld();
}

void PresetTransferRun::checkFinished()
{
    // One completion is enough to lift this check, since that transfer was entitled to change a
    // preset.
    if (completions == 0)
        fuzzExpect (model.isAsLoaded(), "a transfer that never completed leaves the presets as they were");
}

void PresetTransferRun::startDownload (int bank, int slot, int current)
{
    download = std::make_unique<RequstPresetPerPackage> (downloadOwner);
    download->request (bank, slot, current);
}

// The run's own download comes first, then the one inside the sync. The run's own stays here after
// its result too, until abandon() releases it, so a non-null pointer does not mean it is still
// transferring.
RequstPresetPerPackage* PresetTransferRun::runningDownload() const
{
    if (download != nullptr)
        return download.get();
    if (auto* sync = syncOwner->getSync())
        return sync->getDownload();
    return nullptr;
}

void PresetTransferRun::abandon()
{
    if (download != nullptr)
    {
        // The end is marked before the object is destroyed, so anything sent during or after its
        // destruction counts as sent too late.
        endTransfer();
        download.reset();
    }
    if (syncOwner->getSync() != nullptr)
    {
        endTransfer();
        syncOwner->stopPresetSync();
    }
}

void PresetTransferRun::endTransfer()
{
    // What went out before the end was sent while the transfer ran.
    traffic.check();
    traffic.markEnd();
}

void PresetTransferRun::fireDownloadTimer()
{
    auto* running = runningDownload();
    // The timer is fired by hand, with no waiting, but only while the download has it running; a
    // stopped timer could not fire in real use either.
    if (running == nullptr || ! running->isTimerRunning (RequstPresetPerPackage::timerId))
        return;
    timerFired();
    running->timerCallback (RequstPresetPerPackage::timerId);
}

void PresetTransferRun::fireSyncTimer()
{
    auto* sync = syncOwner->getSync();
    if (sync == nullptr || ! sync->isTimerRunning (RequestPreset::timerId))
        return;
    timerFired();
    sync->timerCallback (RequestPreset::timerId);
}

// Steps -------------------------------------------------------------------------------------------

void PresetTransferRun::step()
{
    // The byte is reduced to 16 operations and the shared ones are offered first. Operations that
    // neither sharedStep() nor a case below takes end in the default branch.
    const int op = in.byte() % 16;
    trace ("step", nullptr, op);
    if (sharedStep (op))
        return;
    switch (op)
    {
    case 0:
    case 1:
    case 2:
        deliverAndRunLoop();
        break;
    case 5:
        fireDownloadTimer();
        runLoop();
        break;
    case 6:
        fireSyncTimer();
        runLoop();
        break;
    case 7:
        // A second copy of a message is allowed for only when the device did repeat one.
        if (world.behaviour->repeatUnacknowledged())
            traffic.allowAnother(); // the device's own resend
        break;
    case 8:
        world.behaviour->releaseHeld (1 + in.byte() % 3);
        break;
    case 9:
        planFault();
        break;
    case 12:
        injectTransferFrame();
        break;
    case 13:
        injectSyncReply();
        break;
    case 14:
        injectRaw();
        break;
    default:
        // One byte value in eight abandons the transfer. The loop runs either way, so messages
        // posted before the end are still dispatched and checked against it.
        if (in.byte() % 8 == 0)
            abandon();
        runLoop();
        break;
    }
}

void PresetTransferRun::injectTransferFrame()
{
    // The target is 1 or 2, and the payload has 0 to 95 arbitrary bytes, so headers, data and
    // tails of wrong length or content reach the transfer at any moment.
    const int target = 1 + (in.byte() & 1);
    const int stage = transferStages[(size_t) in.byte() % std::size (transferStages)];
    inject (DeviceMessages::frame (xferCode (target, stage), in.bytes ((size_t) in.byte() % 96)));
}

void PresetTransferRun::injectSyncReply()
{
    // One byte makes two choices: its remainder by 4 picks the command and its top bit asks for a
    // CRC. 0x82 gives entry 2, CMD_CLONE_INFO, with a CRC.
    const int choice = in.byte();
    const auto command = syncReplyCodes[(size_t) choice % std::size (syncReplyCodes)];
    const auto payload = in.bytes ((size_t) in.byte() % 96);
    inject ((choice & 0x80) != 0 ? DeviceMessages::withCrc (command, payload)
                                 : DeviceMessages::frame (command, payload));
}

void PresetTransferRun::planFault()
{
    const auto code = faultableCodes[(size_t) in.byte() % std::size (faultableCodes)];
    const auto fault = faultFrom (in.byte());
    // The top bit makes the fault permanent. Otherwise the low two bits give 1, 2, 3 or again 1
    // occurrences, and the next three bits a last argument from 0 to 7: a count of 14 gives 3 and
    // 3.
    const int count = in.byte();
    world.behaviour->faults().add (code, fault, (count & 0x80) != 0 ? FaultPlan::always : 1 + (count & 3) % 3,
                                   (count >> 2) & 7);
}

// Results -----------------------------------------------------------------------------------------

void PresetTransferRun::downloadResult (int id)
{
    trace ("owner gets", nullptr, id);
    // Other messages to the owner, such as progress, are only traced; they must not count as
    // results.
    if (! isDownloadResult (id))
        return;
    fuzzExpect (++results == 1, "a download tells its owner one result");
    if (id == MSG_DOWNLOAD_DONE || id == MSG_DOWNLOAD_FAILED)
    {
        traffic.check();
        // The count of results is 1 here, so this asks for at least one accepted header.
        fuzzExpect (results <= traffic.getAcceptedHeaders(),
                    "a download tells a tail's result after a header");
    }
    if (id == MSG_DOWNLOAD_DONE)
    {
        fuzzExpect (download != nullptr, "a download completes while it runs");
        checkCompleted (download->getCheckedNibbles(), download->getCurrent() == 1);
        // Tells runLoop(), which is dispatching this message, that preset changes found afterwards
        // belong to this download.
        completedNow = true;
    }
    // The download stays until the input abandons it: it must keep quiet meanwhile.
    endTransfer();
}

void PresetTransferRun::syncEnded (int id)
{
    trace ("owner gets", nullptr, id);
    fuzzExpect (++results == 1, "the sync tells its owner one end");
    // Only a sync reported done promises anything about the presets; an error, a timeout or a lost
    // device is checked by runLoop() alone.
    if (id == MSG_TRANSFER_DONE)
        checkSyncStored();
    endTransfer();
}

/** A completed download's record, as its check left it: whole, with a good CRC, one of the device's,
    and now in the model (the current preset, or the slot its patch number names). */
void PresetTransferRun::checkCompleted (const Bytes& checkedNibbles, bool current)
{
    fuzzExpect (checkedNibbles.size() >= recordNibbles + crcNibbles,
                "a completed download holds a whole record");
    // The CRC is taken over the nibbles as they were sent, not over the bytes they form, and is
    // compared with the eight nibbles after them.
    fuzzExpect (calcCrc32 (checkedNibbles, recordNibbles) ==
                    readCrcNibbles (checkedNibbles.data() + recordNibbles),
                "a completed download's record has a good CRC");
    const auto record = recordFrom (checkedNibbles);
    fuzzExpect (isDeviceRecord (record), "a completed download carries one of the device's records");
    const int patch = patchOf (record);
    fuzzExpect (holds (*model.place (current ? currentIndex : patch), record),
                "a completed download's record is in the model");
}

/** Every preset the sync downloaded, from the step it started at, holds the device's record. */
void PresetTransferRun::checkSyncStored() const
{
    const auto& state = world.behaviour->state();
    // Steps before firstBank1Step download no preset, and those before firstSyncStep were never
    // run. A sync begun past currentPresetStep leaves nothing to check.
    for (int step = juce::jmax (firstSyncStep, RequestPreset::firstBank1Step);
         step <= RequestPreset::currentPresetStep; ++step)
    {
        bool stored = false;
        if (step == RequestPreset::currentPresetStep)
            stored = holds (*model.place (currentIndex), state.currentPreset);
        else
        {
            // Bank 1 is fetched before bank 0, so an earlier step means the higher bank. The sixth
            // step of bank 1 is slot 5, which is index 1 x presetsPerBank + 5.
            const int bank = step < RequestPreset::firstBank0Step ? 1 : 0;
            const int slot =
                step - (bank == 1 ? RequestPreset::firstBank1Step : RequestPreset::firstBank0Step);
            stored = holds (*model.place (bank * presetsPerBank + slot),
                            state.banks[(size_t) bank][(size_t) slot]);
        }
        fuzzExpect (stored, "a sync reported done holds the device's preset of every download step");
    }
}

bool PresetTransferRun::isDeviceRecord (const Bytes& record) const
{
    const auto& state = world.behaviour->state();
    const int patch = patchOf (record);
    // The current preset is compared whole, whatever its patch number; a stored one must match the
    // slot its own patch number names.
    return record == state.currentPreset ||
           (isPlace (patch) &&
            record == state.banks[(size_t) (patch / presetsPerBank)][(size_t) (patch % presetsPerBank)]);
}

// The model's changes ---------------------------------------------------------------------------------

bool PresetTransferRun::holds (PresetModel& preset, const Bytes& record) const
{
    // The record is decoded over a copy of the preset: if that changes nothing, the preset already
    // held it. Comparing this way lets values that decoding normalises match, and ignores what a
    // record does not carry. The record must be long enough to decode, as the optional is read
    // unchecked.
    PresetModel filled (&preset);
    PresetManager::fillPresetFromDump (filled, *PresetDump::fromBytes (record));
    return filled.tree.isEquivalentTo (preset.tree);
}

bool PresetTransferRun::holdsDeviceRecord (int index) const
{
    auto& preset = *model.place (index);
    const auto& state = world.behaviour->state();
    if (index == currentIndex)
    {
        const int bank = preset.getIntValue (SharedKeys::ppBank);
        const int slot = preset.getIntValue (SharedKeys::ppID);
        // The current preset may equal a stored record instead, the one its own bank and slot
        // name. Both range checks are needed: bank 1 with slot -1 adds up to a valid place, yet
        // would index outside the bank.
        return holds (preset, state.currentPreset) ||
               (isPlace (bank * presetsPerBank + slot) && juce::isPositiveAndBelow (slot, presetsPerBank) &&
                holds (preset, state.banks[(size_t) bank][(size_t) slot]));
    }
    return holds (preset, state.banks[(size_t) (index / presetsPerBank)][(size_t) (index % presetsPerBank)]);
}

// Used right before a dispatch, this catches a preset changed while messages were delivered,
// outside the loop.
void PresetTransferRun::checkNoChange()
{
    fuzzExpect (model.takeChanged().empty(), "a preset changes only when a download completes");
}

void PresetTransferRun::checkProgress() const
{
    if (auto* running = runningDownload())
        fuzzExpect (running->getPacketsReceived() <= running->getPacketCount(),
                    "a download takes no more packets than its header announced");
    if (auto* sync = syncOwner->getSync())
        fuzzExpect (sync->progress <= 1.0, "the sync's progress never passes 1.0");
    for (const auto& shown : syncOwner->progressShown)
        fuzzExpect (shown.second <= 1.0, "the sync's progress never passes 1.0");
}

// Once the sync is gone, the last step it showed its owner stands in for its own, and -1 means
// none was shown. This lets runLoop() see a step that completed just as the sync ended.
int PresetTransferRun::syncStep() const
{
    if (auto* sync = syncOwner->getSync())
        return sync->step;
    return syncOwner->progressShown.empty() ? -1 : syncOwner->progressShown.back().first;
}

void PresetTransferRun::checkAll()
{
    checkNoChange();
    traffic.check();
    checkProgress();
}

void PresetTransferRun::runLoop()
{
    checkNoChange();
    auto* sync = syncOwner->getSync();
    const bool syncing = sync != nullptr;
    const int stepBefore = syncing ? sync->step : -1;
    const auto shownBefore = syncOwner->progressShown.size();
    // What a download of the sync would store: its tail has been checked before the loop runs.
    auto* running = syncing ? runningDownload() : nullptr;
    // Copied, not referenced, because the dispatch may destroy the download or start the next one
    // in its place.
    const auto checked = running != nullptr ? running->getCheckedNibbles() : Bytes();
    const bool current = running != nullptr && running->getCurrent() == 1;
    // Cleared before the dispatch, since downloadResult() sets it from inside.
    completedNow = false;

    MessageLoop::dispatchPending();

    // A sync's download completes where its step moves on by one in the message loop (replies that move
    // the step are handled before it runs).
    if (syncing && (syncOwner->getSync() != nullptr || syncOwner->progressShown.size() > shownBefore) &&
        syncStep() == stepBefore + 1)
    {
        fuzzExpect (running != nullptr, "the sync completes a step in the loop only by a download");
        checkCompleted (checked, current);
        completedNow = true;
    }

    // Any change is a completed download's: one the sync took, or one that stored the record its tail
    // checked as the sync ended (the sync then takes no result). A record stored again changes nothing.
    const auto changed = model.takeChanged();
    for (int index : changed)
    {
        // Without a reported completion, a change is accepted only if the preset holds the very
        // record whose nibbles were saved before the dispatch.
        const bool stored =
            completedNow || (! checked.empty() && holds (*model.place (index), recordFrom (checked)));
        fuzzExpect (stored, "a preset changes only when a download completes");
        fuzzExpect (holdsDeviceRecord (index), "a changed preset holds one of the device's records");
    }
    // A change counts as a completion even when the sync ended without taking the result, so
    // checkFinished() does not expect untouched presets.
    if (completedNow || ! changed.empty())
        ++completions;
    // The changes were taken above, so the no-change check inside must now find none.
    checkAll();
    traffic.loopRan();
}
