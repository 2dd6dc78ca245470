/*
 * Draws a tab button as nothing but a short line in the colour it is handed, and takes its font
 * from ButtonLookAndFeel.
 */
#include "controls/SettingTabLookAndFeel.h"

#include "controls/ButtonLookAndFeel.h"

SettingTabLookAndFeel::SettingTabLookAndFeel() = default;
SettingTabLookAndFeel::~SettingTabLookAndFeel() = default;

void SettingTabLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                  const juce::Colour& backgroundColour, bool, bool)
{
    const auto w = button.getWidth() - 1;
    const auto h = button.getHeight() - 1;
    if (w <= 0 || h <= 0)
        return;
    // For a tab 101 wide, w is 100 and the line runs from 40 to 60, whatever the text's length.
    const auto middle = 0.5f * (float) w;
    g.setColour (backgroundColour);
    g.drawLine (middle - 10.0f, (float) h, middle + 10.0f, (float) h, 1.0f);
}

juce::Font SettingTabLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return ButtonLookAndFeel::sharedButtonFont();
}
