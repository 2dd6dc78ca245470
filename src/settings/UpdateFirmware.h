#pragma once

#include "settings/UpdateFirmwareContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Page 2 of the settings window: a firmware file chosen and, after two confirmations, recorded as
    the pending firmware before the callback restarts the device into its update mode. The page is a
    scrolling frame over its content. */
class UpdateFirmware : public juce::Component
{
public:
    static constexpr juce::uint32 thumbColour = 0xff89811a;

    UpdateFirmware();
    ~UpdateFirmware() override;

    /** Called after both confirmations, once the pending firmware is recorded; replaces any earlier one. */
    void setFirmwareUpdateCallback (std::function<void()> callback);

    /** The content's height at the current layout scale: the picture's proportions at 404 wide. */
    static int contentHeight();

    UpdateFirmwareContent& getContent() noexcept { return *content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void resized() override;

private:
    juce::Viewport viewport;
    UpdateFirmwareContent* content = nullptr; // owned by the viewport

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateFirmware)
};
