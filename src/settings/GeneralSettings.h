#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Page 0 of the settings window: the device-wide settings, in a scrolling frame. */
class GeneralSettings : public juce::Component
{
public:
    GeneralSettings();
    ~GeneralSettings() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSettings)
};
