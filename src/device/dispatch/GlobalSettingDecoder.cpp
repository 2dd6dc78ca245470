/*
 * Applies device-wide settings and preset selections to the preset manager, then tells the
 * listeners. handleGlobalCommand deals with selection, tap tempo and preset volume itself and
 * passes other commands to applyGlobalValue, which looks up key and setting id in a table. The
 * bank stored by a selection is shared state: a later program change carries only a slot and takes
 * its bank from there. Of these commands only the preset volume marks the preset modified.
 */
#include "device/dispatch/GlobalSettingDecoder.h"

#include "device/dispatch/MIDIListenerItems.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "wire/DeviceCommands.h"

namespace
{
// Pairs a command with its key in globalParam and the id listeners are given. The key is a
// reference to a string that must outlive the static table.
struct GlobalValueRow
{
    int command;
    const juce::String& key;
    int settingId;
};

// Gives null for a command without a row, and applyGlobalValue then neither stores nor tells
// anything.
const GlobalValueRow* globalValueRow (int command)
{
    static const GlobalValueRow rows[] = {
        { 0x20001, SharedKeys::gWorkMode, GlobalSettingId::workMode },
        { 0x20003, SharedKeys::gVolume, GlobalSettingId::volume },
        { 0x20004, SharedKeys::gInput, GlobalSettingId::input },
        { 0x20005, SharedKeys::gUsbRecLevel, GlobalSettingId::usbRecLevel },
        { 0x20006, SharedKeys::gUsbMonitorVol, GlobalSettingId::usbMonitorVol },
        { 0x20007, SharedKeys::gUsbAudioLeft, GlobalSettingId::usbAudioLeft },
        { 0x20008, SharedKeys::gUsbAudioRight, GlobalSettingId::usbAudioRight },
        { 0x2000A, SharedKeys::gNoCabLeft, GlobalSettingId::noCabLeft },
        { 0x2000B, SharedKeys::gNoCabRight, GlobalSettingId::noCabRight },
    };
    for (const auto& row : rows)
        if (row.command == command)
            return &row;
    return nullptr;
}
} // namespace

GlobalSettingDecoder::GlobalSettingDecoder (PresetManager& presetsToUse, ListenerNotifier notifier)
    : CommandDecoder (notifier)
    , presets (presetsToUse)
    , current (presetsToUse)
{
}

void GlobalSettingDecoder::handleGlobalCommand (const InboundFrame& frame)
{
    const int command = commandOf (frame);

    if (command == CMD_SELECT_PRESET)
    {
        // Four decoded bytes hold two 16-bit numbers, the bank and then the patch.
        if (! hasDecoded (frame, 4))
            return;
        const int bank = frame.decodedInt16 (0);
        const int patch = frame.decodedInt16 (2);
        if (! isBankSlot (patch))
            return;
        // Both numbers are stored before the selection and stay stored when selectPreset returns
        // false; only the listener call depends on its result.
        presets.globalParam.setValue (SharedKeys::gBank, juce::String (bank));
        presets.globalParam.setValue (SharedKeys::gPatch, juce::String (patch));
        if (presets.selectPreset (bank, patch))
            tell ([] (MIDIListener& l) { l.presetSelectedByDevice(); });
        return;
    }

    if (command == CMD_TAP_TEMPO)
    {
        if (! hasDecoded (frame, 2))
            return;
        // Two single bytes here, not one 16-bit value: the module index and its setting. The
        // module name becomes part of the key, so each module keeps its own setting.
        const int moduleIndex = frame.decodedByte (0);
        const int setting = frame.decodedByte (1);
        if (! isModuleIndex (moduleIndex))
            return;
        presets.globalParam.setValue (
            SharedKeys::withSuffix (SharedKeys::gTapTempoSetting, moduleNameAt (moduleIndex)),
            juce::String (setting));
        tell ([moduleIndex, setting] (MIDIListener& l) { l.tapTempoSettingReceived (moduleIndex, setting); });
        return;
    }

    // Checked only now because the two commands above have payload layouts of their own; what
    // follows reads one 16-bit value.
    if (! hasDecoded (frame, 2))
        return;
    const int value = frame.decodedInt16 (0);

    if (command == CMD_PRESET_VOLUME)
    {
        // The main screen stores the volume itself.
        current.markModified();
        tell ([value] (MIDIListener& l) { l.presetVolumeReceived (value); });
        return;
    }

    applyGlobalValue (command, value);
}

void GlobalSettingDecoder::handleProgramChange (int program)
{
    if (selectPresetForProgramChange (program))
        tell ([] (MIDIListener& l) { l.presetSelectedByDevice(); });
}

void GlobalSettingDecoder::applyGlobalValue (int command, int value)
{
    const auto* row = globalValueRow (command);
    if (row == nullptr)
        return;
    // Stored before the call, which passes only the setting id, so a listener that looks the value
    // up finds the new one.
    presets.globalParam.setValue (row->key, juce::String (value));
    const int settingId = row->settingId;
    tell ([settingId] (MIDIListener& l) { l.globalSettingReceived (settingId); });
}

bool GlobalSettingDecoder::selectPresetForProgramChange (int program)
{
    // The program names a slot of the bank the device is in, which the editor keeps as gBank.
    if (! isBankSlot (program))
        return false;
    // With gBank at 1, program 0 selects slot 0 of bank 1.
    return presets.selectPreset (presets.globalParam.getIntValue (SharedKeys::gBank), program);
}
