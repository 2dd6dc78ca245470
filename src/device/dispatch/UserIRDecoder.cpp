/*
 * Keeps the catalogue's names for the user IR slots in step with the device. One handler serves
 * both commands: it checks length and slot, looks up the slot's entry, then renames or clears it
 * and tells the listeners.
 */
#include "device/dispatch/UserIRDecoder.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "wire/DeviceCommands.h"

namespace
{
constexpr int userIrSlotCount = 20;
constexpr int userIrNameTextOffset = 19;
} // namespace

UserIRDecoder::UserIRDecoder (DataManager& catalogueToUse, ListenerNotifier notifier)
    : CommandDecoder (notifier)
    , catalogue (catalogueToUse)
{
}

void UserIRDecoder::handleUserIRCommand (const InboundFrame& frame)
{
    const int command = commandOf (frame);
    // The name field starts behind the slot and two bytes the editor does not read.
    const int needed =
        command == CMD_USER_IR_NAME ? userIrNameTextOffset - InboundFrame::payloadOffset : nibblesPerByte * 2;
    // A clear needs only the slot, two decoded bytes of two nibbles each, so 4 raw bytes. A rename
    // needs 19 - 13 = 6, which reaches the start of the name but does not demand a character.
    if (! hasRawBytes (frame, needed))
        return;
    const int slot = frame.decodedInt16 (0);
    if (! juce::isPositiveAndBelow (slot, userIrSlotCount))
        return;

    // Slots 0 to 19 map to consecutive codes from the base.
    auto* algorithm = catalogue.findAlgorithmByCode (SharedKeys::CAB, ConstVar::userIrCodeBase + slot);
    if (command == CMD_USER_IR_NAME)
    {
        const auto name = frame.rawTextUpToZero (userIrNameTextOffset);
        if (algorithm != nullptr)
            algorithm->name = name;
        tell ([&name, slot] (MIDIListener& l) { l.userIRRenamed (name, slot); });
    }
    else if (command == CMD_USER_IR_CLEAR)
    {
        if (algorithm != nullptr)
            algorithm->name.clear();
        tell ([slot] (MIDIListener& l) { l.userIRCleared (slot); });
    }
}
