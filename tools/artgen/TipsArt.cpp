#include "Artwork.h"

#include <cmath>
#include <optional>
#include <vector>

using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::Point;
using juce::Rectangle;

namespace
{
// The main screen at scale 1 (1000 x 636); the picture is stretched over the screen at any size.
constexpr int tipsWidth = 1000, tipsHeight = 636;

constexpr float outerVeil = 0.66f; // around the highlighted areas
constexpr float innerVeil = 0.30f; // over them, so that they stand out

struct Text
{
    const char* english;
    const char* chinese;

    juce::String in (bool chinese_) const { return juce::String::fromUTF8 (chinese_ ? chinese : english); }
};

// The areas of the main screen the tips point at. The main view scales its layout by width / 1000
// but keeps some distances unscaled, and its height is not in proportion to its width, so the
// stretched picture meets it at slightly different heights at each size: every area holds its
// component at both scale 1.0 and 0.8, with the gaps between the areas kept open.
const Rectangle<float> drumStrip { 232.0f, 10.0f, 486.0f, 40.0f };
const Rectangle<float> menuButton { 942.0f, 10.0f, 40.0f, 40.0f };
const Rectangle<float> presetTable { 2.0f, 68.0f, 209.0f, 561.0f };
const Rectangle<float> chainStrip { 228.0f, 124.0f, 769.0f, 147.0f };
const Rectangle<float> effectList { 230.0f, 279.0f, 148.0f, 353.0f };
const Rectangle<float> parameterPanel { 383.0f, 279.0f, 595.0f, 353.0f };

// Inside the chain strip: the first cell's power icon and the icons of cells 2 and 4.
const Point<float> firstPowerIcon { 265.0f, 153.0f };
constexpr float powerRingRadius = 15.0f;
const Point<float> dragFrom { 445.0f, 196.0f }, dragTo { 613.0f, 196.0f };

struct Callout
{
    Rectangle<float> box; // its height follows from the text
    Text title;
    std::vector<Text> lines;
    std::optional<Point<float>> pointsAt; // a tail from the box to that spot
};

std::vector<Callout> callouts()
{
    return {
        { { 250.0f, 58.0f, 372.0f, 0.0f },
          { "Drum machine", "鼓机" },
          { { "Play or stop, pick a pattern, set its volume and tempo.",
              "播放或停止，选择鼓型，调节音量和速度。" } },
          Point<float> { 470.0f, 49.0f } },
        { { 742.0f, 58.0f, 246.0f, 0.0f },
          { "Menu", "菜单" },
          { { "Settings, language, help and more.", "设置、语言、帮助等。" } },
          Point<float> { 960.0f, 49.0f } },
        { { 742.0f, 136.0f, 246.0f, 0.0f },
          { "Module chain", "效果链" },
          { { "Click a module to edit it.", "点击模块即可编辑。" },
            { "Drag a module to change the order.", "拖动模块可调整顺序。" },
            { "Click a power button to switch a module on or off.", "点击电源按钮开启或关闭模块。" } },
          {} },
        { { 240.0f, 330.0f, 130.0f, 0.0f },
          { "Effects", "效果" },
          { { "Choose the effect of the selected module.", "为所选模块选择效果。" } },
          {} },
        { { 540.0f, 380.0f, 340.0f, 0.0f },
          { "Parameters", "参数" },
          { { "Turn the knobs and move the sliders to shape the sound.", "转动旋钮、拖动滑块来调整音色。" } },
          {} },
        { { 16.0f, 330.0f, 178.0f, 0.0f },
          { "Presets", "预设" },
          { { "Pick a bank and search it.", "选择音色库并搜索。" },
            { "Click a preset to load it.", "点击预设即可载入。" } },
          {} },
    };
}

const Text heading { "A quick tour", "快速导览" };
const Text headingNote { "Press Skip to start editing.", "点击“跳过”开始编辑。" };
const Text clickTag { "Click", "点击" };
const Text dragTag { "Drag", "拖动" };

void fillVeil (Graphics& g, Rectangle<float> area)
{
    const Rectangle<float> zones[] = { drumStrip,  menuButton, presetTable,
                                       chainStrip, effectList, parameterPanel };
    Path outside;
    outside.setUsingNonZeroWinding (false);
    outside.addRectangle (area);
    for (const auto& zone : zones)
        outside.addRoundedRectangle (zone, 6.0f);
    g.setColour (juce::Colours::black.withAlpha (outerVeil));
    g.fillPath (outside);

    for (const auto& zone : zones)
    {
        g.setColour (juce::Colours::black.withAlpha (innerVeil));
        g.fillRoundedRectangle (zone, 6.0f);
        g.setColour (Colour (ArtLook::gold).withAlpha (0.85f));
        g.drawRoundedRectangle (zone.reduced (0.75f), 6.0f, 1.5f);
    }
}

/** A small triangle from the box's edge nearest the spot to the spot. */
Path tailOf (Rectangle<float> box, Point<float> spot)
{
    const auto base = juce::jlimit (box.getX() + 16.0f, box.getRight() - 16.0f, spot.x);
    const bool above = spot.y < box.getY();
    const auto edge = above ? box.getY() : box.getBottom();
    Path tail;
    tail.addTriangle (base - 8.0f, edge, base + 8.0f, edge, spot.x, spot.y);
    return tail;
}

constexpr float padX = 11.0f, padTop = 8.0f, padBottom = 10.0f, titleHeight = 19.0f, titleGap = 4.0f;
constexpr float bodyHeight = 13.0f, lineGap = 3.0f;

juce::StringArray bodyOf (const Callout& callout, bool chinese)
{
    juce::StringArray paragraphs;
    for (const auto& line : callout.lines)
        paragraphs.add (line.in (chinese));
    return paragraphs;
}

float paragraphGapOf (const Callout& callout)
{
    return callout.lines.size() > 1 ? 3.0f : 0.0f;
}

/** The box grown to hold its title and text, measured by drawing the text once off screen. */
Rectangle<float> boxOf (const ArtLook& look, const Callout& callout, bool chinese)
{
    juce::Image scratch (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    Graphics measure (scratch);
    const auto textWidth = callout.box.getWidth() - 2.0f * padX;
    const auto used =
        look.drawParagraphs (measure, bodyOf (callout, chinese), { 0.0f, 0.0f, textWidth, 1000.0f },
                             bodyHeight, lineGap, paragraphGapOf (callout), juce::Colours::white);
    // drawParagraphs counts a line's spacing and a paragraph's gap after the last line too.
    const auto body = used - lineGap - paragraphGapOf (callout) - look.font (bodyHeight, false).getAscent();
    return callout.box.withHeight (std::ceil (padTop + titleHeight + titleGap + body + padBottom));
}

void drawCallout (const ArtLook& look, Graphics& g, const Callout& callout, bool chinese)
{
    const auto box = boxOf (look, callout, chinese);
    const Colour body (0xf21e1e21);
    const Colour rim = Colour (ArtLook::gold).withAlpha (0.9f);

    Path shape;
    shape.addRoundedRectangle (box, 7.0f);
    if (callout.pointsAt.has_value())
        shape.addPath (tailOf (box, *callout.pointsAt));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillPath (shape, juce::AffineTransform::translation (0.0f, 2.0f));
    g.setColour (body);
    g.fillPath (shape);
    g.setColour (rim);
    g.drawRoundedRectangle (box.reduced (0.5f), 7.0f, 1.0f);
    if (callout.pointsAt.has_value())
        g.fillPath (tailOf (box, *callout.pointsAt));

    auto inner = box.reduced (padX, 0.0f).withTrimmedTop (padTop);
    look.drawCaption (g, callout.title.in (chinese), inner.removeFromTop (titleHeight), 15.0f, true,
                      Colour (ArtLook::gold), juce::Justification::centredLeft);
    inner.removeFromTop (titleGap);
    look.drawParagraphs (g, bodyOf (callout, chinese), inner, bodyHeight, lineGap, paragraphGapOf (callout),
                         juce::Colours::white.withAlpha (0.94f));
}

/** A small gold tag with dark text, centred on a spot. */
void drawTag (const ArtLook& look, Graphics& g, const juce::String& text, Point<float> centre)
{
    const auto width = look.font (12.0f, true).getStringWidthFloat (text) + 16.0f;
    const auto tag = Rectangle<float> (width, 20.0f).withCentre (centre);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (tag.translated (0.0f, 1.5f), 10.0f);
    g.setColour (Colour (ArtLook::gold));
    g.fillRoundedRectangle (tag, 10.0f);
    look.drawCaption (g, text, tag, 12.0f, true, Colour (0xff1e1e21));
}

void drawArrowHead (Graphics& g, Point<float> tip, float angle)
{
    Path head;
    head.addTriangle (0.0f, 0.0f, -11.0f, -6.0f, -11.0f, 6.0f);
    g.fillPath (head, juce::AffineTransform::rotation (angle).translated (tip));
}

void drawChainHints (const ArtLook& look, Graphics& g, bool chinese)
{
    const Colour accent (ArtLook::gold);

    // The first cell's power icon, ringed, with its tag beside the ring.
    const auto ring =
        Rectangle<float> (2.0f * powerRingRadius, 2.0f * powerRingRadius).withCentre (firstPowerIcon);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (ring, 4.0f);
    g.setColour (accent);
    g.drawEllipse (ring, 2.0f);
    drawTag (look, g, clickTag.in (chinese), { ring.getRight() + 26.0f, ring.getBottom() + 1.0f });

    // A module dragged two places along the chain, over the icons.
    Path arc;
    const auto lift = 34.0f;
    arc.startNewSubPath (dragFrom);
    arc.cubicTo (dragFrom.translated (40.0f, -lift), dragTo.translated (-40.0f, -lift), dragTo);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (arc,
                  juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (accent);
    g.strokePath (arc,
                  juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillEllipse (Rectangle<float> (9.0f, 9.0f).withCentre (dragFrom));
    drawArrowHead (g, dragTo.translated (2.0f, 2.0f), juce::MathConstants<float>::pi * 0.30f);
    drawTag (look, g, dragTag.in (chinese), { (dragFrom.x + dragTo.x) * 0.5f, dragFrom.y - lift - 2.0f });
}

void drawHeading (const ArtLook& look, Graphics& g, bool chinese)
{
    // Above Skip and below the panel's last row at both sizes: Skip keeps its place in pixels from the
    // bottom edge while the picture shrinks.
    const Rectangle<float> band { 392.0f, 494.0f, 216.0f, 44.0f };
    g.setColour (Colour (0xe61e1e21));
    g.fillRoundedRectangle (band, 8.0f);
    look.drawCaption (g, heading.in (chinese), band.withHeight (24.0f).translated (0.0f, 3.0f), 20.0f, true,
                      juce::Colours::white);
    look.drawCaption (g, headingNote.in (chinese),
                      band.withTrimmedTop (26.0f).reduced (8.0f, 0.0f).withHeight (15.0f), 12.5f, false,
                      Colour (0xffcfcfcf));
}

void drawTips (const ArtLook& look, Graphics& g, Rectangle<float> area, bool chinese)
{
    fillVeil (g, area);
    drawChainHints (look, g, chinese);
    for (const auto& callout : callouts())
        drawCallout (look, g, callout, chinese);
    drawHeading (look, g, chinese);
}
} // namespace

void Artwork::addTips (ArtRegistry& registry, const ArtLook& look)
{
    for (const bool chinese : { false, true })
        registry.add (chinese ? "tips_cn.png" : "tips.png", ArtPlace::background, tipsWidth, tipsHeight,
                      [&look, chinese] (Graphics& g, Rectangle<float> area)
                      { drawTips (look, g, area, chinese); });
}
