#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Page 3 of the settings window: the manual link and the support address to copy. */
class HelpSettings : public juce::Component
{
public:
    HelpSettings();
    ~HelpSettings() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpSettings)
};
