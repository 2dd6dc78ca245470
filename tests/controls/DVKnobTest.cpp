/*
 * Builds knobs from attribute text and checks what they read from it, how a slider value becomes
 * shown text and a device value, and how the layout turns mouse positions into values. Presses,
 * drags and wheel turns end in onChange, which runs during the call, while slider listeners are
 * told later by a posted message. Layout depends on the control's size and on the shared interface
 * scale, which a scoped object sets for one block.
 */
#include "controls/DVKnob.h"

#include "foundation/SharedKeys.h"
#include "support/ControlTestSupport.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
// Sized straight away because layout and mouse handling are worked out from the bounds. At the
// default 600 x 37 and scale 1.0 the bar starts at x = 80 and is 465 wide, which the mouse tests
// rely on.
std::unique_ptr<DVKnob> makeKnob (const juce::String& attributes, int width = 600, int height = 37)
{
    auto knob = makeFromElement<DVKnob> ("Knob", attributes);
    knob->setSize (width, height);
    return knob;
}

juce::String textOf (const juce::String& attributes, double value)
{
    return makeKnob (attributes)->getTextFromValue (value);
}
} // namespace

// Without Min and Max the slider takes the device range of 0 to 99. Its middle is 49.5, which the
// step of 1 turns into 50.
TEST (DVKnobTest, MissingAttributesTakeTheirDefaults)
{
    auto knob = makeKnob ("");
    EXPECT_EQ (knob->name, "");
    EXPECT_EQ (knob->bind, "");
    EXPECT_EQ (knob->valueType, twoDecimals);
    EXPECT_DOUBLE_EQ (knob->defaultValue, 0.0);
    EXPECT_DOUBLE_EQ (knob->deviceMinimum, 0.0);
    EXPECT_DOUBLE_EQ (knob->deviceMaximum, 99.0);
    EXPECT_DOUBLE_EQ (knob->minimum, 0.0);
    EXPECT_DOUBLE_EQ (knob->maximum, 99.0);
    EXPECT_DOUBLE_EQ (knob->step, 1.0);
    EXPECT_EQ (knob->key, 0);
    EXPECT_EQ (knob->getParamId(), -1);
    EXPECT_FALSE (knob->dragging);
    EXPECT_FALSE ((bool) knob->onChange);
    EXPECT_EQ (knob->getSliderStyle(), juce::Slider::Rotary);
    // The middle of the range, snapped to the step; "default" is left for the panel to apply.
    EXPECT_DOUBLE_EQ (knob->getValue(), 50.0);
    EXPECT_TRUE (knob->isScrollWheelEnabled());
}

// Name, ids, default, range and step: ControlElementTest.
TEST (DVKnobTest, BindingSuffixAndSliderRangeComeFromItsElement)
{
    auto knob =
        makeKnob ("Name=\"Rate\" bind=\"Sync\" valueType=\"0\" default=\"1.5\" Dmin=\"0.1\" Dmax=\"10\" "
                  "Max=\"8\" Min=\"0.2\" Step=\"0.01\" Suffix=\"Hz\" ID=\"4\" idx=\"2\" MinPos=\"3\" "
                  "MaxPos=\"9\"");
    EXPECT_EQ (knob->bind, "Sync");
    // The slider moves between Min and Max; Dmin and Dmax describe the device range and do not
    // widen it.
    EXPECT_DOUBLE_EQ (knob->getMinimum(), 0.2);
    EXPECT_DOUBLE_EQ (knob->getMaximum(), 8.0);
    EXPECT_DOUBLE_EQ (knob->getInterval(), 0.01);
    EXPECT_EQ (knob->suffix, "Hz");
    EXPECT_EQ (knob->getTextValueSuffix(), "Hz");
    // The property holds the ID as written, 4; getParamId takes 1 off when it is asked.
    EXPECT_EQ ((int) knob->getProperties()[SharedKeys::PARAM_ID], 4);
}

