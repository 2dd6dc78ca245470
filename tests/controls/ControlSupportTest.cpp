/*
 * Pins down the small helpers that controls share: the parameter id kept as a component property,
 * lengths cut to the interface scale, rounding to six digits, and image drawing that copes with
 * missing input. The scale is shared state, so a test changes it through a scoped object that
 * lasts until its block ends.
 */
#include "controls/ControlSupport.h"

#include "foundation/SharedKeys.h"
#include "support/ControlTestSupport.h"

#include <gtest/gtest.h>

TEST (ControlSupportTest, ParamIdFromTheStoredId)
{
    juce::Component control;
    EXPECT_EQ (ControlSupport::paramIdOf (control, -1), -1);
    EXPECT_EQ (ControlSupport::paramIdOf (control, -2), -2);

    // The stored id counts from 1 and the answer from 0, so 5 gives 4. The second argument is
    // returned just while nothing is stored: a stored 0 gives -1, not the fallback of -2.
    ControlSupport::storeParamId (control, 5);
    EXPECT_EQ (ControlSupport::paramIdOf (control, -2), 4);
    ControlSupport::storeParamId (control, 0);
    EXPECT_EQ (ControlSupport::paramIdOf (control, -2), -1);

    // Whatever the property holds is read as decimal text.
    control.getProperties().set (SharedKeys::PARAM_ID, "12");
    EXPECT_EQ (ControlSupport::paramIdOf (control, -2), 11);
    // Text that is no number reads as 0, and 0 - 1 gives -1.
    control.getProperties().set (SharedKeys::PARAM_ID, "x");
    EXPECT_EQ (ControlSupport::paramIdOf (control, -2), -1);
}

TEST (ControlSupportTest, ScaledLengthsAreTruncated)
{
    EXPECT_EQ (ControlSupport::scaled (17.0), 17);
    const ScopedUiScale scale (0.8f);
    // 17 x 0.8 = 13.6 is cut to 13, where rounding would give 14.
    EXPECT_EQ (ControlSupport::scaled (17.0), 13);
    EXPECT_EQ (ControlSupport::scaled (45.0), 36);
    EXPECT_EQ (ControlSupport::scaled (76.0), 60);
}

TEST (ControlSupportTest, SixSignificantDigits)
{
    struct Case
    {
        double value;
        float expected;
    };
    const Case cases[] = { { 0.29, 0.29f },   { 1234.5678, 1234.57f },    { -0.000123456789, -0.000123457f },
                           { 1.0e7, 1.0e7f }, { 12345678.0, 1.23457e7f }, { 0.0, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ControlSupport::toSixDigits (c.value), c.expected) << c.value;
}

TEST (ControlSupportTest, MissingImagesDrawNothing)
{
    EXPECT_FALSE (ControlSupport::embeddedImage ("no_such_image_png").isValid());
    EXPECT_FALSE (ControlSupport::resourceFileImage ("Background/no_such_image.png").isValid());

    juce::Image canvas (juce::Image::ARGB, 20, 20, true);
    juce::Image red (juce::Image::ARGB, 2, 2, false);
    red.clear (red.getBounds(), juce::Colours::red);
    {
        // The inner block ends the graphics context before the pixels are read.
        juce::Graphics g (canvas);
        ControlSupport::drawStretched (g, {}, { 0, 0, 20, 20 });
        // A target of no width must be skipped like the null image above.
        ControlSupport::drawStretched (g, red, { 0, 0, 0, 20 });
        ControlSupport::drawStretched (g, red, { 5, 5, 10, 10 });
    }
    EXPECT_EQ (canvas.getPixelAt (2, 2).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (10, 10), juce::Colours::red);
    EXPECT_EQ (canvas.getPixelAt (16, 16).getAlpha(), 0);
}
