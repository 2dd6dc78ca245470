#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Page 2 of the settings window: a firmware file chosen and, after two confirmations, recorded as
    the pending firmware before the callback restarts the device into its update mode. */
class UpdateFirmware : public juce::Component
{
public:
    UpdateFirmware();
    ~UpdateFirmware() override;

    /** Called after both confirmations, once the pending firmware is recorded; replaces any earlier one. */
    void setFirmwareUpdateCallback (std::function<void()> callback);

private:
    std::function<void()> onUpdateFirmware;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateFirmware)
};
