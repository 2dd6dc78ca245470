/*
 * Turns one XML element into a bar-shaped control, maps presses, drags and wheel events to values,
 * and paints the result from images. The layout getters work from the present size and UI scale,
 * and both painting and hit-testing use them, so what is drawn and what reacts stay in step. Mouse
 * input ends in setValue followed by onChange. The value type then decides both the text shown and
 * the number handed to the device. The base slider's own press and drag handlers are not called.
 */
#include "controls/DVKnob.h"

#include "controls/ControlSupport.h"
#include "foundation/SharedKeys.h"

#include <cmath>

namespace
{
constexpr double labelWidthAtScaleOne = 80.0;
constexpr double barHeightAtScaleOne = 20.0;
constexpr double valueBoxWidthAtScaleOne = 45.0;
constexpr double valueBoxGapAtScaleOne = 10.0;
// Index of the last entry in tempoDivisionNames. It also sets the number of bands, so the list and
// this constant must change together.
constexpr int lastTempoDivision = 10;

/** Cuts a value to a number of decimals, toward zero, without losing the last digit to binary
    rounding: 0.29 is stored as 0.28999..., and must still show as 0.29. */
double truncateToDecimals (double value, int decimals)
{
    // For 0.29 and two decimals the product is 28.999999999999996, which is close enough to 29 to
    // be taken as 29, giving 0.29. A true 0.297 gives 29.7, is left alone and is cut to 0.29. The
    // tolerance grows with the value because binary error does too.
    const double factor = std::pow (10.0, decimals);
    auto shifted = value * factor;
    const auto nearest = std::round (shifted);
    if (std::abs (shifted - nearest) <= 1.0e-7 * juce::jmax (1.0, std::abs (nearest)))
        shifted = nearest;
    return std::trunc (shifted) / factor;
}
} // namespace

DVKnob::DVKnob (const juce::XmlElement& element)
{
    name = element.getStringAttribute ("Name");
    bind = element.getStringAttribute ("bind");
    valueType = element.getIntAttribute ("valueType", twoDecimals);

    defaultValue = element.getDoubleAttribute ("default", 0.0);
    const auto readDeviceMaximum = element.getDoubleAttribute ("Dmax", 99.0);
    const auto readDeviceMinimum = element.getDoubleAttribute ("Dmin", 0.0);
    // Without Max or Min the control range falls back to the device range as read, before any swap
    // below.
    maximum = element.getDoubleAttribute ("Max", readDeviceMaximum);
    minimum = element.getDoubleAttribute ("Min", readDeviceMinimum);
    step = element.getDoubleAttribute ("Step", 1.0);

    deviceMinimum = readDeviceMinimum;
    deviceMaximum = readDeviceMaximum;
    // A reversed device range is stored the right way round, its upper end loses its decimals, and
    // the value type from the element is overridden. Dmin 10.5 with Dmax 0 becomes 0 to 10, shown
    // as whole numbers.
    if (readDeviceMinimum > readDeviceMaximum)
    {
        deviceMinimum = readDeviceMaximum;
        deviceMaximum = std::trunc (readDeviceMinimum);
        valueType = wholeNumber;
    }

    // A reversed Min/Max is shown as the same range the right way round.
    setRange (juce::jmin (minimum, maximum), juce::jmax (minimum, maximum), juce::jmax (0.0, step));
    setSliderStyle (juce::Slider::Rotary);
    // The knob starts at the middle of its range; defaultValue is only stored here. No listener
    // hears of this first value.
    setValue ((maximum + minimum) * 0.5, juce::dontSendNotification);

    applyTextBoxStyle();
    setScrollWheelEnabled (true);

    key = element.getIntAttribute ("idx", 0);
    ID = element.getIntAttribute ("ID", 0);
    ControlSupport::storeParamId (*this, ID);

    suffix = element.getStringAttribute ("Suffix");
    if (suffix.isNotEmpty())
        setTextValueSuffix (suffix);
}

DVKnob::~DVKnob() = default;

int DVKnob::getParamId() const
{
    return ControlSupport::paramIdOf (*this, -1);
}

void DVKnob::setModuleName (const juce::String& moduleName)
{
    // The name is stored before the colour lookup, so the fill image follows even a module that
    // has no colour entry.
    getProperties().set (SharedKeys::moduleName, moduleName);

    // Only the argument is lowered, so a table entry has to be in lower case to match.
    const auto lowerCase = moduleName.toLowerCase();
    for (const auto& entry : SharedKeys::moduleColours())
    {
        if (lowerCase == entry.name)
        {
            setColour (juce::Slider::textBoxTextColourId, juce::Colour (entry.argb));
            setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (entry.argb));
            return;
        }
    }
}

