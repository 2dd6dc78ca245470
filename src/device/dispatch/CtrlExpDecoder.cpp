/*
 * Turns footswitch and pedal frames into property writes on the current preset, followed by one
 * listener call for each accepted frame. The handlers finish their checks before they mark the
 * preset modified, write and tell, so a refused frame leaves no trace. handleExpCommand sorts
 * pedal frames by command and unpacks them, handing assignments to handleExpTarget and range
 * values to handleExpRange, which finds the storage place in a fixed table. Listeners are told
 * even when the preset lacks the tree, because setIfPresent drops the write silently.
 */
#include "device/dispatch/CtrlExpDecoder.h"

#include "device/dispatch/MIDIListenerItems.h"
#include "foundation/SharedKeys.h"
#include "model/ValueText.h"
#include "wire/DeviceCommands.h"

#include <cmath>

namespace
{
constexpr int noAssignment = -1; // 0xFFFF on the wire, read signed

// A pedal range is cut to two decimals through a 32-bit integer; larger values are not ranges.
constexpr float largestExpRange = 2.0e7f;

// Ties a range command to the tree and key it is stored under and the item number listeners get.
// The key is a reference, so the string it names must live as long as the static table.
struct ExpRangeRow
{
    int command;
    int slot; // pedal assignment 0 to 2, or -1 for ppEXP1 itself
    const juce::String& key;
    int item;
};

// The returned pointer stays valid because the table is static. Null means the command is no pedal
// range, which is how handleExpRange drops unknown codes.
const ExpRangeRow* expRangeRow (int command)
{
    static const ExpRangeRow rows[] = {
        { DeviceCommands::expMinCode (0), 0, SharedKeys::expMin, CtrlExpItem::expMin (0) },
        { DeviceCommands::expMaxCode (0), 0, SharedKeys::expMax, CtrlExpItem::expMax (0) },
        { DeviceCommands::expMinCode (1), 1, SharedKeys::expMin, CtrlExpItem::expMin (1) },
        { DeviceCommands::expMaxCode (1), 1, SharedKeys::expMax, CtrlExpItem::expMax (1) },
        { DeviceCommands::expMinCode (2), 2, SharedKeys::expMin, CtrlExpItem::expMin (2) },
        { DeviceCommands::expMaxCode (2), 2, SharedKeys::expMax, CtrlExpItem::expMax (2) },
        { CMD_EXP_VOLUME_MIN, -1, SharedKeys::expVolumeMin, CtrlExpItem::expVolumeMin },
        { CMD_EXP_VOLUME_MAX, -1, SharedKeys::expVolumeMax, CtrlExpItem::expVolumeMax },
    };
    for (const auto& row : rows)
        if (row.command == command)
            return &row;
    return nullptr;
}
} // namespace

CtrlExpDecoder::CtrlExpDecoder (PresetManager& presets, ListenerNotifier notifier)
    : CommandDecoder (notifier)
    , current (presets)
{
}

void CtrlExpDecoder::handleCtrlCommand (const InboundFrame& frame)
{
    // A command below the base gives a negative number, which the check below refuses before it
    // can index ctrlKeys().
    const int footswitch = commandOf (frame) - CMD_CTRL_ASSIGN;
    if (! hasDecoded (frame, 2) ||
        ! juce::isPositiveAndBelow (footswitch, DeviceCommands::ctrlAssignItemCount))
        return;
    // Both a module index and -1 are accepted; -1 is stored and told as it stands, meaning that
    // the footswitch has no target.
    const int target = frame.decodedInt16 (0);
    if (target != noAssignment && ! isModuleIndex (target))
        return;

    current.markModified();
    CurrentPresetTrees::setIfPresent (current.child (SharedKeys::ppCtrl), PresetModel::ctrlKeys()[footswitch],
                                      juce::String (target));
    const int item = CtrlExpItem::ctrl (footswitch);
    tell ([item, target] (MIDIListener& l) { l.ctrlExpSettingReceived (item, target); });
}

