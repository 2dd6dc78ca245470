/*
 * Decodes the payload of device command frames into the current preset, the drum and global
 * values, the style names and the names of user IR slots. The usual order is to check the length
 * and the indexes, write the model, and tell the listeners last, so that they read the new values.
 * Module state and parameter values are instead reported through marks in the preset manager.
 * Values for the current preset go through small lookup helpers that return an invalid tree when
 * something is missing, and setIfPresent then drops the write.
 */
#include "device/dispatch/MIDIMSGProcess.h"

#include "foundation/ConstVar.h"
#include "foundation/MessageThreadGuard.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"
#include "wire/DeviceCommands.h"

#include <cmath>
#include <cstdio>

// The decoders of the device's command frames. Each runs under the message-thread lock and reads the
// frame only through its bounded accessors. A frame too short for the fields its command carries, or
// one whose slot, module, position or style number names nothing, changes nothing and tells nobody:
// the device always sends whole fields, so such a frame is damaged, and reading its missing fields as
// 0 would write values the device never sent. (A style-name entry beyond the table is still told.)

namespace
{
// Each decoded byte takes two payload bytes, so a 16-bit value needs 4 of them and a 32-bit value
// 8.
constexpr int nibblesPerByte = 2;
constexpr int resetParameterValue = 65525;
constexpr int noAssignment = -1;     // 0xFFFF on the wire, read signed
constexpr int headerlessVariant = 2; // the probe reply's byte 14 asking for header-less frames
constexpr int headerlessPayloadOffset = 1;
constexpr int userIrSlotCount = 20;
// One 16-bit position per module: for modules 0 to 8 that is 18 decoded bytes, or 36 payload
// bytes.
constexpr int moduleOrderBytes = 2 * ModuleIndex::count;

// Where the raw texts start in the message.
constexpr int presetNameTextOffset = 21;
// The payload starts at byte 13, and fields in front of a text push it back. The preset name
// follows two 16-bit values, 13 + 8 = 21; the style name follows one, 13 + 4 = 17.
constexpr int presetInfoTextOffset = 13;
constexpr int styleNameTextOffset = 17;
constexpr int userIrNameTextOffset = 19;

// A pedal range is cut to two decimals through a 32-bit integer; larger values are not ranges.
constexpr float largestExpRange = 2.0e7f;

/** The payload holds `count` whole decoded bytes. */
bool hasDecoded (const InboundFrame& frame, int count)
{
    return frame.getPayloadSize() >= nibblesPerByte * count;
}

/** The payload holds `count` raw bytes (message bytes 13 onwards, before the closing byte). */
bool hasRawBytes (const InboundFrame& frame, int count)
{
    return frame.getPayloadSize() >= count;
}

int commandOf (const InboundFrame& frame)
{
    return (int) frame.getCommand();
}

PresetManager& presetManager()
{
    return *PresetManager::getInstance();
}

// May be null, so every use has to test it.
PresetModel* currentPreset()
{
    return presetManager().getCurrentPreset();
}

// Without a current preset this does nothing and the caller carries on, so a handler such as
// handleCtrlCommand still tells its listeners.
void markCurrentModified()
{
    if (auto* preset = currentPreset())
        preset->setModified (true);
}

// Accepts 0 to count - 1. The -1 of an unassigned switch or pedal fails, so handlers that allow it
// compare with noAssignment first.
bool isModuleIndex (int value)
{
    return juce::isPositiveAndBelow (value, ModuleIndex::count);
}

bool isBankSlot (int value)
{
    return juce::isPositiveAndBelow (value, ConstVar::presetsPerBank);
}

/** The module index of a module command: NN - 1 from 0x10NN000k. */
int moduleOf (const InboundFrame& frame)
{
    // 0x10030001 gives index 2. A module number of 0 gives -1, which the callers' isModuleIndex
    // test turns away.
    return (int) ((frame.getCommand() >> 16) & 0xFF) - 1;
}

// The current preset's children are looked up, never created: a value for a missing one is dropped.
juce::ValueTree currentChild (const juce::String& type)
{
    auto* preset = currentPreset();
    return preset != nullptr ? preset->tree.getChildWithName (type) : juce::ValueTree();
}

// Finds the module by its name property, so the order of the preset's children does not matter. No
// preset, an index out of range or a missing child all give an invalid tree.
juce::ValueTree currentModuleTree (int moduleIndex)
{
    auto* preset = currentPreset();
    if (preset == nullptr || ! isModuleIndex (moduleIndex))
        return {};
    return preset->tree.getChildWithProperty (SharedKeys::effectModuleName, moduleNameAt (moduleIndex));
}

// Looking up a child of an invalid tree gives another invalid tree, so a missing ppEXP1 needs no
// test of its own.
juce::ValueTree currentExpSlot (int slot)
{
    return currentChild (SharedKeys::ppEXP1).getChildWithName (PresetModel::expSlotName (slot));
}

// A ValueTree is a handle to shared data, so writing through this copy changes the preset itself.
// The null undo manager keeps values sent by the device out of any undo history.
void setIfPresent (juce::ValueTree tree, const juce::String& key, const juce::String& value)
{
    if (tree.isValid())
        tree.setProperty (key, value, nullptr);
}

// Ties a command to the key its value is stored under and the id the listeners get. The key is a
// reference, so it must name a string that lives as long as the static table.
struct GlobalValueRow
{
    int command;
    const juce::String& key;
    int settingId;
};

// The ids do not follow the order of the commands (0x20004 gives 116, 0x20005 gives 115), so they
// are looked up, not calculated. A command without a row, such as 0x20002, gives null.
const GlobalValueRow* globalValueRow (int command)
{
    static const GlobalValueRow rows[] = {
        { 0x20001, SharedKeys::gWorkMode, 112 },      { 0x20003, SharedKeys::gVolume, 114 },
        { 0x20004, SharedKeys::gInput, 116 },         { 0x20005, SharedKeys::gUsbRecLevel, 115 },
        { 0x20006, SharedKeys::gUsbMonitorVol, 127 }, { 0x20007, SharedKeys::gUsbAudioLeft, 118 },
        { 0x20008, SharedKeys::gUsbAudioRight, 119 }, { 0x2000A, SharedKeys::gNoCabLeft, 125 },
        { 0x2000B, SharedKeys::gNoCabRight, 126 },
    };
    for (const auto& row : rows)
        if (row.command == command)
            return &row;
    return nullptr;
}

// Ties a pedal range command to the place its value is stored and to the item number of
// CtrlExpItem.
struct ExpRangeRow
{
    int command;
    int slot; // pedal assignment 0 to 2, or -1 for ppEXP1 itself
    const juce::String& key;
    int item;
};

// For assignment n the minimum is 0x1001 + 3n and the maximum 0x1002 + 3n, so 0x1005 gives slot 1,
// expMax and item 12. The codes in between, 0x1003 and 0x1006, have no row and give null.
const ExpRangeRow* expRangeRow (int command)
{
    static const ExpRangeRow rows[] = {
        { 0x1001, 0, SharedKeys::expMin, 9 },         { 0x1002, 0, SharedKeys::expMax, 10 },
        { 0x1004, 1, SharedKeys::expMin, 11 },        { 0x1005, 1, SharedKeys::expMax, 12 },
        { 0x1007, 2, SharedKeys::expMin, 13 },        { 0x1008, 2, SharedKeys::expMax, 14 },
        { 0x1009, -1, SharedKeys::expVolumeMin, 15 }, { 0x100A, -1, SharedKeys::expVolumeMax, 16 },
    };
    for (const auto& row : rows)
        if (row.command == command)
            return &row;
    return nullptr;
}

/** The catalogue's CAB entry of a user IR slot; null when the catalogue has none. */
AlgorithmModel* userIrAlgorithm (int slot)
{
    return DataManager::getInstance()->findAlgorithmByCode (SharedKeys::CAB, ConstVar::userIrCodeBase + slot);
}
} // namespace

