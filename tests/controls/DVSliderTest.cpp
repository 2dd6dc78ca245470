/*
 * Checks a slider built from element attributes: where it sits, which ranges it derives, how mouse
 * input becomes a value and where its drawn parts lie. The tests build it through makeSlider and
 * then set a style and size of their own wherever geometry counts, because positions and values
 * depend on the current width and height. Presses and drags are handed straight to mouseDown and
 * mouseDrag. Two ranges are in play: the slider's own, spanning Dmin to Dmax, and the separate
 * minimum and maximum fields.
 */
#include "controls/DVSlider.h"

#include "foundation/SharedKeys.h"
#include "support/ControlTestSupport.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<DVSlider> makeSlider (const juce::String& attributes)
{
    return makeFromElement<DVSlider> ("Slider", attributes);
}
} // namespace

// Name, ids, default, range and step: ControlElementTest.
TEST (DVSliderTest, ImagePlaceAndStyleComeFromItsElement)
{
    auto slider =
        makeSlider ("Name=\"100Hz\" Image=\"eq_slider.png\" ID=\"3\" idx=\"2\" Dmin=\"0\" Dmax=\"10\" "
                    "default=\"4\" Step=\"1\"");
    EXPECT_EQ (slider->image, "eq_slider.png");
    EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (200, 15, 23, 198));
    // The value starts at 5 although default is 4: building the slider does not apply that
    // attribute to it.
    EXPECT_DOUBLE_EQ (slider->getValue(), 5.0);
    EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_TRUE (slider->isScrollWheelEnabled());
    EXPECT_FLOAT_EQ (slider->toDeviceValue (3.0f), 3.0f);
}

TEST (DVSliderTest, MissingAttributesTakeTheirDefaults)
{
    auto slider = makeSlider ("");
    EXPECT_EQ (slider->getParamId(), -1);
    EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (20, 15, 23, 198));
    EXPECT_DOUBLE_EQ (slider->deviceMinimum, 0.0);
    EXPECT_DOUBLE_EQ (slider->deviceMaximum, 0.0);
    EXPECT_DOUBLE_EQ (slider->step, 1.0);
    EXPECT_DOUBLE_EQ (slider->getValue(), 0.0); // 5 limited to the empty range
}

// The second range is the device range moved to start at 0, so -12 to 12 becomes 0 to 12 - (-12) =
// 24. With Dmin at 0 nothing is moved and Min sets the lower end.
TEST (DVSliderTest, SecondRangeStartsAtZeroWhenTheDeviceRangeDoesNot)
{
    auto offset = makeSlider ("Dmin=\"-12\" Dmax=\"12\"");
    EXPECT_DOUBLE_EQ (offset->getMinimum(), -12.0);
    EXPECT_DOUBLE_EQ (offset->getMaximum(), 12.0);
    EXPECT_DOUBLE_EQ (offset->minimum, 0.0);
    EXPECT_DOUBLE_EQ (offset->maximum, 24.0);
    EXPECT_DOUBLE_EQ (offset->getValue(), 5.0);

    auto fromZero = makeSlider ("Dmin=\"0\" Dmax=\"10\" Min=\"2\"");
    EXPECT_DOUBLE_EQ (fromZero->minimum, 2.0);
    EXPECT_DOUBLE_EQ (fromZero->maximum, 10.0);
}

TEST (DVSliderTest, PressAndDragGiveWholeNumbers)
{
    auto vertical = makeSlider ("Dmin=\"0\" Dmax=\"10\"");
    vertical->setSliderStyle (juce::Slider::LinearVertical);
    vertical->setSize (23, 198);
    // Vertical values grow upwards: y 178 is 20 pixels above the bottom edge at 198, a little over
    // a tenth of the height, and gives 1.
    vertical->mouseDown (MouseEvents::at (*vertical, { 10.0f, 178.0f }));
    EXPECT_DOUBLE_EQ (vertical->getValue(), 1.0);
    // Moves the value away first; a drag that did nothing would leave 7.
    vertical->setValue (7.0, juce::dontSendNotification);
    vertical->mouseDrag (MouseEvents::at (*vertical, { 10.0f, 178.0f }));
    EXPECT_DOUBLE_EQ (vertical->getValue(), 1.0);
    vertical->mouseDown (MouseEvents::at (*vertical, { 10.0f, 0.0f }));
    EXPECT_DOUBLE_EQ (vertical->getValue(), 10.0); // limited to the range

    auto horizontal = makeSlider ("Dmin=\"0\" Dmax=\"10\"");
    horizontal->setSize (200, 20);
    // The thumb is 11 pixels wide, so it travels 200 - 11 = 189. A press at 94.5 is exactly half
    // and gives 5; at 94 it is 94 / 189 * 10 = 4.97, which gives 4, so fractions are cut off and
    // not rounded.
    horizontal->mouseDown (MouseEvents::at (*horizontal, { 94.5f, 10.0f }));
    EXPECT_DOUBLE_EQ (horizontal->getValue(), 5.0);
    horizontal->mouseDown (MouseEvents::at (*horizontal, { 94.0f, 10.0f }));
    EXPECT_DOUBLE_EQ (horizontal->getValue(), 4.0);
}

