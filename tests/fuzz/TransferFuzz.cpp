// Starts a preset download (a stored preset or the device's current one) or the connect-time sync (from
// its start or from a chosen step) against the emulated device, then reads the rest of the input as what
// happens while it runs: the device's queued replies delivered, its faults planned (lost, late, refused,
// corrupt, cut, misaddressed, misnumbered, repeated), held replies released, its own resend, messages
// heard earlier repeated whole or with a byte changed, transfer frames, sync replies and arbitrary bytes
// sent as the device's, the download's and the sync's timers fired, the transfer abandoned.
//
// Messages the dispatcher would decode into the model itself (edits, selections) are not sent, so that
// every change to the presets is a transfer's. Checked after every delivery and every run of the message
// loop, with an abort when one fails:
// - a preset changes only in a run of the message loop in which a download completed, and then holds one
//   of the device's records;
// - a download reported complete holds, as its tail checked it, a whole record whose CRC checks, one of
//   the device's, and the model now holds that record (stored again, it changes nothing);
// - a download tells its owner no more results than it accepted headers, and the sync ends once;
// - nothing is sent once the owner has ended the transfer (but the sync owner's update-state request).
// A failed or abandoned transfer thus leaves the presets as they were.

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/RequestPreset.h"
#include "device/transfers/RequstPresetPerPackage.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "fuzz/FuzzSupport.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "support/DeviceBehaviour.h"
#include "support/DeviceMessages.h"
#include "support/EmulatedDevice.h"
#include "support/InMemoryMidiBackend.h"
#include "support/MessageBytes.h"
#include "support/MessageLoop.h"
#include "support/TransferOwners.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"
#include "wire/SysExFrame.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr int presetsPerBank = ConstVar::presetsPerBank;
constexpr int patchCount = PresetManager::patchCount;
constexpr int currentIndex = patchCount; // the watched presets: 198 bank slots, then the current one
constexpr int watchedCount = patchCount + 1;
constexpr size_t recordNibbles = 2 * PresetDump::recordSize;
constexpr size_t crcNibbles = 8;
constexpr int headerAckOkOffset = 15;

juce::uint32 xferCode (int target, int stage)
{
    return (juce::uint32) DeviceCommands::presetXferCode (target, stage);
}

juce::uint32 commandOf (const juce::MidiMessage& message)
{
    return readFrameCommand (message).value_or (0);
}

bool isPlace (int patch)
{
    return juce::isPositiveAndBelow (patch, patchCount);
}

/** What the dispatcher hands on unchanged (or ignores), as opposed to what it decodes into the model. */
bool leavesModelAlone (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    if (size <= 0)
        return false;
    if (raw[0] != 0xF0)
        return (raw[0] & 0xF0) != 0xC0; // a program change selects a preset
    if (size < MIDIMSGProcess::minFrameSize || raw[8] == 0x11 ||
        (size >= 3 && raw[1] == 0x7E && raw[2] == 0x48))
        return true;
    switch (MIDIMSGProcess::routeOf (InboundFrame (message).getCommand(), size))
    {
    case InboundRoute::ignored:
    case InboundRoute::syncReply:
    case InboundRoute::irAck:
    case InboundRoute::cloneAck:
    case InboundRoute::firmwareReply:
    case InboundRoute::globalState:
    case InboundRoute::presetPacket:
    case InboundRoute::presetUploadAck:
        return true;
    default:
        return false;
    }
}

/** Reads the input front to back; past its end every read gives 0. */
class InputReader
{
public:
    InputReader (const juce::uint8* bytes, size_t count)
        : data (bytes)
        , size (count)
    {
    }

    bool atEnd() const noexcept { return position >= size; }
    int byte() noexcept { return position < size ? data[position++] : 0; }
    Bytes bytes (size_t count)
    {
        count = juce::jmin (count, size - position);
        Bytes taken (data + position, data + position + count);
        position += count;
        return taken;
    }

private:
    const juce::uint8* data;
    size_t size;
    size_t position = 0;
};