// Footswitch and pedal ------------------------------------------------------------------------------

void MIDIMSGProcess::handleCtrlCommand (const InboundFrame& frame)
{
    // The command itself is the item number: it picks the key in ctrlKeys and is passed on to the
    // listeners, so it must be in range before either use.
    const int item = commandOf (frame);
    if (! hasDecoded (frame, 2) || ! juce::isPositiveAndBelow (item, DeviceCommands::ctrlAssignItemCount))
        return;
    const int target = frame.decodedInt16 (0);
    // -1 is a valid value meaning no module, and it is stored as it is; any other value outside 0
    // to 8 drops the frame.
    if (target != noAssignment && ! isModuleIndex (target))
        return;

    // If the preset or its ppCtrl child is missing, the store quietly does nothing and the
    // listeners are still told.
    markCurrentModified();
    setIfPresent (currentChild (SharedKeys::ppCtrl), PresetModel::ctrlKeys()[item], juce::String (target));
    callListeners ([item, target] (MIDIListener& l) { l.ctrlExpSettingReceived (item, target); });
}

// Sorts the EXP commands by the layout of their payload. Commands not named in the switch are
// tried as a four-byte float range, and handleExpRange turns away those without a row.
void MIDIMSGProcess::handleExpCommand (const InboundFrame& frame)
{
    const int command = commandOf (frame);
    switch (command)
    {
    case CMD_EXP_TARGET:
    case CMD_EXP_TARGET + 3:
    case CMD_EXP_TARGET + 6:
        // The module is in decoded bytes 0 and 1, the effect code in 2 to 5 and the parameter in 6
        // and 7.
        if (hasDecoded (frame, 8))
            handleExpTarget (command, frame.decodedInt16 (0), (int) frame.decodedUint32 (2),
                             frame.decodedInt16 (6));
        return;

    case CMD_EXP_SELECT:
    case CMD_EXP_VOLUME:
    {
        if (! hasDecoded (frame, 2))
            return;
        const int value = frame.decodedInt16 (0);
        const bool select = command == CMD_EXP_SELECT;
        markCurrentModified();
        setIfPresent (currentChild (SharedKeys::ppEXP1),
                      select ? SharedKeys::expTarget : SharedKeys::expVolume, juce::String (value));
        // These are CtrlExpItem::expSelect and CtrlExpItem::expVolume; the listeners tell the two
        // values apart by this number alone.
        const int item = select ? 18 : 17;
        callListeners ([item, value] (MIDIListener& l) { l.ctrlExpSettingReceived (item, value); });
        return;
    }

    default:
        if (hasDecoded (frame, 4))
            handleExpRange (command, frame.decodedFloat (0));
        return;
    }
}