void CtrlExpDecoder::handleExpCommand (const InboundFrame& frame)
{
    const int command = commandOf (frame);
    switch (command)
    {
    case DeviceCommands::expTargetCode (0):
    case DeviceCommands::expTargetCode (1):
    case DeviceCommands::expTargetCode (2):
        // The eight bytes are a 16-bit module id at 0, a 32-bit effect code at 2 and a 16-bit
        // parameter index at 6.
        if (hasDecoded (frame, 8))
            handleExpTarget (command, frame.decodedInt16 (0), (int) frame.decodedUint32 (2),
                             frame.decodedInt16 (6));
        return;

    case CMD_EXP_SELECT:
    case CMD_EXP_VOLUME:
    {
        // These two values belong to ppEXP1 itself, not to one of its assignment slots, and are
        // stored without a range check.
        if (! hasDecoded (frame, 2))
            return;
        const int value = frame.decodedInt16 (0);
        const bool select = command == CMD_EXP_SELECT;
        current.markModified();
        CurrentPresetTrees::setIfPresent (current.child (SharedKeys::ppEXP1),
                                          select ? SharedKeys::expTarget : SharedKeys::expVolume,
                                          juce::String (value));
        const int item = select ? CtrlExpItem::expSelect : CtrlExpItem::expVolume;
        tell ([item, value] (MIDIListener& l) { l.ctrlExpSettingReceived (item, value); });
        return;
    }

    default:
        // The remaining codes are read as a four-byte float; the table in handleExpRange then
        // decides whether the command is known.
        if (hasDecoded (frame, 4))
            handleExpRange (command, frame.decodedFloat (0));
        return;
    }
}

void CtrlExpDecoder::handleExpTarget (int command, int moduleId, int code, int index)
{
    // Assignment codes lie three apart because the minimum and maximum codes sit between them:
    // 0x1006 is 6 above 0x1000, which gives slot 2.
    const int slot = (command - CMD_EXP_TARGET) / 3;
    if (! juce::isPositiveAndBelow (slot, DeviceCommands::expAssignmentCount))
        return;
    if (moduleId != noAssignment && ! isModuleIndex (moduleId))
        return;

    current.markModified();
    auto slotTree = current.expSlot (slot);
    // Without a module the slot gets noTarget and zeros, whatever code and index the frame
    // carried, so nothing of an earlier assignment remains.
    const bool assigned = moduleId != noAssignment;
    CurrentPresetTrees::setIfPresent (slotTree, SharedKeys::expMId,
                                      juce::String (assigned ? moduleId : PresetModel::noTarget));
    CurrentPresetTrees::setIfPresent (slotTree, SharedKeys::expCode, juce::String (assigned ? code : 0));
    CurrentPresetTrees::setIfPresent (slotTree, SharedKeys::expIndex, juce::String (assigned ? index : 0));
    // The value told is a fixed 0. The item names the slot, and the module, code and index are to
    // be read from its tree.
    const int item = CtrlExpItem::expAssignment (slot);
    tell ([item] (MIDIListener& l) { l.ctrlExpSettingReceived (item, 0); });
}

void CtrlExpDecoder::handleExpRange (int command, float value)
{
    // The limit keeps the cast below within a 32-bit int: 2.0e7 times 100 is 2.0e9, under
    // 2147483647. The comparison is negated because a NaN fails it and is refused; testing for
    // "not less" with >= would let a NaN through.
    const auto* row = expRangeRow (command);
    // NaN, infinities and values too large to cut through an integer are no pedal range.
    if (row == nullptr || ! (std::abs (value) < largestExpRange))
        return;
    // The cast drops digits towards zero and does not round: 12.349 becomes 1234 and then 12.34,
    // and -0.756 becomes -0.75.
    const float cut = (float) (int) (value * 100.0f) / 100.0f;

    current.markModified();
    CurrentPresetTrees::setIfPresent (row->slot < 0 ? current.child (SharedKeys::ppEXP1)
                                                    : current.expSlot (row->slot),
                                      row->key, ValueText::fromFloat (cut));
    const int item = row->item;
    // Listeners get the whole part only, 12 for 12.34; the decimals are in the tree.
    const int whole = (int) cut;
    tell ([item, whole] (MIDIListener& l) { l.ctrlExpSettingReceived (item, whole); });
}
