/*
 * Copies the device's state into the model in a loop that runs through the owner: reportProgress
 * queues a 242, the owner answers with requestNextStep, and sendRequest picks the message or
 * download for the step. Replies come in through syncReplyReceived, download results through
 * handleCommandMessage. A good answer goes to takeReply, which moves the step on; a bad one goes
 * to failAttempt, which uses up a retry. askedStep, awaitingReply and generation decide which
 * answers and queued calls still count, and timer 5 deals with silence.
 */
#include "device/transfers/RequestPreset.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/Trace.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"
#include "wire/SysExFrame.h"

#include <string>

namespace
{
constexpr int presetsPerBank = ConstVar::presetsPerBank;
constexpr int userIrSlots = 20;
constexpr int cloneSlots = 5;
constexpr int storedStyleNames = ConstVar::typeNameCount;
// The text starts right after the four index nibbles in bytes 13 to 16.
constexpr int nameEntryTextOffset = 17;
constexpr int userIrSlotOffset = 13;
constexpr int userIrNameOffset = 14;
constexpr int userIrNameBytes = 32;
constexpr int cloneSlotOffset = 17;
constexpr int cloneChecksumOffset = 21;
constexpr int cloneNameOffset = 25;
constexpr int crcTrailer = 9; // 8 CRC nibbles and F7

// In an 87-byte reply the nibbles start at 87 - 9 = 78. The caller must have checked the length,
// as a message under 9 bytes would be read from before its start.
juce::uint32 carriedCrc (const juce::MidiMessage& message)
{
    return readCrcNibbles (message.getRawData() + message.getRawDataSize() - crcTrailer);
}

int rawLe16 (const InboundFrame& frame, int offset)
{
    return frame.rawByte (offset) | (frame.rawByte (offset + 1) << 8);
}

juce::uint32 rawLe32 (const InboundFrame& frame, int offset)
{
    juce::uint32 value = 0;
    // Runs from the last byte down so that the first ends up lowest: 78 56 34 12 gives 0x12345678.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (juce::uint32) frame.rawByte (offset + i);
    return value;
}

/** 32 name bytes sent as nibble pairs, read up to the first 0 byte, printable characters kept. */
juce::String userIrName (const InboundFrame& frame)
{
    juce::String name;
    for (int i = 0; i < userIrNameBytes; ++i)
    {
        const int at = userIrNameOffset + 2 * i;
        // High nibble first: the pair 04 01 gives 0x41, the letter A.
        const int byte = ((frame.rawByte (at) & 0x0F) << 4) | (frame.rawByte (at + 1) & 0x0F);
        if (byte == 0)
            break;
        if (byte >= 0x20 && byte <= 0x7E)
            name += (juce::juce_wchar) byte;
    }
    return name;
}

/** Style entries 11 to 59 carry their number in the table, two digits wide below 20. */
juce::String styleNameFor (int index, const juce::String& name)
{
    if (index < 11)
        return name;
    // Entry 11 becomes "01 name", entry 19 "09 name" and entry 20 "10 name".
    if (index < 20)
        return "0" + juce::String (index - 10) + " " + name;
    return juce::String (index - 10) + " " + name;
}

// A code the table does not hold is passed over silently, and the calling step still counts as
// answered.
void nameSlotAlgorithm (const juce::String& moduleName, int code, const juce::String& name,
                        juce::uint32 checksum)
{
    if (auto* algorithm = DataManager::getInstance()->findAlgorithmByCode (moduleName, code))
    {
        algorithm->name = name;
        algorithm->irChecksum = (int) checksum;
    }
}
} // namespace

RequestPreset::RequestPreset (juce::Component& ownerToTell)
    : owner (ownerToTell)
{
    MIDIMSGProcess::getInstance()->addListener (this);
    reset();
}

RequestPreset::~RequestPreset()
{
    stopTimer (timerId);
    // The download goes before its owner, because it holds a reference to it.
    download.reset();
    downloadOwner.reset();
    // Does not create the dispatcher, which could otherwise come back to life during shutdown just
    // to remove a listener.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
}

void RequestPreset::reset()
{
    stopTimer (timerId);
    running = false;
    // Makes every 242 still in the message queue stale, so none of them can drive a sync started
    // later.
    ++generation;
    step = 0;
    retries = 0;
    askedStep = -1;
    awaitingReply = false;
    download.reset();
    downloadOwner.reset();
    progress = 0.0;
}

// Does not go back to step 0 or clear the retries; a caller that wants a full new sync calls reset
// first.
void RequestPreset::start()
{
    if (MIDIManager::getInstance()->getLink().getState() == LinkState::Searching)
    {
        end (MSG_DEVICE_NOT_FOUND);
        return;
    }
    running = true;
    reportProgress();
    startTimer (timerId, timerPeriodMs);
}

void RequestPreset::requestNextStep()
{
    // Called on every 242, and by the owner at will: a second call for the same step finds its
    // request out and sends nothing.
    if (! running || isRequestOut())
        return;
    // Reached when the reply to the last name entry has moved the step to 286.
    if (step > lastStep)
    {
        end (MSG_TRANSFER_DONE);
        return;
    }
    askedStep = step;
    awaitingReply = true;
    startTimer (timerId, timerPeriodMs);
    sendRequest();
}