void MIDIMSGProcess::handleExpTarget (int command, int moduleId, int code, int index)
{
    // The target commands lie three apart, so CMD_EXP_TARGET + 6 gives slot 2.
    const int slot = (command - CMD_EXP_TARGET) / 3;
    if (! juce::isPositiveAndBelow (slot, DeviceCommands::expAssignmentCount))
        return;
    if (moduleId != noAssignment && ! isModuleIndex (moduleId))
        return;

    markCurrentModified();
    auto slotTree = currentExpSlot (slot);
    // An unassigned pedal is stored as noTarget with code and parameter 0, whatever the frame held
    // in those fields, so nothing of the former assignment stays behind.
    const bool assigned = moduleId != noAssignment;
    setIfPresent (slotTree, SharedKeys::expMId, juce::String (assigned ? moduleId : PresetModel::noTarget));
    setIfPresent (slotTree, SharedKeys::expCode, juce::String (assigned ? code : 0));
    setIfPresent (slotTree, SharedKeys::expIndex, juce::String (assigned ? index : 0));
    // The 0 carries no information. A listener has to read the module, code and parameter from the
    // slot, which is why all three are written first.
    callListeners ([slot] (MIDIListener& l) { l.ctrlExpSettingReceived (6 + slot, 0); });
}

// The limit is tested as a negated "less than" on purpose: a NaN fails every comparison, so it is
// turned away here, while a test for "greater or equal" would let it through.
void MIDIMSGProcess::handleExpRange (int command, float value)
{
    const auto* row = expRangeRow (command);
    // NaN, infinities and values too large to cut through an integer are no pedal range.
    if (row == nullptr || ! (std::abs (value) < largestExpRange))
        return;
    // Cuts toward zero without rounding: 12.349 becomes 1234 and then 12.34, and -0.567 becomes
    // -0.56. The limit above keeps the product within 2.0e9, which still fits a 32-bit integer.
    const float cut = (float) (int) (value * 100.0f) / 100.0f;

    markCurrentModified();
    setIfPresent (row->slot < 0 ? currentChild (SharedKeys::ppEXP1) : currentExpSlot (row->slot), row->key,
                  ValueText::fromFloat (cut));
    const int item = row->item;
    // The listeners get only the integer part, 12 for a stored 12.34; the exact value has to be
    // read from the preset.
    const int whole = (int) cut;
    callListeners ([item, whole] (MIDIListener& l) { l.ctrlExpSettingReceived (item, whole); });
}