int DVKnob::getLabelWidth() const
{
    return ControlSupport::scaled (labelWidthAtScaleOne);
}

int DVKnob::getBarHeight() const
{
    return ControlSupport::scaled (barHeightAtScaleOne);
}

int DVKnob::getTrackWidth() const
{
    const auto s = ControlSupport::uiScale();
    // At scale 1 a knob 300 wide leaves 300 - 80 - 45 - 10 = 165 for the track. Below 135 the
    // result would be negative, and the value box's width is used instead.
    const auto t = (int) ((float) (getWidth() - getLabelWidth()) - (float) valueBoxWidthAtScaleOne * s -
                          (float) valueBoxGapAtScaleOne * s);
    if (t < 0)
        return ControlSupport::scaled (valueBoxWidthAtScaleOne);
    return t;
}

juce::Rectangle<int> DVKnob::getTrackBounds() const
{
    const auto barHeight = getBarHeight();
    return { getLabelWidth(), (getHeight() - barHeight) / 2, getTrackWidth(), barHeight };
}

float DVKnob::fillWidth() const
{
    const auto low = (float) getMinimum();
    // The upper end is never taken below the lower one, and an empty range gives no fill instead
    // of a division by zero. With a track of 165 and a range of 0 to 10, the value 4 fills 66.
    const auto high = juce::jmax ((float) getMaximum(), low);
    if (high == low)
        return 0.0f;
    return (float) getTrackWidth() * ((float) getValue() - low) / (high - low);
}

juce::Rectangle<int> DVKnob::getFillBounds() const
{
    auto track = getTrackBounds();
    return track.withWidth ((int) fillWidth());
}

juce::Rectangle<int> DVKnob::getThumbBounds() const
{
    const auto track = getTrackBounds();
    const auto barHeight = (float) track.getHeight();
    // The thumb is 0.72 bar heights wide and starts half of that before the end of the fill, so it
    // is centred on the value. At the minimum its left half therefore reaches over the label area.
    const auto x = (int) ((float) track.getX() + fillWidth() - 0.36f * barHeight);
    return { x, track.getY(), (int) (0.72f * barHeight), track.getHeight() };
}

juce::String DVKnob::getFillImageName() const
{
    const auto moduleName = getProperties()[SharedKeys::moduleName].toString();
    if (moduleName.isEmpty())
        return "home_slider_cab_png";
    return "home_slider_" + moduleName.toLowerCase() + "_png";
}

bool DVKnob::showsTempoDivision() const noexcept
{
    // This must cover the same types as the default branch of getTextFromValue, or the knob would
    // show a division and send a plain number.
    return valueType == tempoDivision || valueType < twoDecimals || valueType > oneDecimal;
}

const juce::StringArray& DVKnob::tempoDivisionNames()
{
    // The position in this list is the number sent to the device, so reordering the names changes
    // what is sent.
    static const juce::StringArray names { "1/1",  "1/2", "1/2D", "1/2T", "1/4", "1/4D",
                                           "1/4T", "1/8", "1/8D", "1/8T", "1/16" };
    return names;
}

int DVKnob::tempoDivisionIndex (double value, double rangeMinimum, double rangeMaximum)
{
    // Ten bands separate eleven evenly spaced points, and the nearest point wins, the lower one on
    // a tie. For 0 to 100 the band is 10: 35 still gives index 3, "1/2T", and 36 gives 4, "1/4".
    // Anything above 95 falls through to the last index.
    const auto band = (double) (float) ((rangeMaximum - rangeMinimum) / lastTempoDivision);
    for (int index = 0; index < lastTempoDivision; ++index)
        if (value <= rangeMinimum + (index + 0.5) * band)
            return index;
    return lastTempoDivision;
}

float DVKnob::toDeviceValue (float value)
{
    const auto reparsed = (double) ControlSupport::toSixDigits (value);
    if (showsTempoDivision())
        return (float) tempoDivisionIndex (reparsed, getMinimum(), getMaximum());
    return (float) reparsed;
}

juce::String DVKnob::numericText (double value, int decimals)
{
    // The value the step in force means, not its binary neighbour below.
    const auto interval = getInterval();
    // With a step of 0.5 from 0, a value of 2.4999 becomes 2.5 here; cutting it to one decimal
    // directly would show 2.4.
    if (interval > 0.0)
        value = getMinimum() + interval * std::round ((value - getMinimum()) / interval);
    // The explicit base call skips the override below, which would otherwise call back into this
    // method without end. The base also appends the suffix.
    return juce::Slider::getTextFromValue (truncateToDecimals (value, decimals));
}

