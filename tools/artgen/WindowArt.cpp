#include "Artwork.h"

using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Rectangle;

namespace
{
// Title-bar buttons are shown 30 x 30: unscaled in the main window's 44-pixel bar, and as the
// close button of a pop-up window's bar (shrunk in bars lower than 30).
constexpr int titleButtonSize = 30;

enum class ButtonState
{
    normal,
    hover,
    pressed
};

const char* suffixOf (ButtonState state)
{
    switch (state)
    {
    case ButtonState::hover:
        return "_hover.png";
    case ButtonState::pressed:
        return "_click.png";
    case ButtonState::normal:
        break;
    }
    return "_nor.png";
}

Path crossShape (Rectangle<float> a)
{
    Path p;
    p.startNewSubPath (a.getTopLeft());
    p.lineTo (a.getBottomRight());
    p.startNewSubPath (a.getTopRight());
    p.lineTo (a.getBottomLeft());
    return p;
}

Path dashShape (Rectangle<float> a)
{
    Path p;
    p.startNewSubPath (a.getX(), a.getCentreY());
    p.lineTo (a.getRight(), a.getCentreY());
    return p;
}

// Quiet at rest (the glyph alone on the title bar), a grey body under the mouse, pressed in gold.
void drawTitleButton (const ArtLook& look, Graphics& g, Rectangle<float> area, ButtonState state, bool close)
{
    const auto body = area.reduced (2.0f);
    if (state != ButtonState::normal)
        look.fillButton (g, body, 5.0f, Colour (ArtLook::control), state == ButtonState::pressed);

    const auto glyph = Rectangle<float> (10.0f, 10.0f).withCentre (area.getCentre());
    g.setColour (state == ButtonState::pressed ? Colour (ArtLook::gold)
                 : state == ButtonState::hover ? juce::Colours::white
                                               : Colour (0xffb4b4b8));
    ArtLook::strokeLine (g, close ? crossShape (glyph) : dashShape (glyph.translated (0.0f, 3.0f)), 1.8f);
}

void addTitleButtons (ArtRegistry& registry, const ArtLook& look)
{
    for (const bool close : { true, false })
        for (const auto state : { ButtonState::normal, ButtonState::hover, ButtonState::pressed })
            registry.add (juce::String (close ? "btn_close" : "btn_minimize") + suffixOf (state),
                          ArtPlace::buttonImage, titleButtonSize, titleButtonSize,
                          [&look, state, close] (Graphics& g, Rectangle<float> area)
                          { drawTitleButton (look, g, area, state, close); });
}

// The band behind a pop-up window's title, stretched sideways to the window: it rises from the
// bar's own tone at the top, where the title stands, to a lighter one over a gold rule at the
// bottom; vertical shading only, so it stretches cleanly.
void addTitleBand (ArtRegistry& registry)
{
    registry.add ("popup_bg_top.png", ArtPlace::background, 400, 34,
                  [] (Graphics& g, Rectangle<float> area)
                  {
                      g.setGradientFill (juce::ColourGradient::vertical (
                          Colour (ArtLook::panelDark), area.getY(), Colour (0xff2c2c31), area.getBottom()));
                      g.fillRect (area);
                      g.setColour (Colour (ArtLook::gold).withAlpha (0.6f));
                      g.fillRect (area.withTop (area.getBottom() - 2.0f));
                  });
}

// A sunken dark field: the file box, the BPM field and the table's header cells.
void drawField (Graphics& g, Rectangle<float> area, Colour fill)
{
    const auto field = area.reduced (0.5f);
    g.setColour (fill);
    g.fillRoundedRectangle (field, 3.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.35f), field.getY(),
                                                       juce::Colours::transparentBlack, field.getY() + 5.0f));
    g.fillRoundedRectangle (field, 3.0f);
    g.setColour (Colour (ArtLook::frame));
    g.drawRoundedRectangle (field.reduced (0.5f), 3.0f, 1.0f);
}

void addFields (ArtRegistry& registry, const ArtLook& look)
{
    // The file box of the file choosers (258 x 32 in a 300 x 40 file name component). The code
    // draws the separator and the arrow over it; the name passes through the translation.
    registry.addInBothLanguages ("popup_combobox_bg_browse.png", "popup_combobox_bg_browse_cn.png",
                                 ArtPlace::background, 258, 32, {},
                                 [] (Graphics& g, Rectangle<float> area, const juce::String&, bool)
                                 { drawField (g, area, Colour (ArtLook::panelDark)); });

    registry.add ("bpm_edit_bg.png", ArtPlace::background, 120, 30,
                  [] (Graphics& g, Rectangle<float> area) { drawField (g, area, Colour (ArtLook::groove)); });

    // The preset table's style column header: a raised cell, pressed with a gold rule.
    for (const bool pressed : { false, true })
        registry.addInBothLanguages (
            pressed ? "style_click.png" : "style_nor.png",
            pressed ? "style_cn_click.png" : "style_cn_nor.png", ArtPlace::buttonImage, 120, 30, {},
            [&look, pressed] (Graphics& g, Rectangle<float> area, const juce::String&, bool)
            {
                look.fillButton (g, area.reduced (0.5f), 3.0f, Colour (ArtLook::control), pressed);
                if (pressed)
                {
                    g.setColour (Colour (ArtLook::gold));
                    g.fillRect (area.withTop (area.getBottom() - 3.0f).reduced (4.0f, 1.0f));
                }
            });
}
} // namespace

void Artwork::addWindows (ArtRegistry& registry, const ArtLook& look)
{
    addTitleButtons (registry, look);
    addTitleBand (registry);
    addFields (registry, look);
}