// Drum, global settings and preset selection ---------------------------------------------------------

void MIDIMSGProcess::handleDrumCommand (const InboundFrame& frame)
{
    if (! hasDecoded (frame, 2))
        return;
    const int value = frame.decodedInt16 (0);
    // Drum values belong to the preset manager and not to a preset, so the current preset is not
    // marked modified.
    auto& drum = presetManager().drum;
    switch (commandOf (frame))
    {
    case CMD_DRUM_PATTERN:
        drum.setValue (SharedKeys::drumPlayStyleEx, juce::String (value));
        // The model keeps the whole 16-bit value while the listeners get its low byte: 0x0105 is
        // stored as 261 and reported as 5.
        callListeners ([value] (MIDIListener& l) { l.drumPatternReceived (value & 0xFF); });
        break;
    case CMD_DRUM_BPM:
        drum.setValue (SharedKeys::drumBpm, juce::String (value));
        callListeners ([] (MIDIListener& l) { l.drumBpmReceived (0); });
        break;
    case CMD_DRUM_VOLUME:
        drum.setValue (SharedKeys::drumVolume, juce::String (value));
        callListeners ([value] (MIDIListener& l) { l.drumVolumeReceived (value & 0xFF); });
        break;
    case CMD_DRUM_STATE:
        drum.setValue (SharedKeys::drumState, juce::String (value));
        callListeners ([] (MIDIListener& l) { l.drumStateReceived(); });
        break;
    default:
        break;
    }
}