/** Notes any change to one preset's tree. */
class ChangeWatch : public juce::ValueTree::Listener
{
public:
    ~ChangeWatch() override { tree.removeListener (this); }

    /** False when the preset's tree is not the one watched before (it was replaced, not changed). */
    bool watch (const juce::ValueTree& presetTree)
    {
        if (tree == presetTree)
            return true;
        const bool first = ! tree.isValid();
        tree.removeListener (this);
        tree = presetTree;
        tree.addListener (this);
        return first;
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed = true; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed = true; }

    bool changed = false;

private:
    juce::ValueTree tree;
};

/** The shipped catalogue and template, loaded once, with what every input starts from. */
class Model
{
public:
    Model()
    {
        const auto dataFolder = juce::File (STROVANE_SOURCE_DIR).getChildFile ("resources/File");
        DataManager::getInstance()->loadAlgorithms (dataFolder.getChildFile ("algorithm.xml"));
        presets = PresetManager::createInstance (dataFolder.getChildFile ("preset.xml"));
        for (int i = 0; i < watchedCount; ++i)
        {
            fuzzExpect (place (i) != nullptr, "the template fills both banks");
            initial[(size_t) i] = place (i)->tree.createCopy();
        }
        initialGlobals = presets->globalParam.tree.createCopy();
        initialDrum = presets->drum.tree.createCopy();
        for (const auto& module : { SharedKeys::CAB, SharedKeys::AMP })
            for (auto* algorithm : DataManager::getInstance()->getAlgorithms (module))
                slotNames.push_back ({ algorithm, algorithm->name, algorithm->irChecksum });
    }

    PresetModel* place (int index) const
    {
        return index == currentIndex ? presets->getCurrentPreset()
                                     : presets->getPreset (index / presetsPerBank, index % presetsPerBank);
    }

    void watchAll()
    {
        for (int i = 0; i < watchedCount; ++i)
        {
            fuzzExpect (watches[(size_t) i].watch (place (i)->tree), "the presets keep their trees");
            watches[(size_t) i].changed = false;
        }
    }

    /** The presets changed since the last call. */
    std::vector<int> takeChanged()
    {
        std::vector<int> changed;
        for (int i = 0; i < watchedCount; ++i)
            if (std::exchange (watches[(size_t) i].changed, false))
            {
                changed.push_back (i);
                touched[(size_t) i] = true;
            }
        return changed;
    }

    /** True when no preset has changed since the last restore (the watches see every change). */
    bool isAsLoaded() const { return std::find (touched.begin(), touched.end(), true) == touched.end(); }

    /** Back to the loaded state, keeping the trees (and so the watches) in place. */
    void restore()
    {
        takeChanged();
        for (int i = 0; i < watchedCount; ++i)
        {
            auto* preset = place (i);
            if (touched[(size_t) i])
            {
                preset->tree.copyPropertiesAndChildrenFrom (initial[(size_t) i], nullptr);
                preset->refreshModuleTrees();
            }
            preset->modified = false;
        }
        presets->globalParam.tree.copyPropertiesAndChildrenFrom (initialGlobals, nullptr);
        presets->drum.tree.copyPropertiesAndChildrenFrom (initialDrum, nullptr);
        presets->deviceModified = 0;
        for (auto& slot : slotNames)
        {
            slot.algorithm->name = slot.name;
            slot.algorithm->irChecksum = slot.checksum;
        }
        takeChanged();
        touched.fill (false);
    }

    PresetManager* presets = nullptr;

private:
    struct SlotName
    {
        AlgorithmModel* algorithm;
        juce::String name;
        int checksum;
    };

    std::array<juce::ValueTree, watchedCount> initial;
    std::array<ChangeWatch, watchedCount> watches;
    std::array<bool, watchedCount> touched {};
    juce::ValueTree initialGlobals;
    juce::ValueTree initialDrum;
    std::vector<SlotName> slotNames;
};

