/*
 * Lays out the device's messages to the editor as bytes. Apart from the program change, a builder
 * packs its values into a payload, as nibble pairs or raw bytes, and frame puts the header, kind
 * and command in front. Where a message carries a CRC, it is computed over the finished payload
 * and appended before framing. The helpers at the end take a built message apart, alter its bytes
 * and wrap it again without recomputing a CRC. No state is kept between calls.
 */
#include "support/DeviceMessages.h"

#include "support/MessageBytes.h"
#include "wire/SysExFrame.h"

#include <cstring>

namespace DeviceMessages
{
namespace
{
// The device's own header and codes, written out here so that the emulator does not take the
// editor's word for them.
const Bytes deviceHeader { 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2' };
constexpr int headerEnd = 9; // F0 and the eight header bytes
constexpr juce::uint32 ctrlAssignBase = 0x0;
// Each assignment takes three consecutive codes (target, minimum, maximum), so the builders step
// by 3: assignment 2 uses 0x1006 to 0x1008. Assignment 3 would run into 0x1009, the volume
// minimum.
constexpr juce::uint32 expTargetBase = 0x1000;
constexpr juce::uint32 expMinBase = 0x1001;
constexpr juce::uint32 expMaxBase = 0x1002;
constexpr juce::uint32 moduleFamily = 0x10000000;

// Low byte first: 300 (0x012C) gives 2C 01. Bits above the low 16 are dropped, and -1 becomes FF
// FF.
void le16 (Bytes& data, int value)
{
    data.push_back ((juce::uint8) (value & 0xFF));
    data.push_back ((juce::uint8) ((value >> 8) & 0xFF));
}

void le32 (Bytes& data, juce::uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back ((juce::uint8) (value >> shift));
}

// Copies the bit pattern rather than converting the number: 1.0f is 0x3F800000 and is stored as 00
// 00 80 3F.
void leFloat (Bytes& data, float value)
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    le32 (data, bits);
}

// SysEx data bytes must stay below 0x80, so a full byte travels as two: 0x2C becomes 02 0C.
void nibbles (Bytes& payload, const Bytes& data)
{
    for (auto byte : data)
    {
        payload.push_back ((juce::uint8) (byte >> 4));
        payload.push_back ((juce::uint8) (byte & 0x0F));
    }
}

/** The CRC-32 of the nibble bytes, appended as 8 nibbles, most significant first. */
void appendCrc (Bytes& nibbleBytes)
{
    // Taken before the first append, so the CRC covers the nibble bytes as sent, not the bytes
    // they were split from, and leaves out its own digits.
    const auto crc = calcCrc32 (nibbleBytes, nibbleBytes.size());
    for (int shift = 28; shift >= 0; shift -= 4)
        nibbleBytes.push_back ((juce::uint8) ((crc >> shift) & 0x0F));
}

void nibble16 (Bytes& payload, int value)
{
    Bytes data;
    le16 (data, value);
    nibbles (payload, data);
}

/** The printable characters of the text, zero-padded to at least `minimum` bytes. */
void rawText (Bytes& payload, const juce::String& text, int minimum)
{
    int written = 0;
    // Dropped characters do not count towards the minimum, and the minimum is no maximum: longer
    // text goes out whole and lengthens the frame.
    for (auto character : text)
        if (character >= 0x20 && character <= 0x7E)
        {
            payload.push_back ((juce::uint8) character);
            ++written;
        }
    for (; written < minimum; ++written)
        payload.push_back (0);
}

juce::MidiMessage value16 (juce::uint32 command, int value)
{
    Bytes data;
    le16 (data, value);
    return nibbleFrame (command, data);
}

juce::MidiMessage valueFloat (juce::uint32 command, float value)
{
    Bytes data;
    leFloat (data, value);
    return nibbleFrame (command, data);
}

juce::uint32 moduleCode (int moduleIndex, int kind)
{
    // The module number in bits 16 and up starts at 1, so index 0 with kind 2 gives 0x10010002.
    return moduleFamily | ((juce::uint32) (moduleIndex + 1) << 16) | (juce::uint32) kind;
}

juce::uint32 xferCode (int target, int stage)
{
    // Target 2, stage 3 gives 0x13020003. Odd stages carry the transfer (header 1, data 3, tail
    // 5), and the next even stage acknowledges each.
    return 0x13000000u | ((juce::uint32) target << 16) | (juce::uint32) stage;
}

juce::MidiMessage xferStage (int target, int stage, int bank, int slot, std::initializer_list<int> fields)
{
    Bytes payload { (juce::uint8) (bank & 0x7F), (juce::uint8) (slot & 0x7F) };
    // The mask keeps the low 7 bits, so callers pass a wide number as value >> 7 and then value:
    // 300 gives 2 and 44. Numbers above 16383 lose their upper bits.
    for (auto field : fields)
        payload.push_back ((juce::uint8) (field & 0x7F));
    return frame (xferCode (target, stage), payload);
}

juce::MidiMessage fromBytes (const Bytes& bytes)
{
    // bytes holds F0 ... F7; createSysExMessage adds both again.
    if (bytes.size() < 2)
        return juce::MidiMessage::createSysExMessage (nullptr, 0);
    return juce::MidiMessage::createSysExMessage (bytes.data() + 1, (int) bytes.size() - 2);
}

Bytes userIrInfoPayload (int slot, const juce::String& name)
{
    constexpr int nameBytes = 32;
    Bytes payload { (juce::uint8) (slot & 0x7F) };
    Bytes nameData;
    // The name is cut to 32 characters before unprintable ones are dropped, so the room they leave
    // is filled with zeros, not with later characters. The payload is 65 bytes whatever the name.
    rawText (nameData, name.substring (0, nameBytes), nameBytes);
    nameData.resize ((size_t) nameBytes);
    nibbles (payload, nameData);
    return payload;
}
} // namespace

juce::MidiMessage frame (juce::uint32 command, const Bytes& payload, int kind)
{
    Bytes body (deviceHeader);
    body.push_back ((juce::uint8) kind);
    // The command goes most significant byte first, unlike the values in payloads: 0x12001002
    // becomes 12 00 10 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        body.push_back ((juce::uint8) (command >> shift));
    // The payload is copied as given, without masking. With n payload bytes the message is n + 14
    // bytes long, F0 and F7 included.
    body.insert (body.end(), payload.begin(), payload.end());
    return juce::MidiMessage::createSysExMessage (body.data(), (int) body.size());
}

juce::MidiMessage nibbleFrame (juce::uint32 command, const Bytes& data)
{
    Bytes payload;
    nibbles (payload, data);
    return frame (command, payload);
}

juce::MidiMessage withCrc (juce::uint32 command, const Bytes& payload)
{
    // Only the payload is covered; the header, kind and command are not part of the CRC.
    auto covered = payload;
    appendCrc (covered);
    return frame (command, covered);
}

juce::MidiMessage ctrlAssign (int item, int target)
{
    return value16 (ctrlAssignBase + (juce::uint32) item, target);
}

juce::MidiMessage expTarget (int assignment, int moduleId, juce::uint32 effectCode, int parameterIndex)
{
    // Eight data bytes become 16 nibble bytes: module in bytes 13-16, effect code in 17-24,
    // parameter in 25-28.
    Bytes data;
    le16 (data, moduleId);
    le32 (data, effectCode);
    le16 (data, parameterIndex);
    return nibbleFrame (expTargetBase + 3 * (juce::uint32) assignment, data);
}

juce::MidiMessage expMin (int assignment, float value)
{
    return valueFloat (expMinBase + 3 * (juce::uint32) assignment, value);
}
juce::MidiMessage expMax (int assignment, float value)
{
    return valueFloat (expMaxBase + 3 * (juce::uint32) assignment, value);
}
juce::MidiMessage expVolumeMin (float value)
{
    return valueFloat (0x1009, value);
}
juce::MidiMessage expVolumeMax (float value)
{
    return valueFloat (0x100A, value);
}
juce::MidiMessage expSelect (int value)
{
    return value16 (0x100D, value);
}
juce::MidiMessage expVolume (int value)
{
    return value16 (0x100E, value);
}

juce::MidiMessage drumPattern (int value)
{
    return value16 (0x10201, value);
}
juce::MidiMessage drumBpm (int value)
{
    return value16 (0x10203, value);
}
juce::MidiMessage drumVolume (int value)
{
    return value16 (0x10204, value);
}
juce::MidiMessage drumState (int value)
{
    return value16 (0x10205, value);
}

juce::MidiMessage selectPreset (int bank, int patch)
{
    Bytes data;
    le16 (data, bank);
    le16 (data, patch);
    return nibbleFrame (0x20000, data);
}

juce::MidiMessage globalValue (int code, int value)
{
    return value16 ((juce::uint32) code, value);
}

juce::MidiMessage tapTempo (int moduleIndex, int setting)
{
    // Two single bytes, not 16-bit values: module 1 and setting 5 go out as 00 01 00 05.
    return nibbleFrame (0x20009, { (juce::uint8) moduleIndex, (juce::uint8) setting });
}

juce::MidiMessage moduleState (int moduleIndex, int state)
{
    return value16 (moduleCode (moduleIndex, 0), state);
}

juce::MidiMessage moduleEffect (int moduleIndex, juce::uint32 effectCode)
{
    Bytes data;
    le32 (data, effectCode);
    return nibbleFrame (moduleCode (moduleIndex, 1), data);
}

juce::MidiMessage moduleParam (int moduleIndex, juce::uint32 effectCode, int parameterId, float value)
{
    // Ten data bytes become 20 nibble bytes: effect code in bytes 13-20, parameter in 21-24, value
    // in 25-32.
    Bytes data;
    le32 (data, effectCode);
    le16 (data, parameterId);
    leFloat (data, value);
    return nibbleFrame (moduleCode (moduleIndex, 2), data);
}

juce::MidiMessage presetName (int flag, int patch, const juce::String& name)
{
    Bytes payload;
    nibble16 (payload, flag);
    nibble16 (payload, patch);
    rawText (payload, name, 10);
    // Ends the name even when it fills or passes the 10-byte minimum and so has no padding behind
    // it.
    payload.push_back (0);
    return frame (0x11000000, payload);
}

juce::MidiMessage moduleOrder (const std::array<int, ModuleIndex::count>& positions)
{
    Bytes data;
    // Entries keep the array's order and take four nibble bytes each, so entry i starts at byte 13
    // + 4 * i.
    for (auto position : positions)
        le16 (data, position);
    return nibbleFrame (0x11000001, data);
}

juce::MidiMessage presetBpm (int value)
{
    return value16 (0x11000002, value);
}
juce::MidiMessage presetVolume (int value)
{
    return value16 (0x11000003, value);
}

juce::MidiMessage presetAuthor (const juce::String& author)
{
    Bytes payload;
    rawText (payload, author, 20);
    return frame (0x11000004, payload);
}

juce::MidiMessage presetType (int type)
{
    return value16 (0x11000005, type);
}

juce::MidiMessage styleName (int index, const juce::String& name)
{
    Bytes payload;
    nibble16 (payload, index);
    rawText (payload, name, 10);
    return frame (0x11000006, payload);
}

juce::MidiMessage presetNotes (const juce::String& notes)
{
    Bytes payload;
    rawText (payload, notes, 50);
    return frame (0x11000007, payload);
}

juce::MidiMessage probeReply (int deviceMode, int variantByte)
{
    return frame (0x12000000, { (juce::uint8) deviceMode, (juce::uint8) variantByte });
}

juce::MidiMessage probeReplyShort (int deviceMode)
{
    return frame (0x12000000, { (juce::uint8) deviceMode });
}

juce::MidiMessage updateState (int flag)
{
    return frame (0x12000001, { (juce::uint8) flag });
}

juce::MidiMessage saveReply (int first, int second, int slot)
{
    return nibbleFrame (0x12000002, { (juce::uint8) first, (juce::uint8) second, (juce::uint8) slot });
}

juce::MidiMessage presetSaved (int slot)
{
    return saveReply (0, 0, slot);
}

juce::MidiMessage factoryResetProgress (int percent)
{
    return value16 (0x12000003, percent);
}

juce::MidiMessage userIrName (int slot, const juce::String& name)
{
    Bytes payload;
    nibble16 (payload, slot);
    payload.insert (payload.end(), 2, 0); // bytes 17 and 18: not read by the editor
    rawText (payload, name, 16);
    payload.push_back (0);
    return frame (0x12001000, payload);
}

juce::MidiMessage userIrClear (int slot)
{
    return value16 (0x12001001, slot);
}

juce::MidiMessage deviceNotice (int value)
{
    return frame (0x13000001, { (juce::uint8) value });
}

juce::MidiMessage programChange (int program, int channel)
{
    return juce::MidiMessage::programChange (channel, program);
}

juce::MidiMessage slotPacketAck (juce::uint32 command, int slot, int index, int status)
{
    // The index is split into two 7-bit bytes, high first: 587, the last of 588 clone packets,
    // gives 4 and 75.
    return frame (command, { (juce::uint8) (slot & 0x7F), (juce::uint8) ((index >> 7) & 0x7F),
                             (juce::uint8) (index & 0x7F), (juce::uint8) (status & 0x7F) });
}

juce::MidiMessage nameEntry (int index, const juce::String& name)
{
    Bytes payload;
    nibble16 (payload, index);
    // Without a minimum there is no padding, so the frame length follows the name; an empty name
    // leaves just the index and the closing zero.
    rawText (payload, name, 0);
    payload.push_back (0);
    return frame (0x11000008, payload);
}

juce::MidiMessage userIrInfo (int slot, const juce::String& name)
{
    return withCrc (0x12001002, userIrInfoPayload (slot, name));
}

juce::uint32 userIrInfoCrc (int slot, const juce::String& name)
{
    // Hashes the same payload that userIrInfo sends, so the result equals the CRC in that reply.
    // Both must keep building it with the one helper.
    const auto payload = userIrInfoPayload (slot, name);
    return calcCrc32 (payload, payload.size());
}

juce::MidiMessage cloneInfo (int slot, juce::uint32 checksum, const juce::String& name)
{
    // The filler holds the fields at their offsets: 4 + 2 + 2 + 4 bytes put the name at byte 25.
    // Names of up to 16 printable characters give the same length; longer ones extend the frame.
    Bytes payload (4, 0); // bytes 13-16: not read by the editor
    le16 (payload, slot);
    payload.insert (payload.end(), 2, 0); // bytes 19-20: not read
    le32 (payload, checksum);
    rawText (payload, name, 16);
    payload.push_back (0);
    return frame (0x12001012, payload);
}

juce::MidiMessage globalState (const Bytes& record76)
{
    Bytes payload;
    // A 76-byte record gives 152 nibble bytes and 8 of CRC, a 174-byte message. The size is not
    // checked here: another length still gets a matching CRC.
    nibbles (payload, record76);
    return withCrc (0x13000000, payload);
}

juce::MidiMessage currentState (const Bytes& record10)
{
    Bytes payload;
    nibbles (payload, record10);
    // A 10-byte record gives 20 nibble bytes and 8 of CRC, a 42-byte message. The code follows the
    // transfer pattern as target 2, stage 7, one past the six stages built below.
    return withCrc (0x13020007, payload);
}

juce::MidiMessage xferHeader (int target, int bank, int slot, int totalNibbles, int packetSize)
{
    return xferStage (target, 1, bank, slot,
                      { totalNibbles >> 7, totalNibbles, packetSize >> 7, packetSize });
}

juce::MidiMessage xferData (int target, int bank, int slot, int packetNumber, const Bytes& packet)
{
    Bytes payload { (juce::uint8) (bank & 0x7F), (juce::uint8) (slot & 0x7F),
                    (juce::uint8) ((packetNumber >> 7) & 0x7F), (juce::uint8) (packetNumber & 0x7F) };
    // The packet already holds nibble bytes, so they are copied one for one and not split again.
    for (auto nibble : packet)
        payload.push_back ((juce::uint8) (nibble & 0x7F));
    return frame (xferCode (target, 3), payload);
}

juce::MidiMessage xferTail (int target, int bank, int slot, int packetCount)
{
    return xferStage (target, 5, bank, slot, { packetCount >> 7, packetCount });
}

juce::MidiMessage xferHeaderAck (int target, int bank, int slot, bool ok)
{
    return xferStage (target, 2, bank, slot, { ok ? 1 : 0 });
}

juce::MidiMessage xferDataAck (int target, int bank, int slot, int packetNumber, bool ok)
{
    return xferStage (target, 4, bank, slot, { packetNumber >> 7, packetNumber, ok ? 1 : 0 });
}

juce::MidiMessage xferTailAck (int target, int bank, int slot, int packetCount, bool ok)
{
    return xferStage (target, 6, bank, slot, { packetCount >> 7, packetCount, ok ? 1 : 0 });
}

Bytes transferNibbles (const Bytes& record)
{
    // The stream is twice the record plus 8 bytes: 10 record bytes give 28.
    Bytes stream;
    nibbles (stream, record);
    appendCrc (stream);
    return stream;
}

juce::MidiMessage withPayloadLength (const juce::MidiMessage& message, int length)
{
    auto bytes = bytesOf (message);
    // Needs at least 14 bytes, a frame with an empty payload; anything shorter comes back
    // unchanged.
    if (bytes.size() < (size_t) payloadOffset + 1)
        return message;
    bytes.pop_back(); // F7
    // Length 2 leaves 15 bytes before F7 goes back on. A CRC in the payload is not redone:
    // shortening cuts into it, lengthening puts zeros behind it.
    bytes.resize ((size_t) (payloadOffset + juce::jmax (0, length)), 0);
    bytes.push_back (0xF7);
    return fromBytes (bytes);
}

juce::MidiMessage truncated (const juce::MidiMessage& message, int length)
{
    auto bytes = bytesOf (message);
    // The length counts the closing F7, so 10 keeps the first 9 bytes. A length with no room for
    // F0 and F7, or one that would not shorten the message, returns it unchanged.
    if (length < 2 || (size_t) length >= bytes.size())
        return message;
    bytes.resize ((size_t) length - 1);
    bytes.push_back (0xF7);
    return fromBytes (bytes);
}

juce::MidiMessage withKind (const juce::MidiMessage& message, int kind)
{
    return withByte (message, headerEnd - 1, kind);
}

juce::MidiMessage headerless (const juce::MidiMessage& message)
{
    auto bytes = bytesOf (message);
    if (bytes.size() <= (size_t) headerEnd)
        return message;
    // Removes bytes 1 to 8 and keeps F0, so the command moves from byte 9 to 1 and the payload
    // from 13 to 5.
    bytes.erase (bytes.begin() + 1, bytes.begin() + headerEnd);
    return fromBytes (bytes);
}

juce::MidiMessage withByte (const juce::MidiMessage& message, int offset, int value)
{
    auto bytes = bytesOf (message);
    if (offset < 0 || (size_t) offset >= bytes.size())
        return message;
    // fromBytes drops the first and last byte and adds F0 and F7 anew, so a change at either end
    // has no effect.
    bytes[(size_t) offset] = (juce::uint8) value;
    return fromBytes (bytes);
}
} // namespace DeviceMessages