// Preset selection, tap tempo and preset volume are handled first, each in its own way; whatever
// remains is taken as a device-wide value and looked up by applyGlobalValue.
void MIDIMSGProcess::handleGlobalCommand (const InboundFrame& frame)
{
    const int command = commandOf (frame);
    auto& manager = presetManager();

    if (command == CMD_SELECT_PRESET)
    {
        if (! hasDecoded (frame, 4))
            return;
        const int bank = frame.decodedInt16 (0);
        const int patch = frame.decodedInt16 (2);
        if (! isBankSlot (patch))
            return;
        // The bank and slot are kept even when selectPreset returns false; only the listener call
        // depends on its result. selectPresetForProgramChange later reads this gBank.
        manager.globalParam.setValue (SharedKeys::gBank, juce::String (bank));
        manager.globalParam.setValue (SharedKeys::gPatch, juce::String (patch));
        if (manager.selectPreset (bank, patch))
            callListeners ([] (MIDIListener& l) { l.presetSelectedByDevice(); });
        return;
    }

    if (command == CMD_TAP_TEMPO)
    {
        if (! hasDecoded (frame, 2))
            return;
        // Two separate bytes, not one 16-bit value: the module comes first, then its setting.
        const int moduleIndex = frame.decodedByte (0);
        const int setting = frame.decodedByte (1);
        if (! isModuleIndex (moduleIndex))
            return;
        // The key is built from the module's name, so each module has an entry of its own.
        manager.globalParam.setValue (
            SharedKeys::withSuffix (SharedKeys::gTapTempoSetting, moduleNameAt (moduleIndex)),
            juce::String (setting));
        callListeners ([moduleIndex, setting] (MIDIListener& l)
                       { l.tapTempoSettingReceived (moduleIndex, setting); });
        return;
    }

    if (! hasDecoded (frame, 2))
        return;
    const int value = frame.decodedInt16 (0);

    if (command == CMD_PRESET_VOLUME)
    {
        // The main screen stores the volume itself.
        markCurrentModified();
        callListeners ([value] (MIDIListener& l) { l.presetVolumeReceived (value); });
        return;
    }

    applyGlobalValue (command, value);
}

// A command without a row changes nothing and tells nobody. The listeners get the setting id but
// not the value, so the value must be stored before they are called.
void MIDIMSGProcess::applyGlobalValue (int command, int value)
{
    const auto* row = globalValueRow (command);
    if (row == nullptr)
        return;
    presetManager().globalParam.setValue (row->key, juce::String (value));
    const int settingId = row->settingId;
    callListeners ([settingId] (MIDIListener& l) { l.globalSettingReceived (settingId); });
}

// Makes no listener call itself; the result tells the caller whether a preset was selected.
bool MIDIMSGProcess::selectPresetForProgramChange (int program)
{
    // The program names a slot of the bank the device is in, which the editor keeps as gBank.
    if (! isBankSlot (program))
        return false;
    auto& manager = presetManager();
    return manager.selectPreset (manager.globalParam.getIntValue (SharedKeys::gBank), program);
}

// Current preset, module by module -----------------------------------------------------------------

void MIDIMSGProcess::handleModuleState (const InboundFrame& frame)
{
    const int moduleIndex = moduleOf (frame);
    if (! hasDecoded (frame, 2) || ! isModuleIndex (moduleIndex))
        return;
    const int state = frame.decodedInt16 (0);

    markCurrentModified();
    setIfPresent (currentModuleTree (moduleIndex), SharedKeys::effectState, juce::String (state));
    // No listener is called for a state change; this mark, set after the write, is the only notice
    // it gives.
    presetManager().setLastChangedModule (moduleIndex);
}

// Works in three steps: tell the pedal items that point at this module, store the new code and
// reset its parameters, then mark and report the change. A code equal to the stored one ends the
// work after the first step.
void MIDIMSGProcess::handleModuleEffect (const InboundFrame& frame)
{
    const int moduleIndex = moduleOf (frame);
    if (! hasDecoded (frame, 4) || ! isModuleIndex (moduleIndex))
        return;
    const auto code = frame.decodedUint32 (0);

    // The pedal pages show the assigned parameter by the module's effect: tell them even when the
    // code stays the same.
    for (int slot = 0; slot < DeviceCommands::expAssignmentCount; ++slot)
    {
        // noAssignment is handed over as the fallback, so that a slot without a stored module is
        // not taken for module 0.
        const auto slotTree = currentExpSlot (slot);
        if (ValueText::toInt (slotTree, SharedKeys::expMId, noAssignment) == moduleIndex)
            callListeners ([slot] (MIDIListener& l) { l.ctrlExpSettingReceived (6 + slot, 0); });
    }

    auto moduleTree = currentModuleTree (moduleIndex);
    // Without this exit, a repeated code would overwrite the module's current parameter values
    // with the reset value.
    if (! moduleTree.isValid() || ValueText::toInt (moduleTree, SharedKeys::effectCode) == (int) code)
        return;

    // The code is stored even if the catalogue has no algorithm for it; only the parameter reset
    // depends on that lookup.
    moduleTree.setProperty (SharedKeys::effectCode, juce::String (code), nullptr);
    // The new algorithm's parameters wait for the device's values.
    if (auto* algorithm =
            DataManager::getInstance()->findAlgorithmByCode (moduleNameAt (moduleIndex), (int) code))
        for (auto id : algorithm->paramIds)
            moduleTree.setProperty (SharedKeys::withSuffix (SharedKeys::params, juce::String (id)),
                                    juce::String (resetParameterValue), nullptr);

    // Both calls come after the reset, so a listener reading the module finds the new code
    // together with the reset parameters, not the old effect's values.
    presetManager().markEffectChanged (moduleIndex);
    callListeners ([moduleIndex] (MIDIListener& l) { l.moduleEffectReceived (moduleIndex); });
}