/** The messages the link heard from the device lately, for repeating them. */
class Heard : public MIDIMessageListener
{
public:
    void messageReceived (const juce::MidiMessage& message) override
    {
        messages.push_back (message);
        if (messages.size() > 64)
            messages.pop_front();
    }
    void connectEvent (int) override {}

    std::deque<juce::MidiMessage> messages;
};

/** A connected emulated device on a fresh link and dispatcher, for one input. */
struct World
{
    World()
    {
        MIDIMSGProcess::deleteInstance();
        MIDIManager::deleteInstance();
        ConstVar::deleteInstance();
        backend = std::make_shared<InMemoryMidiBackend>();
        MidiPortBackend::install (backend);
        device = std::make_unique<EmulatedDevice> (*backend);
        behaviour = std::make_unique<DeviceBehaviour> (*device);
        MIDIManager::getInstance()->getLink().addMessageListener (&heard);
        MIDIMSGProcess::getInstance();
        device->plug();
        MIDIManager::getInstance()->timerCallback();
        device->pumpReplies();
        MessageLoop::dispatchPending();
    }

    ~World()
    {
        MessageLoop::dispatchPending();
        MIDIMSGProcess::deleteInstance();
        MIDIManager::deleteInstance();
        behaviour.reset();
        device.reset();
        MidiPortBackend::install (nullptr);
        backend.reset();
        ConstVar::deleteInstance();
    }

    size_t sentCount() const { return device->getReceived().size(); }

    Heard heard;
    std::shared_ptr<InMemoryMidiBackend> backend;
    std::unique_ptr<EmulatedDevice> device;
    std::unique_ptr<DeviceBehaviour> behaviour;
};

/** The standalone download's owner: ends it at its first result, as the sync does at its next step. */
class DownloadOwner : public juce::Component
{
public:
    void handleCommandMessage (int id) override
    {
        if (onCommand)
            onCommand (id);
    }

    std::function<void (int)> onCommand;
};

/** The device's command codes whose messages a fault may hit. */
const juce::uint32 faultableCodes[] = { xferCode (1, 1), xferCode (1, 3), xferCode (1, 5),   xferCode (2, 1),
                                        xferCode (2, 3), xferCode (2, 5), CMD_CURRENT_STATE, CMD_USER_IR_DATA,
                                        CMD_CLONE_INFO,  CMD_NAME_ENTRY };
const juce::uint32 syncReplyCodes[] = { CMD_NAME_ENTRY, CMD_USER_IR_DATA, CMD_CLONE_INFO, CMD_CURRENT_STATE };
constexpr int transferStages[] = { 1, 3, 5, 1, 3, 5, 3, 3, 2, 4, 6, 0 };

enum class Scenario
{
    storedDownload,
    currentDownload,
    syncAtStep,
    wholeSync
};

/** One input's run. */
class Run
{
public:
    Run (Model& m, World& w, InputReader& reader)
        : model (m)
        , world (w)
        , in (reader)
    {
        downloadOwner.onCommand = [this] (int id) { downloadResult (id); };
    }

    void start()
    {
        const int first = in.byte();
        const int a = in.byte();
        const int b = in.byte();
        auto& state = world.behaviour->state();
        switch ((Scenario) (first % 4))
        {
        case Scenario::storedDownload:
            startDownload (a & 1, b % presetsPerBank, 0);
            break;
        case Scenario::currentDownload:
            state.currentBank = a & 1;
            state.currentSlot = b % presetsPerBank;
            state.currentPreset = state.banks[(size_t) state.currentBank][(size_t) state.currentSlot];
            state.editedWord = (a >> 1) & 1;
            startDownload (0, 0, 1);
            break;
        case Scenario::syncAtStep:
            syncOwner.startPresetSync();
            syncOwner.getSync()->step = ((a << 8) | b) % (RequestPreset::lastStep + 2);
            syncOwner.getSync()->start();
            break;
        case Scenario::wholeSync:
            syncOwner.beginSync();
            break;
        }
        settle();
    }