TEST (DVKnobTest, ReversedDeviceRangeIsSwappedAndShownWhole)
{
    // The device limits are exchanged and cut to whole numbers, so 10.7 becomes a maximum of 10.
    // The swap also makes the value type wholeNumber, although the element's type 1 otherwise
    // means tempo divisions.
    auto knob = makeKnob ("Dmin=\"10.7\" Dmax=\"5\" valueType=\"1\"");
    EXPECT_DOUBLE_EQ (knob->deviceMinimum, 5.0);
    EXPECT_DOUBLE_EQ (knob->deviceMaximum, 10.0);
    EXPECT_EQ (knob->valueType, wholeNumber);
    // Min and Max were read before the swap.
    EXPECT_DOUBLE_EQ (knob->minimum, 10.7);
    EXPECT_DOUBLE_EQ (knob->maximum, 5.0);
    // The minimum and maximum fields stay reversed, but the slider gets them in ascending order
    // and with the fraction kept.
    EXPECT_DOUBLE_EQ (knob->getMinimum(), 5.0);
    EXPECT_DOUBLE_EQ (knob->getMaximum(), 10.7);
}

TEST (DVKnobTest, ParamIdIsTheElementIdLessOne)
{
    EXPECT_EQ (makeKnob ("ID=\"1\"")->getParamId(), 0);
    EXPECT_EQ (makeKnob ("ID=\"15\"")->getParamId(), 14);
    EXPECT_EQ (makeKnob ("")->getParamId(), -1);

    auto knob = makeKnob ("ID=\"3\"");
    // The id is read from the property at each call, not from a copy, so removing the property
    // gives -1 again.
    knob->getProperties().remove (SharedKeys::PARAM_ID);
    EXPECT_EQ (knob->getParamId(), -1);
}

TEST (DVKnobTest, ValueTexts)
{
    // The type sets how many decimals carry meaning and the step sets how many are printed, so cut
    // digits can show up as zeros.
    struct Case
    {
        const char* attributes;
        double value;
        const char* expected;
    };
    // The results fit a value that is snapped to the step and then cut, not rounded, to the type's
    // decimals. With step 0.01, 1.259 snaps to 1.26; with step 0.001 it stays 1.259, is cut to
    // 1.25 and is printed with three decimals as "1.250". Snapping first is what saves (double)
    // 0.29f, which lies just below 0.29 and would otherwise be cut to 0.28. Type 2 with step 0.5
    // turns 7.5 into "7.0" in the same way.
    const Case cases[] = {
        // two decimals, as many as the step needs, then the suffix
        { "valueType=\"0\" Min=\"0\" Max=\"10\" Step=\"0.01\" Suffix=\"dB\"", 1.25, "1.25dB" },
        { "valueType=\"0\" Min=\"0\" Max=\"10\" Step=\"1\" Suffix=\"dB\"", 7.0, "7dB" },
        { "valueType=\"0\" Min=\"0\" Max=\"10\" Step=\"0.01\"", 1.259, "1.26" },
        { "valueType=\"0\" Min=\"0\" Max=\"10\" Step=\"0.001\"", 1.259, "1.250" },
        // binary neighbours of values the step means keep their last digit
        { "valueType=\"0\" Min=\"0\" Max=\"10\" Step=\"0.01\"", 0.29, "0.29" },
        { "valueType=\"0\" Min=\"0\" Max=\"10\" Step=\"0.01\"", (double) 0.29f, "0.29" },
        { "valueType=\"0\" Min=\"0\" Max=\"10\" Step=\"0.01\"", 4.35, "4.35" },
        { "valueType=\"0\" Min=\"0.1\" Max=\"10\" Step=\"0.01\"", 0.57, "0.57" },
        { "valueType=\"0\" Min=\"-10\" Max=\"10\" Step=\"0.01\"", -0.29, "-0.29" },
        // one decimal
        { "valueType=\"3\" Min=\"-12\" Max=\"12\" Step=\"0.1\" Suffix=\"dB\"", 2.3, "2.3dB" },
        { "valueType=\"3\" Min=\"-12\" Max=\"12\" Step=\"0.1\"", (double) 0.7f, "0.7" },
        { "valueType=\"3\" Min=\"-12\" Max=\"12\" Step=\"0.1\"", -4.1, "-4.1" },
        { "valueType=\"3\" Min=\"0\" Max=\"10\" Step=\"0.01\"", 2.37, "2.30" },
        // whole numbers
        { "valueType=\"2\" Min=\"0\" Max=\"100\" Step=\"1\" Suffix=\"ms\"", 42.0, "42ms" },
        { "valueType=\"2\" Min=\"0\" Max=\"100\" Step=\"0.5\"", 7.5, "7.0" },
        { "valueType=\"2\" Min=\"-80\" Max=\"0\" Step=\"1\"", -50.0, "-50" },
        // tempo divisions carry no suffix; unknown value types behave alike
        { "valueType=\"1\" Min=\"0\" Max=\"10\" Suffix=\"ms\"", 4.0, "1/4" },
        { "valueType=\"7\" Min=\"0\" Max=\"10\"", 4.0, "1/4" },
        { "valueType=\"-1\" Min=\"0\" Max=\"10\"", 10.0, "1/16" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.attributes, c.value), c.expected) << c.attributes << " value " << c.value;
}