void MIDIMSGProcess::handleModuleParams (const InboundFrame& frame)
{
    const int moduleIndex = moduleOf (frame);
    // The parameter id is in decoded bytes 4 and 5 and its float value in 6 to 9, ten bytes in
    // all; the first four are not read.
    if (! hasDecoded (frame, 10) || ! isModuleIndex (moduleIndex))
        return;

    // The printed cost covers the two decoding calls only, not the model update below.
    const auto started = juce::Time::getMillisecondCounter();
    const int id = frame.decodedInt16 (4);
    const float value = frame.decodedFloat (6);
    const auto cost = juce::Time::getMillisecondCounter() - started;
    std::printf ("effect0 time:%lu, cost:%lu\n", (unsigned long) juce::Time::currentTimeMillis(),
                 (unsigned long) cost);

    // Comes before the comparison with the stored value, so the preset counts as modified even
    // when the device repeats a value it already holds.
    markCurrentModified();
    const MessageThreadGuard guard;
    auto moduleTree = currentModuleTree (moduleIndex);
    if (! moduleTree.isValid())
        return;
    // The same form of key that handleModuleEffect fills with the reset value, so the device's
    // value replaces that entry.
    const auto key = SharedKeys::withSuffix (SharedKeys::params, juce::String (id));
    // A NaN never equals itself: it is always written.
    if (ValueText::toFloat (moduleTree[key].toString()) == value)
        return;
    moduleTree.setProperty (key, ValueText::fromFloat (value), nullptr);
    // Reached only when the stored value was replaced. No listener is called; this mark is the
    // notice.
    presetManager().markParamsChanged (moduleIndex);
}

// Current preset as a whole ------------------------------------------------------------------------

void MIDIMSGProcess::handlePresetIdentity (const InboundFrame& frame)
{
    if (! hasDecoded (frame, 4))
        return;
    const int flag = frame.decodedInt16 (0);
    const int patch = frame.decodedInt16 (2);
    if (! isBankSlot (patch))
        return;

    auto& manager = presetManager();
    // The slot is recorded with bank 0 for any flag. The flag decides only whether the name is
    // used: with a value other than 0 the method ends after these two writes.
    manager.globalParam.setValue (SharedKeys::gPatch, juce::String (patch));
    manager.globalParam.setValue (SharedKeys::gBank, "0");
    if (flag != 0)
        return;

    auto* preset = manager.getCurrentPreset();
    if (preset == nullptr)
        return;
    // The order matters. The name and slot number must be in the preset before commitPreset stores
    // it, and the selection comes last because it makes the stored slot the current preset; done
    // earlier, it would replace the preset being named.
    preset->setStringValue (SharedKeys::ppName, frame.rawText (presetNameTextOffset));
    preset->setStringValue (SharedKeys::ppID, juce::String (patch));
    manager.commitPreset (*preset);
    if (manager.selectPreset (0, patch))
        callListeners ([patch] (MIDIListener& l) { l.presetNameReceived (patch & 0xFF); });
}

