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
constexpr int nameEntryTextOffset = 17;
constexpr int userIrSlotOffset = 13;
constexpr int userIrNameOffset = 14;
constexpr int userIrNameBytes = 32;
constexpr int cloneSlotOffset = 17;
constexpr int cloneChecksumOffset = 21;
constexpr int cloneNameOffset = 25;
constexpr int crcTrailer = 9; // 8 CRC nibbles and F7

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
    if (index < 20)
        return "0" + juce::String (index - 10) + " " + name;
    return juce::String (index - 10) + " " + name;
}

void nameSlotAlgorithm (const juce::String& moduleName, int code, const juce::String& name,
                        juce::uint32 checksum)
{
    if (auto* algorithm = DataManager::getInstance()->findAlgorithmByCode (moduleName, code))
    {
        algorithm->name = name;
        algorithm->irChecksum = (int) checksum;
    }
}

/** The trace of the first request: the header and command bytes, blanks after the 8th and 12th. */
void printCurrentStateRequest (const juce::MidiMessage& request)
{
    if (! Trace::isOn())
        return;
    std::string line = "请求当前临时全局:";
    const auto* raw = request.getRawData();
    const int size = request.getRawDataSize();
    for (int i = 1; i <= 12; ++i)
    {
        Trace::appendHex (line, i < size ? raw[i] : 0);
        if (i == 8 || i == 12)
            line += ' ';
    }
    line += '\n';
    Trace::write (line);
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
    download.reset();
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
}

void RequestPreset::reset()
{
    stopTimer (timerId);
    step = 0;
    retries = 0;
    download.reset();
    progress = 0.0;
}

void RequestPreset::start()
{
    if (MIDIManager::getInstance()->getLink().getState() == LinkState::Searching)
    {
        owner.postCommandMessage (MSG_DEVICE_NOT_FOUND);
        return;
    }
    owner.postCommandMessage (MSG_PROGRESS);
    startTimer (timerId, timerPeriodMs);
}

void RequestPreset::requestNextStep()
{
    auto* manager = MIDIManager::getInstance();
    if (step > lastStep)
        owner.postCommandMessage (MSG_TRANSFER_DONE);
    else if (step == 0)
    {
        const auto request = DeviceCommands::currentStateRequest();
        printCurrentStateRequest (request);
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
        const int entry = step - firstNameStep;
        manager->sendRequest (CMD_NAME_ENTRY, { (juce::uint8) (entry % 256), (juce::uint8) (entry / 256) },
                              2);
    }
}

void RequestPreset::startDownload (int bank, int slot, int current)
{
    // A fresh object per step: what the previous download still receives goes nowhere.
    download.reset();
    download = std::make_unique<RequstPresetPerPackage> (*this);
    download->request (bank, slot, current);
}

void RequestPreset::syncReplyReceived (const juce::MidiMessage& message)
{
    if (message.getRawDataSize() < InboundFrame::payloadOffset || message.getRawData()[0] != 0xF0)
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
    const InboundFrame frame (message);
    const int index = frame.decodedInt16 (0);
    // Too short to name its entry, or an entry that was never asked for.
    if (frame.getSize() < nameEntryMinSize || index < 0)
    {
        if (step >= firstNameStep && step <= lastStep && countFailure())
            reportProgress();
        return;
    }

    const bool repeat = isRepeatOfLastReply (index + firstNameStep + 1);
    acceptReply();
    progress = step / (double) lastStep;
    step = index + firstNameStep + 1;
    if (index < storedStyleNames)
        ConstVar::getInstance()->setTypeName (
            index, styleNameFor (index, frame.rawTextUpToZero (nameEntryTextOffset)));
    if (! repeat)
        owner.postCommandMessage (MSG_PROGRESS);
}

