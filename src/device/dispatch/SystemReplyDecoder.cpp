/*
 * Turns the device's replies about itself into listener calls, one case per command. Each case
 * checks the length before it reads, and a reply that is too short is dropped without a notice.
 * Simple flags and codes are read as raw bytes, while the saved slot and the reset progress are
 * decoded first.
 */
#include "device/dispatch/SystemReplyDecoder.h"

#include "wire/DeviceCommands.h"

namespace
{
constexpr int headerlessVariant = 2; // the probe reply's byte 14 asking for header-less frames
constexpr int headerlessPayloadOffset = 1;
} // namespace

SystemReplyDecoder::SystemReplyDecoder (ConstVar& constantsToUse, ListenerNotifier notifier)
    : CommandDecoder (notifier)
    , constants (constantsToUse)
{
}

void SystemReplyDecoder::handleSystemCommand (const InboundFrame& frame)
{
    switch (commandOf (frame))
    {
    case CMD_PROBE:
    {
        if (! hasRawBytes (frame, 1))
            return;
        const int mode = frame.rawByte (InboundFrame::payloadOffset);
        // The second byte is optional: a one-byte reply still reports its mode. Another value
        // leaves the variant as it was. The variant is set before the listeners are told, so they
        // can rely on it.
        if (hasRawBytes (frame, 2) &&
            frame.rawByte (InboundFrame::payloadOffset + headerlessPayloadOffset) == headerlessVariant)
            constants.setDeviceVariant (headerlessVariant);
        tell ([mode] (MIDIListener& l) { l.deviceModeReceived (mode); });
        break;
    }

    case CMD_UPDATE_STATE:
    {
        if (! hasRawBytes (frame, 1))
            return;
        // Any nonzero byte becomes 1, so 7 is told as 1.
        const int flag = frame.rawByte (InboundFrame::payloadOffset) != 0 ? 1 : 0;
        tell ([flag] (MIDIListener& l) { l.updateStateReceived (flag); });
        break;
    }

    case CMD_SAVE_PRESET:
    {
        // Decoded bytes 0, 0, 5 mean slot 5; with 0, 1, 5 the message is dropped.
        if (! hasDecoded (frame, 3) || frame.decodedByte (0) != 0 || frame.decodedByte (1) != 0)
            return;
        // The listeners store the current preset into that bank-0 slot.
        const int slot = frame.decodedByte (2);
        if (isBankSlot (slot))
            tell ([slot] (MIDIListener& l) { l.presetSavedReceived (slot); });
        break;
    }

    case CMD_FACTORY_RESET:
    {
        if (! hasDecoded (frame, 2))
            return;
        const int percent = frame.decodedInt16 (0);
        tell ([percent] (MIDIListener& l) { l.factoryResetProgress (percent); });
        break;
    }

    case CMD_DEVICE_NOTICE:
    {
        if (! hasRawBytes (frame, 1))
            return;
        const int notice = frame.rawByte (InboundFrame::payloadOffset);
        tell ([notice] (MIDIListener& l) { l.deviceNoticeReceived (notice); });
        break;
    }

    default:
        break;
    }
}