TEST (DVKnobTest, TempoBandsForTextAndDevice)
{
    struct Case
    {
        double value;
        const char* text;
        float deviceValue;
    };
    // Eleven names share ten intervals, so each band is centred on its index and the two end bands
    // are half as wide. A value on a boundary belongs to the lower band: 0.5 is still "1/1" and
    // 0.51 is "1/2". The device is sent the index of the band, so 9.5 gives 9 and 9.51 gives 10.
    const Case cases[] = {
        { 0.0, "1/1", 0.0f },    { 0.5, "1/1", 0.0f },    { 0.51, "1/2", 1.0f }, { 1.5, "1/2", 1.0f },
        { 1.51, "1/2D", 2.0f },  { 3.0, "1/2T", 3.0f },   { 4.0, "1/4", 4.0f },  { 5.0, "1/4D", 5.0f },
        { 6.0, "1/4T", 6.0f },   { 7.0, "1/8", 7.0f },    { 8.0, "1/8D", 8.0f }, { 9.5, "1/8T", 9.0f },
        { 9.51, "1/16", 10.0f }, { 10.0, "1/16", 10.0f },
    };
    auto knob = makeKnob ("valueType=\"1\" Min=\"0\" Max=\"10\" Dmin=\"0\" Dmax=\"10\"");
    for (const auto& c : cases)
    {
        EXPECT_EQ (knob->getTextFromValue (c.value), c.text) << c.value;
        EXPECT_FLOAT_EQ (knob->toDeviceValue ((float) c.value), c.deviceValue) << c.value;
    }

    // The bands follow the range in force: a delay time of 20 to 2000 ms has bands of 198.
    auto time = makeKnob ("valueType=\"1\" Min=\"20\" Max=\"2000\"");
    // (2000 - 20) / 10 = 198, so 20 + 4 x 198 = 812 is the centre of band 4. The device value is
    // again the index and not the time: 2000 gives 10.
    EXPECT_EQ (time->getTextFromValue (20.0 + 4 * 198.0), "1/4");
    EXPECT_FLOAT_EQ (time->toDeviceValue (2000.0f), 10.0f);
    EXPECT_EQ (DVKnob::tempoDivisionNames().size(), 11);
}

TEST (DVKnobTest, DeviceValueCarriesSixSignificantDigits)
{
    auto knob = makeKnob ("valueType=\"0\" Min=\"0\" Max=\"100000\" Step=\"0\"");
    EXPECT_FLOAT_EQ (knob->toDeviceValue (1234.5678f), 1234.57f);
    EXPECT_FLOAT_EQ (knob->toDeviceValue (0.29f), 0.29f);
    // Below the slider's minimum of 0, yet passed on unchanged: the conversion does not limit the
    // value to the range.
    EXPECT_FLOAT_EQ (knob->toDeviceValue (-12.0f), -12.0f);
    auto whole = makeKnob ("valueType=\"2\" Min=\"0\" Max=\"100000\"");
    EXPECT_FLOAT_EQ (whole->toDeviceValue (98765.4f), 98765.4f);
    // Six digits use up the whole part here, so the .3 is dropped, while 98765.4 just above fits
    // exactly.
    EXPECT_FLOAT_EQ (whole->toDeviceValue (987654.3f), 987654.0f);
}

