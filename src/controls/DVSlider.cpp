/*
 * Maps a pointer position to a whole-number value and that value back to the place of a thumb, for
 * a vertical or a horizontal style. The style in force picks the formula, the mouse handling and
 * the paint routine. Painting and the part getters share valueFraction, so thumb, level bar and
 * progress bar agree. Values are cut toward zero on input and again when drawn.
 */
#include "controls/DVSlider.h"

#include "controls/ControlSupport.h"

#include <cmath>

namespace
{
constexpr float thumbTravelInset = 20.0f; // the vertical thumb's height
constexpr float horizontalThumbWidth = 11.0f;
} // namespace

DVSlider::DVSlider (const juce::XmlElement& element)
{
    image = element.getStringAttribute ("Image");
    name = element.getStringAttribute ("Name");
    ID = element.getIntAttribute ("ID", 0);

    // Places the sliders side by side, 60 apart: ID 3 starts at x = 200. These are plain pixels
    // without the UI scale.
    setBounds (ID * 60 + 20, 15, 23, 198);

    deviceMaximum = element.getDoubleAttribute ("Dmax", 0.0);
    deviceMinimum = element.getDoubleAttribute ("Dmin", 0.0);
    maximum = element.getDoubleAttribute ("Max", deviceMaximum);
    minimum = element.getDoubleAttribute ("Min", deviceMinimum);
    // A device range that does not start at 0 replaces Min and Max with a range from 0 to its
    // span: Dmin -12 and Dmax 12 give 0 to 24. The slider itself still runs from -12 to 12.
    if (deviceMinimum != 0.0)
    {
        minimum = 0.0;
        maximum = std::abs (deviceMaximum - deviceMinimum);
    }

    step = element.getDoubleAttribute ("Step", 1.0);
    defaultValue = element.getDoubleAttribute ("default", 0.0);

    ControlSupport::setValueRange (*this, juce::jmin (deviceMinimum, deviceMaximum),
                                   juce::jmax (deviceMinimum, deviceMaximum), juce::jmax (0.0, step));
    // The start value is a fixed 5, held within the range; defaultValue is only stored.
    setValue (5.0, juce::dontSendNotification);
    setScrollWheelEnabled (true);

    key = element.getIntAttribute ("idx", 0);
    ControlSupport::storeParamId (*this, ID);
}

DVSlider::~DVSlider() = default;

int DVSlider::getParamId() const
{
    return ControlSupport::paramIdOf (*this, -1);
}

juce::String DVSlider::getTextFromValue (double value)
{
    // Replaces the base formatting, so neither the suffix nor the base class's choice of decimals
    // applies.
    return juce::String (value);
}

bool DVSlider::usesOwnMouseHandling() const
{
    const auto style = getSliderStyle();
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearHorizontal;
}

double DVSlider::valueAtPosition (juce::Point<float> position) const
{
    const auto low = (float) getMinimum();
    const auto high = (float) getMaximum();
    float fraction = 0.0f;
    if (getSliderStyle() == juce::Slider::LinearVertical)
    {
        // The thumb's height is taken off the travel, so the lower edge of the thumb follows the
        // pointer. At height 198 and range 0 to 10, y = 109 gives 89 / 178 = 0.5 and so 5. The top
        // 20 pixels give more than the maximum, which setValue limits.
        const auto travel = (float) getHeight() - thumbTravelInset;
        fraction = travel > 0.0f ? ((float) getHeight() - position.y) / travel : 0.0f;
    }
    else
    {
        // Here the thumb's left edge follows the pointer, and the maximum is reached one thumb
        // width before the right end.
        const auto travel = (float) getWidth() - horizontalThumbWidth;
        fraction = travel > 0.0f ? position.x / travel : 0.0f;
    }
    // Cutting goes toward zero, so -3.7 becomes -3 and not -4.
    return std::trunc ((double) (fraction * (high - low) + low));
}

bool DVSlider::isHoveredOrPressed() const
{
    return isMouseOverOrDragging() && isEnabled();
}

void DVSlider::mouseDown (const juce::MouseEvent& e)
{
    if (usesOwnMouseHandling())
        setValue (valueAtPosition (e.position), juce::sendNotificationAsync);
    else
        juce::Slider::mouseDown (e);
    repaint();
}

void DVSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (isEnabled())
        juce::Slider::mouseDrag (e);
    // Set after the base class's drag, so the value under the pointer is the one that stands.
    if (usesOwnMouseHandling())
        setValue (valueAtPosition (e.position), juce::sendNotificationAsync);
    repaint();
}

void DVSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Slider::mouseWheelMove (e, wheel);
    // The base class moves the value first; any fraction left by its step is then dropped.
    setValue (std::trunc (getValue()), juce::sendNotificationAsync);
    repaint();
}

float DVSlider::valueFraction() const
{
    const auto low = (float) getMinimum();
    const auto high = (float) getMaximum();
    // An empty range, as when Dmin and Dmax are both absent, puts the thumb at the low end instead
    // of dividing by zero.
    if (high == low)
        return 0.0f;
    return ((float) std::trunc (getValue()) - low) / (high - low);
}

float DVSlider::getVerticalThumbTop() const
{
    const auto travel = (float) getHeight() - thumbTravelInset;
    // y grows downward, so the fraction is subtracted: at height 198 the minimum gives 178 and the
    // maximum 0.
    return travel - valueFraction() * travel;
}

juce::Rectangle<float> DVSlider::getLevelBarBounds() const
{
    const auto top = getVerticalThumbTop();
    return { (float) getWidth() * 0.5f - 1.0f, top, 2.0f, (float) getHeight() - top - 3.0f };
}

juce::Rectangle<int> DVSlider::getVerticalThumbBounds() const
{
    return { 0, (int) getVerticalThumbTop(), (int) juce::jmin (getWidth(), 27), (int) thumbTravelInset };
}

float DVSlider::getHorizontalThumbLeft() const
{
    return valueFraction() * ((float) getWidth() - horizontalThumbWidth);
}

juce::Rectangle<int> DVSlider::getProgressBounds() const
{
    // Ends at the thumb's left edge, so it has no width at the minimum.
    return { 0, (int) ((float) getHeight() * 0.5f - 2.5f), (int) getHorizontalThumbLeft(), 5 };
}

juce::Rectangle<int> DVSlider::getHorizontalThumbBounds() const
{
    // 9.5 is half the thumb's full height of 19, which centres it at 60 percent of the height, a
    // little below the progress bar.
    return { (int) getHorizontalThumbLeft(), (int) ((float) getHeight() * 0.6f - 9.5f),
             (int) horizontalThumbWidth, juce::jmin (getHeight(), 19) };
}

void DVSlider::paint (juce::Graphics& g)
{
    // Any other style paints nothing here.
    if (getSliderStyle() == juce::Slider::LinearVertical)
        paintVertical (g);
    else if (getSliderStyle() == juce::Slider::LinearHorizontal)
        paintHorizontal (g);
}

void DVSlider::paintVertical (juce::Graphics& g)
{
    ControlSupport::drawStretched (
        g, ControlSupport::resourceFileImage ("Background/eq_slider_background.png"), getLocalBounds());

    const auto bar = getLevelBarBounds();
    if (bar.getHeight() > 0.0f)
    {
        juce::Path level;
        level.addRectangle (bar);
        g.setColour (juce::Colour (levelBarColour));
        g.fillPath (level);
    }

    // Drawn last, so that the thumb covers the upper end of the level bar.
    const auto thumb = isHoveredOrPressed() ? "ButtonImage/eq_slider_click.png" : "ButtonImage/eq_slider.png";
    ControlSupport::drawStretched (g, ControlSupport::resourceFileImage (thumb), getVerticalThumbBounds());
}

void DVSlider::paintHorizontal (juce::Graphics& g)
{
    ControlSupport::drawStretched (g, ControlSupport::resourceFileImage ("Background/bg_sliders.png"),
                                   { 0, 1, getWidth(), getHeight() - 2 });
    ControlSupport::drawStretched (g, ControlSupport::resourceFileImage ("Background/sliders_progress.png"),
                                   getProgressBounds());
    const auto thumb =
        isHoveredOrPressed() ? "ButtonImage/volume_slider_click.png" : "ButtonImage/volume_slider.png";
    ControlSupport::drawStretched (g, ControlSupport::resourceFileImage (thumb), getHorizontalThumbBounds());
}
