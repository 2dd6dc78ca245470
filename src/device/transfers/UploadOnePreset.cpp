/*
 * Sends one preset record with its CRC to the device as a header, numbered data packets and a
 * tail, each step waiting for the acknowledgement of the one before. The member wanted holds the
 * stage that may be sent next, stage the one sent last, and answered whether its acknowledgement
 * has been taken. Apart from the first header, which begin sends directly, acknowledgements and
 * timer expiries post the next send through postDue, and handleCommandMessage carries it out. An
 * upload that runs ends through finish or timeOut, which tell the owner.
 */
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
// The field counts are one more than the last position read, for comparing with the payload size.
constexpr int headerAckFields = 3;
constexpr int laterAckFields = 5;

// Does no length check of its own; the handlers compare the payload size before they read a field.
int fieldAt (const InboundFrame& frame, int field)
{
    return frame.rawByte (InboundFrame::payloadOffset + field);
}

// Two base-128 digits, high one first: 1 and 72 give 200.
int count14At (const InboundFrame& frame, int field)
{
    return fieldAt (frame, field) * 128 + fieldAt (frame, field + 1);
}

// The code of either target is accepted, so a match does not tell stored from current.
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
    // One object serves one upload, and tells one result.
    if (started)
        return;
    // Set before the checks below, so even a start that fails at once uses the object up. Those
    // failures go straight to the owner, as no timer or posted message is involved yet.
    started = true;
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
    // The CRC is taken over the nibbles, not the record's bytes, and appended before the total is
    // read, so the header announces a length that includes it.
    appendCrcNibbles (nibbles, calcCrc32 (nibbles, nibbles.size()));
    Trace::bytesInDecimal ("", record.data(), record.size());
    Trace::bytesInDecimal ("", nibbles.data(), nibbles.size());

    totalNibbles = (int) nibbles.size();
    packetSize = defaultPacketSize;
    // Rounds up: 300 nibbles in packets of 128 would make 3 packets, the last of 44.
    packetCount = (totalNibbles + packetSize - 1) / packetSize;
    packetsAcked = 0;
    retries = 0;
    // Both running and wanted must be set before sendHeader, which otherwise returns without
    // sending.
    running = true;
    wanted = headerSent;
    sendHeader();
}

void UploadOnePreset::sendHeader()
{
    if (! running || wanted != headerSent)
        return;
    send (headerSent,
          "发送预设头数据:", DeviceCommands::xferHeader (target(), bank, slot, totalNibbles, packetSize));
}

void UploadOnePreset::sendData()
{
    if (! running || wanted != dataSent)
        return;
    // The count of acknowledged packets is also the number of the packet to send, so a resend
    // repeats the same nibbles. With 2 acknowledged and a size of 128 it starts at 256; the last
    // packet is cut short at the end, not padded.
    const auto begin = (size_t) packetsAcked * (size_t) packetSize;
    if (begin >= nibbles.size())
        return;
    const auto end = juce::jmin (nibbles.size(), begin + (size_t) packetSize);
    const Bytes packet (nibbles.begin() + (long) begin, nibbles.begin() + (long) end);
    send (dataSent, "发送预设数据:", DeviceCommands::xferData (target(), bank, slot, packetsAcked, packet));
}

// By now packetsAcked equals packetCount, and the device must echo that number in its answer.
void UploadOnePreset::sendTail()
{
    if (! running || wanted != tailSent)
        return;
    send (tailSent, "发送预设尾数据:", DeviceCommands::xferTail (target(), bank, slot, packetsAcked));
}