TEST (DVKnobTest, ModuleNameColoursTheValueBox)
{
    auto knob = makeKnob ("");
    const auto before = knob->findColour (juce::Slider::textBoxTextColourId);

    // A module name with no colour of its own is stored but leaves the text colour as it was.
    knob->setModuleName ("XYZ");
    EXPECT_EQ (knob->getProperties()[SharedKeys::moduleName].toString(), "XYZ");
    EXPECT_EQ (knob->findColour (juce::Slider::textBoxTextColourId), before);

    knob->setModuleName ("AMP");
    EXPECT_EQ (knob->findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xffff941f));
    EXPECT_EQ (knob->findColour (juce::Slider::textBoxHighlightColourId), juce::Colour (0xffff941f));
    // The image name is put together from the module name in lower case. An unknown name gives a
    // name of the same form, as below, and a knob that was given no module uses the cab image.
    EXPECT_EQ (knob->getFillImageName(), "home_slider_amp_png");

    knob->setModuleName ("XYZ"); // keeps the amp colour
    EXPECT_EQ (knob->findColour (juce::Slider::textBoxTextColourId), juce::Colour (0xffff941f));
    EXPECT_EQ (knob->getFillImageName(), "home_slider_xyz_png");

    EXPECT_EQ (makeKnob ("")->getFillImageName(), "home_slider_cab_png");
}

TEST (DVKnobTest, LayoutFollowsTheScale)
{
    {
        auto knob = makeKnob ("Min=\"0\" Max=\"100\"", 600, 37);
        EXPECT_EQ (knob->getLabelWidth(), 80);
        EXPECT_EQ (knob->getBarHeight(), 20);
        // The label takes 80, the value box 45 and a gap 10, which leaves 600 - 135 = 465. The
        // three shrink with the scale: at 0.8 they take 108, which leaves 492.
        EXPECT_EQ (knob->getTrackWidth(), 465);
        EXPECT_EQ (knob->getTrackBounds(), juce::Rectangle<int> (80, 8, 465, 20));
        EXPECT_EQ (knob->getTextBoxWidth(), 45);
        EXPECT_EQ (knob->getTextBoxHeight(), 20);

        knob->setValue (50.0, juce::dontSendNotification);
        // Half of 465 is 232.5, cut to 232, so the fill ends at 80 + 232 = 312. The thumb is 14
        // wide and starts 7 before that, at 305.
        EXPECT_EQ (knob->getFillBounds(), juce::Rectangle<int> (80, 8, 232, 20));
        // thumb: trunc (0.72 x 20) wide, centred on the end of the fill
        EXPECT_EQ (knob->getThumbBounds(), juce::Rectangle<int> (305, 8, 14, 20));
    }
    {
        const ScopedUiScale scale (0.8f);
        auto knob = makeKnob ("", 600, 30);
        EXPECT_EQ (knob->getLabelWidth(), 64);
        EXPECT_EQ (knob->getBarHeight(), 16);
        EXPECT_EQ (knob->getTrackWidth(), 492);
        knob->resized();
        EXPECT_EQ (knob->getTextBoxWidth(), 36);
        EXPECT_EQ (knob->getTextBoxHeight(), 16);
    }
    // Too narrow for the bar: 45 s, so the bar runs past the right edge.
    EXPECT_EQ (makeKnob ("", 100)->getTrackWidth(), 45);
    // 134 - 135 = -1 still leaves no room and falls back to 45, while 140 leaves a real width of
    // 5.
    EXPECT_EQ (makeKnob ("", 134)->getTrackWidth(), 45);
    EXPECT_EQ (makeKnob ("", 140)->getTrackWidth(), 5);
}

// The slider stores its value box size, and the knob works it out again when it is resized. The
// new size must therefore differ from the old one, since JUCE does not call resized for unchanged
// bounds. At 0.5 the width is 22.5, cut to 22.
TEST (DVKnobTest, ScaleChangeReachesTheValueBoxAtTheNextResize)
{
    auto knob = makeKnob ("");
    EXPECT_EQ (knob->getTextBoxWidth(), 45);
    const ScopedUiScale scale (0.5f);
    knob->setSize (300, 20);
    EXPECT_EQ (knob->getTextBoxWidth(), 22);
    EXPECT_EQ (knob->getTextBoxHeight(), 10);
}

