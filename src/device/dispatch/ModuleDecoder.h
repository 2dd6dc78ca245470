#pragma once

#include "device/dispatch/CommandDecoder.h"
#include "device/dispatch/CurrentPresetTrees.h"
#include "model/DataManager.h"

/** The current preset's modules, one at a time (0x10NN0000 to 0x10NN0002): on/off state, effect and
    parameter values. Each leaves its change notice with the preset manager. */
class ModuleDecoder : public CommandDecoder
{
public:
    ModuleDecoder (PresetManager& presets, DataManager& catalogue, ListenerNotifier notifier);

    void handleModuleState (const InboundFrame& frame);
    /** A new effect resets the parameters the catalogue gives its algorithm. */
    void handleModuleEffect (const InboundFrame& frame);
    void handleModuleParams (const InboundFrame& frame);

private:
    PresetManager& presets;
    DataManager& catalogue;
    CurrentPresetTrees current;
};
