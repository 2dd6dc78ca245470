#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A thin frame in the button's colour for its state, nothing filled: the preset table's bank
    buttons. */
class GroupButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GroupButtonLookAndFeel();
    ~GroupButtonLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupButtonLookAndFeel)
};
