/*
 * Turns each editor command into a finished MIDI message and returns it; nothing is sent or
 * remembered here, so the caller decides the order of the calls. Apart from the two channel
 * messages, every command becomes a system-exclusive frame by one of two paths. Plain numeric data
 * is laid out little-endian and handed to createWriteMsg or createRequestMsg. Text, slot requests
 * and transfer stages instead build the body themselves, from appendFrameStart to wrapSysEx,
 * because they carry bytes that must not be split into nibbles.
 */
#include "wire/DeviceCommands.h"

#include "wire/SysExFrame.h"

#include <cstring>

namespace DeviceCommands
{
namespace
{
constexpr int presetNameLength = 11;
constexpr int presetAuthorLength = 20;
constexpr int styleNameLength = 10;
constexpr int presetNotesLength = 50;
constexpr int slotNameLength = 16;
// The low four bits of a status byte count channels from 0, so the 1 means channel 2.
constexpr int channelTwoControlChange = 0xB1;
constexpr int channelTwoProgramChange = 0xC1;

juce::MidiMessage write16 (int code, int value)
{
    Bytes data;
    appendLe16 (data, value);
    return createWriteMsg (code, data, (int) data.size());
}

juce::MidiMessage writeFloat (int code, float value)
{
    Bytes data;
    appendFloat (data, value);
    return createWriteMsg (code, data, (int) data.size());
}

// Gives the numeric fields of a raw text frame their nibble coding, since there only the text
// travels unsplit. The low byte goes first: 0x0102 passes 02 and then 01 to appendNibbles.
void appendNibbles16 (Bytes& body, int value)
{
    Bytes data;
    appendLe16 (data, value);
    for (auto byte : data)
        appendNibbles (body, byte);
}

/** The frames whose text travels as raw characters: slot or index fields, then the text. */
juce::MidiMessage rawTextWrite (int code, std::initializer_list<int> fields16, const juce::String& text,
                                int textLength, bool terminated)
{
    Bytes body;
    appendFrameStart (body, MsgKind::write, (juce::uint32) code);
    for (auto field : fields16)
        appendNibbles16 (body, field);
    appendRawText (body, text, textLength);
    // The zero comes on top of the padded length, so a slot name always takes 17 bytes, however
    // short the text.
    if (terminated)
        body.push_back (0);
    return wrapSysEx (body);
}

juce::MidiMessage slotInfoRequest (int code, int slot)
{
    Bytes body;
    appendFrameStart (body, MsgKind::request, (juce::uint32) code);
    // One raw byte, not a nibble pair. Data bytes in a system-exclusive message must stay below
    // 0x80, so slot 128 would wrap to 0.
    body.push_back ((juce::uint8) (slot & 0x7F));
    return wrapSysEx (body);
}

juce::MidiMessage xferStage (int target, int stage, int bank, int slot, std::initializer_list<int> tail)
{
    Bytes body;
    // Only the opening stage asks for something; all later stages, acknowledgements included, go
    // out as writes.
    const auto kind = stage == XFER_REQUEST ? MsgKind::request : MsgKind::write;
    appendFrameStart (body, kind, (juce::uint32) presetXferCode (target, stage));
    body.push_back ((juce::uint8) (bank & 0x7F));
    body.push_back ((juce::uint8) (slot & 0x7F));
    // The mask lets callers pass a count as `count >> 7, count` without trimming the low part
    // themselves.
    for (auto byte : tail)
        body.push_back ((juce::uint8) (byte & 0x7F));
    return wrapSysEx (body);
}
} // namespace

bool isGlobalValueCode (int code)
{
    // The gaps matter: 0x20009 is tap tempo, whose data has another layout, and 0x20002 is refused
    // too.
    return code == 0x20001 || (code >= 0x20003 && code <= 0x20008) || code == 0x2000A || code == 0x2000B;
}

void appendLe16 (Bytes& data, int value)
{
    // Keeps the low 16 bits whatever the sign or size of the value: 300 gives 2C 01, and -2 gives
    // FE FF.
    data.push_back ((juce::uint8) (value & 0xFF));
    data.push_back ((juce::uint8) ((value >> 8) & 0xFF));
}

void appendLe32 (Bytes& data, juce::uint32 value)
{
    // The cast drops all but the lowest byte of each shift, so 0x12345678 gives 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back ((juce::uint8) (value >> shift));
}

void appendFloat (Bytes& data, float value)
{
    juce::uint32 bits = 0;
    static_assert (sizeof (bits) == sizeof (value));
    // Copies the bit pattern without converting the number: 1.0f is 0x3F800000 and goes out as 00
    // 00 80 3F.
    std::memcpy (&bits, &value, sizeof (bits));
    appendLe32 (data, bits);
}

void appendRawText (Bytes& body, const juce::String& text, int length)
{
    // Only printable ASCII may stand in a system-exclusive message; the device reads nothing else.
    int written = 0;
    for (auto character : text)
    {
        // The limit counts characters kept, not characters read, so a skipped one takes up no
        // room.
        if (written == length)
            break;
        if (character >= 0x20 && character <= 0x7E)
        {
            body.push_back ((juce::uint8) character);
            ++written;
        }
    }
    // Fills the field to its fixed size: "AB" in a field of 10 gets 8 zeros. The loop stops at
    // `length`, so the count cannot go negative.
    body.insert (body.end(), (size_t) (length - written), 0);
}

juce::MidiMessage controlChange (int controller, int value)
{
    return juce::MidiMessage (channelTwoControlChange, controller & 0xFF, value & 0xFF);
}

juce::MidiMessage programChange (int program)
{
    return juce::MidiMessage (channelTwoProgramChange, program & 0xFF);
}

juce::MidiMessage ctrlAssign (int item, int target)
{
    // Checked in debug builds only; a release build sends whatever code the item leads to.
    jassert (item >= 0 && item < ctrlAssignItemCount);
    return write16 (ctrlAssignCode (item), target);
}

juce::MidiMessage expTarget (int assignment, int moduleId, juce::uint32 effectCode, int parameterIndex)
{
    // The range matters because the families lie close together: assignment 3 would give 0x1009,
    // which is CMD_EXP_VOLUME_MIN.
    jassert (assignment >= 0 && assignment < expAssignmentCount);
    Bytes data;
    // Eight data bytes in fixed order: module in two, effect code in four, parameter index in two.
    appendLe16 (data, moduleId);
    appendLe32 (data, effectCode);
    appendLe16 (data, parameterIndex);
    return createWriteMsg (expTargetCode (assignment), data, (int) data.size());
}

juce::MidiMessage expMin (int assignment, float value)
{
    jassert (assignment >= 0 && assignment < expAssignmentCount);
    return writeFloat (expMinCode (assignment), value);
}

juce::MidiMessage expMax (int assignment, float value)
{
    jassert (assignment >= 0 && assignment < expAssignmentCount);
    return writeFloat (expMaxCode (assignment), value);
}

juce::MidiMessage expVolumeMin (float value)
{
    return writeFloat (CMD_EXP_VOLUME_MIN, value);
}
juce::MidiMessage expVolumeMax (float value)
{
    return writeFloat (CMD_EXP_VOLUME_MAX, value);
}
juce::MidiMessage expVolume (int value)
{
    return write16 (CMD_EXP_VOLUME, value);
}

juce::MidiMessage drumPattern (int value)
{
    return write16 (CMD_DRUM_PATTERN, value);
}
juce::MidiMessage drumBpm (int value)
{
    return write16 (CMD_DRUM_BPM, value);
}
juce::MidiMessage drumVolume (int value)
{
    return write16 (CMD_DRUM_VOLUME, value);
}
juce::MidiMessage drumState (int value)
{
    return write16 (CMD_DRUM_STATE, value);
}

juce::MidiMessage selectPreset (int bank, int patch)
{
    Bytes data;
    appendLe16 (data, bank);
    appendLe16 (data, patch);
    return createWriteMsg (CMD_SELECT_PRESET, data, (int) data.size());
}

juce::MidiMessage globalValue (int code, int value)
{
    // write16 takes any code, so a wrong one would go out as a different command.
    jassert (isGlobalValueCode (code));
    return write16 (code, value);
}

juce::MidiMessage tapTempo (int moduleIndex, int setting)
{
    // Two single bytes here, not the 16-bit fields that most numeric commands use.
    const Bytes data { (juce::uint8) moduleIndex, (juce::uint8) setting };
    return createWriteMsg (CMD_TAP_TEMPO, data, (int) data.size());
}

juce::MidiMessage moduleEffect (int moduleIndex, juce::uint32 effectCode)
{
    jassert (moduleIndex >= 0 && moduleIndex < moduleCount);
    Bytes data;
    appendLe32 (data, effectCode);
    // The index goes into the code, counted from 1: module 0 gives 0x10010001 and module 8 gives
    // 0x10090001.
    return createWriteMsg (moduleCode (CMD_MODULE_EFFECT, moduleIndex), data, (int) data.size());
}

juce::MidiMessage moduleParam (int moduleIndex, juce::uint32 effectCode, int parameterId, float value)
{
    jassert (moduleIndex >= 0 && moduleIndex < moduleCount);
    Bytes data;
    // The effect code comes before the parameter, then the value as a float: ten data bytes in
    // all.
    appendLe32 (data, effectCode);
    appendLe16 (data, parameterId);
    appendFloat (data, value);
    return createWriteMsg (moduleCode (CMD_MODULE_PARAM, moduleIndex), data, (int) data.size());
}

juce::MidiMessage presetName (int patch, const juce::String& name)
{
    return rawTextWrite (CMD_PRESET_NAME, { 0, patch }, name, presetNameLength, true);
}

juce::MidiMessage moduleOrder (const std::array<int, moduleCount>& positions)
{
    Bytes data;
    // The array index stands for the module and the value for its place, so the order of the
    // fields must not change.
    for (auto position : positions)
        appendLe16 (data, position);
    return createWriteMsg (CMD_MODULE_ORDER, data, (int) data.size());
}

juce::MidiMessage presetBpm (int value)
{
    return write16 (CMD_PRESET_BPM, value);
}
juce::MidiMessage presetVolume (int value)
{
    return write16 (CMD_PRESET_VOLUME, value);
}
juce::MidiMessage presetType (int type)
{
    return write16 (CMD_PRESET_TYPE, type);
}

juce::MidiMessage presetAuthor (const juce::String& author)
{
    // No closing zero is added, so an author of 20 characters fills the field to its last byte.
    return rawTextWrite (CMD_PRESET_AUTHOR, {}, author, presetAuthorLength, false);
}

juce::MidiMessage styleName (int index, const juce::String& name)
{
    return rawTextWrite (CMD_STYLE_NAMES, { index }, name, styleNameLength, false);
}

juce::MidiMessage presetNotes (const juce::String& notes)
{
    return rawTextWrite (CMD_PRESET_NOTES, {}, notes, presetNotesLength, false);
}

juce::MidiMessage nameEntryRequest (int entryIndex)
{
    Bytes data;
    appendLe16 (data, entryIndex);
    return createRequestMsg (CMD_NAME_ENTRY, data, (int) data.size());
}

juce::MidiMessage probe()
{
    return createRequestMsg (CMD_PROBE, {}, 0);
}
juce::MidiMessage updateStateRequest()
{
    return createRequestMsg (CMD_UPDATE_STATE, {}, 0);
}

juce::MidiMessage savePreset (int slot)
{
    // A 16-bit zero, then the slot with its low byte first: slot 98 gives 00 00 62 00.
    const Bytes data { 0, 0, (juce::uint8) (slot & 0xFF), (juce::uint8) ((slot >> 8) & 0xFF) };
    return createWriteMsg (CMD_SAVE_PRESET, data, (int) data.size());
}

juce::MidiMessage userIrName (int slot, const juce::String& name)
{
    return rawTextWrite (CMD_USER_IR_NAME, { slot }, name, slotNameLength, true);
}

juce::MidiMessage userIrClear (int slot)
{
    return write16 (CMD_USER_IR_CLEAR, slot);
}
juce::MidiMessage userIrInfoRequest (int slot)
{
    // User IRs are asked about under their data code, whereas clones have an info code of their
    // own.
    return slotInfoRequest (CMD_USER_IR_DATA, slot);
}
juce::MidiMessage cloneInfoRequest (int slot)
{
    return slotInfoRequest (CMD_CLONE_INFO, slot);
}
juce::MidiMessage cloneClear (int slot)
{
    return write16 (CMD_CLONE_CLEAR, slot);
}

juce::MidiMessage cloneName (int slot, const juce::String& name)
{
    return rawTextWrite (CMD_CLONE_NAME, { slot }, name, slotNameLength, true);
}

juce::MidiMessage restart()
{
    return createWriteMsg (CMD_RESTART, {}, 0);
}
juce::MidiMessage globalStateRequest()
{
    return createRequestMsg (CMD_GLOBAL_STATE, {}, 0);
}

juce::MidiMessage currentStateRequest()
{
    Bytes body;
    // This code lies in the transfer family of XFER_CURRENT, one past XFER_TAIL_ACK, and the
    // request carries no bank or slot.
    appendFrameStart (body, MsgKind::request, (juce::uint32) CMD_CURRENT_STATE);
    return wrapSysEx (body);
}

juce::MidiMessage xferRequest (int target, int bank, int slot)
{
    return xferStage (target, XFER_REQUEST, bank, slot, {});
}

juce::MidiMessage xferHeader (int target, int bank, int slot, int totalNibbles, int packetSize)
{
    // Each count is split into 7-bit halves: 1000 goes out as 7 and 104, since 7 x 128 + 104 =
    // 1000. Two halves hold at most 16383; higher bits are lost.
    return xferStage (target, XFER_HEADER, bank, slot,
                      { totalNibbles >> 7, totalNibbles, packetSize >> 7, packetSize });
}

juce::MidiMessage xferHeaderAck (int target, int bank, int slot, bool ok)
{
    return xferStage (target, XFER_HEADER_ACK, bank, slot, { ok ? 1 : 0 });
}

juce::MidiMessage xferData (int target, int bank, int slot, int packetNumber, const Bytes& nibbles)
{
    Bytes body;
    appendFrameStart (body, MsgKind::write, (juce::uint32) presetXferCode (target, XFER_DATA));
    for (int field : { bank, slot, packetNumber >> 7, packetNumber })
        body.push_back ((juce::uint8) (field & 0x7F));
    // The caller must already have split the data, one nibble to a byte; the mask drops anything
    // above 0x0F.
    for (auto nibble : nibbles)
        body.push_back ((juce::uint8) (nibble & 0x0F));
    return wrapSysEx (body);
}

juce::MidiMessage xferDataAck (int target, int bank, int slot, int packetNumber, bool ok)
{
    // The packet number is split as in xferData, so packet 130 is acknowledged with 1 and 2,
    // followed by the result.
    return xferStage (target, XFER_DATA_ACK, bank, slot, { packetNumber >> 7, packetNumber, ok ? 1 : 0 });
}

juce::MidiMessage xferTail (int target, int bank, int slot, int packetCount)
{
    return xferStage (target, XFER_TAIL, bank, slot, { packetCount >> 7, packetCount });
}
} // namespace DeviceCommands