void UploadOnePreset::presetUploadAckReceived (const juce::MidiMessage& message)
{
    // Acknowledgements of an upload that is over (or never began) change nothing.
    if (! running)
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

// After an answer is taken, a repeat of it is ignored until the next message has gone out.
bool UploadOnePreset::awaits (int sentStage) const noexcept
{
    return running && stage == sentStage && ! answered;
}

bool UploadOnePreset::isForThisPlace (const InboundFrame& frame) const
{
    return frame.getPayloadSize() > slotField && fieldAt (frame, bankField) == bank &&
           fieldAt (frame, slotField) == slot;
}

void UploadOnePreset::handleHeaderAck (const InboundFrame& frame)
{
    if (! awaits (headerSent) || ! isForThisPlace (frame))
        return;
    // An acknowledgement too short to hold its status field counts as a refusal.
    if (frame.getPayloadSize() >= headerAckFields && fieldAt (frame, headerOkField) != 0)
    {
        answered = true;
        // The counter starts over with each accepted message, so the resend limit holds per
        // message, not for the whole upload.
        retries = 0;
        wanted = dataSent;
        postDue (MSG_UPLOAD_SEND_DATA);
        return;
    }
    // Refused: sent again up to three times; then the header counts as unanswered and the timer
    // ends the upload.
    if (retries++ < maxResends)
    {
        answered = true;
        postDue (MSG_UPLOAD_SEND_HEADER);
    }
}

void UploadOnePreset::handleDataAck (const InboundFrame& frame)
{
    // Anything but the acknowledgement of the packet out is left to the timer.
    if (! awaits (dataSent) || frame.getPayloadSize() < laterAckFields || ! isForThisPlace (frame) ||
        count14At (frame, countField) != packetsAcked || fieldAt (frame, laterOkField) == 0)
        return;
    answered = true;
    retries = 0;
    // Packet numbers start at 0: with 3 packets, the acknowledgement numbered 2 raises the count
    // to 3 and the tail is next.
    ++packetsAcked;
    wanted = packetsAcked < packetCount ? dataSent : tailSent;
    postDue (wanted == dataSent ? MSG_UPLOAD_SEND_DATA : MSG_UPLOAD_SEND_TAIL);
}

// Unlike a header or data packet, the tail is not sent again after a bad answer: one for this
// place that is short, has another count or a zero status fails the upload.
void UploadOnePreset::handleTailAck (const InboundFrame& frame)
{
    if (! awaits (tailSent) || ! isForThisPlace (frame))
        return;
    const bool confirmed = frame.getPayloadSize() >= laterAckFields &&
                           count14At (frame, countField) == packetsAcked &&
                           fieldAt (frame, laterOkField) != 0;
    answered = true;
    if (confirmed)
        retries = 0;
    decide (confirmed ? MSG_UPLOAD_OK : MSG_UPLOAD_FAILED);
}

// Holds a single pending message; a later call with another id makes the earlier post stale.
void UploadOnePreset::postDue (int id)
{
    due = id;
    postCommandMessage (id);
}

// The timer may still run after this; finish stops it, or an expiry that comes first does, without
// touching the result that is due.
void UploadOnePreset::decide (int result)
{
    running = false;
    postDue (result);
}

void UploadOnePreset::handleCommandMessage (int id)
{
    // Only the message due: a send posted for a message since acknowledged, resent or overtaken
    // (a timer's resend meeting the acknowledgement) is stale.
    if (id == 0 || id != due)
        return;
    // Left set, it would keep timerCallback from ever resending.
    due = 0;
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
    if (! running)
    {
        stopTimer (timerId);
        return;
    }
    // Answered: the message that calls for is due and restarts the timer when it goes out.
    if (answered || due != 0)
        return;
    // With no answer at all, the message goes out once and then maxResends more times before the
    // next expiry ends the upload.
    if (retries >= maxResends)
    {
        timeOut();
        return;
    }
    ++retries;
    // While a message is unanswered, wanted still equals stage, so the send function chosen here
    // will not turn the resend away.
    postDue (stage == headerSent ? MSG_UPLOAD_SEND_HEADER
             : stage == dataSent ? MSG_UPLOAD_SEND_DATA
                                 : MSG_UPLOAD_SEND_TAIL);
}

void UploadOnePreset::finish (int result)
{
    stopTimer (timerId);
    stage = idle;
    owner.postCommandMessage (result);
}

// Tells the owner directly instead of through due, which reset has just cleared, so a send still
// posted is dropped.
void UploadOnePreset::timeOut()
{
    reset();
    stage = idle;
    owner.postCommandMessage (MSG_TRANSFER_TIMEOUT);
}

// Leaves started set, so the object cannot begin a second upload.
void UploadOnePreset::reset()
{
    stopTimer (timerId);
    running = false;
    due = 0;
    nibbles.clear();
    totalNibbles = 0;
    packetSize = defaultPacketSize;
    retries = 0;
    packetCount = 0;
}

void UploadOnePreset::send (int sentStage, const char* label, const juce::MidiMessage& message)
{
    // State is set before the message leaves, so that an acknowledgement arriving at once is
    // recognised as awaited.
    stage = sentStage;
    answered = false;
    // Each message gets the whole second before it is sent again.
    startTimer (timerId, timerPeriodMs);
    Trace::bytesInHex (label, message.getRawData(), (size_t) message.getRawDataSize());
    MIDIManager::getInstance()->sendMessage (message);
}
