#include "Artwork.h"

using juce::Colour;
using juce::ColourGradient;
using juce::Graphics;
using juce::Rectangle;

namespace
{
// The main screen at a scale of 1; the background is stretched to the view.
constexpr int screenWidth = 1000, screenHeight = 636;
constexpr float headerHeight = 60.0f;
constexpr int moduleButtonSize = 26;

void drawMainBackground (Graphics& g, Rectangle<float> area)
{
    g.setGradientFill (ColourGradient::vertical (Colour (0xff202023), Colour (0xff18181a), area));
    g.fillRect (area);

    // The header band: a touch lighter, closed by a dark rule with a faint light under it.
    const auto header = area.withHeight (headerHeight);
    g.setGradientFill (ColourGradient::vertical (Colour (0xff2e2e32), Colour (0xff252528), header));
    g.fillRect (header);
    g.setColour (Colour (0xff0e0e10));
    g.fillRect (header.withY (headerHeight - 1.0f).withHeight (1.0f));
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRect (header.withY (headerHeight).withHeight (1.0f));

    // Behind the preset line (name, steps, tools and the value controls) and behind the editing area
    // (strip, list, panel): quiet raised panels that the views sit in.
    const auto panelAt = [&g] (Rectangle<float> panel)
    {
        g.setColour (Colour (0xff242427));
        g.fillRoundedRectangle (panel, 4.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawRoundedRectangle (panel.reduced (0.5f), 4.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.035f));
        g.fillRect (panel.reduced (4.0f, 0.0f).withHeight (1.0f).translated (0.0f, 1.0f));
    };
    panelAt ({ 222.0f, 65.0f, 770.0f, 48.0f });
    panelAt ({ 222.0f, 121.0f, 770.0f, 513.0f });
}

void drawModuleButton (const ArtLook& look, Graphics& g, Rectangle<float> area, bool on, bool pressed)
{
    const auto disc = area.reduced (1.0f);
    look.fillButton (g, disc, disc.getWidth() * 0.5f, Colour (ArtLook::control), pressed);
    const auto symbol = disc.reduced (disc.getWidth() * 0.28f);
    if (on)
    {
        g.setColour (Colour (ArtLook::gold).withAlpha (0.28f));
        ArtLook::strokeLine (g, ArtLook::powerSymbol (symbol), 4.2f);
        g.setColour (Colour (ArtLook::gold).brighter (pressed ? 0.0f : 0.15f));
    }
    else
    {
        g.setColour (Colour (0xff7a7a80).darker (pressed ? 0.2f : 0.0f));
    }
    ArtLook::strokeLine (g, ArtLook::powerSymbol (symbol), 2.0f);
}
} // namespace

namespace Artwork
{
void addMainView (ArtRegistry& registry, const ArtLook& look)
{
    registry.add ("background.png", ArtPlace::background, screenWidth, screenHeight,
                  [] (Graphics& g, Rectangle<float> area) { drawMainBackground (g, area); });

    for (const bool on : { true, false })
        for (const bool pressed : { false, true })
            registry.add (juce::String (on ? "module_on" : "module_off") +
                              (pressed ? "_click.png" : "_nor.png"),
                          ArtPlace::buttonImage, moduleButtonSize, moduleButtonSize,
                          [&look, on, pressed] (Graphics& g, Rectangle<float> area)
                          { drawModuleButton (look, g, area, on, pressed); });
}
} // namespace Artwork