    void step()
    {
        const int op = in.byte() % 16;
        switch (op)
        {
        case 0:
        case 1:
        case 2:
            deliverAndSettle();
            break;
        case 3:
            world.device->pumpReplies(); // what arrives next comes before the message loop runs
            checkNoChange();
            break;
        case 4:
            for (int rounds = 1 + in.byte() % 32; --rounds >= 0;)
                deliverAndSettle();
            break;
        case 5:
            if (auto* download = runningDownload())
                download->timerCallback (RequstPresetPerPackage::timerId);
            settle();
            break;
        case 6:
            if (auto* sync = syncOwner.getSync())
                sync->timerCallback (RequestPreset::timerId);
            settle();
            break;
        case 7:
            world.behaviour->repeatUnacknowledged();
            break;
        case 8:
            world.behaviour->releaseHeld (1 + in.byte() % 3);
            break;
        case 9:
            planFault();
            break;
        case 10:
        case 11:
            repeatHeard (op == 11);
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
            if (in.byte() % 8 == 0)
                abandon();
            settle();
            break;
        }
    }

    void finish()
    {
        settle();
        abandon();
        for (int round = 0; round < 3; ++round)
        {
            world.behaviour->releaseHeld();
            deliverAndSettle();
        }
        fuzzExpect (sentSinceEnd() == 0, "nothing is sent once the transfer has ended");
        if (completions == 0)
            fuzzExpect (model.isAsLoaded(),
                        "a transfer that never completed leaves the presets as they were");
    }

private:
    // Starting and ending ---------------------------------------------------------------------------

    void startDownload (int bank, int slot, int current)
    {
        download = std::make_unique<RequstPresetPerPackage> (downloadOwner);
        download->request (bank, slot, current);
    }

    RequstPresetPerPackage* runningDownload() const
    {
        if (download != nullptr)
            return download.get();
        if (auto* sync = syncOwner.getSync())
            return sync->getDownload();
        return nullptr;
    }

    void endDownload()
    {
        download.reset();
        markEnd();
    }

    void abandon()
    {
        if (download != nullptr)
            endDownload();
        if (syncOwner.getSync() != nullptr)
        {
            syncOwner.stopPresetSync();
            markEnd();
        }
    }

    void markEnd()
    {
        if (! ended)
            sentAtEnd = world.sentCount();
        ended = true;
    }

    /** Messages the editor sent since the transfer ended, but the sync owner's update-state request. */
    int sentSinceEnd() const
    {
        if (! ended)
            return 0;
        const auto received = world.device->getReceived();
        int count = 0;
        for (auto i = sentAtEnd; i < received.size(); ++i)
            if (commandOf (received[i]) != (juce::uint32) CMD_UPDATE_STATE)
                ++count;
        return count;
    }

    // The download's results ------------------------------------------------------------------------

    void downloadResult (int id)
    {
        if (id != MSG_DOWNLOAD_DONE && id != MSG_DOWNLOAD_FAILED)
            return; // the sync, too, leaves 260 and 261 to its own timer
        ++results;
        countAcceptedHeaders();
        fuzzExpect (results <= acceptedHeaders, "a download tells one result per accepted header");
        if (id == MSG_DOWNLOAD_DONE)
        {
            fuzzExpect (download != nullptr, "a download completes while it runs");
            checkCompleted (download->getCheckedNibbles(), download->getCurrent() == 1);
            completedNow = true;
        }
        if (download != nullptr)
            endDownload();
    }

    /** A completed download's record, as its check left it: whole, with a good CRC, one of the
        device's, and now in the model (the current preset, or the slot its patch number names). */
    void checkCompleted (const Bytes& checkedNibbles, bool current)
    {
        fuzzExpect (checkedNibbles.size() >= recordNibbles + crcNibbles,
                    "a completed download holds a whole record");
        fuzzExpect (calcCrc32 (checkedNibbles, recordNibbles) ==
                        readCrcNibbles (checkedNibbles.data() + recordNibbles),
                    "a completed download's record has a good CRC");
        const auto record = recordFrom (checkedNibbles);
        fuzzExpect (isDeviceRecord (record), "a completed download carries one of the device's records");
        const int patch = patchOf (record);
        fuzzExpect (holds (*model.place (current ? currentIndex : patch), record),
                    "a completed download's record is in the model");
    }

