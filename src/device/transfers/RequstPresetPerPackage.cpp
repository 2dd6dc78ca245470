#include "device/transfers/RequstPresetPerPackage.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/MessageThreadGuard.h"
#include "model/PresetManager.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"
#include "wire/SysExFrame.h"

namespace
{
// Payload positions (from byte 13) of the stage fields.
constexpr int bankField = 0;
constexpr int slotField = 1;
constexpr int countField = 2; // header: total; data: packet number; tail: packet count
constexpr int sizeField = 4;  // header only
constexpr int headerFields = 6;
constexpr int numberedFields = 4;

int fieldAt (const InboundFrame& frame, int field)
{
    return frame.rawByte (InboundFrame::payloadOffset + field);
}

/** Two 7-bit bytes, high part first. */
int count14At (const InboundFrame& frame, int field)
{
    return fieldAt (frame, field) * 128 + fieldAt (frame, field + 1);
}

juce::uint32 stageCode (int target, int stage)
{
    return (juce::uint32) DeviceCommands::presetXferCode (target, stage);
}
} // namespace

RequstPresetPerPackage::RequstPresetPerPackage (juce::Component& ownerToTell)
    : owner (ownerToTell)
{
    startTimer (timerId, timerPeriodMs);
    MIDIMSGProcess::getInstance()->addListener (this);
}

RequstPresetPerPackage::~RequstPresetPerPackage()
{
    stopTimer (timerId);
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
}

void RequstPresetPerPackage::request (int bankToAsk, int slotToAsk, int currentFlag)
{
    ++generation;
    clearCounts();
    bank = bankToAsk;
    slot = slotToAsk;
    current = currentFlag;
    nibbles.clear();
    checkedNibbles.clear();
    owed = Answer::none;
    result = 0;
    phase = Phase::asking;
    if (! isTimerRunning (timerId))
        startTimer (timerId, timerPeriodMs);
    sendRequest();
}

void RequstPresetPerPackage::presetPacketReceived (const juce::MidiMessage& message)
{
    const MessageThreadGuard guard;
    const InboundFrame frame (message);
    if (! isTakingMessages() || frame.getSize() < InboundFrame::payloadOffset || frame.rawByte (0) < 0xF0)
        return;

    // Only the kind asked for: the other kind's messages answer a request this download never made.
    const auto command = frame.getCommand();
    if (command == stageCode (target(), XFER_HEADER))
        handleHeader (frame);
    else if (command == stageCode (target(), XFER_DATA))
        handleData (frame);
    else if (command == stageCode (target(), XFER_TAIL))
        handleTail (frame);
}

void RequstPresetPerPackage::handleHeader (const InboundFrame& frame)
{
    if (frame.getPayloadSize() < headerFields)
        return;
    if (phase == Phase::asking)
        handleAwaitedHeader (frame);
    else if (repeatsTheAcceptedHeader (frame))
        owe (Answer::headerAck, MSG_DOWNLOAD_HEADER_OK); // our acknowledgement was lost
}

void RequstPresetPerPackage::handleAwaitedHeader (const InboundFrame& frame)
{
    if (current == 1)
    {
        // The device's current preset lives where the header says.
        bank = fieldAt (frame, bankField);
        slot = fieldAt (frame, slotField);
    }
    else if (! isForThisPlace (frame))
    {
        if (silentTicks > 3)
            report (MSG_TRANSFER_ERROR);
        else if (owed == Answer::none)
            owe (Answer::request, MSG_DOWNLOAD_RESEND);
        return;
    }

    // A packet size of 0 announces no packets at all: the header is refused.
    const int size = count14At (frame, sizeField);
    if (size <= 0)
    {
        if (owed != Answer::headerRefusal)
            owe (Answer::headerRefusal, MSG_DOWNLOAD_HEADER_BAD);
        return;
    }
    totalNibbles = count14At (frame, countField);
    packetSize = size;
    packetCount = (totalNibbles + packetSize - 1) / packetSize;
    silentTicks = 0;
    stage = 0;
    nibbles.clear();
    phase = Phase::receiving;
    owe (Answer::headerAck, MSG_DOWNLOAD_HEADER_OK);
}

bool RequstPresetPerPackage::repeatsTheAcceptedHeader (const InboundFrame& frame) const
{
    // Only while nothing has been taken since its acknowledgement went out.
    return stage == 1 && packetsReceived == 0 && owed == Answer::none && isForThisPlace (frame) &&
           count14At (frame, countField) == totalNibbles && count14At (frame, sizeField) == packetSize;
}

void RequstPresetPerPackage::handleData (const InboundFrame& frame)
{
    // A packet answers the acknowledgement sent last: only the packet that acknowledgement asked for.
    if (phase != Phase::receiving || stage != 1 || packetsAcknowledged != packetsReceived ||
        frame.getPayloadSize() < numberedFields || ! isForThisPlace (frame))
        return;
    const int number = count14At (frame, countField);
    if (number == packetsReceived && number < packetCount)
    {
        const auto* packet = frame.getPayload() + numberedFields;
        nibbles.insert (nibbles.end(), packet, packet + (frame.getPayloadSize() - numberedFields));
        ++packetsReceived;
        silentTicks = 0;
        owe (Answer::dataAck, MSG_DOWNLOAD_DATA_OK);
    }
    else if (number == packetsReceived - 1 && owed == Answer::none)
    {
        owe (Answer::dataAck, MSG_DOWNLOAD_DATA_OK); // our acknowledgement was lost: once more, stored once
    }
}

