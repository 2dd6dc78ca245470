/*
 * Answers JUCE's requests for the fonts, layout and painting of flat controls. Menu items and
 * group frames are forwarded to static functions that take the look or the component as an
 * argument, so another look can draw them identically without deriving from this one. Font heights
 * are given at scale 1 and converted by scaledFont, while arrow sizes and corner radii are fixed
 * pixel figures. The class adds no data of its own: colours are constants or are looked up on the
 * look or component passed in.
 */
#include "controls/NoBordsLookAndFeel.h"

#include "controls/ControlSupport.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"

namespace
{
juce::Font scaledFont (double heightAtScaleOne)
{
    return juce::Font ((float) ControlSupport::scaled (heightAtScaleOne));
}

// The outline has the fill's colour and is inset by half a pixel, so its one-pixel stroke ends
// exactly at the box's edge. The lower limit of 0 keeps an empty box from giving a negative size.
void fillBox (juce::Graphics& g, int width, int height)
{
    g.setColour (juce::Colour (NoBordsLookAndFeel::boxColour));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0),
                            3.0f, 1.0f);
}
} // namespace

NoBordsLookAndFeel::NoBordsLookAndFeel() = default;
NoBordsLookAndFeel::~NoBordsLookAndFeel() = default;

juce::Font NoBordsLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return scaledFont (14.0);
}

// Empty on purpose, like the outline below: the inherited versions would paint, whereas here
// whatever lies behind the field shows through.
void NoBordsLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) {}

void NoBordsLookAndFeel::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) {}

void NoBordsLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (juce::Colour (menuBackgroundColour));
}

// The tick flag, icon and custom text colour are ignored, so a ticked item looks like any other.
void NoBordsLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted, bool,
                                            bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText, const juce::Drawable*,
                                            const juce::Colour*)
{
    drawFlatMenuItem (*this, g, area, isSeparator, isActive, isHighlighted, hasSubMenu, text, shortcutKeyText,
                      juce::Colour (menuHighlightColour));
}

void NoBordsLookAndFeel::drawFlatMenuItem (juce::LookAndFeel& look, juce::Graphics& g,
                                           const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                           bool isHighlighted, bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText, juce::Colour highlight)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Skips to the middle row for the one-pixel line: in an area 9 high, 4 rows are skipped
        // and 4 remain below it.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (look.findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    // A disabled item under the mouse gets no highlight; it takes the other branch and its
    // half-alpha white.
    if (isHighlighted && isActive)
    {
        g.setColour (highlight);
        g.fillRect (r);
        g.setColour (look.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (juce::Colour (SharedKeys::opaqueWhite).withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin is a twentieth of the item's width, at most 5: an item 60 wide loses 3
    // pixels on each side, one of 100 or more loses 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    const auto font = flatMenuFont();
    g.setFont (font);

    ControlSupport::drawMenuItemLabel (g, r, font, hasSubMenu, text, shortcutKeyText);
}

juce::Font NoBordsLookAndFeel::flatMenuFont()
{
    return scaledFont (16.0);
}

// JUCE measures menu items with this font, so it must stay the one drawFlatMenuItem paints with,
// or the menu's width would no longer fit its texts.
juce::Font NoBordsLookAndFeel::getPopupMenuFont()
{
    return flatMenuFont();
}

int NoBordsLookAndFeel::getDefaultMenuBarHeight()
{
    return 200;
}

juce::Rectangle<int> NoBordsLookAndFeel::dropDownArrowArea (int width, int height)
{
    // A box of 100 by 24 puts the 11 by 6 picture at x 80, y 9, which leaves 9 pixels free on its
    // right.
    return { width - 20, (height - 6) / 2, 11, 6 };
}

bool NoBordsLookAndFeel::showsDropDownArrow (const juce::ComboBox& box)
{
    return box.isEnabled();
}

// The pressed state and the button rectangle JUCE passes are ignored: the box looks the same while
// held down, and the arrow's place depends only on the box's size.
void NoBordsLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    fillBox (g, width, height);
    if (showsDropDownArrow (box))
        ControlSupport::drawStretched (g, ControlSupport::embeddedImage ("btn_drop_down_png"),
                                       dropDownArrowArea (width, height));
}

juce::Font NoBordsLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return scaledFont (15.0);
}

void NoBordsLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text gets 70 percent of the width, rounded down, and the rest is left for the arrow: in
    // a box 100 wide the label ends at 71 and the arrow starts at 80.
    label.setBounds (1, 1, (int) ((double) box.getWidth() * 0.7), box.getHeight() - 2);
    label.setFont (scaledFont (15.0));
    // Never squeezed narrower: a long name ends in an ellipsis at the same size as a short one.
    label.setMinimumHorizontalScale (1.0f);
}

juce::Font NoBordsLookAndFeel::getLabelFont (juce::Label&)
{
    return scaledFont (15.0);
}

juce::Label* NoBordsLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The inherited call creates the label and the slider takes ownership of it. Colours set on
    // the label itself win over those of any look it uses later.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // Zero alpha hides the outline, both at rest and while a value is being typed.
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::Label::textColourId, juce::Colour (SharedKeys::opaqueWhite));
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0xff000000));
    return label;
}

