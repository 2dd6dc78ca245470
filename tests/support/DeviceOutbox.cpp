/*
 * Applies a planned fault to a message on its way from the emulated device to its reply queue.
 * sendPlanned reads the command code out of the bytes, takes the fault planned for it and passes
 * both to send. There, delivery faults drop, hold or repeat the message or unplug the device, and
 * the rest go through applyChange, which hands back the original when the fault does not suit the
 * message. Held messages wait in a deque guarded by a mutex, which is never kept locked during a
 * call to the device.
 */
#include "support/DeviceOutbox.h"

#include "support/DeviceMessages.h"
#include "support/EmulatedDevice.h"
#include "support/MessageBytes.h"

namespace
{
constexpr int transferFieldsOffset = 13; // bank, slot, then the 14-bit number
constexpr juce::uint32 transferFamily = 0x13000000;

// The code splits into family, target and a 16-bit stage: 0x13010003 is target 1, stage 3 and
// passes, while 0x13030001 fails on its target.
bool isTransferStage (juce::uint32 command)
{
    const auto target = (command >> 16) & 0xFF;
    const auto stage = command & 0xFFFF;
    return (command & 0xFF000000u) == transferFamily && (target == 1 || target == 2) && stage >= 1 &&
           stage <= 6;
}

bool isSlotPacketAck (juce::uint32 command, int size)
{
    constexpr int ackSize = 18;
    return (command == 0x12001002 || command == 0x12001013) && size == ackSize;
}

// Only stages 3 to 6 have the two number bytes after bank and slot, so stages 1 and 2 must not be
// renumbered.
bool carriesNumber (juce::uint32 command)
{
    const auto stage = command & 0xFFFF;
    return isTransferStage (command) && stage >= 3;
}

juce::MidiMessage flipByte (const juce::MidiMessage& message, int offset)
{
    const auto bytes = bytesOf (message);
    // The first and last bytes frame the SysEx message and must survive. Flipping only the lowest
    // bit also keeps a data byte below 0x80.
    if (offset < 1 || (size_t) offset + 1 >= bytes.size())
        return message;
    return DeviceMessages::withByte (message, offset, bytes[(size_t) offset] ^ 0x01);
}
} // namespace

DeviceOutbox::DeviceOutbox (EmulatedDevice& d, FaultPlan& p)
    : device (d)
    , plan (p)
{
}

DeviceFault DeviceOutbox::nextFault (juce::uint32 command, const std::function<bool (DeviceFault)>& canCarry)
{
    return plan.take (command, canCarry);
}

void DeviceOutbox::send (const juce::MidiMessage& message, DeviceFault fault, int dataOffset)
{
    switch (fault)
    {
    case DeviceFault::silent:
    case DeviceFault::refuse:
        return;
    case DeviceFault::late:
    {
        const std::lock_guard<std::mutex> guard (lock);
        held.push_back (message);
        return;
    }
    case DeviceFault::unplug:
        device.unplug();
        return;
    case DeviceFault::duplicate:
        device.queueReply (message);
        device.queueReply (message);
        return;
    case DeviceFault::repeatedLate:
    {
        // The first copy is queued before the lock is taken, and the second waits for releaseHeld.
        device.queueReply (message);
        const std::lock_guard<std::mutex> guard (lock);
        held.push_back (message);
        return;
    }
    default:
        device.queueReply (applyChange (message, fault, dataOffset));
        return;
    }
}

void DeviceOutbox::sendPlanned (const juce::MidiMessage& message, int dataOffset)
{
    send (message, nextFault (commandOf (message)), dataOffset);
}

int DeviceOutbox::releaseHeld (int count)
{
    // Messages are collected under the lock and queued after it is freed. With three held and a
    // count of 2, the two oldest go out and 2 is returned; a count of 0 releases nothing.
    std::deque<juce::MidiMessage> released;
    {
        const std::lock_guard<std::mutex> guard (lock);
        while (! held.empty() && (count < 0 || (int) released.size() < count))
        {
            released.push_back (held.front());
            held.pop_front();
        }
    }
    for (const auto& message : released)
        device.queueReply (message);
    return (int) released.size();
}

int DeviceOutbox::getHeldCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) held.size();
}

void DeviceOutbox::dropHeld()
{
    const std::lock_guard<std::mutex> guard (lock);
    held.clear();
}

juce::MidiMessage DeviceOutbox::applyChange (const juce::MidiMessage& message, DeviceFault fault,
                                             int dataOffset)
{
    const auto command = commandOf (message);
    const int size = message.getRawDataSize();
    switch (fault)
    {
    case DeviceFault::corruptData:
        return flipByte (message, dataOffset);
    case DeviceFault::corruptCrc:
        // The byte at size - 2 is the last one before the closing SysEx byte.
        return flipByte (message, size - 2);
    case DeviceFault::truncate:
        // Thirteen leading bytes and the closing byte are not payload, so an 18-byte message has 4
        // payload bytes and keeps 2.
        return DeviceMessages::withPayloadLength (message, (size - 14) / 2);
    case DeviceFault::misaddress:
        return isTransferStage (command) ? flipByte (message, transferFieldsOffset) : message;
    case DeviceFault::misnumber:
    {
        if (! carriesNumber (command) || size < transferFieldsOffset + 5)
            return message;
        const auto* raw = message.getRawData();
        // The number is raised by one across two 7-bit bytes: 0, 127 becomes 128, sent as 1, 0.
        // The largest, 16383, wraps to 0 through the masks.
        const int number = raw[transferFieldsOffset + 2] * 128 + raw[transferFieldsOffset + 3] + 1;
        auto changed = DeviceMessages::withByte (message, transferFieldsOffset + 2, (number >> 7) & 0x7F);
        return DeviceMessages::withByte (changed, transferFieldsOffset + 3, number & 0x7F);
    }
    case DeviceFault::otherIndex:
    {
        if (! isSlotPacketAck (command, size))
            return message;
        constexpr int indexOffset = 14;
        const auto* raw = message.getRawData();
        const int number = raw[indexOffset] * 128 + raw[indexOffset + 1];
        // The result always differs from the original and stays in range: 0 becomes 1, and 128
        // (bytes 1, 0) becomes 127 (bytes 0, 127).
        const int other = number == 0 ? 1 : number - 1;
        auto changed = DeviceMessages::withByte (message, indexOffset, (other >> 7) & 0x7F);
        return DeviceMessages::withByte (changed, indexOffset + 1, other & 0x7F);
    }
    default:
        return message;
    }
}

juce::uint32 DeviceOutbox::commandOf (const juce::MidiMessage& message)
{
    // A program change is too short to hold a code, so it gets a fixed one before the length check
    // would turn it into 0.
    if (message.isProgramChange())
        return 0xC0;
    const auto* raw = message.getRawData();
    if (! message.isSysEx() || message.getRawDataSize() < 13)
        return 0;
    // Bytes 9 to 12 are joined with the highest first, so 12 00 10 02 in hex gives 0x12001002.
    return ((juce::uint32) raw[9] << 24) | ((juce::uint32) raw[10] << 16) | ((juce::uint32) raw[11] << 8) |
           raw[12];
}
