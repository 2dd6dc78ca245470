#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GeneralSettingContent;

/** Page 0 of the settings window: the device-wide settings, in a scrolling frame. */
class GeneralSettings : public juce::Component
{
public:
    GeneralSettings();
    ~GeneralSettings() override;

    static constexpr juce::uint32 scrollThumbColour = 0xff89811a;

    void resized() override;

    juce::Viewport& getViewport() noexcept { return viewport; }
    GeneralSettingContent& getContent() noexcept { return *content; }

private:
    juce::Viewport viewport;
    GeneralSettingContent* content; // owned by the viewport

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSettings)
};
