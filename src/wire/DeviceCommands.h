#pragma once

#include "foundation/Bytes.h"
#include "foundation/ModuleIndex.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Command codes of the device frame. Families take an offset or are composed by the helpers below.

// Footswitch and expression pedal of the current preset.
constexpr int CMD_CTRL_ASSIGN = 0x0;   // + footswitch item 0-5 (c11, c12, c13, c21, c22, c23)
constexpr int CMD_EXP_TARGET = 0x1000; // + 3 x assignment 0-2
constexpr int CMD_EXP_MIN = 0x1001;    // + 3 x assignment
constexpr int CMD_EXP_MAX = 0x1002;    // + 3 x assignment
constexpr int CMD_EXP_VOLUME_MIN = 0x1009;
constexpr int CMD_EXP_VOLUME_MAX = 0x100A;
constexpr int CMD_EXP_SELECT = 0x100D;
constexpr int CMD_EXP_VOLUME = 0x100E;

// Drum machine.
constexpr int CMD_DRUM_PATTERN = 0x10201;
constexpr int CMD_DRUM_BPM = 0x10203;
constexpr int CMD_DRUM_VOLUME = 0x10204;
constexpr int CMD_DRUM_STATE = 0x10205;

// Global settings and preset selection.
constexpr int CMD_SELECT_PRESET = 0x20000;
constexpr int CMD_GLOBAL_VALUE = 0x20001; // also 0x20003 to 0x20008, 0x2000A, 0x2000B
constexpr int CMD_TAP_TEMPO = 0x20009;

// Current preset, module by module: the code is base | (module index + 1) << 16.
constexpr int CMD_MODULE_STATE = 0x10000000;
constexpr int CMD_MODULE_EFFECT = 0x10000001;
constexpr int CMD_MODULE_PARAM = 0x10000002;

// Current preset as a whole.
constexpr int CMD_PRESET_NAME = 0x11000000;
constexpr int CMD_MODULE_ORDER = 0x11000001;
constexpr int CMD_PRESET_BPM = 0x11000002;
constexpr int CMD_PRESET_VOLUME = 0x11000003;
constexpr int CMD_PRESET_AUTHOR = 0x11000004;
constexpr int CMD_PRESET_TYPE = 0x11000005;
constexpr int CMD_STYLE_NAMES = 0x11000006;
constexpr int CMD_PRESET_NOTES = 0x11000007;
constexpr int CMD_NAME_ENTRY = 0x11000008;

// Device state and storage.
constexpr int CMD_PROBE = 0x12000000;
constexpr int CMD_UPDATE_STATE = 0x12000001;
constexpr int CMD_SAVE_PRESET = 0x12000002;
constexpr int CMD_FACTORY_RESET = 0x12000003;
constexpr int CMD_USER_IR_NAME = 0x12001000;
constexpr int CMD_USER_IR_CLEAR = 0x12001001;
constexpr int CMD_USER_IR_DATA = 0x12001002;
constexpr int CMD_CLONE_INFO = 0x12001012;
constexpr int CMD_CLONE_DATA = 0x12001013;
constexpr int CMD_CLONE_CLEAR = 0x12001014;
constexpr int CMD_CLONE_NAME = 0x12001015;
constexpr int CMD_RESTART = 0x12002000; // the device answers with 0x12002000 to 0x12002002
constexpr int CMD_GLOBAL_STATE = 0x13000000;
constexpr int CMD_DEVICE_NOTICE = 0x13000001;

// Preset transfer family: 0x13 t 00 k.
constexpr int CMD_PRESET_XFER = 0x13000000;
constexpr int XFER_STORED = 1;
constexpr int XFER_CURRENT = 2;
constexpr int XFER_REQUEST = 0;
constexpr int XFER_HEADER = 1;
constexpr int XFER_HEADER_ACK = 2;
constexpr int XFER_DATA = 3;
constexpr int XFER_DATA_ACK = 4;
constexpr int XFER_TAIL = 5;
constexpr int XFER_TAIL_ACK = 6;
constexpr int CMD_CURRENT_STATE = 0x13020007;

