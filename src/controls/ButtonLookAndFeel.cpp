/*
 * Paints buttons as one filled shape without an outline and gives text buttons a common font. Both
 * overrides only forward to static functions, so another look can use the same body and font
 * without deriving from this class. A change in those functions therefore reaches every look that
 * calls them.
 */
#include "controls/ButtonLookAndFeel.h"

#include "controls/ControlSupport.h"

ButtonLookAndFeel::ButtonLookAndFeel() = default;
ButtonLookAndFeel::~ButtonLookAndFeel() = default;

void ButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    drawFilledBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

juce::Font ButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return sharedButtonFont();
}

void ButtonLookAndFeel::drawFilledBackground (juce::Graphics& g, juce::Button& button,
                                              juce::Colour backgroundColour, bool isHighlighted, bool isDown)
{
    constexpr float corner = 6.0f;
    // The half-pixel inset puts a 100 pixel wide button's body between 0.5 and 99.5. The maximum
    // keeps an empty button from getting a negative size.
    const juce::Rectangle<float> bounds (0.5f, 0.5f, (float) juce::jmax (button.getWidth() - 1, 0),
                                         (float) juce::jmax (button.getHeight() - 1, 0));

    // The argument true also counts focus held by a child of the button. A pure grey has no
    // saturation, so focus does not change its look.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                      .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    // Down is tested first, so a button both hovered and pressed gets the stronger contrast only.
    if (isDown)
        colour = colour.contrasting (0.2f);
    else if (isHighlighted)
        colour = colour.contrasting (0.05f);
    g.setColour (colour);

    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();
    if (! (left || right || top || bottom))
    {
        g.fillRoundedRectangle (bounds, corner);
        return;
    }

    juce::Path body;
    // The flags run top left, top right, bottom left, bottom right, and a corner is curved only if
    // neither edge meeting there is connected. Connected on the left alone, the button has two
    // square left corners and two round right ones.
    body.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), corner,
                              corner, ! (left || top), ! (right || top), ! (left || bottom),
                              ! (right || bottom));
    g.fillPath (body);
}

juce::Font ButtonLookAndFeel::sharedButtonFont()
{
    // The size is cut to whole pixels first: at scale 1.3, 20.8 becomes 20.
    return juce::Font ((float) ControlSupport::scaled (16.0));
}