void RequestPreset::sendRequest()
{
    auto* manager = MIDIManager::getInstance();
    // The branches rely on their order, each taking the steps below its limit that the earlier
    // ones left. Step 130 fails the bank 1 test and becomes bank 0, slot 10.
    if (step == 0)
    {
        const auto request = DeviceCommands::currentStateRequest();
        Trace::requestHead ("请求当前临时全局:", request.getRawData(), (size_t) request.getRawDataSize(), 1);
        manager->sendMessage (request);
    }
    else if (step < firstBank1Step)
        manager->sendMessage (DeviceCommands::userIrInfoRequest (step - firstUserIrStep));
    else if (step < firstBank0Step)
        startDownload (1, step - firstBank1Step, 0);
    else if (step < currentPresetStep)
        startDownload (0, step - firstBank0Step, 0);
    else if (step == currentPresetStep)
        startDownload (0, 0, 1);
    else if (step < firstNameStep)
        manager->sendMessage (DeviceCommands::cloneInfoRequest (step - firstCloneStep));
    else
    {
        // The index goes out low byte first: step 285 asks for entry 60 as 60, 0.
        const int entry = step - firstNameStep;
        manager->sendRequest (CMD_NAME_ENTRY, { (juce::uint8) (entry % 256), (juce::uint8) (entry / 256) },
                              2);
    }
}

void RequestPreset::startDownload (int bank, int slot, int current)
{
    // A fresh object per request, with a fresh owner: what the previous download still receives,
    // and what it has posted already, goes nowhere.
    download.reset();
    // The relay keeps the step it was made for, so a result that arrives after the step has moved
    // on is dropped.
    downloadOwner = std::make_unique<CommandRelay> (
        [this, forStep = step] (int id)
        {
            if (forStep == step)
                handleCommandMessage (id);
        });
    download = std::make_unique<RequstPresetPerPackage> (*downloadOwner);
    download->request (bank, slot, current);
}

void RequestPreset::syncReplyReceived (const juce::MidiMessage& message)
{
    if (! isAnswerable() || message.getRawDataSize() < InboundFrame::payloadOffset ||
        message.getRawData()[0] != 0xF0)
        return;
    switch ((int) readFrameCommand (message).value_or (0))
    {
    case CMD_NAME_ENTRY:
        handleNameEntry (message);
        break;
    case CMD_USER_IR_DATA:
        handleUserIrInfo (message);
        break;
    case CMD_CLONE_INFO:
        handleCloneInfo (message);
        break;
    case CMD_CURRENT_STATE:
        handleCurrentState (message);
        break;
    default:
        break;
    }
}

void RequestPreset::handleNameEntry (const juce::MidiMessage& message)
{
    if (step < firstNameStep || step > lastStep)
        return;
    const InboundFrame frame (message);
    const int index = frame.decodedInt16 (0);
    // Too short to name its entry, or an entry that was never asked for.
    if (frame.getSize() < nameEntryMinSize || index < 0)
    {
        failAttempt (false);
        return;
    }
    // Another entry's reply (a late copy, or one not asked for) answers nothing.
    if (index != step - firstNameStep)
        return;
    // An entry past the stored names is not kept, but it still completes its step.
    if (index < storedStyleNames)
        ConstVar::getInstance()->setTypeName (
            index, styleNameFor (index, frame.rawTextUpToZero (nameEntryTextOffset)));
    takeReply (step + 1);
}

void RequestPreset::handleUserIrInfo (const juce::MidiMessage& message)
{
    if (step < firstUserIrStep || step >= firstBank1Step)
        return;
    const InboundFrame frame (message);
    const int slot = frame.rawByte (userIrSlotOffset);
    const bool good = frame.getSize() >= userIrInfoSize && checkReplyCrc (message) &&
                      juce::isPositiveAndBelow (slot, userIrSlots);
    if (! good)
    {
        failAttempt (false);
        return;
    }
    // A sound reply for another slot neither moves the step nor costs a retry.
    if (slot != step - firstUserIrStep)
        return;

    auto name = userIrName (frame);
    // An unnamed slot gets a label counted from 1: slot 0 becomes "User IR 1".
    if (name.isEmpty())
        name = "User IR " + juce::String (slot + 1);
    // The CRC that closes the reply is also what the model keeps as this IR's checksum.
    nameSlotAlgorithm (moduleNameAt (ModuleIndex::CAB), ConstVar::userIrCodeBase + slot, name,
                       carriedCrc (message));
    takeReply (step + 1);
}

