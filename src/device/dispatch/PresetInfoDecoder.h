#pragma once

#include "device/dispatch/CommandDecoder.h"
#include "device/dispatch/CurrentPresetTrees.h"
#include "foundation/ConstVar.h"

/** The current preset as a whole (0x11000000 to 0x11000007 but the volume): its name and slot, chain
    order, tempo, author, style and notes, and the table of style names. */
class PresetInfoDecoder : public CommandDecoder
{
public:
    PresetInfoDecoder (PresetManager& presets, ConstVar& constants, ListenerNotifier notifier);

    /** The name and slot: stored into bank 0 at the slot, which becomes the current preset. */
    void handlePresetIdentity (const InboundFrame& frame);
    void handlePresetInfo (const InboundFrame& frame);

private:
    PresetManager& presets;
    ConstVar& constants;
    CurrentPresetTrees current;
};