juce::String DVKnob::getTextFromValue (double value)
{
    switch (valueType)
    {
    case twoDecimals:
        return numericText (value, 2);
    case wholeNumber:
        return numericText (value, 0);
    case oneDecimal:
        return numericText (value, 1);
    default:
        // Division names are returned as they are, without the suffix.
        return tempoDivisionNames()[tempoDivisionIndex (value, getMinimum(), getMaximum())];
    }
}

void DVKnob::setValueFromPosition (float x)
{
    const auto left = (float) getLabelWidth();
    const auto trackWidth = (float) getTrackWidth();
    // Positions beyond the track count as its ends. With a track from 80 to 245 and a range of 0
    // to 10, x = 146 gives 66 / 165 = 0.4 and so 4.
    const auto px = juce::jlimit (left, left + trackWidth, x);
    const auto low = (float) getMinimum();
    const auto high = juce::jmax ((float) getMaximum(), low);
    const auto fraction = trackWidth > 0.0f ? (px - left) / trackWidth : 0.0f;
    setValue ((double) (low + fraction * (high - low)), juce::sendNotificationAsync);
    // The value is already stored when this runs, while the slider's listeners are told later. It
    // runs even if the value did not change.
    if (onChange)
        onChange (this);
}

void DVKnob::mouseDown (const juce::MouseEvent& e)
{
    const auto barHeight = getBarHeight();
    const auto y = e.position.y;
    // Only the height is tested, both edges included. A press on the name beside the bar therefore
    // counts and sets the minimum.
    if ((float) ((getHeight() - barHeight) / 2) <= y && y <= (float) ((getHeight() + barHeight) / 2))
    {
        dragging = true;
        setValueFromPosition (e.position.x);
    }
    repaint();
}

void DVKnob::mouseDrag (const juce::MouseEvent& e)
{
    // Once begun on the bar, a drag goes on wherever the pointer moves up or down.
    if (dragging)
        setValueFromPosition (e.position.x);
    repaint();
}

void DVKnob::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void DVKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The framework's own wheel step would reach the listeners as a finished drag before the knob's
    // step lands, leaving the value shown one step beyond the one stored and sent. Here one wheel
    // event is one step, set and reported exactly as a drag is.
    if (! isEnabled() || ! isScrollWheelEnabled())
    {
        // The plain component version passes the event to the parent, so a surrounding view can
        // still scroll.
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    if (e.eventTime == lastWheelTime) // some platforms send the same wheel event twice
        return;
    lastWheelTime = e.eventTime;

    // Only the sign of the movement counts, not its size. A held mouse button blocks the wheel so
    // that it cannot disturb a drag.
    const auto delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    if (delta == 0.0f || e.mods.isAnyMouseButtonDown())
        return;

    const auto interval = getInterval() > 0.0 ? getInterval() : step;
    const auto moved = getValue() + (delta > 0.0f ? interval : -interval);
    // At 10 in a range of 0 to 10, a step up of 1 gives 11 and is held at 10.
    setValue (juce::jlimit (getMinimum(), juce::jmax (getMinimum(), getMaximum()), moved),
              juce::sendNotificationAsync);
    if (onChange)
        onChange (this);
    repaint();
}

void DVKnob::applyTextBoxStyle()
{
    // The false leaves the box editable.
    setTextBoxStyle (juce::Slider::TextBoxRight, false, ControlSupport::scaled (valueBoxWidthAtScaleOne),
                     ControlSupport::scaled (barHeightAtScaleOne));
}

void DVKnob::resized()
{
    juce::Slider::resized();
    // The box keeps the size it was given, so it is set again here to pick up a changed scale.
    applyTextBoxStyle();
}

void DVKnob::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (SharedKeys::opaqueWhite));
    g.setFont (juce::Font ((float) ControlSupport::scaled (17.0)));
    g.drawText (juce::translate (name), 0, 0, getLabelWidth(), getHeight(), juce::Justification::centredLeft,
                true);

    // Painted from back to front: track, fill, then the thumb over the end of the fill.
    ControlSupport::drawStretched (g, ControlSupport::embeddedImage ("home_slider_bg_ctrl_png"),
                                   getTrackBounds());
    ControlSupport::drawStretched (g, ControlSupport::embeddedImage (getFillImageName()), getFillBounds());
    ControlSupport::drawStretched (g, ControlSupport::embeddedImage ("home_slider_ctrl_png"),
                                   getThumbBounds());
}
