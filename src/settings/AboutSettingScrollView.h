#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Page 1 of the settings window: the maker's description, scrolling, and its Know More link. */
class AboutSettingScrollView : public juce::Component
{
public:
    AboutSettingScrollView();
    ~AboutSettingScrollView() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutSettingScrollView)
};
