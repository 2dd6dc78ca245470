#pragma once

#include "device/transfers/FirmwareUpdate.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Stands for the main component while the device waits for firmware: records every command message
    the loader's driver posts and answers it the way the main component does. */
class FirmwareOwner : public juce::Component
{
public:
    struct Progress
    {
        int done = 0;
        int total = 0;
        double fraction = 0.0;
    };

    void attach (FirmwareUpdate& update) { driver = &update; }
    void handleCommandMessage (int commandId) override;

    /** While false, the ids are recorded and nothing is answered. */
    bool answering = true;
    /** When set, every outcome (259 to 262) also resets the driver, as the main component's closing
        progress window does. */
    bool resetsOnEnd = false;
    std::vector<int> posted;
    std::vector<Progress> progress;
    double progressWindowValue = -1.0;
    bool incompatibleShown = false;
    int outcome = 0; ///< the last of 259 to 262

private:
    FirmwareUpdate* driver = nullptr;
};
