#pragma once

#include "device/dispatch/CommandDecoder.h"
#include "device/dispatch/CurrentPresetTrees.h"

/** The device-wide settings and the preset selection: the select, global-value, tap-tempo and
    preset-volume commands (0x20000 to 0x2000B, 0x11000003) and MIDI program changes. */
class GlobalSettingDecoder : public CommandDecoder
{
public:
    GlobalSettingDecoder (PresetManager& presets, ListenerNotifier notifier);

    void handleGlobalCommand (const InboundFrame& frame);
    /** A program change's slot becomes the current preset, then presetSelectedByDevice is told. A
        program that names no slot changes nothing and tells nobody. */
    void handleProgramChange (int program);

private:
    /** One of the nine device-wide settings. */
    void applyGlobalValue (int command, int value);
    /** Selects the program's slot as the current preset; false, with nothing changed, for a program
        that names no slot. */
    bool selectPresetForProgramChange (int program);

    PresetManager& presets;
    CurrentPresetTrees current;
};
