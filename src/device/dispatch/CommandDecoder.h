#pragma once

#include "device/dispatch/ListenerNotifier.h"
#include "wire/InboundFrame.h"

/**
    What the decoders of the device's command frames share: the notifier and the checks that keep
    damaged frames out of the model.

    A decoder runs under the message-thread lock and reads its frame only through the frame's bounded
    accessors. A frame too short for the fields its command carries, or one whose slot, module,
    position or style number names nothing, changes nothing and tells nobody: the device always sends
    whole fields, so such a frame is damaged, and reading its missing fields as 0 would write values
    the device never sent. (A style-name entry beyond the table is still told.) The checks below are
    how every decoder applies that before it writes or tells anything.
*/
class CommandDecoder
{
protected:
    explicit CommandDecoder (ListenerNotifier notifierToUse) noexcept
        : notifier (notifierToUse)
    {
    }

    /** The payload holds `count` whole decoded bytes (nibble pairs). */
    static bool hasDecoded (const InboundFrame& frame, int count);
    /** The payload holds `count` raw bytes (message bytes 13 onwards, before the closing byte). */
    static bool hasRawBytes (const InboundFrame& frame, int count);

    static bool isModuleIndex (int value);
    static bool isBankSlot (int value);

    static int commandOf (const InboundFrame& frame);
    /** The module index of a module command: NN - 1 from 0x10NN000k. */
    static int moduleOf (const InboundFrame& frame);

    static constexpr int nibblesPerByte = 2;

    template <typename Callback>
    void tell (Callback&& callback) const
    {
        notifier.tell (std::forward<Callback> (callback));
    }

private:
    ListenerNotifier notifier;
};
