/*
 * Cuts an image into numbered nibble packets and walks them out to a device slot one at a time. A
 * transfer begins with restart, then either refuse or launch. From there acknowledgements and
 * timer expiries only change the index or the retry counter and post a message to this object.
 * handleCommandMessage takes that message if it is still the one in due, and either sends the
 * packet or passes the result to the owner. Results thus travel through decide and the message
 * queue, never straight from the step that found them.
 */
#include "device/transfers/SlotPacketUpload.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/Trace.h"
#include "wire/InboundFrame.h"
#include "wire/SysExFrame.h"

#include <cmath>

namespace
{
// Acknowledgement bytes after the command.
constexpr int ackSlotByte = 13;
constexpr int ackIndexHighByte = 14;
constexpr int ackIndexLowByte = 15;
constexpr int ackStatusByte = 16;
constexpr int acceptedStatus = 1;

// The format must take one integer, and its output must fit in 7 characters, since snprintf cuts
// it to the 8-byte buffer.
void traceBytes (const char* label, const juce::uint8* bytes, size_t count, const char* format)
{
    if (! Trace::isOn())
        return;
    std::string line (label);
    char digits[8];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf (digits, sizeof (digits), format, bytes[i]);
        line += digits;
    }
    line += '\n';
    Trace::write (line);
}
} // namespace

SlotPacketUpload::SlotPacketUpload (juce::Component& ownerToTell, const Kind& uploadKind)
    : owner (ownerToTell)
    , kind (uploadKind)
{
    MIDIMSGProcess::getInstance()->addListener (this);
}

SlotPacketUpload::~SlotPacketUpload()
{
    stopTimer (timerId);
    // Asking for the instance without creating it keeps a late destruction from bringing a
    // dispatcher back to life.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
}

void SlotPacketUpload::restart (int slotNumber, const juce::String& newName)
{
    // Whatever ran before is over: its timer can no longer fire into this transfer, and what it
    // posted finds nothing due.
    reset();
    name = newName;
    slot = slotNumber;
    image.clear();
    checksum = 0;
    count = 0;
}

// The owner hears of it later, from handleCommandMessage, not inside this call.
void SlotPacketUpload::refuse (int result)
{
    decide (result);
}

// Needs restart first, because the checksum starts from the slot. An image of 100 bytes gives 200
// nibbles and 8 packets; the last carries 4 nibbles and 24 of padding.
void SlotPacketUpload::launch (Bytes imageToSend)
{
    image = std::move (imageToSend);
    traceBytes (kind.imageLabel, image.data(), image.size(), "%02x ");
    nibbles = toNibbles (image, (int) image.size());
    checksum = checksumOf (slot, nibbles);
    Trace::format ("checksum:%d\n", (int) checksum);
    count = packetCountOf (nibbles.size(), packetSize);

    if (MIDIManager::getInstance()->getLink().getState() == LinkState::Searching)
    {
        decide (MSG_DEVICE_NOT_FOUND);
        return;
    }
    running = true;
    postDue (MSG_PROGRESS);
}

// Clearing due is what makes an already posted message stale. Image, count and slot stay readable.
void SlotPacketUpload::reset()
{
    stopTimer (timerId);
    running = false;
    awaiting = false;
    due = 0;
    nibbles.clear();
    nibbles.shrink_to_fit();
    packetSize = defaultPacketSize;
    index = 0;
    retries = 0;
}

void SlotPacketUpload::takeAcknowledgement (const juce::MidiMessage& message)
{
    if (! running)
        return;
    int ackSlot = 0;
    int ackIndex = 0;
    int status = 0;
    if (! readAck (message, ackSlot, ackIndex, status))
        return;
    // Checked before awaiting, so a mismatch ends the transfer even between two sends: a second
    // acknowledgement of packet 4 that arrives once index is 5 fails it.
    if (ackSlot != slot || ackIndex != index)
    {
        fail();
        return;
    }
    // The packet of this index has not gone out (again) since its last answer: nothing to answer.
    if (! awaiting)
        return;
    // Cleared before the answer is acted on, so a repeated rejection of the same packet cannot
    // count twice. sendPacket leaves the timer alone, so its period runs from the last answer
    // taken.
    awaiting = false;
    startTimer (timerId, timeOutPeriodMs);
    if (status == acceptedStatus)
        takeAcceptance();
    else
        takeRejection();
}

bool SlotPacketUpload::readAck (const juce::MidiMessage& message, int& ackSlot, int& ackIndex,
                                int& status) const
{
    // One that ends before its status byte carries no answer.
    const InboundFrame frame (message);
    const auto command = frame.getCommand();
    if (frame.getSize() < ackSize || (command != kind.command && command != kind.alsoAckedBy))
        return false;
    ackSlot = frame.rawByte (ackSlotByte);
    // The index comes as two base-128 digits: bytes 1 and 72 mean packet 200.
    ackIndex = frame.rawByte (ackIndexHighByte) * 128 + frame.rawByte (ackIndexLowByte);
    status = frame.rawByte (ackStatusByte);
    return true;
}