TEST (DVKnobTest, PressAndDragSetTheValueAlongTheBar)
{
    auto knob = makeKnob ("Min=\"0\" Max=\"100\" Step=\"1\"");
    int changes = 0;
    knob->onChange = [&] (DVKnob* k)
    {
        EXPECT_EQ (k, knob.get());
        ++changes;
    };

    struct Case
    {
        float x;
        double expected;
    };
    // The value is the distance along the bar: (312.5 - 80) / 465 is one half, which gives 50.
    // Positions left of 80 or right of 545 are held at the ends.
    const Case cases[] = {
        { 80.0f, 0.0f }, { 10.0f, 0.0 }, { 545.0f, 100.0 }, { 590.0f, 100.0 }, { 312.5f, 50.0 }
    };
    for (const auto& c : cases)
    {
        knob->mouseDown (MouseEvents::at (*knob, { c.x, 18.0f }));
        EXPECT_TRUE (knob->dragging);
        EXPECT_DOUBLE_EQ (knob->getValue(), c.expected) << c.x;
        knob->mouseUp (MouseEvents::at (*knob, { c.x, 18.0f }));
        EXPECT_FALSE (knob->dragging);
    }
    // One call for each press, even for the second one, which sets the 0 that the knob already
    // holds. Releasing the button adds none.
    EXPECT_EQ (changes, 5);

    knob->mouseDown (MouseEvents::at (*knob, { 80.0f, 18.0f }));
    // (172 - 80) / 465 x 100 is about 19.8, which the step of 1 turns into 20. The y of 0 lies
    // outside the bar, but only the press is tested against it. The press and the drag add one
    // call each, making 7.
    knob->mouseDrag (MouseEvents::at (*knob, { 172.0f, 0.0f })); // no band test while dragging
    EXPECT_DOUBLE_EQ (knob->getValue(), 20.0);
    EXPECT_EQ (changes, 7);
}

TEST (DVKnobTest, PressOutsideTheBandChangesNothing)
{
    auto knob = makeKnob ("Min=\"0\" Max=\"100\"");
    int changes = 0;
    knob->onChange = [&] (DVKnob*) { ++changes; };
    const auto before = knob->getValue();

    // The bar covers y from 8 to 28, so 7 and 29 miss it by one pixel and the other two are the
    // knob's own edges.
    for (float y : { 7.0f, 29.0f, 0.0f, 36.0f })
    {
        knob->mouseDown (MouseEvents::at (*knob, { 500.0f, y }));
        EXPECT_FALSE (knob->dragging) << y;
        // A drag after a refused press must do nothing, since that press did not set the dragging
        // flag. Without that rule x = 100 would move the value.
        knob->mouseDrag (MouseEvents::at (*knob, { 100.0f, y }));
    }
    EXPECT_DOUBLE_EQ (knob->getValue(), before);
    EXPECT_EQ (changes, 0);

    // The band's edges, (h - H) / 2 and (h + H) / 2, still count.
    knob->mouseDown (MouseEvents::at (*knob, { 80.0f, 8.0f }));
    EXPECT_TRUE (knob->dragging);
    knob->mouseUp (MouseEvents::at (*knob, { 80.0f, 8.0f }));
    knob->mouseDown (MouseEvents::at (*knob, { 80.0f, 28.0f }));
    EXPECT_TRUE (knob->dragging);
}

