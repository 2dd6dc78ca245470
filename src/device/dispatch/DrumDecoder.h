#pragma once

#include "device/dispatch/CommandDecoder.h"
#include "model/PresetManager.h"

/** The drum machine's pattern, tempo, volume and state (0x10201, 0x10203 to 0x10205): stored in the
    preset manager's drum settings, then told. */
class DrumDecoder : public CommandDecoder
{
public:
    DrumDecoder (PresetManager& presets, ListenerNotifier notifier);

    void handleDrumCommand (const InboundFrame& frame);

private:
    PresetManager& presets;
};
