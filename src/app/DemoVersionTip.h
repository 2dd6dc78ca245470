#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The first-run tips: a picture over the main screen with a "Skip" button that takes it away. */
class DemoVersionTip : public juce::Component
{
public:
    DemoVersionTip();
    ~DemoVersionTip() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DemoVersionTip)
};