void RequestPreset::handleUserIrInfo (const juce::MidiMessage& message)
{
    if (step > firstBank1Step)
        return;
    const InboundFrame frame (message);
    const int slot = frame.rawByte (userIrSlotOffset);
    const bool good = frame.getSize() >= userIrInfoSize && checkReplyCrc (message) &&
                      juce::isPositiveAndBelow (slot, userIrSlots);
    if (! good)
    {
        if (countFailure())
            reportProgress();
        return;
    }

    const bool repeat = isRepeatOfLastReply (slot + 2);
    auto name = userIrName (frame);
    if (name.isEmpty())
        name = "User IR " + juce::String (slot + 1);
    nameSlotAlgorithm (moduleNameAt (ModuleIndex::CAB), ConstVar::userIrCodeBase + slot, name,
                       carriedCrc (message));
    step = slot + 2;
    acceptReply();
    if (! repeat)
        reportProgress();
}

void RequestPreset::handleCloneInfo (const juce::MidiMessage& message)
{
    if (step < firstCloneStep || step > firstNameStep)
        return;
    const InboundFrame frame (message);
    const int slot = rawLe16 (frame, cloneSlotOffset);
    if (frame.getSize() < cloneInfoMinSize || ! juce::isPositiveAndBelow (slot, cloneSlots))
    {
        if (countFailure())
            reportProgress();
        return;
    }

    const bool repeat = isRepeatOfLastReply (slot + firstCloneStep + 1);
    Trace::bytesInHex ("", message.getRawData(), (size_t) message.getRawDataSize());
    auto name = frame.rawTextUpToZero (cloneNameOffset);
    if (name.isEmpty())
        name = "Clone " + juce::String (slot + 1);
    step = slot + firstCloneStep + 1;
    nameSlotAlgorithm (moduleNameAt (ModuleIndex::AMP), ConstVar::cloneCodeBase + slot, name,
                       rawLe32 (frame, cloneChecksumOffset));
    acceptReply();
    if (! repeat)
        reportProgress();
}

void RequestPreset::handleCurrentState (const juce::MidiMessage& message)
{
    const bool good = message.getRawDataSize() >= currentStateSize && checkReplyCrc (message) &&
                      PresetManager::getInstance()->parseDrumState (message);
    if (! good)
    {
        if (countFailure())
            reportProgress();
        return;
    }
    const bool repeat = isRepeatOfLastReply (1);
    acceptReply();
    step = 1;
    if (! repeat)
        reportProgress();
}

void RequestPreset::handleCommandMessage (int id)
{
    if (id == MSG_DOWNLOAD_DONE)
    {
        startTimer (timerId, timerPeriodMs);
        ++step;
        retries = 0;
        reportProgress();
    }
    else if (id == MSG_DOWNLOAD_FAILED && countFailure())
    {
        startTimer (timerId, timerPeriodMs);
        reportProgress();
    }
}

void RequestPreset::timerCallback (int id)
{
    if (id != timerId)
        return;
    if (retries > maxRetries)
    {
        timeOut();
        return;
    }
    owner.postCommandMessage (MSG_PROGRESS);
    ++retries;
}

bool RequestPreset::checkReplyCrc (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (size < minCrcReplySize)
        return false;
    const auto* raw = message.getRawData();
    return calcCrc32 (raw + InboundFrame::payloadOffset, (size_t) (size - 22)) == carriedCrc (message);
}

bool RequestPreset::isRepeatOfLastReply (int stepAfterReply) const noexcept
{
    // A device or its driver may send a reply twice. The copy is taken like the reply, but asking
    // again for the step already asked for would have each copy of that answer ask twice more: the
    // requests would double at every step.
    return step == stepAfterReply;
}

void RequestPreset::acceptReply()
{
    startTimer (timerId, timerPeriodMs);
    retries = 0;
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
    stopTimer (timerId);
    owner.postCommandMessage (MSG_TRANSFER_TIMEOUT);
    reset();
}

void RequestPreset::reportProgress()
{
    progress = step / (double) lastStep;
    owner.postCommandMessage (MSG_PROGRESS);
}
