#include "device/transfers/UploadOnePreset.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/Trace.h"
#include "model/PresetManager.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"
#include "wire/SysExFrame.h"

namespace
{
// Payload positions (from byte 13) of the acknowledgement fields.
constexpr int bankField = 0;
constexpr int slotField = 1;
constexpr int headerOkField = 2;
constexpr int countField = 2; // data: packet number; tail: packet count
constexpr int laterOkField = 4;
constexpr int headerAckFields = 3;
constexpr int laterAckFields = 5;

int fieldAt (const InboundFrame& frame, int field)
{
    return frame.rawByte (InboundFrame::payloadOffset + field);
}

int count14At (const InboundFrame& frame, int field)
{
    return fieldAt (frame, field) * 128 + fieldAt (frame, field + 1);
}

bool isStage (juce::uint32 command, int stage)
{
    return command == (juce::uint32) DeviceCommands::presetXferCode (XFER_STORED, stage) ||
           command == (juce::uint32) DeviceCommands::presetXferCode (XFER_CURRENT, stage);
}
} // namespace

UploadOnePreset::UploadOnePreset (juce::Component& ownerToTell)
    : owner (ownerToTell)
{
    MIDIMSGProcess::getInstance()->addListener (this);
}

UploadOnePreset::~UploadOnePreset()
{
    stopTimer (timerId);
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
}

void UploadOnePreset::startUpload (int bankByte, int presetSlot)
{
    begin (bankByte, presetSlot);
}

void UploadOnePreset::startUploadBank0 (int presetSlot)
{
    begin (0, presetSlot);
}

void UploadOnePreset::begin (int bankByte, int presetSlot)
{
    if (MIDIManager::getInstance()->getLink().getState() == LinkState::Searching)
    {
        owner.postCommandMessage (MSG_DEVICE_NOT_FOUND);
        return;
    }
    // Whatever the bank byte, the record is bank 0's: the byte only addresses the device's slot.
    const auto record = PresetManager::getInstance()->serializePreset (presetSlot);
    if (record.empty())
    {
        owner.postCommandMessage (MSG_UPLOAD_FAILED);
        return;
    }

    bank = bankByte;
    slot = presetSlot;
    current = 0;
    nibbles = toNibbles (record, (int) record.size());
    appendCrcNibbles (nibbles, calcCrc32 (nibbles, nibbles.size()));
    Trace::bytesInDecimal ("", record.data(), record.size());
    Trace::bytesInDecimal ("", nibbles.data(), nibbles.size());

    totalNibbles = (int) nibbles.size();
    packetSize = defaultPacketSize;
    packetCount = (totalNibbles + packetSize - 1) / packetSize;
    packetsAcked = 0;
    retries = 0;
    startTimer (timerId, timerPeriodMs);
    sendHeader();
}

void UploadOnePreset::sendHeader()
{
    stage = headerSent;
    send ("发送预设头数据:", DeviceCommands::xferHeader (target(), bank, slot, totalNibbles, packetSize));
}

void UploadOnePreset::sendData()
{
    stage = dataSent;
    const auto begin = (size_t) packetsAcked * (size_t) packetSize;
    if (begin >= nibbles.size())
        return;
    const auto end = juce::jmin (nibbles.size(), begin + (size_t) packetSize);
    const Bytes packet (nibbles.begin() + (long) begin, nibbles.begin() + (long) end);
    send ("发送预设数据:", DeviceCommands::xferData (target(), bank, slot, packetsAcked, packet));
}

void UploadOnePreset::sendTail()
{
    stage = tailSent;
    send ("发送预设尾数据:", DeviceCommands::xferTail (target(), bank, slot, packetsAcked));
}

