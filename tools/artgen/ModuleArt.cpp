/*
 * Draws the chain strip's module pictures: an icon tile, a lit power button and a slider fill for
 * each entry of the shared colour table, and one unlit power button. addModules only registers
 * names, sizes and drawing lambdas. An icon's lambda calls drawModuleIcon, which gets an outline
 * from pictogramFor and strokes it over the tile, so the outline functions above it set no colour
 * or line width. The lambdas keep the look by reference, so that object must outlive whatever
 * calls them.
 */
#include "Artwork.h"

#include "foundation/SharedKeys.h"

using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Point;
using juce::Rectangle;

namespace
{
// A module cell of the chain strip is 80 wide at a scale of 1: its icon and its power button
// are drawn 72 wide; the knob's fill is stretched to the bar.
constexpr int cellWidth = 72;
// drawModuleIcon fits its fixed offsets to this height: the colour strip ends at 3.5, the
// pictogram runs from 11 to 37 and the caption from 42 to 58. A smaller value pushes the caption
// up into the pictogram.
constexpr int iconHeight = 64;
constexpr int powerHeight = 30;

Path stompBox (Rectangle<float> a)
{
    Path p;
    // The width follows the height, so the pedal keeps its shape in a wide area: 18.7 x 26 within
    // the 36 x 26 that drawModuleIcon passes.
    const auto body = a.withSizeKeepingCentre (a.getHeight() * 0.72f, a.getHeight());
    p.addRoundedRectangle (body, 3.5f);
    const auto knobY = body.getY() + body.getHeight() * 0.24f;
    p.addEllipse (body.getX() + body.getWidth() * 0.28f - 2.5f, knobY - 2.5f, 5.0f, 5.0f);
    p.addEllipse (body.getRight() - body.getWidth() * 0.28f - 2.5f, knobY - 2.5f, 5.0f, 5.0f);
    p.addEllipse (Rectangle<float> (9.0f, 9.0f)
                      .withCentre ({ body.getCentreX(), body.getBottom() - body.getHeight() * 0.27f }));
    return p;
}

Path ampHead (Rectangle<float> a)
{
    Path p;
    const auto body = a.withSizeKeepingCentre (a.getHeight() * 1.45f, a.getHeight() * 0.8f);
    p.addRoundedRectangle (body, 3.0f);
    const auto panelBottom = body.getY() + body.getHeight() * 0.34f;
    p.startNewSubPath (body.getX(), panelBottom);
    p.lineTo (body.getRight(), panelBottom);
    for (int i = 0; i < 4; ++i)
        p.addEllipse (body.getX() + body.getWidth() * (0.22f + 0.19f * (float) i) - 1.8f,
                      body.getY() + body.getHeight() * 0.17f - 1.8f, 3.6f, 3.6f);
    // Quarter points only, so no line falls on the panel's edge or on the bottom of the body.
    for (int i = 1; i <= 3; ++i)
    {
        const auto y = panelBottom + (body.getBottom() - panelBottom) * (float) i / 4.0f;
        p.startNewSubPath (body.getX() + 5.0f, y);
        p.lineTo (body.getRight() - 5.0f, y);
    }
    return p;
}

// A signal that the gate cuts to silence.
Path noiseGate (Rectangle<float> a)
{
    Path p;
    const auto gateX = a.getX() + a.getWidth() * 0.62f;
    const auto mid = a.getCentreY();
    const int steps = 40;
    for (int i = 0; i <= steps; ++i)
    {
        const auto t = (float) i / (float) steps;
        const auto x = a.getX() + (gateX - a.getX()) * t;
        // Two and a half turns end at a sine of 0, so the wave meets the gate on the same midline
        // that the flat line continues. The minus sign makes the first swing go up, since y grows
        // downwards.
        const auto y = mid - std::sin (t * juce::MathConstants<float>::twoPi * 2.5f) * a.getHeight() * 0.36f;
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    p.startNewSubPath (gateX + 4.0f, mid);
    p.lineTo (a.getRight(), mid);
    p.startNewSubPath (gateX + 1.0f, a.getY());
    p.lineTo (gateX + 1.0f, a.getBottom());
    return p;
}

Path cabinet (Rectangle<float> a)
{
    Path p;
    const auto box = a.withSizeKeepingCentre (a.getHeight(), a.getHeight());
    p.addRoundedRectangle (box, 3.0f);
    p.addEllipse (box.reduced (box.getWidth() * 0.17f));
    p.addEllipse (box.withSizeKeepingCentre (box.getWidth() * 0.2f, box.getWidth() * 0.2f));
    return p;
}

Path equaliser (Rectangle<float> a)
{
    Path p;
    const float levels[] = { 0.65f, 0.3f, 0.55f, 0.2f };
    for (int i = 0; i < 4; ++i)
    {
        const auto x = a.getX() + a.getWidth() * (0.2f + 0.2f * (float) i);
        p.startNewSubPath (x, a.getY());
        p.lineTo (x, a.getBottom());
        p.addRoundedRectangle (
            Rectangle<float> (7.0f, 4.0f).withCentre ({ x, a.getY() + a.getHeight() * levels[i] }), 1.5f);
    }
    return p;
}

Path modulation (Rectangle<float> a)
{
    Path p;
    const int steps = 48;
    for (int i = 0; i <= steps; ++i)
    {
        const auto t = (float) i / (float) steps;
        const auto x = a.getX() + a.getWidth() * t;
        const auto y =
            a.getCentreY() - std::sin (t * juce::MathConstants<float>::twoPi * 2.0f) * a.getHeight() * 0.4f;
        if (i == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    return p;
}

Path echoes (Rectangle<float> a)
{
    Path p;
    for (int i = 0; i < 5; ++i)
    {
        const auto height = a.getHeight() * (1.0f - 0.18f * (float) i);
        const auto x = a.getX() + a.getWidth() * (0.1f + 0.2f * (float) i);
        p.startNewSubPath (x, a.getCentreY() - height * 0.5f);
        p.lineTo (x, a.getCentreY() + height * 0.5f);
    }
    return p;
}

Path reverb (Rectangle<float> a)
{
    Path p;
    const Point<float> source { a.getX() + 4.0f, a.getCentreY() };
    p.addEllipse (Rectangle<float> (5.0f, 5.0f).withCentre (source));
    for (int i = 1; i <= 3; ++i)
    {
        const auto r = a.getHeight() * 0.2f * (float) i + 4.0f;
        // JUCE measures arc angles clockwise from the top, so 0.22 to 0.78 pi opens about 50
        // degrees either side of due right. The last argument starts a new sub-path; without it a
        // line would join the arcs to each other.
        p.addCentredArc (source.x, source.y, r, r, 0.0f, juce::MathConstants<float>::pi * 0.22f,
                         juce::MathConstants<float>::pi * 0.78f, true);
    }
    return p;
}

// Names are compared exactly, case included, and one with no branch here falls through to the
// pedal, so a module added to the shared table still gets an icon.
Path pictogramFor (const juce::String& module, Rectangle<float> area)
{
    if (module == "amp")
        return ampHead (area);
    if (module == "nr")
        return noiseGate (area);
    if (module == "cab")
        return cabinet (area);
    if (module == "eq")
        return equaliser (area);
    if (module == "mod")
        return modulation (area);
    if (module == "dly")
        return echoes (area);
    if (module == "rvb")
        return reverb (area);
    return stompBox (area);
}

void drawModuleIcon (const ArtLook& look, Graphics& g, Rectangle<float> area, const juce::String& module)
{
    const auto accent = SharedKeys::moduleColour (module);
    const auto tile = area.reduced (0.5f);
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff36363a), Colour (0xff26262a), tile));
    g.fillRoundedRectangle (tile, 6.0f);

    // The module's colour as a strip along the top and a faint wash below it.
    {
        // The saved state confines the clip to this block, leaving the rim below unclipped. The
        // clip is needed because the strip and the wash are plain rectangles that would show
        // square corners outside the rounded tile.
        Graphics::ScopedSaveState state (g);
        Path clip;
        clip.addRoundedRectangle (tile, 6.0f);
        g.reduceClipRegion (clip);
        g.setColour (accent);
        g.fillRect (tile.withHeight (3.0f));
        // The wash starts at the strip's lower edge and is fully transparent 27 further down, so
        // the rest of the fill adds nothing.
        g.setGradientFill (juce::ColourGradient::vertical (accent.withAlpha (0.16f), tile.getY() + 3.0f,
                                                           accent.withAlpha (0.0f), tile.getY() + 30.0f));
        g.fillRect (tile.withTrimmedTop (3.0f));
    }
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (tile, 6.0f, 1.0f);

    const auto picture =
        pictogramFor (module, { area.getX() + 18.0f, area.getY() + 11.0f, area.getWidth() - 36.0f, 26.0f });
    // The wide translucent stroke goes down first as a glow; drawn second it would tint the solid
    // 2.0 line.
    g.setColour (accent.withAlpha (0.25f));
    g.strokePath (picture,
                  juce::PathStrokeType (4.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (accent.brighter (0.15f));
    ArtLook::strokeLine (g, picture, 2.0f);

    look.drawCaption (g, module.toUpperCase(),
                      { area.getX(), area.getBottom() - 22.0f, area.getWidth(), 16.0f }, 14.0f, true,
                      Colour (0xffe8e8e8));
}

// The module's power button; on, it lights in the module's colour with its knob at the right.
void drawPowerButton (const ArtLook& look, Graphics& g, Rectangle<float> area, bool on, Colour accent)
{
    const auto pill = area.reduced (2.0f, 2.0f);
    look.drawToggle (g, pill, on, accent);
    // What remains between the round ends: for the 72 x 30 picture the pill is 68 x 26 and this is
    // 38 wide. The symbol takes the half that the knob leaves, centred at 26.5 when on and at 45.5
    // when off.
    const auto free = pill.reduced (pill.getHeight() * 0.5f + 2.0f, 0.0f);
    const auto symbolArea =
        (on ? free.withTrimmedRight (free.getWidth() * 0.5f) : free.withTrimmedLeft (free.getWidth() * 0.5f))
            .withSizeKeepingCentre (11.0f, 11.0f)
            .translated (0.0f, 0.5f);
    g.setColour (on ? ArtLook::inkOn (accent) : Colour (0xff8a8a90));
    ArtLook::strokeLine (g, ArtLook::powerSymbol (symbolArea), 1.8f);
}
} // namespace

void Artwork::addModules (ArtRegistry& registry, const ArtLook& look)
{
    for (const auto& entry : SharedKeys::moduleColours())
    {
        // An own copy, captured by value below, because a lambda may run after this loop step has
        // ended.
        const juce::String module (entry.name);
        const Colour accent (entry.argb);

        registry.add ("home_icon_" + module + ".png", ArtPlace::table, cellWidth, iconHeight,
                      [&look, module] (Graphics& g, Rectangle<float> area)
                      { drawModuleIcon (look, g, area, module); });

        registry.add ("home_btn_module_" + module + ".png", ArtPlace::table, cellWidth, powerHeight,
                      [&look, accent] (Graphics& g, Rectangle<float> area)
                      { drawPowerButton (look, g, area, true, accent); });

        registry.add ("home_slider_" + module + ".png", ArtPlace::table, 200, 20,
                      [&look, accent] (Graphics& g, Rectangle<float> area)
                      { look.fillBand (g, area.withSizeKeepingCentre (area.getWidth(), 6.0f), accent); });
    }

    // One picture stands for the off state, since no module colour goes into it.
    registry.add ("home_btn_module_off.png", ArtPlace::table, cellWidth, powerHeight,
                  [&look] (Graphics& g, Rectangle<float> area)
                  { drawPowerButton (look, g, area, false, Colour (ArtLook::mutedText)); });
}