void SlotPacketUpload::takeAcceptance()
{
    // With an empty image count is 0, so packet 0, all padding, is already the last.
    if (index >= count - 1)
    {
        stopTimer (timerId);
        decide (MSG_TRANSFER_DONE);
        return;
    }
    ++index;
    postDue (MSG_PROGRESS);
}

void SlotPacketUpload::takeRejection()
{
    // Tested before counting: with no time-outs, four rejections each bring a resend and the fifth
    // ends the transfer.
    if (retries > rejectionLimit)
    {
        fail();
        return;
    }
    ++retries;
    postDue (MSG_PROGRESS);
}

void SlotPacketUpload::timerCallback (int id)
{
    if (id != timerId)
        return;
    if (! running)
    {
        stopTimer (timerId);
        return;
    }
    // Only a packet out and unanswered times out; a send already due is the answer's.
    if (! isTimerRunning (timerId) || ! awaiting || due != 0)
        return;
    // Stricter than for rejections: at a counter of 3 a time-out ends the transfer, while a
    // rejection would still be resent.
    if (retries > timeOutLimit)
    {
        fail();
        return;
    }
    ++retries;
    postDue (MSG_PROGRESS);
}

void SlotPacketUpload::handleCommandMessage (int id)
{
    // Zero means nothing is due, so it must not match. If two posts carry the same id, the first
    // delivered clears due and the second is dropped.
    if (id == 0 || id != due)
        return;
    due = 0;
    if (id == MSG_PROGRESS)
        sendPacket();
    else
        owner.postCommandMessage (id);
}

void SlotPacketUpload::sendPacket()
{
    if (! running)
        return;
    const auto message = createPacketMsg (kind.command, kind.packetLabel, nibbles, packetSize, index, slot);
    // Set before the message leaves, so that an answer arriving at once is not ignored.
    awaiting = true;
    MIDIManager::getInstance()->sendMessage (message);
    owner.postCommandMessage (MSG_PROGRESS);
}

// Overwriting due makes an earlier post with another id stale, which is how a result cancels a
// pending send.
void SlotPacketUpload::postDue (int id)
{
    due = id;
    postCommandMessage (id);
}

void SlotPacketUpload::decide (int result)
{
    running = false;
    awaiting = false;
    postDue (result);
}

void SlotPacketUpload::fail()
{
    // The reset must come first: it clears due, and would wipe out the result if it followed
    // decide.
    reset();
    decide (MSG_TRANSFER_ERROR);
}

Bytes SlotPacketUpload::nameFieldOf (const juce::String& slotName)
{
    Bytes field ((size_t) nameFieldSize, 0);
    auto character = slotName.getCharPointer();
    // Stops at 16 of the 32 bytes, so at least 16 zeros follow. A character such as U+4E2D is
    // stored as 0x2D.
    for (int i = 0; i < nameLength && ! character.isEmpty(); ++i)
        field[(size_t) i] = (juce::uint8) (character.getAndAdvance() & 0xFF);
    return field;
}

juce::uint8 SlotPacketUpload::checksumOf (int slotNumber, const Bytes& stream)
{
    unsigned int sum = (unsigned int) slotNumber;
    for (auto nibble : stream)
        sum += nibble;
    return (juce::uint8) (sum & 0xFF);
}

int SlotPacketUpload::packetCountOf (size_t nibbleCount, int size)
{
    // Guards the division below against a zero size.
    if (size <= 0)
        return 0;
    return (int) std::ceil ((float) nibbleCount / (float) size);
}

juce::MidiMessage SlotPacketUpload::createPacketMsg (juce::uint32 command, const char* label,
                                                     const Bytes& stream, int size, int packetIndex,
                                                     int slotNumber)
{
    constexpr juce::uint8 padding = 0x0F;
    Bytes body;
    appendFrameStart (body, MsgKind::write, command);
    body.push_back ((juce::uint8) (slotNumber & 0x7F));
    const auto number = juce::jmax (0, packetIndex);
    body.push_back ((juce::uint8) ((number / 128) & 0x7F));
    body.push_back ((juce::uint8) (number % 128));
    const auto first = (juce::int64) number * juce::jmax (0, size);
    unsigned int sum = 0;
    for (int i = 0; i < size; ++i)
    {
        // The 64-bit position keeps a large packet number times size from overflowing.
        const auto at = first + i;
        const auto nibble =
            at < (juce::int64) stream.size() ? (juce::uint8) (stream[(size_t) at] & 0x0F) : padding;
        body.push_back (nibble);
        sum += nibble;
    }
    // Padding counts in the sum. A packet of 28 nibbles of 15 sums to 420 (0x1A4); bits above the
    // eighth are dropped and 0x0A, 0x04 are sent.
    body.push_back ((juce::uint8) ((sum >> 4) & 0x0F));
    body.push_back ((juce::uint8) (sum & 0x0F));
    auto message = wrapSysEx (body);
    traceBytes (label, message.getRawData(), (size_t) message.getRawDataSize(), "%02x  ");
    return message;
}