// The test for a current preset stands before the switch, so it also applies to style names, which
// are kept in ConstVar. Order, tempo and notes mark the preset modified here; author and type do
// not.
void MIDIMSGProcess::handlePresetInfo (const InboundFrame& frame)
{
    auto* preset = currentPreset();
    if (preset == nullptr)
        return;

    switch (commandOf (frame))
    {
    case CMD_MODULE_ORDER:
    {
        if (! hasDecoded (frame, moduleOrderBytes))
            return;
        // A position that names no place in the chain spoils the whole order.
        for (int m = 0; m < ModuleIndex::count; ++m)
            if (! isModuleIndex (frame.decodedInt16 (2 * m)))
                return;
        // Nothing is written until the loop above has checked every position, so a bad one at the
        // end cannot leave the chain half reordered.
        preset->setModified (true);
        // The frame lists a place for each module, not a module for each place: a 7 in decoded
        // bytes 4 and 5 sets x of module 2 to 7.
        for (int m = 0; m < ModuleIndex::count; ++m)
            setIfPresent (currentModuleTree (m), SharedKeys::x, juce::String (frame.decodedInt16 (2 * m)));
        callListeners ([] (MIDIListener& l) { l.moduleOrderReceived(); });
        break;
    }

    case CMD_PRESET_BPM:
        if (! hasDecoded (frame, 2))
            return;
        preset->setModified (true);
        preset->setIntValue (SharedKeys::ppBPM, frame.decodedInt16 (0));
        callListeners ([] (MIDIListener& l) { l.presetBpmReceived(); });
        break;

    case CMD_PRESET_AUTHOR:
        // A frame with an empty payload is dropped, so it cannot blank the stored author.
        if (! hasRawBytes (frame, 1))
            return;
        preset->setPropertyText (SharedKeys::ppAuthor, frame.rawText (presetInfoTextOffset));
        callListeners ([] (MIDIListener& l) { l.presetAuthorReceived(); });
        break;

    case CMD_PRESET_TYPE:
    {
        if (! hasDecoded (frame, 2))
            return;
        const int type = frame.decodedInt16 (0);
        // The preset table names the style through this index.
        if (! ConstVar::isValidTypeIndex (type))
            return;
        preset->setPropertyText (SharedKeys::ppType, juce::String (type));
        callListeners ([type] (MIDIListener& l) { l.presetTypeReceived (type); });
        break;
    }

    case CMD_STYLE_NAMES:
        if (! hasDecoded (frame, 2))
            return;
        // An index beyond the table (the sync fetches entry 60 too) changes no name.
        ConstVar::getInstance()->setTypeName (frame.decodedInt16 (0), frame.rawText (styleNameTextOffset));
        // The call does not say which name changed, so a listener has to read the names again.
        callListeners ([] (MIDIListener& l) { l.styleNameReceived(); });
        break;

    case CMD_PRESET_NOTES:
    {
        if (! hasRawBytes (frame, 1))
            return;
        const auto notes = frame.rawText (presetInfoTextOffset);
        preset->setPropertyText (SharedKeys::ppNotes, notes);
        preset->setModified (true);
        callListeners ([&notes] (MIDIListener& l) { l.presetNotesReceived (notes); });
        break;
    }

    default:
        break;
    }
}

// Device state and user IR slots -------------------------------------------------------------------