juce::Button* NoBordsLookAndFeel::createFilenameComponentBrowseButton (const juce::String&)
{
    auto* button = new juce::ImageButton();
    const auto none = juce::Colours::transparentBlack;
    // The picture adapts to the button, not the button to the picture, because
    // layoutFilenameComponent sets the size. It keeps its proportions and is drawn at 0.8 opacity
    // until the mouse is over it.
    button->setImages (false, true, true, loadButtonImageNormal ("File"), 0.8f, none,
                       loadButtonImageOver ("File"), 1.0f, none, loadButtonImageClicked ("File"), 1.0f, none);
    return button;
}

void NoBordsLookAndFeel::layoutFilenameComponent (juce::FilenameComponent& component,
                                                  juce::ComboBox* filenameBox, juce::Button* browseButton)
{
    // The browse button is a square as high as the component, at the right end: 200 by 24 gives a
    // name box 176 wide and a 24-pixel button at x 176. A null child is skipped.
    const auto w = component.getWidth();
    const auto h = component.getHeight();
    if (filenameBox != nullptr)
        filenameBox->setBounds (0, 0, w - h, h);
    if (browseButton != nullptr)
        browseButton->setBounds (w - h, 0, h, h);
}

void NoBordsLookAndFeel::drawGroupComponentOutline (juce::Graphics& g, int width, int height,
                                                    const juce::String& text,
                                                    const juce::Justification& position,
                                                    juce::GroupComponent& group)
{
    drawFlatGroupOutline (g, width, height, text, position, group);
}

void NoBordsLookAndFeel::drawFlatGroupOutline (juce::Graphics& g, int width, int height,
                                               const juce::String& text, const juce::Justification& position,
                                               juce::GroupComponent& group)
{
    constexpr float titleBoxHeight = 15.0f;
    constexpr float indent = 3.0f;
    constexpr float textEdgeGap = 4.0f;

    const auto font = scaledFont (16.0);
    const auto x = indent;
    // The top edge is lowered to the font's ascent less 3, so that it runs level with the title
    // and the title sits in a gap in the line.
    const auto y = font.getAscent() - 3.0f;
    const auto w = juce::jmax (0.0f, (float) width - x * 2.0f);
    const auto h = juce::jmax (0.0f, (float) height - y - indent);
    // The corner radius is 5, but at most half of either side, so opposite arcs in a tiny frame
    // meet instead of overlapping.
    const auto cs = juce::jmin (5.0f, w * 0.5f, h * 0.5f);
    const auto cs2 = 2.0f * cs;

    // The gap is the text plus 4 pixels at each end, limited to the straight part of the top edge.
    // In a group 200 wide, w is 194 and the limit 176, so a 60-pixel title gets 68.
    const auto textWidth = text.isEmpty()
                               ? 0.0f
                               : juce::jlimit (0.0f, juce::jmax (0.0f, w - cs2 - textEdgeGap * 2.0f),
                                               (float) font.getStringWidth (text) + textEdgeGap * 2.0f);
    // Offset of the gap from the frame's left edge; left is the default and vertical flags play no
    // part. With w 194 and a gap of 68 it is 9 at the left, 63 centred and 117 at the right.
    auto textX = cs + textEdgeGap;
    if (position.testFlags (juce::Justification::horizontallyCentred))
        textX = cs + (w - cs2 - textWidth) * 0.5f;
    else if (position.testFlags (juce::Justification::right))
        textX = w - cs - textWidth - textEdgeGap;

    juce::Path outline;
    // The path starts at the gap's right end and runs clockwise round to its left end.
    outline.startNewSubPath (x + textX + textWidth, y);
    outline.lineTo (x + w - cs, y);
    // JUCE counts arc angles clockwise from twelve o'clock, so 0 to half pi is the top right
    // corner. Each arc continues the current line rather than starting a new one.
    outline.addArc (x + w - cs2, y, cs2, cs2, 0.0f, juce::MathConstants<float>::halfPi);
    outline.lineTo (x + w, y + h - cs);
    outline.addArc (x + w - cs2, y + h - cs2, cs2, cs2, juce::MathConstants<float>::halfPi,
                    juce::MathConstants<float>::pi);
    outline.lineTo (x + cs, y + h);
    outline.addArc (x, y + h - cs2, cs2, cs2, juce::MathConstants<float>::pi,
                    juce::MathConstants<float>::pi * 1.5f);
    outline.lineTo (x, y + cs);
    outline.addArc (x, y, cs2, cs2, juce::MathConstants<float>::pi * 1.5f, juce::MathConstants<float>::twoPi);
    outline.lineTo (x + textX, y);
    // Without a title both ends meet and are joined. With one, closing the path would draw a line
    // through the text.
    if (text.isEmpty())
        outline.closeSubPath();

    const auto alpha = group.isEnabled() ? 1.0f : 0.5f;
    g.setColour (group.findColour (juce::GroupComponent::outlineColourId).withMultipliedAlpha (alpha));
    g.strokePath (outline, juce::PathStrokeType (2.0f));

    g.setColour (group.findColour (juce::GroupComponent::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);
    // A title cut to the limit above ends in an ellipsis.
    g.drawText (text, juce::roundToInt (x + textX), 0, juce::roundToInt (textWidth), (int) titleBoxHeight,
                juce::Justification::centred, true);
}
