/*
 * Paints buttons, sliders, toggles, cards and text with JUCE graphics, and supplies the outlines
 * of a few symbols. The painting methods work in layers, so the order of their calls matters:
 * shadows and fills come first, rims and highlights last. Text goes through font(), which picks
 * one of the two typefaces given to the constructor; captions are placed by their measured ink,
 * paragraphs by baseline after wrapping. The methods leave their last colour or gradient set on
 * the Graphics object, so a caller must set its own before drawing on.
 */
#include "ArtLook.h"

ArtLook::ArtLook (juce::Typeface::Ptr regularFace, juce::Typeface::Ptr boldFace)
    : regular (std::move (regularFace))
    , bold (std::move (boldFace))
{
    // The arguments have been moved from, so the check looks at the members. It acts in debug
    // builds only; font() picks a face without testing it.
    jassert (regular != nullptr && bold != nullptr);
}

juce::Font ArtLook::font (float height, bool isBold) const
{
    return juce::Font (isBold ? bold : regular).withHeight (height);
}

void ArtLook::fillButton (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour base,
                          bool pressed) const
{
    // Released, the face runs from light at the top to dark at the bottom. Pressed, it is darkest
    // at the top, which makes it look sunken.
    const auto top = pressed ? base.darker (0.15f) : base.brighter (0.10f);
    const auto bottom = pressed ? base.darker (0.05f) : base.darker (0.12f);
    g.setGradientFill (juce::ColourGradient::vertical (top, bottom, area));
    g.fillRoundedRectangle (area, corner);

    // Light along the upper edge, a dark rim round the outside.
    g.setColour (juce::Colours::white.withAlpha (pressed ? 0.04f : 0.10f));
    // Starts and ends one corner radius in, clear of the rounded corners, and one pixel down,
    // clear of the rim drawn next.
    g.fillRect (juce::Rectangle<float> (area.getX() + corner, area.getY() + 1.0f,
                                        area.getWidth() - 2.0f * corner, 1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // Half a pixel in, a stroke one pixel wide falls wholly inside the area.
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
}

// Lays the text out at the origin, measures its ink, shrinks it once if it is too wide, then moves
// the glyphs into place. Just the left and right flags of the justification count: with neither
// the text is centred across, and vertically it is centred in every case.
void ArtLook::drawCaption (juce::Graphics& g, const juce::String& caption, juce::Rectangle<float> area,
                           float height, bool isBold, juce::Colour colour,
                           juce::Justification justification) const
{
    bool hasIdeographs = false;
    // One such character is enough to enlarge the whole caption. The range takes in CJK text and
    // full-width punctuation, but also anything higher, such as emoji.
    for (auto c : caption)
        hasIdeographs = hasIdeographs || c >= 0x2e80;
    // Ideographs look smaller than Latin capitals of the same height.
    if (hasIdeographs)
        height += 1.0f;

    auto captionFont = font (height, isBold);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (captionFont, caption, 0.0f, 0.0f);

    // Shrink a caption that would not fit, rather than cut it.
    const auto inkWidth = glyphs.getBoundingBox (0, -1, true).getWidth();
    // Width grows nearly in step with height, so one correction will do: ink of 120 in an area of
    // 90 takes a height of 16 down to 12. The second test keeps a caption without ink out of the
    // division.
    if (inkWidth > area.getWidth() && inkWidth > 0.0f)
    {
        captionFont = font (height * area.getWidth() / inkWidth, isBold);
        glyphs.clear();
        glyphs.addLineOfText (captionFont, caption, 0.0f, 0.0f);
    }

    const auto ink = glyphs.getBoundingBox (0, -1, true);
    const auto inkTop = ink.getY();
    // Latin text is centred between the top of its ink and the baseline, so that a descender does
    // not push the word up. With ink from -10 to 3 and the centre at 20, the baseline lands at 25.
    const auto inkBottom = hasIdeographs ? ink.getBottom() : 0.0f; // baseline at 0
    const auto y = area.getCentreY() - (inkTop + inkBottom) * 0.5f;

    // Taking off the ink's own offset puts the visible edge of the text, not its starting point,
    // at the edge of the area.
    float x = area.getCentreX() - ink.getCentreX();
    if (justification.testFlags (juce::Justification::left))
        x = area.getX() - ink.getX();
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - ink.getRight();

    g.setColour (colour);
    // The glyphs were laid out at 0, 0, so x and y serve directly as the shift; -1 takes in all of
    // them.
    glyphs.moveRangeOfGlyphs (0, -1, x, y);
    glyphs.draw (g);
}

namespace
{
// Uses the same limit as drawCaption, so change both together. Full-width punctuation passes as
// well, which is why wrapLines asks isClosingMark separately.
bool isIdeographic (juce::juce_wchar c)
{
    return c >= 0x2e80;
}

// Punctuation that must not begin a line.
bool isClosingMark (juce::juce_wchar c)
{
    // The wide marks are written as UTF-8 escapes, and CharPointer_UTF8 tells JUCE to read them as
    // such; a plain char string is expected to be ASCII.
    return juce::String (
               juce::CharPointer_UTF8 ("\xef\xbc\x8c\xe3\x80\x82\xe3\x80\x81\xef\xbc\x9b\xef\xbc\x9a"
                                       "\xef\xbc\x9f\xef\xbc\x81\xef\xbc\x89\xe3\x80\x8b,.;:?!)"))
        .containsChar (c);
}

// Greedy line breaking: at blanks, and between ideographs as Chinese text is set.
juce::StringArray wrapLines (const juce::String& text, const juce::Font& font, float width)
{
    juce::StringArray lines;
    juce::String line;
    int lastBreak = -1; // index in line after which it may be broken
    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        const auto candidate = line + juce::String::charToString (c);
        // The first character of a line is taken whatever its width, so even a tiny width makes
        // progress. Blanks never force a break, since they are trimmed from the end of a line.
        if (line.isNotEmpty() && font.getStringWidthFloat (candidate.trimEnd()) > width && c != ' ')
        {
            const bool breakHere =
                (isIdeographic (c) || isIdeographic (line.getLastCharacter())) && ! isClosingMark (c);
            // If no break is allowed right before c, go back to the last one noted. With none
            // noted the cut is -1, and the word runs on past the width unsplit.
            const int cut = breakHere ? line.length() : lastBreak;
            if (cut > 0)
            {
                // With "ab cd" in line and a break noted at 3, an overflowing 'e' adds "ab" to the
                // result and carries "cd" over, to which the 'e' is then joined.
                lines.add (line.substring (0, cut).trimEnd());
                line = line.substring (cut).trimStart();
                // The index referred to the line before the cut and means nothing in the new one.
                lastBreak = -1;
            }
        }
        line += juce::String::charToString (c);
        // Noted after c has been added, so the break falls behind it. An ideograph followed by a
        // closing mark gives no break, as the mark would then begin the next line.
        if (c == ' ' || (isIdeographic (c) && i + 1 < text.length() && ! isClosingMark (text[i + 1])))
            lastBreak = line.length();
    }
    // An empty text leaves line empty and so yields no lines at all.
    if (line.isNotEmpty())
        lines.add (line.trimEnd());
    return lines;
}
} // namespace

// Returns the height used, measured from the top of the area. It includes the first ascent and the
// spacing and gap after the last line: two paragraphs of one line each at height 14, spacing 4 and
// gap 6 return the ascent plus 48. The bottom of the area is not looked at, so a caller must
// compare the result with the room it has.
float ArtLook::drawParagraphs (juce::Graphics& g, const juce::StringArray& paragraphs,
                               juce::Rectangle<float> area, float height, float lineSpacing,
                               float paragraphGap, juce::Colour colour) const
{
    g.setColour (colour);
    const auto bodyFont = font (height, false);
    g.setFont (bodyFont);
    float y = area.getY() + bodyFont.getAscent();
    for (const auto& paragraph : paragraphs)
    {
        for (const auto& line : wrapLines (paragraph, bodyFont, area.getWidth()))
        {
            // Only the drawn position is rounded; y stays a fraction, so rounding errors do not
            // add up over many lines.
            g.drawSingleLineText (line, juce::roundToInt (area.getX()), juce::roundToInt (y));
            y += height + lineSpacing;
        }
        // An empty paragraph has no lines, so it adds just this gap.
        y += paragraphGap;
    }
    return y - area.getY();
}

void ArtLook::fillBand (juce::Graphics& g, juce::Rectangle<float> band, juce::Colour base) const
{
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.25f), base.darker (0.2f), band));
    g.fillRect (band);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.fillRect (band.withHeight (1.0f));
}