/** Code helpers and the outbound message of every command the editor sends. */
namespace DeviceCommands
{
constexpr int moduleCount = ModuleIndex::count;
constexpr int ctrlAssignItemCount = 6;
constexpr int expAssignmentCount = 3;

constexpr int ctrlAssignCode (int item)
{
    return CMD_CTRL_ASSIGN + item;
}
constexpr int expTargetCode (int assignment)
{
    return CMD_EXP_TARGET + 3 * assignment;
}
constexpr int expMinCode (int assignment)
{
    return CMD_EXP_MIN + 3 * assignment;
}
constexpr int expMaxCode (int assignment)
{
    return CMD_EXP_MAX + 3 * assignment;
}
/** A module command (CMD_MODULE_STATE, _EFFECT or _PARAM) for a module index 0-8. */
constexpr int moduleCode (int moduleCommand, int moduleIndex)
{
    return moduleCommand | ((moduleIndex + 1) << 16);
}
constexpr int presetXferCode (int target, int stage)
{
    return CMD_PRESET_XFER | (target << 16) | stage;
}
/** True for the codes of CMD_GLOBAL_VALUE. */
bool isGlobalValueCode (int code);

// Channel messages, on MIDI channel 2 (status B1 and C1).
juce::MidiMessage controlChange (int controller, int value);
juce::MidiMessage programChange (int program);

// Footswitch and expression pedal.
/** A footswitch item 0-5 assigned to a module index 0-8, or to 0xFFFF for none. */
juce::MidiMessage ctrlAssign (int item, int target);
juce::MidiMessage expTarget (int assignment, int moduleId, juce::uint32 effectCode, int parameterIndex);
juce::MidiMessage expMin (int assignment, float value);
juce::MidiMessage expMax (int assignment, float value);
juce::MidiMessage expVolumeMin (float value);
juce::MidiMessage expVolumeMax (float value);
juce::MidiMessage expVolume (int value);

// Drum machine.
juce::MidiMessage drumPattern (int value);
juce::MidiMessage drumBpm (int value);
juce::MidiMessage drumVolume (int value);
juce::MidiMessage drumState (int value);

// Global settings and preset selection.
juce::MidiMessage selectPreset (int bank, int patch);
/** One of the CMD_GLOBAL_VALUE codes with its 16-bit value. */
juce::MidiMessage globalValue (int code, int value);
juce::MidiMessage tapTempo (int moduleIndex, int setting);

// Current preset.
juce::MidiMessage moduleEffect (int moduleIndex, juce::uint32 effectCode);
juce::MidiMessage moduleParam (int moduleIndex, juce::uint32 effectCode, int parameterId, float value);
/** Flag 0, the patch, the name in 10 raw characters and one 0x00. */
juce::MidiMessage presetName (int patch, const juce::String& name);
/** The nine chain positions in module index order. */
juce::MidiMessage moduleOrder (const std::array<int, moduleCount>& positions);
juce::MidiMessage presetBpm (int value);
juce::MidiMessage presetVolume (int value);
juce::MidiMessage presetAuthor (const juce::String& author);
juce::MidiMessage presetType (int type);
juce::MidiMessage styleName (int index, const juce::String& name);
juce::MidiMessage presetNotes (const juce::String& notes);
juce::MidiMessage nameEntryRequest (int entryIndex);

// Device state and storage.
juce::MidiMessage probe();
juce::MidiMessage updateStateRequest();
juce::MidiMessage savePreset (int slot);
juce::MidiMessage userIrName (int slot, const juce::String& name);
juce::MidiMessage userIrClear (int slot);
juce::MidiMessage userIrInfoRequest (int slot);
juce::MidiMessage cloneInfoRequest (int slot);
juce::MidiMessage cloneClear (int slot);
juce::MidiMessage cloneName (int slot, const juce::String& name);
juce::MidiMessage restart();
juce::MidiMessage globalStateRequest();
juce::MidiMessage currentStateRequest();

// Preset transfer stages (fields are raw bytes; counts travel as two 7-bit bytes, high part first).
juce::MidiMessage xferRequest (int target, int bank, int slot);
juce::MidiMessage xferHeader (int target, int bank, int slot, int totalNibbles, int packetSize);
juce::MidiMessage xferHeaderAck (int target, int bank, int slot, bool ok);
juce::MidiMessage xferData (int target, int bank, int slot, int packetNumber, const Bytes& nibbles);
juce::MidiMessage xferDataAck (int target, int bank, int slot, int packetNumber, bool ok);
juce::MidiMessage xferTail (int target, int bank, int slot, int packetCount);

// Data field helpers, as the builders lay them out (data bytes, before nibble coding).
void appendLe16 (Bytes& data, int value);
void appendLe32 (Bytes& data, juce::uint32 value);
void appendFloat (Bytes& data, float value);
/** Printable ASCII characters of the text, then zero bytes up to `length`. */
void appendRawText (Bytes& body, const juce::String& text, int length);
} // namespace DeviceCommands