TEST (DVKnobTest, OneWheelEventIsOneStepReportedLikeADrag)
{
    auto knob = makeKnob ("Min=\"0\" Max=\"10\" Step=\"0.01\" valueType=\"0\"");
    knob->setValue (2.0, juce::dontSendNotification);

    // What the parameter panel does: it stores and sends the value a finished edit reports.
    juce::Array<double> stored;
    knob->onChange = [&] (DVKnob* k) { stored.add (k->getValue()); };
    SliderReports reports;
    knob->addListener (&reports);

    // The turn of 0.1 moves one step of 0.01; only its direction counts. The comparison has a
    // tolerance because such steps are not exact in binary.
    MouseEvents::turnWheel (*knob, { 300.0f, 18.0f }, 0.1f);
    EXPECT_NEAR (knob->getValue(), 2.01, 1.0e-9);
    // onChange has already run when the wheel call returns and sees the final value, whereas the
    // listener's report needs the queue to run first.
    ASSERT_EQ (stored.size(), 1);
    EXPECT_DOUBLE_EQ (stored.getLast(), knob->getValue());
    // No report of a value that the knob does not end on.
    EXPECT_EQ (reports.dragStarts, 0);
    EXPECT_TRUE (reports.dragEndValues.isEmpty());

    deliverPendingMessages();
    ASSERT_EQ (reports.changedValues.size(), 1);
    EXPECT_DOUBLE_EQ (reports.changedValues.getLast(), knob->getValue());
    EXPECT_EQ (knob->getTextFromValue (knob->getValue()), "2.01");

    // Two turns are two steps down, from 2.01 to 1.99, and each calls onChange once, which brings
    // the stored values to 3.
    MouseEvents::turnWheel (*knob, { 300.0f, 18.0f }, -0.4f);
    MouseEvents::turnWheel (*knob, { 300.0f, 18.0f }, -0.4f);
    EXPECT_NEAR (knob->getValue(), 1.99, 1.0e-9);
    EXPECT_EQ (stored.size(), 3);
    EXPECT_DOUBLE_EQ (stored.getLast(), knob->getValue());

    knob->removeListener (&reports);
}

TEST (DVKnobTest, WheelStaysInTheRangeAndIgnoresRepeatsAndStill)
{
    auto knob = makeKnob ("Min=\"0\" Max=\"100\" Step=\"1\"");
    int changes = 0;
    knob->onChange = [&] (DVKnob*) { ++changes; };

    // At either end a further turn must leave the value on the limit and not wrap round or pass
    // it.
    knob->setValue (100.0, juce::dontSendNotification);
    MouseEvents::turnWheel (*knob, { 300.0f, 18.0f }, 1.0f);
    EXPECT_DOUBLE_EQ (knob->getValue(), 100.0);

    knob->setValue (0.0, juce::dontSendNotification);
    MouseEvents::turnWheel (*knob, { 300.0f, 18.0f }, -1.0f);
    EXPECT_DOUBLE_EQ (knob->getValue(), 0.0);

    // The same event delivered twice moves once.
    const auto event = MouseEvents::at (*knob, { 300.0f, 18.0f }, juce::Time (123456));
    knob->mouseWheelMove (event, MouseEvents::wheel (1.0f));
    knob->mouseWheelMove (event, MouseEvents::wheel (1.0f));
    EXPECT_DOUBLE_EQ (knob->getValue(), 1.0);

    // A turn of zero has no direction, so it must neither move the value nor call onChange.
    const auto changesBefore = changes;
    MouseEvents::turnWheel (*knob, { 300.0f, 18.0f }, 0.0f);
    EXPECT_DOUBLE_EQ (knob->getValue(), 1.0);
    EXPECT_EQ (changes, changesBefore);

    // A disabled knob ignores the wheel.
    knob->setEnabled (false);
    MouseEvents::turnWheel (*knob, { 300.0f, 18.0f }, 1.0f);
    EXPECT_DOUBLE_EQ (knob->getValue(), 1.0);
}

TEST (DVKnobTest, WheelStepsOneDivisionOnceTheKnobIsBoundToTempo)
{
    // A rate knob of step 0.01 that the panel has turned into a tempo selector (0 to 10, step 1).
    auto knob = makeKnob ("Min=\"0.1\" Max=\"10\" Step=\"0.01\" valueType=\"0\" bind=\"Sync\"");
    // The type is changed on the finished knob, so text and device value have to look at the field
    // at each call and not at what the element said.
    knob->valueType = tempoDivision;
    knob->setRange (0.0, 10.0, 1.0);
    knob->setValue (4.0, juce::dontSendNotification);

    // One turn follows the step now in force, 1, and not the 0.01 read from the element, which
    // would leave the knob within the same division. From 4 it moves to 5, the next division, and
    // the device gets that index.
    MouseEvents::turnWheel (*knob, { 300.0f, 18.0f }, 1.0f);
    EXPECT_DOUBLE_EQ (knob->getValue(), 5.0);
    EXPECT_EQ (knob->getTextFromValue (knob->getValue()), "1/4D");
    EXPECT_FLOAT_EQ (knob->toDeviceValue ((float) knob->getValue()), 5.0f);
}