void ArtLook::fillGroove (juce::Graphics& g, juce::Rectangle<float> area, float corner) const
{
    g.setColour (juce::Colour (groove));
    g.fillRoundedRectangle (area, corner);
    // Shade inside the upper edge and a faint light below the lower one: the groove looks cut in.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.5f), area.getY(),
                                                       juce::Colours::transparentBlack,
                                                       area.getY() + juce::jmin (4.0f, area.getHeight())));
    // The shade fades out within 4 pixels, or sooner in a lower groove. Below that the gradient
    // stays transparent, so the whole shape can be filled and the rounded corners are kept.
    g.fillRoundedRectangle (area, corner);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // This line lies one pixel outside the area, so the groove needs that much room around it.
    g.drawRoundedRectangle (area.expanded (0.5f), corner + 0.5f, 1.0f);
}

// The flag sets the direction of the grip line, not of travel: true draws it upright, 2 pixels
// wide and 60% of the height; false lays it across. The shadow reaches one pixel below the area.
void ArtLook::fillCap (juce::Graphics& g, juce::Rectangle<float> area, float corner, bool vertical,
                       juce::Colour grip) const
{
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // Drawn first, so that the cap then covers all of the shadow but its lowest edge.
    g.fillRoundedRectangle (area.translated (0.0f, 1.0f), corner);
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xfff2f2f2), juce::Colour (0xffb4b4b8), area));
    g.fillRoundedRectangle (area, corner);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);

    g.setColour (grip);
    const auto centre = area.getCentre();
    if (vertical)
        g.fillRect (juce::Rectangle<float> (2.0f, area.getHeight() * 0.6f).withCentre (centre));
    else
        g.fillRect (juce::Rectangle<float> (area.getWidth() * 0.6f, 2.0f).withCentre (centre));
}

