#include "Artwork.h"

using juce::Colour;
using juce::Graphics;
using juce::Rectangle;

namespace
{
// The footswitch page at a scale of 1, drawn at its size from the page's top: its window (350 x 185
// with a fixed 44-pixel title bar) shows 139 of it at scale 1 and 127 at scale 0.8, so the picture
// holds what the page shows in those 127 and ends in the page's own colour. Its six drop-downs
// (48 x 20) stand at x 90 and 260, y 35, 63 and 90: one card per footswitch row around them, the key
// captions to their left. The page passes no picture name through the translation, so every caption
// is a key name or a digit.
constexpr int pageWidth = 350;
constexpr int pageHeight = 127;
constexpr float listX = 90.0f;
constexpr float listHeight = 20.0f;
constexpr float rowY[] = { 35.0f, 63.0f, 90.0f };
constexpr float columnStep = 170.0f; // from the first row's lists to the second's
constexpr float cardX = 12.0f;
constexpr float cardWidth = 156.0f;
constexpr float cardTop = 6.0f;
constexpr juce::uint32 pageColour = 0xff242424; // the page's own, below the picture

void drawPage (Graphics& g, Rectangle<float> area)
{
    g.setGradientFill (juce::ColourGradient::vertical (Colour (0xff2a2a2e), Colour (pageColour), area));
    g.fillRect (area);
}

void drawCard (Graphics& g, Rectangle<float> card)
{
    g.setGradientFill (juce::ColourGradient::vertical (Colour (ArtLook::panel), Colour (0xff262629), card));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (Colour (ArtLook::frame).withAlpha (0.8f));
    g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);
}

void drawRow (const ArtLook& look, Graphics& g, int row)
{
    const auto dx = columnStep * (float) row;
    const Rectangle<float> card (cardX + dx, cardTop, cardWidth, (float) pageHeight - 2.0f * cardTop);
    drawCard (g, card);

    // The row's name over its lists, marked with the gold bar the pages' titles carry.
    const Rectangle<float> header (card.getX() + 12.0f, cardTop + 5.0f, card.getWidth() - 24.0f, 20.0f);
    g.setColour (Colour (ArtLook::gold));
    g.fillRoundedRectangle ({ header.getX(), header.getY() + 3.0f, 3.0f, header.getHeight() - 6.0f }, 1.5f);
    look.drawCaption (g, "FS " + juce::String (row + 1), header.withTrimmedLeft (10.0f), 14.0f, true,
                      juce::Colours::white, juce::Justification::centredLeft);

    // Each key's name beside its list, right-aligned against it.
    for (int key = 0; key < 3; ++key)
    {
        const Rectangle<float> caption (card.getX() + 12.0f, rowY[key], listX + dx - card.getX() - 20.0f,
                                        listHeight);
        look.drawCaption (g, "CTRL " + juce::String (key + 1), caption, 12.0f, true,
                          juce::Colours::white.withAlpha (0.85f), juce::Justification::centredRight);
    }
}
} // namespace

void Artwork::addFootswitch (ArtRegistry& registry, const ArtLook& look)
{
    registry.add ("edit_bg_stompmode.png", ArtPlace::background, pageWidth, pageHeight,
                  [&look] (Graphics& g, Rectangle<float> area)
                  {
                      drawPage (g, area);
                      for (int row = 0; row < 2; ++row)
                          drawRow (look, g, row);
                  });
}