void RequestPreset::handleCloneInfo (const juce::MidiMessage& message)
{
    if (step < firstCloneStep || step >= firstNameStep)
        return;
    const InboundFrame frame (message);
    const int slot = rawLe16 (frame, cloneSlotOffset);
    if (frame.getSize() < cloneInfoMinSize || ! juce::isPositiveAndBelow (slot, cloneSlots))
    {
        failAttempt (false);
        return;
    }
    if (slot != step - firstCloneStep)
        return;

    Trace::bytesInHex ("", message.getRawData(), (size_t) message.getRawDataSize());
    auto name = frame.rawTextUpToZero (cloneNameOffset);
    if (name.isEmpty())
        name = "Clone " + juce::String (slot + 1);
    // Here the checksum comes from a field of its own, bytes 21 to 24, not from the end of the
    // message.
    nameSlotAlgorithm (moduleNameAt (ModuleIndex::AMP), ConstVar::cloneCodeBase + slot, name,
                       rawLe32 (frame, cloneChecksumOffset));
    takeReply (step + 1);
}

void RequestPreset::handleCurrentState (const juce::MidiMessage& message)
{
    if (step != 0)
        return;
    // The order matters: the parser sees the message only once its length and CRC hold, and its
    // own refusal counts as a failed attempt too.
    const bool good = message.getRawDataSize() >= currentStateSize && checkReplyCrc (message) &&
                      PresetManager::getInstance()->parseDrumState (message);
    if (! good)
    {
        failAttempt (false);
        return;
    }
    takeReply (1);
}

void RequestPreset::handleCommandMessage (int id)
{
    const bool downloadStep = step >= firstBank1Step && step <= currentPresetStep;
    if (! isAnswerable() || ! downloadStep || download == nullptr)
        return;
    // A download can also report a time-out or an error. Neither is handled here, so timer 5
    // decides what becomes of that attempt.
    if (id == MSG_DOWNLOAD_DONE)
        takeReply (step + 1);
    else if (id == MSG_DOWNLOAD_FAILED)
        failAttempt (true);
}

void RequestPreset::timerCallback (int id)
{
    if (id != timerId)
        return;
    if (! running)
    {
        stopTimer (timerId);
        return;
    }
    // With a silent device and an owner that answers each 242, three expiries raise retries to 3
    // and the fourth ends the sync: four requests, about 20 seconds.
    if (retries > maxRetries)
    {
        timeOut();
        return;
    }
    // The request out is taken for lost: the owner's answer to this 242 sends it again, and the
    // first reply to either answers the step.
    awaitingReply = false;
    ++retries;
    reportProgress();
}

bool RequestPreset::checkReplyCrc (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    // Without this, size - 22 could be negative and turn into a huge length when cast to size_t.
    if (size < minCrcReplySize)
        return false;
    const auto* raw = message.getRawData();
    // 22 is the 13 bytes before the payload plus the 9 of the trailer. An 87-byte reply has 65
    // covered bytes: the slot and 64 name nibbles.
    return calcCrc32 (raw + InboundFrame::payloadOffset, (size_t) (size - 22)) == carriedCrc (message);
}

// The step is changed and the request marked answered before the 242 is queued; otherwise
// deliverProgress would drop it as stale or already asked.
void RequestPreset::takeReply (int nextStep)
{
    step = nextStep;
    awaitingReply = false;
    retries = 0;
    startTimer (timerId, timerPeriodMs);
    reportProgress();
}

void RequestPreset::failAttempt (bool restartTimer)
{
    if (! awaitingReply)
        return;
    awaitingReply = false;
    if (! countFailure())
        return;
    // Otherwise the timer keeps counting from the request until the next one restarts it.
    if (restartTimer)
        startTimer (timerId, timerPeriodMs);
    reportProgress();
}

bool RequestPreset::countFailure()
{
    // Once the retries are used up the step is not asked again: timer 5 ends the sync.
    if (retries > maxRetries)
        return false;
    ++retries;
    return true;
}

void RequestPreset::timeOut()
{
    // The result is posted first; reset then returns to step 0, so a later start begins from the
    // top.
    end (MSG_TRANSFER_TIMEOUT);
    reset();
}

// Leaves step and progress as they are. start also comes here when no device is found, before
// anything is running.
void RequestPreset::end (int result)
{
    stopTimer (timerId);
    running = false;
    ++generation;
    awaitingReply = false;
    download.reset();
    downloadOwner.reset();
    owner.postCommandMessage (result);
}

void RequestPreset::reportProgress()
{
    // The cast avoids integer division, and the cap covers step 286 after the last reply.
    progress = juce::jmin (1.0, step / (double) lastStep);
    // Queued rather than called directly: a download's result arrives inside its relay's callback,
    // and an owner answering at once could make startDownload replace that relay while it is still
    // running. Either component may be gone by the time this runs, hence the two SafePointers.
    juce::MessageManager::callAsync (
        [sync = juce::Component::SafePointer<RequestPreset> (this),
         to = juce::Component::SafePointer<juce::Component> (&owner), reported = step, posted = generation]
        {
            if (sync != nullptr && to != nullptr)
                sync->deliverProgress (reported, posted);
        });
}

void RequestPreset::deliverProgress (int reportedStep, int postedGeneration)
{
    // Stale: the sync has ended or restarted since, its step has moved on (that step's own 242
    // follows), or the step's request is out already.
    if (! running || postedGeneration != generation || reportedStep != step || isRequestOut())
        return;
    // Called directly, not posted again, so that the checks above still hold when the owner acts.
    owner.handleCommandMessage (MSG_PROGRESS);
}
