#include "device/transfers/LoadIRFile.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/Trace.h"
#include "wire/DeviceCommands.h"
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

bool isResult (int id)
{
    return id == MSG_TRANSFER_DONE || id == MSG_TRANSFER_ERROR || id == MSG_DEVICE_NOT_FOUND ||
           id == MSG_FILE_REFUSED;
}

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

LoadIRFile::LoadIRFile (juce::Component& ownerToTell)
    : owner (ownerToTell)
{
    MIDIMSGProcess::getInstance()->addListener (this);
}

LoadIRFile::~LoadIRFile()
{
    stopTimer (timerId);
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
}

void LoadIRFile::prepareUpload (int slotNumber, const juce::File& file,
                                const std::optional<Bytes>& sampleArea)
{
    // Whatever ran before is over: its timer can no longer fire into this transfer, and what it
    // posted finds nothing due.
    reset();
    name = irNameOf (file);
    slot = slotNumber;
    image.clear();
    checksum = 0;
    count = 0;

    if (! sampleArea.has_value())
    {
        decide (MSG_FILE_REFUSED);
        return;
    }
    if (! juce::isPositiveAndBelow (slot, slotCount))
    {
        decide (MSG_TRANSFER_ERROR);
        return;
    }

    image = buildImage (name, *sampleArea);
    traceImage();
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

void LoadIRFile::reset()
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

void LoadIRFile::irAckReceived (const juce::MidiMessage& message)
{
    if (! running)
        return;
    int ackSlot = 0;
    int ackIndex = 0;
    int status = 0;
    if (! readAck (message, ackSlot, ackIndex, status))
        return;
    if (ackSlot != slot || ackIndex != index)
    {
        fail();
        return;
    }
    // The packet of this index has not gone out (again) since its last answer: nothing to answer.
    if (! awaiting)
        return;
    awaiting = false;
    startTimer (timerId, timeOutPeriodMs);
    if (status == acceptedStatus)
        takeAcceptance();
    else
        takeRejection();
}

bool LoadIRFile::readAck (const juce::MidiMessage& message, int& ackSlot, int& ackIndex, int& status) const
{
    // One that ends before its status byte carries no answer.
    const InboundFrame frame (message);
    if (frame.getSize() < ackSize || frame.getCommand() != (juce::uint32) CMD_USER_IR_DATA)
        return false;
    ackSlot = frame.rawByte (ackSlotByte);
    ackIndex = frame.rawByte (ackIndexHighByte) * 128 + frame.rawByte (ackIndexLowByte);
    status = frame.rawByte (ackStatusByte);
    return true;
}

void LoadIRFile::takeAcceptance()
{
    if (index >= count - 1)
    {
        stopTimer (timerId);
        decide (MSG_TRANSFER_DONE);
        return;
    }
    ++index;
    postDue (MSG_PROGRESS);
}

void LoadIRFile::takeRejection()
{
    if (retries > rejectionLimit)
    {
        fail();
        return;
    }
    ++retries;
    postDue (MSG_PROGRESS);
}

void LoadIRFile::timerCallback (int id)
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
    if (retries > timeOutLimit)
    {
        fail();
        return;
    }
    ++retries;
    postDue (MSG_PROGRESS);
}

void LoadIRFile::handleCommandMessage (int id)
{
    if (id == 0 || id != due)
        return;
    due = 0;
    if (id == MSG_PROGRESS)
        sendPacket();
    else if (isResult (id))
        owner.postCommandMessage (id);
}

void LoadIRFile::sendPacket()
{
    if (! running)
        return;
    const auto message = createIRPacketMsg (nibbles, packetSize, index, slot);
    awaiting = true;
    MIDIManager::getInstance()->sendMessage (message);
    owner.postCommandMessage (MSG_PROGRESS);
}

void LoadIRFile::postDue (int id)
{
    due = id;
    postCommandMessage (id);
}

void LoadIRFile::decide (int result)
{
    running = false;
    awaiting = false;
    postDue (result);
}

void LoadIRFile::fail()
{
    reset();
    decide (MSG_TRANSFER_ERROR);
}

void LoadIRFile::traceImage() const
{
    traceBytes ("IR Data:\n ", image.data(), image.size(), "%02x ");
}

juce::String LoadIRFile::irNameOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

Bytes LoadIRFile::buildImage (const juce::String& irName, const Bytes& sampleArea)
{
    Bytes bytes ((size_t) imageSize, 0);
    auto character = irName.getCharPointer();
    for (int i = 0; i < nameLength && ! character.isEmpty(); ++i)
        bytes[(size_t) i] = (juce::uint8) (character.getAndAdvance() & 0xFF);
    const auto samples = juce::jmin (sampleArea.size(), (size_t) sampleAreaSize);
    std::copy (sampleArea.begin(), sampleArea.begin() + (long) samples, bytes.begin() + nameFieldSize);
    return bytes;
}

juce::uint8 LoadIRFile::checksumOf (int slotNumber, const Bytes& stream)
{
    unsigned int sum = (unsigned int) slotNumber;
    for (auto nibble : stream)
        sum += nibble;
    return (juce::uint8) (sum & 0xFF);
}

int LoadIRFile::packetCountOf (size_t nibbleCount, int size)
{
    if (size <= 0)
        return 0;
    return (int) std::ceil ((float) nibbleCount / (float) size);
}

juce::MidiMessage LoadIRFile::createIRPacketMsg (const Bytes& stream, int size, int packetIndex,
                                                 int slotNumber)
{
    constexpr juce::uint8 padding = 0x0F;
    Bytes body;
    appendFrameStart (body, MsgKind::write, (juce::uint32) CMD_USER_IR_DATA);
    body.push_back ((juce::uint8) (slotNumber & 0x7F));
    const auto number = juce::jmax (0, packetIndex);
    body.push_back ((juce::uint8) ((number / 128) & 0x7F));
    body.push_back ((juce::uint8) (number % 128));
    const auto first = (juce::int64) number * juce::jmax (0, size);
    unsigned int sum = 0;
    for (int i = 0; i < size; ++i)
    {
        const auto at = first + i;
        const auto nibble =
            at < (juce::int64) stream.size() ? (juce::uint8) (stream[(size_t) at] & 0x0F) : padding;
        body.push_back (nibble);
        sum += nibble;
    }
    body.push_back ((juce::uint8) ((sum >> 4) & 0x0F));
    body.push_back ((juce::uint8) (sum & 0x0F));
    auto message = wrapSysEx (body);
    traceBytes ("发送IR数据:", message.getRawData(), (size_t) message.getRawDataSize(), "%02x  ");
    return message;
}
