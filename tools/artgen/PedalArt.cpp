#include "Artwork.h"

using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Rectangle;

namespace
{
// The EXP page at scale 1 (442 x 325): its boxes are 60 x 20 at these places, drawn by the page
// over this picture, which carries every caption.
constexpr int pageWidth = 442, pageHeight = 325;
constexpr float boxWidth = 60.0f, boxHeight = 20.0f;
constexpr float columnX[] = { 80.0f, 220.0f, 355.0f };
constexpr float rowY[] = { 37.0f, 62.0f, 87.0f, 142.0f, 167.0f }; // module, effect, parameter, min, max
constexpr float volumeY = 240.0f;
constexpr float volumeMinimumX = 64.0f, volumeMaximumX = 175.0f, positionX = 320.0f;
constexpr float captionHeight = 13.0f;

const Colour columnFill (0xff303034);
const Colour captionColour (0xffd2d2d6);

struct PedalCaptions
{
    const char* section;
    const char* targets[3];
    const char* rows[5];
    const char* range;
    const char* volume;
    const char* volumeMinimum;
    const char* volumeMaximum;
    const char* position;
};

const PedalCaptions english { "EXP",
                              { "Target 1", "Target 2", "Target 3" },
                              { "Module", "Effect", "Parameter", "Min", "Max" },
                              "Range",
                              "Volume",
                              "Min",
                              "Max",
                              "Position" };

const PedalCaptions chinese { "EXP",
                              { "目标 1", "目标 2", "目标 3" },
                              { "模块", "效果", "参数", "最小值", "最大值" },
                              "范围",
                              "音量",
                              "最小值",
                              "最大值",
                              "位置" };

juce::String text (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// The dark well a numeric field's transparent text box stands on; the field draws its own frame.
void fillFieldWell (Graphics& g, float x, float y)
{
    g.setColour (Colour (ArtLook::groove));
    g.fillRect (Rectangle<float> (x, y, boxWidth, boxHeight));
}

// A caption right-aligned just before the box it names.
void drawLeadCaption (const ArtLook& look, Graphics& g, const juce::String& caption, float left, float boxX,
                      float y)
{
    look.drawCaption (g, caption, { left, y, boxX - 6.0f - left, boxHeight }, captionHeight, false,
                      captionColour, juce::Justification::centredRight);
}

void drawTargets (const ArtLook& look, Graphics& g, const PedalCaptions& c)
{
    const Rectangle<float> card (6.0f, 6.0f, (float) pageWidth - 12.0f, 194.0f);
    ArtLook::fillCard (g, card);
    look.drawSectionTitle (g, text (c.section), { 16.0f, 12.0f, 56.0f, 20.0f }, 14.0f);

    for (int k = 0; k < 3; ++k)
    {
        const auto x = columnX[k];
        g.setColour (columnFill);
        g.fillRoundedRectangle ({ x - 8.0f, 11.0f, boxWidth + 16.0f, 184.0f }, 5.0f);
        const Rectangle<float> head (x - 6.0f, 12.0f, boxWidth + 12.0f, 20.0f);
        look.drawCaption (g, text (c.targets[k]), head, captionHeight, true, juce::Colours::white);
        g.setColour (Colour (ArtLook::gold));
        g.fillRect (Rectangle<float> (24.0f, 2.0f).withCentre ({ x + boxWidth * 0.5f, 33.0f }));
        fillFieldWell (g, x, rowY[3]);
        fillFieldWell (g, x, rowY[4]);
    }

    for (int row = 0; row < 5; ++row)
        drawLeadCaption (look, g, text (c.rows[row]), 12.0f, columnX[0] - 4.0f, rowY[row]);

    // The range rows stand apart from the target rows under a quiet rule.
    const float ruleY = 124.0f;
    look.drawCaption (g, text (c.range), { 12.0f, ruleY - 8.0f, 58.0f, 16.0f }, 12.0f, false,
                      Colour (ArtLook::mutedText), juce::Justification::centredRight);
    g.setColour (Colour (ArtLook::frame));
    g.fillRect (Rectangle<float> (columnX[0] - 8.0f, ruleY,
                                  columnX[2] + boxWidth + 8.0f - (columnX[0] - 8.0f), 1.0f));
}

void drawVolume (const ArtLook& look, Graphics& g, const PedalCaptions& c)
{
    // The card is the page's last: the window's fixed 44-pixel title bar leaves 279 of the page's 325
    // visible at scale 1 and 267 at scale 0.8.
    const Rectangle<float> card (6.0f, 208.0f, (float) pageWidth - 12.0f,
                                 volumeY + boxHeight + 5.0f - 208.0f);
    ArtLook::fillCard (g, card);
    look.drawSectionTitle (g, text (c.volume), { 16.0f, 214.0f, 120.0f, 20.0f }, 14.0f);

    fillFieldWell (g, volumeMinimumX, volumeY);
    fillFieldWell (g, volumeMaximumX, volumeY);
    drawLeadCaption (look, g, text (c.volumeMinimum), 12.0f, volumeMinimumX, volumeY);
    drawLeadCaption (look, g, text (c.volumeMaximum), volumeMinimumX + boxWidth + 4.0f, volumeMaximumX,
                     volumeY);
    drawLeadCaption (look, g, text (c.position), volumeMaximumX + boxWidth + 8.0f, positionX, volumeY);
}

void drawPedalPage (const ArtLook& look, Graphics& g, Rectangle<float> area, bool isChinese)
{
    g.setColour (Colour (ArtLook::panelDark));
    g.fillRect (area);
    const auto& c = isChinese ? chinese : english;
    drawTargets (look, g, c);
    drawVolume (look, g, c);
}

// The numeric field's step arrows (10 x 6, shown at that size, which leaves the field's middle rule
// and frame only a pixel away at the smaller scale): grey at rest, gold pressed.
void drawStepArrow (Graphics& g, Rectangle<float> area, bool up, bool pressed)
{
    const auto body = Rectangle<float> (8.0f, 4.0f).withCentre (area.getCentre());
    Path arrow;
    if (up)
        arrow.addTriangle (body.getX(), body.getBottom(), body.getRight(), body.getBottom(),
                           body.getCentreX(), body.getY());
    else
        arrow.addTriangle (body.getX(), body.getY(), body.getRight(), body.getY(), body.getCentreX(),
                           body.getBottom());
    g.setColour (pressed ? Colour (ArtLook::gold) : Colour (0xffd8d8dc));
    g.fillPath (arrow);
}
} // namespace

void Artwork::addPedals (ArtRegistry& registry, const ArtLook& look)
{
    registry.addInBothLanguages (
        "exp1_bg.png", "exp1_bg_cn.png", ArtPlace::background, pageWidth, pageHeight, {},
        [&look] (Graphics& g, Rectangle<float> area, const juce::String&, bool isChinese)
        { drawPedalPage (look, g, area, isChinese); });

    for (const bool up : { true, false })
        for (const bool pressed : { false, true })
            registry.add (juce::String (up ? "up" : "down") + (pressed ? "_click.png" : "_nor.png"),
                          ArtPlace::buttonImage, 10, 6,
                          [up, pressed] (Graphics& g, Rectangle<float> area)
                          { drawStepArrow (g, area, up, pressed); });
}