void UploadOnePreset::presetUploadAckReceived (const juce::MidiMessage& message)
{
    // Acknowledgements of an upload that is over (or never began) change nothing.
    if (! isRunning())
        return;
    const InboundFrame frame (message);
    if (frame.getSize() < InboundFrame::payloadOffset || frame.rawByte (0) < 0xF0)
        return;
    const auto command = frame.getCommand();
    if (isStage (command, XFER_HEADER_ACK))
        handleHeaderAck (frame);
    else if (isStage (command, XFER_DATA_ACK))
        handleDataAck (frame);
    else if (isStage (command, XFER_TAIL_ACK))
        handleTailAck (frame);
}

bool UploadOnePreset::isForThisPlace (const InboundFrame& frame) const
{
    return fieldAt (frame, bankField) == bank && fieldAt (frame, slotField) == slot;
}

void UploadOnePreset::handleHeaderAck (const InboundFrame& frame)
{
    if (frame.getPayloadSize() >= headerAckFields && isForThisPlace (frame) &&
        fieldAt (frame, headerOkField) != 0)
    {
        retries = 0;
        postCommandMessage (MSG_UPLOAD_SEND_DATA);
        return;
    }
    // Refused: sent again up to three times; then the timer ends the upload.
    if (retries++ < maxResends)
        postCommandMessage (MSG_UPLOAD_SEND_HEADER);
}

void UploadOnePreset::handleDataAck (const InboundFrame& frame)
{
    // Anything but the acknowledgement of the packet out is left to the timer.
    if (frame.getPayloadSize() < laterAckFields || ! isForThisPlace (frame) ||
        count14At (frame, countField) != packetsAcked || fieldAt (frame, laterOkField) == 0)
        return;
    retries = 0;
    ++packetsAcked;
    postCommandMessage (packetsAcked < packetCount ? MSG_UPLOAD_SEND_DATA : MSG_UPLOAD_SEND_TAIL);
}

void UploadOnePreset::handleTailAck (const InboundFrame& frame)
{
    const bool confirmed = frame.getPayloadSize() >= laterAckFields && isForThisPlace (frame) &&
                           count14At (frame, countField) == packetsAcked &&
                           fieldAt (frame, laterOkField) != 0;
    if (confirmed)
        retries = 0;
    postCommandMessage (confirmed ? MSG_UPLOAD_OK : MSG_UPLOAD_FAILED);
}

void UploadOnePreset::handleCommandMessage (int id)
{
    if (! isRunning())
        return;
    switch (id)
    {
    case MSG_UPLOAD_SEND_HEADER:
        sendHeader();
        break;
    case MSG_UPLOAD_SEND_DATA:
        sendData();
        break;
    case MSG_UPLOAD_SEND_TAIL:
        sendTail();
        break;
    case MSG_UPLOAD_OK:
    case MSG_UPLOAD_FAILED:
        finish (id);
        break;
    default:
        break;
    }
}

void UploadOnePreset::timerCallback (int id)
{
    if (id != timerId)
        return;
    if (retries >= maxResends)
    {
        stopTimer (timerId);
        owner.postCommandMessage (MSG_TRANSFER_TIMEOUT);
        reset();
        stage = idle;
        return;
    }
    switch (stage)
    {
    case headerSent:
        postCommandMessage (MSG_UPLOAD_SEND_HEADER);
        break;
    case dataSent:
        postCommandMessage (MSG_UPLOAD_SEND_DATA);
        break;
    case tailSent:
        postCommandMessage (MSG_UPLOAD_SEND_TAIL);
        break;
    default:
        stopTimer (timerId);
        retries = 0;
        owner.postCommandMessage (MSG_TRANSFER_TIMEOUT);
        return;
    }
    ++retries;
}

void UploadOnePreset::finish (int result)
{
    stopTimer (timerId);
    stage = idle;
    owner.postCommandMessage (result);
}

void UploadOnePreset::reset()
{
    nibbles.clear();
    totalNibbles = 0;
    packetSize = defaultPacketSize;
    retries = 0;
    packetCount = 0;
}

void UploadOnePreset::send (const char* label, const juce::MidiMessage& message)
{
    Trace::bytesInHex (label, message.getRawData(), (size_t) message.getRawDataSize());
    MIDIManager::getInstance()->sendMessage (message);
}
