#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tab buttons: a 20-pixel underline centred at the bottom, in the button's colour for its state,
    so the owner shows or hides it through the button's normal and "on" colours. */
class SettingTabLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SettingTabLookAndFeel();
    ~SettingTabLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingTabLookAndFeel)
};