    static Bytes recordFrom (const Bytes& checkedNibbles)
    {
        return fromNibbles (checkedNibbles, (int) recordNibbles);
    }
    static int patchOf (const Bytes& record) { return (juce::int16) (record[0] | (record[1] << 8)); }

    bool isDeviceRecord (const Bytes& record) const
    {
        const auto& state = world.behaviour->state();
        const int patch = patchOf (record);
        return record == state.currentPreset ||
               (isPlace (patch) &&
                record == state.banks[(size_t) (patch / presetsPerBank)][(size_t) (patch % presetsPerBank)]);
    }

    /** The download's accepted headers, counted by the acknowledgements it sent. */
    void countAcceptedHeaders()
    {
        const auto received = world.device->getReceived();
        for (; sentSeen < received.size(); ++sentSeen)
        {
            const auto& message = received[sentSeen];
            const auto command = commandOf (message);
            if ((command == xferCode (1, 2) || command == xferCode (2, 2)) &&
                message.getRawDataSize() > headerAckOkOffset && message.getRawData()[headerAckOkOffset] == 1)
                ++acceptedHeaders;
        }
    }

    // The model's changes ---------------------------------------------------------------------------

    bool holds (PresetModel& preset, const Bytes& record) const
    {
        PresetModel filled (&preset);
        PresetManager::fillPresetFromDump (filled, *PresetDump::fromBytes (record));
        return filled.tree.isEquivalentTo (preset.tree);
    }

    bool holdsDeviceRecord (int index) const
    {
        auto& preset = *model.place (index);
        const auto& state = world.behaviour->state();
        if (index == currentIndex)
        {
            const int bank = preset.getIntValue (SharedKeys::ppBank);
            const int slot = preset.getIntValue (SharedKeys::ppID);
            return holds (preset, state.currentPreset) ||
                   (isPlace (bank * presetsPerBank + slot) &&
                    juce::isPositiveAndBelow (slot, presetsPerBank) &&
                    holds (preset, state.banks[(size_t) bank][(size_t) slot]));
        }
        return holds (preset,
                      state.banks[(size_t) (index / presetsPerBank)][(size_t) (index % presetsPerBank)]);
    }

    void checkNoChange()
    {
        fuzzExpect (model.takeChanged().empty(), "a preset changes only when a download completes");
    }

    int syncStep() const
    {
        if (auto* sync = syncOwner.getSync())
            return sync->step;
        return syncOwner.progressShown.empty() ? -1 : syncOwner.progressShown.back().first;
    }

    /** Runs the message loop, where downloads complete, and checks what changed in it. */
    void settle()
    {
        checkNoChange();
        const bool syncing = syncOwner.getSync() != nullptr;
        const int stepBefore = syncOwner.getSync() != nullptr ? syncOwner.getSync()->step : -1;
        const auto shownBefore = syncOwner.progressShown.size();
        // What a download of the sync would store: its tail has been checked before the loop runs.
        auto* running = syncing ? runningDownload() : nullptr;
        const auto checked = running != nullptr ? running->getCheckedNibbles() : Bytes();
        const bool current = running != nullptr && running->getCurrent() == 1;
        completedNow = false;

        MessageLoop::dispatchPending();

        if (syncing && syncOwner.getSync() == nullptr)
            markEnd(); // the owner has ended the sync
        // A sync's download completes where its step moves on by one in the message loop (replies that
        // move the step are handled before it runs).
        if (syncing && (syncOwner.getSync() != nullptr || syncOwner.progressShown.size() > shownBefore) &&
            syncStep() == stepBefore + 1)
        {
            fuzzExpect (running != nullptr, "the sync completes a step in the loop only by a download");
            checkCompleted (checked, current);
            completedNow = true;
        }

        // Any change is a completed download's: one the sync took, or one that stored the record its
        // tail checked as the sync ended (the sync then takes no result). A record stored again
        // changes nothing.
        const auto changed = model.takeChanged();
        for (int index : changed)
        {
            const bool stored =
                completedNow || (! checked.empty() && holds (*model.place (index), recordFrom (checked)));
            fuzzExpect (stored, "a preset changes only when a download completes");
            fuzzExpect (holdsDeviceRecord (index), "a changed preset holds one of the device's records");
        }
        if (completedNow || ! changed.empty())
            ++completions;
        fuzzExpect (syncOwner.results.size() <= 1, "the sync ends once");
        fuzzExpect (sentSinceEnd() == 0, "nothing is sent once the transfer has ended");
    }

