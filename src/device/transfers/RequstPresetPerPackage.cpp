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
    bank = bankToAsk;
    slot = slotToAsk;
    current = currentFlag;
    send (DeviceCommands::xferRequest (target(), bank, slot));
}

void RequstPresetPerPackage::presetPacketReceived (const juce::MidiMessage& message)
{
    const MessageThreadGuard guard;
    const InboundFrame frame (message);
    if (frame.getSize() < InboundFrame::payloadOffset || frame.rawByte (0) < 0xF0)
        return;

    const auto command = frame.getCommand();
    if (command == stageCode (XFER_STORED, XFER_HEADER))
        handleStoredHeader (frame);
    else if (command == stageCode (XFER_CURRENT, XFER_HEADER))
        handleCurrentHeader (frame);
    else if (command == stageCode (XFER_STORED, XFER_DATA) || command == stageCode (XFER_CURRENT, XFER_DATA))
        handleData (frame);
    else if (command == stageCode (XFER_STORED, XFER_TAIL) || command == stageCode (XFER_CURRENT, XFER_TAIL))
        handleTail (frame);
}

bool RequstPresetPerPackage::takeHeaderCounts (const InboundFrame& frame)
{
    // A packet size of 0 announces no packets at all: the header is refused.
    const int size = count14At (frame, sizeField);
    if (size <= 0)
    {
        postCommandMessage (MSG_DOWNLOAD_HEADER_BAD);
        return false;
    }
    totalNibbles = count14At (frame, countField);
    packetSize = size;
    packetCount = (totalNibbles + packetSize - 1) / packetSize;
    silentTicks = 0;
    stage = 0;
    return true;
}

void RequstPresetPerPackage::handleStoredHeader (const InboundFrame& frame)
{
    if (frame.getPayloadSize() < headerFields)
        return;
    if (! isForThisPlace (frame))
    {
        if (silentTicks > 3)
            owner.postCommandMessage (MSG_TRANSFER_ERROR);
        else
            postCommandMessage (MSG_DOWNLOAD_RESEND);
        return;
    }
    if (! takeHeaderCounts (frame))
        return;
    nibbles.clear();
    postCommandMessage (MSG_DOWNLOAD_HEADER_OK);
}

void RequstPresetPerPackage::handleCurrentHeader (const InboundFrame& frame)
{
    if (frame.getPayloadSize() < headerFields)
        return;
    // The device's current preset lives where the header says.
    bank = fieldAt (frame, bankField);
    slot = fieldAt (frame, slotField);
    if (takeHeaderCounts (frame))
        postCommandMessage (MSG_DOWNLOAD_HEADER_OK);
}

void RequstPresetPerPackage::handleData (const InboundFrame& frame)
{
    if (frame.getPayloadSize() < numberedFields || ! isForThisPlace (frame) ||
        count14At (frame, countField) != packetsReceived)
        return;
    const auto* packet = frame.getPayload() + numberedFields;
    nibbles.insert (nibbles.end(), packet, packet + (frame.getPayloadSize() - numberedFields));
    silentTicks = 0;
    postCommandMessage (MSG_DOWNLOAD_DATA_OK);
}

void RequstPresetPerPackage::handleTail (const InboundFrame& frame)
{
    // One result per transfer: a repeated tail would count the preset twice.
    if (stage == 2)
        return;
    stage = 2;
    const bool good = frame.getPayloadSize() >= numberedFields && isForThisPlace (frame) &&
                      count14At (frame, countField) == packetCount && checkCrc() && holdsWholeRecord();
    if (good)
    {
        silentTicks = 0;
        // Stored as checked: a header arriving before the result is handled empties the buffer.
        checkedNibbles = nibbles;
        postCommandMessage (MSG_DOWNLOAD_DONE);
    }
    else
    {
        ++silentTicks;
        postCommandMessage (MSG_DOWNLOAD_FAILED);
    }
}

bool RequstPresetPerPackage::isForThisPlace (const InboundFrame& frame) const
{
    return fieldAt (frame, bankField) == bank && fieldAt (frame, slotField) == slot;
}

bool RequstPresetPerPackage::holdsWholeRecord() const noexcept
{
    return nibbles.size() >= (size_t) (recordNibbles + crcNibbles);
}

void RequstPresetPerPackage::handleCommandMessage (int id)
{
    switch (id)
    {
    case MSG_DOWNLOAD_RESEND:
        request (bank, slot, current);
        break;
    case MSG_DOWNLOAD_HEADER_OK:
        stage = 1;
        sendHeaderAck (true);
        break;
    case MSG_DOWNLOAD_HEADER_BAD:
        sendHeaderAck (false);
        break;
    case MSG_DOWNLOAD_DATA_OK:
        ++packetsReceived;
        sendDataAck (true);
        break;
    case MSG_DOWNLOAD_DATA_BAD:
        sendDataAck (false);
        break;
    case MSG_DOWNLOAD_DONE:
        storePreset();
        owner.postCommandMessage (MSG_DOWNLOAD_DONE);
        break;
    case MSG_DOWNLOAD_FAILED:
        owner.postCommandMessage (MSG_DOWNLOAD_FAILED);
        break;
    default:
        break;
    }
}

void RequstPresetPerPackage::timerCallback (int id)
{
    if (id != timerId)
        return;
    if (silentTicks < 3)
    {
        ++silentTicks;
        return;
    }
    stopTimer (timerId);
    owner.postCommandMessage (MSG_TRANSFER_TIMEOUT);
    giveUp();
}

void RequstPresetPerPackage::giveUp()
{
    stage = 2;
    current = 0;
    bank = 0;
    slot = 0;
    packetCount = 0;
    totalNibbles = 0;
    packetSize = 0;
    packetsReceived = 0;
    silentTicks = 0;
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

void RequstPresetPerPackage::storePreset()
{
    // A record cut short would be read as zeros and overwrite a slot: only whole ones are stored.
    if (checkedNibbles.size() < (size_t) (recordNibbles + crcNibbles))
        return;
    const auto bytes = fromNibbles (checkedNibbles, decodeWindowNibbles);
    const auto record = PresetDump::fromBytes (bytes);
    if (! record)
        return;
    auto* presets = PresetManager::getInstance();
    if (current == 1)
        presets->applyCurrentPresetDump (*record);
    else
        presets->applyPresetDump (*record);
}

void RequstPresetPerPackage::send (const juce::MidiMessage& message)
{
    MIDIManager::getInstance()->sendMessage (message);
}
