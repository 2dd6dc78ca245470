/*
 * Paints sliders from images, labels as centred white text, and sets up the value box of a slider.
 * drawLinearSlider picks a branch by slider style, gets image names and rectangles from
 * horizontalParts or verticalParts, and then paints them back to front. Those helpers and
 * levelFraction are static and touch no state, so the geometry can be worked out without a
 * Graphics. The horizontal branch places its parts by the pixel position JUCE passes in; the
 * vertical one ignores that position and works from the slider's value.
 */
#include "controls/VolumnLookAndFeel.h"

#include "controls/ControlSupport.h"
#include "foundation/SharedKeys.h"

namespace
{
juce::Font labelFont()
{
    return juce::Font ((float) ControlSupport::scaled (14.0));
}
} // namespace

VolumnLookAndFeel::VolumnLookAndFeel() = default;
VolumnLookAndFeel::~VolumnLookAndFeel() = default;

// The base class builds the label and this method only restyles it. The Slider that asked for the
// box takes ownership of the returned pointer.
juce::Label* VolumnLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // An alpha of 00 makes both outlines invisible, at rest and while editing.
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (editingColour));
    label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::Label::textColourId, juce::Colour (SharedKeys::opaqueWhite));
    label->setFont (labelFont());
    return label;
}

// Replaces the base drawing entirely: the label's own colour, font and justification have no
// effect here, and no background or outline is painted. Text too wide for the bounds ends in an
// ellipsis.
void VolumnLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (juce::Colour (SharedKeys::opaqueWhite));
    g.setFont (labelFont());
    g.drawText (label.getText(), label.getLocalBounds(), juce::Justification::centred, true);
}

VolumnLookAndFeel::HorizontalParts VolumnLookAndFeel::horizontalParts (int x, int y, int width, int height,
                                                                       float sliderPos,
                                                                       const juce::String& moduleName)
{
    HorizontalParts parts;
    const auto ofModule = moduleName.isNotEmpty();
    parts.track = ofModule ? "home_slider_bg_ctrl_png" : "settings_slider_bg_1_png";
    parts.fill = ofModule ? "home_slider_" + moduleName.toLowerCase() + "_png"
                          : juce::String ("settings_slider_2_png");
    parts.thumb = ofModule ? "home_slider_ctrl_png" : "home_slider_volbpm_png";

    // With y 0 and height 40 the bar starts at 0 + 10 + 1 = 11 and is 20 high. With x 10 and
    // sliderPos 100 the fill is 90 wide, and the 40 by 40 thumb starts at 80, which centres it on
    // the slider position.
    const auto barTop = y + height / 4 + 1;
    parts.trackArea = { x, barTop, width, height / 2 };
    parts.fillArea = { x, barTop, (int) (sliderPos - (float) x), height / 2 };
    parts.thumbArea = { (int) (sliderPos - (float) (height / 2)), y, height, height };
    return parts;
}

VolumnLookAndFeel::VerticalParts VolumnLookAndFeel::verticalParts (int x, int y, int width, int height,
                                                                   float level, bool hoveredOrPressed)
{
    VerticalParts parts;
    parts.background = "Background/bg_sliders_vertical.png";
    parts.thumb =
        hoveredOrPressed ? "ButtonImage/volumn_Sliders_click.png" : "ButtonImage/volumn_Sliders_nor.png";

    // The y axis grows downwards, so the level is measured up from the bottom edge. With y 0,
    // height 100 and level 0.25 the filled part runs from 75 to 100, and the 10 high thumb starts
    // at 70, centred on the top of the fill.
    const auto w = (float) width;
    const auto h = (float) height;
    parts.backgroundArea = { (int) (w * 0.5f - 5.0f), y, 10, height };
    parts.levelArea = { (float) x + w * 0.5f - 5.0f, (float) y + h - h * level, 10.0f, h * level };
    parts.thumbArea = { (int) (w * 0.5f - 8.0f), (int) ((float) y + h - h * level - 5.0f), 16, 10 };
    return parts;
}

float VolumnLookAndFeel::levelFraction (const juce::Slider& slider)
{
    const auto low = (float) slider.getMinimum();
    const auto high = (float) slider.getMaximum();
    // Equal ends would make the division below 0 / 0. Otherwise the fraction is linear in the
    // value, whatever skew the slider has: 5 in a range of -10 to 10 gives 15 / 20 = 0.75.
    if (high == low)
        return 0.0f;
    return ((float) slider.getValue() - low) / (high - low);
}

void VolumnLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float, float, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    // Styles other than these two linear ones draw nothing.
    if (style == juce::Slider::LinearHorizontal)
    {
        // A slider without this property yields an empty name, which selects the settings images
        // in horizontalParts.
        const auto moduleName = slider.getProperties()[SharedKeys::moduleName].toString();
        const auto parts = horizontalParts (x, y, width, height, sliderPos, moduleName);
        ControlSupport::drawStretched (g, ControlSupport::embeddedImage (parts.track), parts.trackArea);
        ControlSupport::drawStretched (g, ControlSupport::embeddedImage (parts.fill), parts.fillArea);
        ControlSupport::drawStretched (g, ControlSupport::embeddedImage (parts.thumb), parts.thumbArea);
    }
    else if (style == juce::Slider::LinearVertical)
    {
        // A disabled slider keeps the normal thumb image even under the mouse.
        const auto hovered = slider.isMouseOverOrDragging() && slider.isEnabled();
        const auto parts = verticalParts (x, y, width, height, levelFraction (slider), hovered);
        ControlSupport::drawStretched (g, ControlSupport::resourceFileImage (parts.background),
                                       parts.backgroundArea);
        // At the bottom of the range the level has no height, so only the background and thumb are
        // drawn.
        if (parts.levelArea.getHeight() > 0.0f)
        {
            g.setColour (juce::Colour (levelColour));
            g.fillRoundedRectangle (parts.levelArea, 5.0f);
        }
        ControlSupport::drawStretched (g, ControlSupport::resourceFileImage (parts.thumb), parts.thumbArea);
    }
}