    void deliverAndSettle()
    {
        world.device->pumpReplies();
        settle();
    }

    // What arrives ----------------------------------------------------------------------------------

    void inject (const juce::MidiMessage& message)
    {
        if (leavesModelAlone (message))
            world.device->send (message);
        checkNoChange();
    }

    void injectRaw()
    {
        const auto bytes = in.bytes ((size_t) in.byte());
        if (isDeliverable (bytes.data(), bytes.size()))
            inject (juce::MidiMessage (bytes.data(), (int) bytes.size()));
    }

    void injectTransferFrame()
    {
        const int target = 1 + (in.byte() & 1);
        const int stage = transferStages[(size_t) in.byte() % std::size (transferStages)];
        inject (DeviceMessages::frame (xferCode (target, stage), in.bytes ((size_t) in.byte() % 96)));
    }

    void injectSyncReply()
    {
        const int choice = in.byte();
        const auto command = syncReplyCodes[(size_t) choice % std::size (syncReplyCodes)];
        const auto payload = in.bytes ((size_t) in.byte() % 96);
        inject ((choice & 0x80) != 0 ? DeviceMessages::withCrc (command, payload)
                                     : DeviceMessages::frame (command, payload));
    }

    void repeatHeard (bool changeOneByte)
    {
        const auto& heard = world.heard.messages;
        const int back = in.byte();
        const int offset = in.byte();
        const int value = in.byte();
        if (heard.empty())
            return;
        auto bytes = bytesOf (heard[heard.size() - 1 - (size_t) back % heard.size()]);
        if (changeOneByte && ! bytes.empty())
            bytes[(size_t) offset % bytes.size()] = (juce::uint8) value;
        if (isDeliverable (bytes.data(), bytes.size()))
            inject (juce::MidiMessage (bytes.data(), (int) bytes.size()));
    }

    void planFault()
    {
        const auto code = faultableCodes[(size_t) in.byte() % std::size (faultableCodes)];
        const auto fault = (DeviceFault) (in.byte() % 10);
        const int count = in.byte();
        world.behaviour->faults().add (
            code, fault, (count & 0x80) != 0 ? FaultPlan::always : 1 + (count & 3) % 3, (count >> 2) & 7);
    }

    Model& model;
    World& world;
    InputReader& in;

    DownloadOwner downloadOwner;
    std::unique_ptr<RequstPresetPerPackage> download;
    SyncOwner syncOwner;

    bool completedNow = false;
    int completions = 0;
    int results = 0;
    int acceptedHeaders = 0;
    size_t sentSeen = 0;
    bool ended = false;
    size_t sentAtEnd = 0;
};

std::unique_ptr<Model> model;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    prepareFuzzProcess();
    juce::MessageManager::getInstance();
    model = std::make_unique<Model>();
    std::atexit (
        []
        {
            model.reset();
            MIDIMSGProcess::deleteInstance();
            MIDIManager::deleteInstance();
            shutDownFramework();
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size > 8192)
        return 0;
    InputReader in (data, size);
    {
        World world;
        model->watchAll();
        {
            Run run (*model, world, in);
            run.start();
            while (! in.atEnd())
                run.step();
            run.finish();
        }
        MessageLoop::dispatchPending();
    }
    model->restore();
    return 0;
}