void ArtLook::drawToggle (juce::Graphics& g, juce::Rectangle<float> area, bool on, juce::Colour accent) const
{
    const auto pill = area.reduced (1.0f);
    // Half the height as corner radius turns both ends into half circles.
    const auto radius = pill.getHeight() * 0.5f;
    if (on)
        g.setGradientFill (
            juce::ColourGradient::vertical (accent.brighter (0.15f), accent.darker (0.25f), pill));
    else
        g.setColour (juce::Colour (0xff353538));
    g.fillRoundedRectangle (pill, radius);
    g.setColour (on ? accent.darker (0.6f) : juce::Colours::black.withAlpha (0.55f));
    g.drawRoundedRectangle (pill.reduced (0.5f), radius - 0.5f, 1.0f);

    // An area of 40 by 22 gives a pill of 38 by 20 and a knob of 16. Its centre sits one radius,
    // 10, from the right end when on and from the left when off, which leaves a margin of 2 all
    // round.
    const auto knobSize = pill.getHeight() - 4.0f;
    auto knob = juce::Rectangle<float> (knobSize, knobSize);
    knob.setCentre (on ? pill.getRight() - radius : pill.getX() + radius, pill.getCentreY());
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillEllipse (knob.translated (0.0f, 1.0f));
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xfff7f7f7), juce::Colour (0xffc4c4c8), knob));
    g.fillEllipse (knob);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.drawEllipse (knob.reduced (0.5f), 1.0f);
}

void ArtLook::drawCheckBox (juce::Graphics& g, juce::Rectangle<float> area, bool ticked,
                            juce::Colour accent) const
{
    const auto box = area.reduced (1.0f);
    // The lower limits keep small boxes readable: at a width of 10 the corner would be 1.8 and
    // becomes 2, and the tick's stroke goes from 1.3 to 1.6.
    const auto corner = juce::jmax (2.0f, box.getWidth() * 0.18f);
    if (ticked)
    {
        g.setGradientFill (
            juce::ColourGradient::vertical (accent.brighter (0.1f), accent.darker (0.2f), box));
        g.fillRoundedRectangle (box, corner);
        // The tick lies on the accent colour, so its own colour has to follow from how bright that
        // is.
        g.setColour (inkOn (accent));
        strokeLine (g, tick (box.reduced (box.getWidth() * 0.22f)),
                    juce::jmax (1.6f, box.getWidth() * 0.13f));
    }
    else
    {
        g.setColour (juce::Colour (groove));
        g.fillRoundedRectangle (box, corner);
        g.setColour (juce::Colour (0xff77777c));
        g.drawRoundedRectangle (box.reduced (0.5f), corner, 1.0f);
    }
}

juce::Path ArtLook::powerSymbol (juce::Rectangle<float> area)
{
    // A square on the shorter side keeps the ring a circle in an oblong area.
    const auto box = area.withSizeKeepingCentre (juce::jmin (area.getWidth(), area.getHeight()),
                                                 juce::jmin (area.getWidth(), area.getHeight()));
    const auto gap = juce::MathConstants<float>::pi * 0.22f;
    juce::Path path;
    // JUCE measures these angles clockwise from the top, so running from gap to a full turn less
    // gap leaves an opening of about 40 degrees on each side of the top.
    path.addCentredArc (box.getCentreX(), box.getCentreY(), box.getWidth() * 0.5f, box.getHeight() * 0.5f,
                        0.0f, gap, juce::MathConstants<float>::twoPi - gap, true);
    // The bar begins above the ring, 12% of the box height outside it, so the symbol needs spare
    // room at the top.
    path.startNewSubPath (box.getCentreX(), box.getY() - box.getHeight() * 0.12f);
    path.lineTo (box.getCentreX(), box.getCentreY());
    return path;
}

