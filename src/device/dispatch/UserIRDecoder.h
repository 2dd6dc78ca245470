#pragma once

#include "device/dispatch/CommandDecoder.h"
#include "model/DataManager.h"

/** A user IR slot renamed or cleared (0x12001000, 0x12001001): the catalogue's CAB entry of the slot
    takes the name, then the listeners are told, whether or not the catalogue has that entry. */
class UserIRDecoder : public CommandDecoder
{
public:
    UserIRDecoder (DataManager& catalogue, ListenerNotifier notifier);

    void handleUserIRCommand (const InboundFrame& frame);

private:
    DataManager& catalogue;
};
