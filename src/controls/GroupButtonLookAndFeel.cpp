/*
 * Draws a button as a one-pixel frame in the colour it is handed, leaving the inside unpainted,
 * and takes its font from ButtonLookAndFeel.
 */
#include "controls/GroupButtonLookAndFeel.h"

#include "controls/ButtonLookAndFeel.h"

GroupButtonLookAndFeel::GroupButtonLookAndFeel() = default;
GroupButtonLookAndFeel::~GroupButtonLookAndFeel() = default;

void GroupButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                   const juce::Colour& backgroundColour, bool, bool)
{
    // A 100 by 30 button gets a 99 by 29 frame; one a single pixel wide or high gets none.
    const auto w = button.getWidth() - 1;
    const auto h = button.getHeight() - 1;
    if (w <= 0 || h <= 0)
        return;
    g.setColour (backgroundColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 1.0f);
}

juce::Font GroupButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return ButtonLookAndFeel::sharedButtonFont();
}