void MIDIMSGProcess::handleSystemCommand (const InboundFrame& frame)
{
    // These replies concern the device, so no preset value is written here; apart from the device
    // variant, they are only passed to the listeners. Probe, update state and notice are read as
    // raw message bytes, save and factory reset as decoded values.
    switch (commandOf (frame))
    {
    case CMD_PROBE:
    {
        if (! hasRawBytes (frame, 1))
            return;
        // The mode byte is required and the variant byte behind it optional: a shorter reply still
        // reports its mode and leaves the variant alone. The variant is set before the listeners
        // are called, so one that sends something at once already finds it.
        const int mode = frame.rawByte (InboundFrame::payloadOffset);
        if (hasRawBytes (frame, 2) &&
            frame.rawByte (InboundFrame::payloadOffset + headerlessPayloadOffset) == headerlessVariant)
            ConstVar::getInstance()->setDeviceVariant (headerlessVariant);
        callListeners ([mode] (MIDIListener& l) { l.deviceModeReceived (mode); });
        break;
    }

    case CMD_UPDATE_STATE:
    {
        if (! hasRawBytes (frame, 1))
            return;
        // Any value other than 0 is reported as 1, so the listeners see only 0 or 1.
        const int flag = frame.rawByte (InboundFrame::payloadOffset) != 0 ? 1 : 0;
        callListeners ([flag] (MIDIListener& l) { l.updateStateReceived (flag); });
        break;
    }

    case CMD_SAVE_PRESET:
    {
        // The first two bytes must be 0 for the save to count: 0, 0, 5 gives slot 5, while 0, 1, 5
        // is ignored.
        if (! hasDecoded (frame, 3) || frame.decodedByte (0) != 0 || frame.decodedByte (1) != 0)
            return;
        // The listeners store the current preset into that bank-0 slot.
        const int slot = frame.decodedByte (2);
        if (isBankSlot (slot))
            callListeners ([slot] (MIDIListener& l) { l.presetSavedReceived (slot); });
        break;
    }

    case CMD_FACTORY_RESET:
    {
        if (! hasDecoded (frame, 2))
            return;
        // Passed on as the device sent it; this method does not limit it to 0 to 100.
        const int percent = frame.decodedInt16 (0);
        callListeners ([percent] (MIDIListener& l) { l.factoryResetProgress (percent); });
        break;
    }

    case CMD_DEVICE_NOTICE:
    {
        if (! hasRawBytes (frame, 1))
            return;
        const int notice = frame.rawByte (InboundFrame::payloadOffset);
        callListeners ([notice] (MIDIListener& l) { l.deviceNoticeReceived (notice); });
        break;
    }

    default:
        break;
    }
}

// Handles both renaming and clearing, which begin with the same slot number and differ in how much
// must follow it.
void MIDIMSGProcess::handleUserIRCommand (const InboundFrame& frame)
{
    const int command = commandOf (frame);
    // The name field starts behind the slot and two bytes the editor does not read.
    const int needed =
        command == CMD_USER_IR_NAME ? userIrNameTextOffset - InboundFrame::payloadOffset : nibblesPerByte * 2;
    // A name needs 19 - 13 = 6 payload bytes, up to where its text starts, so the text itself may
    // be empty. A clear needs only the 4 bytes of the slot.
    if (! hasRawBytes (frame, needed))
        return;
    const int slot = frame.decodedInt16 (0);
    // Slots run from 0 to 19. The check comes before the lookup, which adds the slot to
    // userIrCodeBase and could otherwise reach a code outside the user IR range.
    if (! juce::isPositiveAndBelow (slot, userIrSlotCount))
        return;

    // May be null. The name is then stored nowhere, but the listeners are still told of the
    // change.
    auto* algorithm = userIrAlgorithm (slot);
    if (command == CMD_USER_IR_NAME)
    {
        // The name ends at the first zero byte, so whatever fills the rest of the field does not
        // become part of it.
        const auto name = frame.rawTextUpToZero (userIrNameTextOffset);
        if (algorithm != nullptr)
            algorithm->name = name;
        callListeners ([&name, slot] (MIDIListener& l) { l.userIRRenamed (name, slot); });
    }
    else if (command == CMD_USER_IR_CLEAR)
    {
        // Only the name is emptied; the entry stays in the catalogue, so the slot's code can still
        // be looked up and named again later.
        if (algorithm != nullptr)
            algorithm->name.clear();
        callListeners ([slot] (MIDIListener& l) { l.userIRCleared (slot); });
    }
}
