/*
 * Paints a settings panel from back to front, with the mark, title and rule placed from the
 * panel's own corner so that the whole block moves with it.
 */
#include "PagePanel.h"

juce::Rectangle<float> PagePanel::draw (const ArtLook& look, juce::Graphics& g, juce::Rectangle<float> panel,
                                        const juce::String& title, float headerHeight, float titleHeight)
{
    using juce::Colour;
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff2a2a2e), Colour (0xff1c1c1f), panel));
    g.fillRoundedRectangle (panel, 14.0f);
    g.setColour (Colour (ArtLook::control));
    // Half the 2.0 line lies either side of its path, so insetting by 1.0 and cutting the radius
    // to 13 keeps the rim's outer edge on the body's.
    g.drawRoundedRectangle (panel.reduced (1.0f), 13.0f, 2.0f);

    const auto header = panel.withHeight (headerHeight);
    g.setColour (Colour (ArtLook::gold));
    g.fillRoundedRectangle (juce::Rectangle<float> (5.0f, titleHeight * 0.88f)
                                .withCentre ({ header.getX() + 38.0f, header.getCentreY() + 3.0f }),
                            2.5f);
    look.drawCaption (g, title, header.withTrimmedLeft (54.0f).translated (0.0f, 3.0f), titleHeight, true,
                      juce::Colours::white, juce::Justification::centredLeft);

    g.setColour (Colour (ArtLook::control));
    // The rule takes the band's last 2 pixels, so the returned area starts right under it.
    g.fillRect (juce::Rectangle<float> (panel.getX() + 24.0f, header.getBottom() - 2.0f,
                                        panel.getWidth() - 48.0f, 2.0f));
    return panel.withTrimmedTop (headerHeight);
}
