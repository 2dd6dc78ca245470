#pragma once

#include "foundation/Bytes.h"
#include "foundation/ModuleIndex.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Every message the device sends to the editor, built as the device lays it out: the full frame
    (device header, kind 0x12, command, payload) whatever form the editor itself sends in, because
    the editor always reads the full form.

    Nibble fields are little-endian values sent high nibble first; raw text and raw bytes stand in
    the frame as they are. The raw helpers at the end build the malformed variants that the
    dispatcher must survive.
*/
namespace DeviceMessages
{
constexpr int payloadOffset = 13;
constexpr int deviceKind = 0x12;

// Frames.
/** Header, kind, command, the payload as given, F7. */
juce::MidiMessage frame (juce::uint32 command, const Bytes& payload, int kind = deviceKind);
/** The data bytes sent as nibble pairs. */
juce::MidiMessage nibbleFrame (juce::uint32 command, const Bytes& data);
/** The payload followed by the 8 nibble bytes of its CRC-32, most significant first. */
juce::MidiMessage withCrc (juce::uint32 command, const Bytes& payload);

// Footswitch and expression pedal of the current preset.
juce::MidiMessage ctrlAssign (int item, int target);
juce::MidiMessage expTarget (int assignment, int moduleId, juce::uint32 effectCode, int parameterIndex);
juce::MidiMessage expMin (int assignment, float value);
juce::MidiMessage expMax (int assignment, float value);
juce::MidiMessage expVolumeMin (float value);
juce::MidiMessage expVolumeMax (float value);
juce::MidiMessage expSelect (int value);
juce::MidiMessage expVolume (int value);

// Drum machine.
juce::MidiMessage drumPattern (int value);
juce::MidiMessage drumBpm (int value);
juce::MidiMessage drumVolume (int value);
juce::MidiMessage drumState (int value);

// Global settings and preset selection.
juce::MidiMessage selectPreset (int bank, int patch);
/** One of the nine global-value codes (0x20001, 0x20003 to 0x20008, 0x2000A, 0x2000B). */
juce::MidiMessage globalValue (int code, int value);
juce::MidiMessage tapTempo (int moduleIndex, int setting);

// Current preset, module by module.
juce::MidiMessage moduleState (int moduleIndex, int state);
juce::MidiMessage moduleEffect (int moduleIndex, juce::uint32 effectCode);
juce::MidiMessage moduleParam (int moduleIndex, juce::uint32 effectCode, int parameterId, float value);

// Current preset as a whole.
/** Flag (0: stored under that name, otherwise only the patch), patch, the name as raw text from byte 21. */
juce::MidiMessage presetName (int flag, int patch, const juce::String& name);
juce::MidiMessage moduleOrder (const std::array<int, ModuleIndex::count>& positions);
juce::MidiMessage presetBpm (int value);
juce::MidiMessage presetVolume (int value);
juce::MidiMessage presetAuthor (const juce::String& author);
juce::MidiMessage presetType (int type);
juce::MidiMessage styleName (int index, const juce::String& name);
juce::MidiMessage presetNotes (const juce::String& notes);

// Device state and storage.
/** Byte 13 the device mode (0 waits for firmware, 1 normal), byte 14 the variant byte: 16 bytes. */
juce::MidiMessage probeReply (int deviceMode, int variantByte);
/** The 15-byte form without the variant byte. */
juce::MidiMessage probeReplyShort (int deviceMode);
juce::MidiMessage updateState (int flag);
/** Three data bytes; the editor takes (0, 0, slot) as saved. */
juce::MidiMessage saveReply (int first, int second, int slot);
juce::MidiMessage presetSaved (int slot);
juce::MidiMessage factoryResetProgress (int percent);
/** Slot (nibbles, bytes 13-16), two unread bytes, the name from byte 19 ended by 0x00. */
juce::MidiMessage userIrName (int slot, const juce::String& name);
juce::MidiMessage userIrClear (int slot);
juce::MidiMessage deviceNotice (int value);
/** A program change on the device's MIDI channel (2 by default). */
juce::MidiMessage programChange (int program, int channel = 2);

/** The acknowledgement of a user IR (0x12001002) or clone (0x12001013) data packet: slot, packet
    index as two 7-bit bytes, status (1 accepted): 18 bytes. */
juce::MidiMessage slotPacketAck (juce::uint32 command, int slot, int index, int status);

// Connect-time sync replies.
/** Index (nibbles, bytes 13-16), then the name as raw text ended by 0x00. */
juce::MidiMessage nameEntry (int index, const juce::String& name);
/** Slot (raw byte 13), the 32-byte name as 64 nibble bytes, the CRC of bytes 13-77: 87 bytes. */
juce::MidiMessage userIrInfo (int slot, const juce::String& name);
/** The CRC that a user IR slot's info reply carries, which the editor keeps as the slot's checksum. */
juce::uint32 userIrInfoCrc (int slot, const juce::String& name);
/** Slot raw 16-bit at 17-18, checksum raw 32-bit at 21-24, the name from 25 ended by 0x00: 43 bytes. */
juce::MidiMessage cloneInfo (int slot, juce::uint32 checksum, const juce::String& name);
/** The record as nibble bytes from byte 13, then its CRC. */
juce::MidiMessage globalState (const Bytes& record76);
juce::MidiMessage currentState (const Bytes& record10);

// Preset transfer stages (raw fields; counts and packet numbers as two 7-bit bytes, high first).
juce::MidiMessage xferHeader (int target, int bank, int slot, int totalNibbles, int packetSize);
juce::MidiMessage xferData (int target, int bank, int slot, int packetNumber, const Bytes& nibbles);
juce::MidiMessage xferTail (int target, int bank, int slot, int packetCount);
juce::MidiMessage xferHeaderAck (int target, int bank, int slot, bool ok);
juce::MidiMessage xferDataAck (int target, int bank, int slot, int packetNumber, bool ok);
juce::MidiMessage xferTailAck (int target, int bank, int slot, int packetCount, bool ok);
/** A record as it travels: its nibble bytes, then the 8 nibble bytes of their CRC-32. */
Bytes transferNibbles (const Bytes& record);

// Malformed variants of any device frame.
/** The payload cut or zero-extended to `length` bytes. */
juce::MidiMessage withPayloadLength (const juce::MidiMessage& message, int length);
/** The first `length` - 1 bytes of the message, then F7. */
juce::MidiMessage truncated (const juce::MidiMessage& message, int length);
/** Byte 8 replaced (0x11 makes it look like a request). */
juce::MidiMessage withKind (const juce::MidiMessage& message, int kind);
/** The eight header bytes left out. */
juce::MidiMessage headerless (const juce::MidiMessage& message);
/** One byte of the message replaced (offset from F0). */
juce::MidiMessage withByte (const juce::MidiMessage& message, int offset, int value);
} // namespace DeviceMessages