void RequstPresetPerPackage::handleTail (const InboundFrame& frame)
{
    // The tail answers the last packet's acknowledgement; one for another place answers nothing.
    if (phase != Phase::receiving || stage != 1 || packetsAcknowledged != packetsReceived ||
        frame.getPayloadSize() < 2 || ! isForThisPlace (frame))
        return;
    stage = 2;
    phase = Phase::concluding;
    owed = Answer::none;
    if (isGoodTail (frame))
    {
        silentTicks = 0;
        // Stored as checked: what arrives before the result is handled cannot change it.
        checkedNibbles = nibbles;
        post (MSG_DOWNLOAD_DONE);
    }
    else
    {
        ++silentTicks;
        post (MSG_DOWNLOAD_FAILED);
    }
}

bool RequstPresetPerPackage::isGoodTail (const InboundFrame& frame)
{
    return frame.getPayloadSize() >= numberedFields && count14At (frame, countField) == packetCount &&
           packetsReceived == packetCount && nibbles.size() == (size_t) totalNibbles && holdsWholeRecord() &&
           checkCrc();
}

bool RequstPresetPerPackage::isForThisPlace (const InboundFrame& frame) const
{
    return fieldAt (frame, bankField) == bank && fieldAt (frame, slotField) == slot;
}

bool RequstPresetPerPackage::holdsWholeRecord() const noexcept
{
    return nibbles.size() >= (size_t) (recordNibbles + crcNibbles);
}

void RequstPresetPerPackage::owe (Answer answer, int id)
{
    owed = answer;
    post (id);
}

void RequstPresetPerPackage::post (int id)
{
    juce::MessageManager::callAsync (
        [target = SafePointer<RequstPresetPerPackage> (this), id, postedIn = generation]
        {
            if (target != nullptr && target->generation == postedIn)
                target->handleCommandMessage (id);
        });
}

bool RequstPresetPerPackage::takeOwed (Answer answer)
{
    if (owed != answer)
        return false;
    owed = Answer::none;
    return true;
}

void RequstPresetPerPackage::handleCommandMessage (int id)
{
    // Each send first checks that the answer is still owed: a stale or superseded message sends nothing.
    switch (id)
    {
    case MSG_DOWNLOAD_RESEND:
        if (takeOwed (Answer::request))
            sendRequest();
        break;
    case MSG_DOWNLOAD_HEADER_OK:
        if (takeOwed (Answer::headerAck))
        {
            stage = 1;
            sendHeaderAck (true);
        }
        break;
    case MSG_DOWNLOAD_HEADER_BAD:
        if (takeOwed (Answer::headerRefusal))
            sendHeaderAck (false);
        break;
    case MSG_DOWNLOAD_DATA_OK:
        if (takeOwed (Answer::dataAck))
        {
            packetsAcknowledged = packetsReceived;
            sendDataAck (true);
        }
        break;
    case MSG_DOWNLOAD_DONE:
        if (phase == Phase::concluding)
            report (storePreset() ? MSG_DOWNLOAD_DONE : MSG_DOWNLOAD_FAILED);
        break;
    case MSG_DOWNLOAD_FAILED:
        if (phase == Phase::concluding)
            report (MSG_DOWNLOAD_FAILED);
        break;
    default: // 277 is never owed: a packet that cannot be used is not answered
        break;
    }
}

void RequstPresetPerPackage::report (int resultToTell)
{
    if (phase == Phase::ended)
        return;
    phase = Phase::ended;
    owed = Answer::none;
    ++generation;
    result = resultToTell;
    stopTimer (timerId);
    owner.postCommandMessage (resultToTell);
}

void RequstPresetPerPackage::timerCallback (int id)
{
    if (id != timerId || ! isTakingMessages())
        return;
    if (silentTicks < 3)
    {
        ++silentTicks;
        return;
    }
    report (MSG_TRANSFER_TIMEOUT);
    clearCounts();
}

void RequstPresetPerPackage::clearCounts()
{
    stage = 2;
    current = 0;
    bank = 0;
    slot = 0;
    packetCount = 0;
    totalNibbles = 0;
    packetSize = 0;
    packetsReceived = 0;
    packetsAcknowledged = 0;
    silentTicks = 0;
}

void RequstPresetPerPackage::sendRequest()
{
    send (DeviceCommands::xferRequest (target(), bank, slot));
}

void RequstPresetPerPackage::sendHeaderAck (bool ok)
{
    send (DeviceCommands::xferHeaderAck (target(), bank, slot, ok));
}

void RequstPresetPerPackage::sendDataAck (bool ok)
{
    send (DeviceCommands::xferDataAck (target(), bank, slot, packetsReceived - 1, ok));
}

bool RequstPresetPerPackage::checkCrc()
{
    const MessageThreadGuard guard;
    if (nibbles.size() < (size_t) crcNibbles)
        return false;
    const auto covered = nibbles.size() - (size_t) crcNibbles;
    return calcCrc32 (nibbles, covered) == readCrcNibbles (nibbles.data() + covered);
}

bool RequstPresetPerPackage::storePreset()
{
    // A record cut short would be read as zeros and overwrite a slot: only whole ones are stored.
    if (checkedNibbles.size() < (size_t) (recordNibbles + crcNibbles))
        return false;
    const auto bytes = fromNibbles (checkedNibbles, decodeWindowNibbles);
    const auto record = PresetDump::fromBytes (bytes);
    if (! record)
        return false;
    auto* presets = PresetManager::getInstance();
    return current == 1 ? presets->applyCurrentPresetDump (*record) : presets->applyPresetDump (*record);
}

void RequstPresetPerPackage::send (const juce::MidiMessage& message)
{
    // Once the tail is taken or the download has ended, the device is owed nothing more.
    if (isTakingMessages())
        MIDIManager::getInstance()->sendMessage (message);
}