TEST (DVSliderTest, WheelLeavesAWholeNumber)
{
    // A step of 0.25 would allow fractions, so whole numbers here come from the wheel handling and
    // not from the step.
    auto slider = makeSlider ("Dmin=\"0\" Dmax=\"10\" Step=\"0.25\"");
    slider->setSize (200, 20);
    for (float delta : { 0.3f, 0.3f, -0.9f, 0.05f })
    {
        MouseEvents::turnWheel (*slider, { 100.0f, 10.0f }, delta);
        EXPECT_DOUBLE_EQ (slider->getValue(), std::trunc (slider->getValue())) << delta;
    }
}

TEST (DVSliderTest, TextIsTheValueWithoutNeedlessDecimals)
{
    auto slider = makeSlider ("Dmin=\"-12\" Dmax=\"12\"");
    EXPECT_EQ (slider->getTextFromValue (5.0), "5");
    EXPECT_EQ (slider->getTextFromValue (-12.0), "-12");
    EXPECT_EQ (slider->getTextFromValue (2.5), "2.5");
}

TEST (DVSliderTest, PartsFollowTheValue)
{
    auto vertical = makeSlider ("Dmin=\"0\" Dmax=\"10\"");
    vertical->setSliderStyle (juce::Slider::LinearVertical);
    vertical->setSize (23, 198);
    vertical->setValue (5.0, juce::dontSendNotification);
    // The thumb is 20 high, which leaves 198 - 20 = 178 of travel; 5 out of 10 puts its top at
    // half of that.
    EXPECT_FLOAT_EQ (vertical->getVerticalThumbTop(), 89.0f);
    // The bar is centred, (23 - 2) / 2 = 10.5, and runs from the thumb's top to 89 + 106 = 195, 3
    // pixels above the lower edge.
    EXPECT_EQ (vertical->getLevelBarBounds(), juce::Rectangle<float> (10.5f, 89.0f, 2.0f, 106.0f));
    EXPECT_EQ (vertical->getVerticalThumbBounds(), juce::Rectangle<int> (0, 89, 23, 20));
    vertical->setSize (40, 198);
    EXPECT_EQ (vertical->getVerticalThumbBounds().getWidth(), 27);

    auto horizontal = makeSlider ("Dmin=\"0\" Dmax=\"10\"");
    horizontal->setSize (200, 20);
    horizontal->setValue (5.0, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (horizontal->getHorizontalThumbLeft(), 94.5f);
    EXPECT_EQ (horizontal->getProgressBounds(), juce::Rectangle<int> (0, 7, 94, 5));
    EXPECT_EQ (horizontal->getHorizontalThumbBounds(), juce::Rectangle<int> (94, 2, 11, 19));

    // An empty range puts the thumb at the start of its travel.
    auto empty = makeSlider ("Dmin=\"3\" Dmax=\"3\"");
    empty->setSize (200, 20);
    EXPECT_FLOAT_EQ (empty->getHorizontalThumbLeft(), 0.0f);
}

TEST (DVSliderTest, OneValueRangeHoldsThatValue)
{
    for (auto style : { juce::Slider::LinearHorizontal, juce::Slider::LinearVertical })
    {
        auto slider = makeSlider ("Dmin=\"3\" Dmax=\"3\"");
        slider->setSliderStyle (style);
        const auto vertical = style == juce::Slider::LinearVertical;
        slider->setSize (vertical ? 23 : 200, vertical ? 198 : 20);
        EXPECT_DOUBLE_EQ (slider->getValue(), 3.0);
        SliderReports reports;
        slider->addListener (&reports);

        slider->setValue (7.0, juce::sendNotificationSync);
        slider->mouseDown (MouseEvents::at (*slider, { 199.0f, 1.0f }));
        slider->mouseDrag (MouseEvents::at (*slider, { 199.0f, 0.0f }));
        MouseEvents::turnWheel (*slider, { 10.0f, 10.0f }, 1.0f);
        // A change message still in the queue would reach the listener here, so the reports are
        // read only afterwards.
        deliverPendingMessages();
        EXPECT_DOUBLE_EQ (slider->getValue(), 3.0) << style;
        EXPECT_TRUE (reports.changedValues.isEmpty()) << style;
        EXPECT_FLOAT_EQ (slider->getHorizontalThumbLeft(), 0.0f);
        EXPECT_FLOAT_EQ (slider->getVerticalThumbTop(), (float) slider->getHeight() - 20.0f);
        // reports is destroyed before slider at the end of each turn, so it has to be unregistered
        // while both exist.
        slider->removeListener (&reports);
    }
}
