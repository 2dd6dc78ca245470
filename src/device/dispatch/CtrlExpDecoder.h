#pragma once

#include "device/dispatch/CommandDecoder.h"
#include "device/dispatch/CurrentPresetTrees.h"

/** The current preset's CTRL footswitch targets and EXP pedal settings (0x0 to 0x5, 0x1000 to
    0x100E): stored in ppCtrl and ppEXP1, then told as ctrlExpSettingReceived. */
class CtrlExpDecoder : public CommandDecoder
{
public:
    CtrlExpDecoder (PresetManager& presets, ListenerNotifier notifier);

    void handleCtrlCommand (const InboundFrame& frame);
    void handleExpCommand (const InboundFrame& frame);

private:
    /** One pedal assignment (0x1000, 0x1003, 0x1006): module id (-1 for none), effect code, parameter. */
    void handleExpTarget (int command, int moduleId, int code, int index);
    /** A pedal range value, cut to two decimals. */
    void handleExpRange (int command, float value);

    CurrentPresetTrees current;
};