// Direction 0 points down, 1 points left and any other value points right. The path is left open,
// to be stroked and not filled.
juce::Path ArtLook::chevron (juce::Rectangle<float> area, int direction)
{
    juce::Path path;
    if (direction == 0)
    {
        path.startNewSubPath (area.getTopLeft());
        path.lineTo (area.getCentreX(), area.getBottom());
        path.lineTo (area.getTopRight());
    }
    else if (direction == 1)
    {
        path.startNewSubPath (area.getTopRight());
        path.lineTo (area.getX(), area.getCentreY());
        path.lineTo (area.getBottomRight());
    }
    else
    {
        path.startNewSubPath (area.getTopLeft());
        path.lineTo (area.getRight(), area.getCentreY());
        path.lineTo (area.getBottomLeft());
    }
    return path;
}

juce::Path ArtLook::tick (juce::Rectangle<float> area)
{
    juce::Path path;
    path.startNewSubPath (area.getX(), area.getY() + area.getHeight() * 0.55f);
    path.lineTo (area.getX() + area.getWidth() * 0.38f, area.getBottom() - area.getHeight() * 0.08f);
    path.lineTo (area.getRight(), area.getY() + area.getHeight() * 0.1f);
    return path;
}

// A closed outline that can be filled. The tab covers the left 38% of the width and slopes down to
// the body by 48%; for a height of 25 the tab's top is at 3 and the body's at 7. The strip above
// the tab stays empty.
juce::Path ArtLook::folder (juce::Rectangle<float> area)
{
    const auto w = area.getWidth();
    const auto h = area.getHeight();
    const auto x = area.getX();
    const auto y = area.getY();
    juce::Path path;
    path.startNewSubPath (x, y + h * 0.12f);
    path.lineTo (x + w * 0.38f, y + h * 0.12f);
    path.lineTo (x + w * 0.48f, y + h * 0.28f);
    path.lineTo (x + w, y + h * 0.28f);
    path.lineTo (x + w, y + h);
    path.lineTo (x, y + h);
    path.closeSubPath();
    return path;
}

juce::Colour ArtLook::inkOn (juce::Colour fill)
{
    // Perceived brightness weighs the channels unequally: pure blue counts as dark and gets white,
    // while yellow gets the near black.
    return fill.getPerceivedBrightness() > 0.62f ? juce::Colour (0xff1c1c1c) : juce::Colours::white;
}

// Round caps reach half the stroke width past the ends of the path, so the path needs to be inset
// by that much to stay inside a box.
void ArtLook::strokeLine (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path,
                  juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void ArtLook::drawStompSwitch (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    const auto ring = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    g.setColour (juce::Colour (groove));
    g.fillEllipse (ring);
    // All rings scale with the radius: for 50 the cap has a radius of 39 and the inner highlight
    // one of 30.
    const auto cap = ring.reduced (radius * 0.22f);
    // The gradient runs in a straight line from top left to bottom right, so the light seems to
    // come from the upper left.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd2d2d6), cap.getX(), cap.getY(),
                                             juce::Colour (0xff6e6e74), cap.getRight(), cap.getBottom(),
                                             false));
    g.fillEllipse (cap);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (cap, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawEllipse (cap.reduced (radius * 0.18f), 0.8f);
}

void ArtLook::fillCard (juce::Graphics& g, juce::Rectangle<float> card)
{
    g.setGradientFill (
        juce::ColourGradient::vertical (juce::Colour (0xff2a2a2e), juce::Colour (0xff232326), card));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (juce::Colour (control));
    g.drawRoundedRectangle (card.reduced (0.5f), 8.0f, 1.0f);
}

void ArtLook::drawSectionTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> line,
                                float height) const
{
    g.setColour (juce::Colour (gold));
    // Centring a bar 3 wide at 1.5 puts its left edge exactly on that of the line. The rounded
    // height keeps it to whole pixels.
    g.fillRoundedRectangle (juce::Rectangle<float> (3.0f, std::round (height))
                                .withCentre ({ line.getX() + 1.5f, line.getCentreY() }),
                            1.5f);
    // The 9 pixels are the bar's 3 and a gap of 6. A title too long for the rest is shrunk by
    // drawCaption.
    drawCaption (g, title, line.withTrimmedLeft (9.0f), height, true, juce::Colours::white,
                 juce::Justification::centredLeft);
}
