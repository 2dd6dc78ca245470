/*
 * Takes in what the device sends about the current preset as a whole and about the style names.
 * The identity message records the slot in the global parameters and can then store and select the
 * preset there. The other messages are sorted by command: each case checks its length, and where
 * needed its values, before it writes, and tells the listeners last, so they find the new value in
 * place.
 */
#include "device/dispatch/PresetInfoDecoder.h"

#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "wire/DeviceCommands.h"

namespace
{
// One two-byte position per module.
constexpr int moduleOrderBytes = 2 * ModuleIndex::count;

// Where the raw texts start in the message.
constexpr int presetNameTextOffset = 21;
constexpr int presetInfoTextOffset = 13;
// Four raw bytes behind presetInfoTextOffset: the style index comes first, two decoded bytes sent
// as two nibbles each.
constexpr int styleNameTextOffset = 17;
} // namespace

PresetInfoDecoder::PresetInfoDecoder (PresetManager& presetsToUse, ConstVar& constantsToUse,
                                      ListenerNotifier notifier)
    : CommandDecoder (notifier)
    , presets (presetsToUse)
    , constants (constantsToUse)
    , current (presetsToUse)
{
}

void PresetInfoDecoder::handlePresetIdentity (const InboundFrame& frame)
{
    if (! hasDecoded (frame, 4))
        return;
    const int flag = frame.decodedInt16 (0);
    const int patch = frame.decodedInt16 (2);
    // A number outside the bank ends here, before the global slot and bank are overwritten.
    if (! isBankSlot (patch))
        return;

    presets.globalParam.setValue (SharedKeys::gPatch, juce::String (patch));
    presets.globalParam.setValue (SharedKeys::gBank, "0");
    // With a nonzero flag only the slot number and bank are taken over; the name in the message is
    // not read.
    if (flag != 0)
        return;

    auto* preset = current.preset();
    if (preset == nullptr)
        return;
    // Name and id must be in the preset before it is committed, and the commit must come before
    // the selection, so that the slot already has its new content when it becomes current.
    preset->setStringValue (SharedKeys::ppName, frame.rawText (presetNameTextOffset));
    preset->setStringValue (SharedKeys::ppID, juce::String (patch));
    presets.commitPreset (*preset);
    // Listeners hear of the name only when the selection succeeds.
    if (presets.selectPreset (0, patch))
        tell ([patch] (MIDIListener& l) { l.presetNameReceived (patch & 0xFF); });
}

void PresetInfoDecoder::handlePresetInfo (const InboundFrame& frame)
{
    // Without a current preset no command below has an effect, the style names included, although
    // those are kept in the constants.
    auto* preset = current.preset();
    if (preset == nullptr)
        return;

    switch (commandOf (frame))
    {
    case CMD_MODULE_ORDER:
    {
        // Module m's position is at decoded byte 2 * m, so module 3 reads bytes 6 and 7. Checking
        // all positions in a first pass keeps a bad message from leaving the chain half reordered.
        if (! hasDecoded (frame, moduleOrderBytes))
            return;
        // A position that names no place in the chain spoils the whole order.
        for (int m = 0; m < ModuleIndex::count; ++m)
            if (! isModuleIndex (frame.decodedInt16 (2 * m)))
                return;
        preset->setModified (true);
        for (int m = 0; m < ModuleIndex::count; ++m)
            CurrentPresetTrees::setIfPresent (current.module (m), SharedKeys::x,
                                              juce::String (frame.decodedInt16 (2 * m)));
        tell ([] (MIDIListener& l) { l.moduleOrderReceived(); });
        break;
    }

    case CMD_PRESET_BPM:
        if (! hasDecoded (frame, 2))
            return;
        preset->setModified (true);
        preset->setIntValue (SharedKeys::ppBPM, frame.decodedInt16 (0));
        tell ([] (MIDIListener& l) { l.presetBpmReceived(); });
        break;

    case CMD_PRESET_AUTHOR:
        // An empty message leaves the held author as it is.
        if (! hasRawBytes (frame, 1))
            return;
        preset->setPropertyText (SharedKeys::ppAuthor, frame.rawText (presetInfoTextOffset));
        tell ([] (MIDIListener& l) { l.presetAuthorReceived(); });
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
        tell ([type] (MIDIListener& l) { l.presetTypeReceived (type); });
        break;
    }

    case CMD_STYLE_NAMES:
        if (! hasDecoded (frame, 2))
            return;
        // An index beyond the table (the sync fetches entry 60 too) changes no name.
        constants.setTypeName (frame.decodedInt16 (0), frame.rawText (styleNameTextOffset));
        // The notice carries no index, so a listener has to read the names again.
        tell ([] (MIDIListener& l) { l.styleNameReceived(); });
        break;

    case CMD_PRESET_NOTES:
    {
        if (! hasRawBytes (frame, 1))
            return;
        const auto notes = frame.rawText (presetInfoTextOffset);
        preset->setPropertyText (SharedKeys::ppNotes, notes);
        preset->setModified (true);
        // The lambda refers to the local text, so it must run before this case ends.
        tell ([&notes] (MIDIListener& l) { l.presetNotesReceived (notes); });
        break;
    }

    default:
        break;
    }
}
