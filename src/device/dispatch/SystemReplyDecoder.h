#pragma once

#include "device/dispatch/CommandDecoder.h"
#include "foundation/ConstVar.h"

/** The device's replies about itself (0x12000000 to 0x12000003, 0x13000001): mode, update state,
    saves, factory-reset progress and notices. Only the probe reply changes anything (the device
    variant); the others are told. */
class SystemReplyDecoder : public CommandDecoder
{
public:
    SystemReplyDecoder (ConstVar& constants, ListenerNotifier notifier);

    void handleSystemCommand (const InboundFrame& frame);

private:
    ConstVar& constants;
};
