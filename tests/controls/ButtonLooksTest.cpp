/*
 * Renders buttons through custom looks into images and checks single pixels, and asks the looks
 * for fonts and layout rectangles at several interface scales. The tests have the same flow: a
 * look is created before its button, the button is given the look and a size, the result is read,
 * and the look is detached while both still exist, since the button only refers to it. Colours are
 * matched by loose predicates where text or anti-aliased edges are involved, and by exact or near
 * values on flat areas. One parameterised test runs the same drawing for an enabled button, a
 * disabled one and one inside a disabled parent.
 */
#include "controls/ButtonLookAndFeel.h"
#include "controls/FileChooseLookAndFeel.h"
#include "controls/GroupButtonLookAndFeel.h"
#include "controls/SettingTabLookAndFeel.h"
#include "controls/TextButtonLook.h"

#include "controls/ControlSupport.h"
#include "support/ControlTestSupport.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

namespace
{
// The alpha limit of 100 lies below half alpha (128), so an arrow drawn faintly at half strength
// would still be found. That makes its absence on a disabled button a real result.
bool isBright (juce::Colour c)
{
    return c.getAlpha() > 100 && c.getBrightness() > 0.6f && c.getSaturation() < 0.2f;
}

// Half-transparent gold at alpha 128 passes too, so the same check finds the text of enabled and
// disabled buttons.
bool isGold (juce::Colour c)
{
    return c.getAlpha() > 100 && c.getRed() > 180 && c.getGreen() > 120 && c.getBlue() < 90;
}

// The values index the name table in enablementName, so their order has to match it.
enum class Enablement
{
    enabled,
    disabled,
    inDisabledParent
};
} // namespace

class TextButtonLookTest : public ::testing::TestWithParam<Enablement>
{
};

TEST_P (TextButtonLookTest, DisabledShowsTheBoxAtHalfAlphaWithoutTheArrow)
{
    TextButtonLook look;
    juce::Component parent;
    juce::TextButton button ("Rock");
    button.setLookAndFeel (&look);
    parent.addAndMakeVisible (button);
    parent.setSize (120, 30);
    button.setBounds (parent.getLocalBounds());
    if (GetParam() == Enablement::disabled)
        button.setEnabled (false);
    // A JUCE component counts as disabled when a parent is, even though its own flag is still set.
    // The look has to ask for the combined state to pass this case.
    if (GetParam() == Enablement::inDisabledParent)
        parent.setEnabled (false);

    const auto picture = render (parent);
    const auto enabled = GetParam() == Enablement::enabled;

    // At this scale the text area starts at x = 5, so x = 4 at mid-height shows the box without
    // any lettering.
    const auto box = picture.getPixelAt (4, 15);
    EXPECT_NEAR (box.getRed(), 0x3c, 1);
    EXPECT_EQ (box.getRed(), box.getBlue());
    // Half of 255 is 127.5, and the tolerance of 1 accepts either rounding.
    EXPECT_NEAR (box.getAlpha(), enabled ? 255 : 128, 1);

    const auto arrow = TextButtonLook::arrowArea (120, 30);
    // The area covers x 99 to 109 and y 11 to 16, which leaves 10 pixels to the button's right
    // edge.
    EXPECT_EQ (arrow, juce::Rectangle<int> (99, 11, 11, 6));
    EXPECT_EQ (anyPixelIn (picture, arrow, isBright), enabled);

    // The gold text stays clear of the arrow's part.
    EXPECT_TRUE (anyPixelIn (picture, { 0, 0, 90, 30 }, isGold));
    EXPECT_FALSE (anyPixelIn (picture, { 90, 0, 30, 30 }, isGold));
    button.setLookAndFeel (nullptr);
}

namespace
{
// GoogleTest needs these names to be unique and free of spaces and punctuation.
std::string enablementName (const ::testing::TestParamInfo<Enablement>& info)
{
    const char* names[] = { "Enabled", "Disabled", "InADisabledParent" };
    return names[(int) info.param];
}
} // namespace

INSTANTIATE_TEST_SUITE_P (States, TextButtonLookTest,
                          ::testing::Values (Enablement::enabled, Enablement::disabled,
                                             Enablement::inDisabledParent),
                          enablementName);

TEST (ButtonLooksTest, FontsAndTextPlaceFollowTheScale)
{
    GroupButtonLookAndFeel group;
    ButtonLookAndFeel filled;
    SettingTabLookAndFeel tab;
    FileChooseLookAndFeel fileChooser;
    juce::TextButton button;

    // Sizes are cut down to whole pixels, not rounded: at 0.8 the font of 16 gives 12.8 and
    // becomes 12, and at 1.5 the inset of 5 gives 7.5 and becomes 7.
    for (const auto& [scale, shared, text, textX] :
         { std::tuple<float, float, float, int> { 1.0f, 16.0f, 14.0f, 5 },
           std::tuple<float, float, float, int> { 1.5f, 24.0f, 21.0f, 7 },
           std::tuple<float, float, float, int> { 0.8f, 12.0f, 11.0f, 4 } })
    {
        const ScopedUiScale scopedScale (scale);
        // The list type is spelled out because pointers to four different classes have no common
        // type the compiler could deduce.
        for (auto* look : std::initializer_list<juce::LookAndFeel*> { &group, &filled, &tab, &fileChooser })
            EXPECT_FLOAT_EQ (look->getTextButtonFont (button, 30).getHeight(), shared) << scale;
        EXPECT_FLOAT_EQ (TextButtonLook::textFont().getHeight(), text) << scale;
        EXPECT_EQ (TextButtonLook::textArea (100, 30).getX(), textX) << scale;
    }
    const ScopedUiScale scopedScale (1.5f);
    EXPECT_EQ (TextButtonLook::textArea (100, 30), juce::Rectangle<int> (7, 0, 55, 30));
}

// The 60 by 30 button is the counter-check: it must draw something, or the empty pictures of the
// 1-pixel sizes would prove nothing.
TEST (ButtonLooksTest, FramesAndUnderlinesOfOnePixelButtonsDrawNothing)
{
    GroupButtonLookAndFeel group;
    SettingTabLookAndFeel tab;
    for (auto* look : std::initializer_list<juce::LookAndFeel*> { &group, &tab })
        for (const auto size :
             { juce::Point<int> (1, 30), juce::Point<int> (60, 1), juce::Point<int> (60, 30) })
        {
            juce::TextButton button;
            button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
            button.setLookAndFeel (look);
            button.setSize (size.x, size.y);
            const auto picture = render (button);
            const auto drawsSomething =
                anyPixelIn (picture, picture.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 0; });
            EXPECT_EQ (drawsSomething, size.x > 1 && size.y > 1) << size.toString();
            button.setLookAndFeel (nullptr);
        }
}

TEST (ButtonLooksTest, TheTabUnderlineIsTwentyPixelsCentredAtTheBottom)
{
    SettingTabLookAndFeel tab;
    juce::TextButton button;
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
    button.setLookAndFeel (&tab);
    button.setSize (81, 30);
    const auto picture = render (button);
    // A 20-pixel line centred in 81 pixels starts at about 30.5, so x = 31 lies inside it and x =
    // 28 outside. Row 29 is the last one, while row 20 must stay empty.
    EXPECT_GT (picture.getPixelAt (40, 29).getAlpha(), 100);
    EXPECT_GT (picture.getPixelAt (31, 29).getAlpha(), 100);
    EXPECT_EQ (picture.getPixelAt (28, 29).getAlpha(), 0);
    EXPECT_EQ (picture.getPixelAt (40, 20).getAlpha(), 0);
    button.setLookAndFeel (nullptr);
}

TEST (ButtonLooksTest, AFilledButtonConnectedOnOneEdgeHasSquareCornersThere)
{
    ButtonLookAndFeel look;
    // The run with 0 has no connected edge, so the three corners probed below must all be cut away
    // by the rounding.
    for (const auto connected :
         { 0, (int) juce::Button::ConnectedOnRight, (int) juce::Button::ConnectedOnLeft })
    {
        juce::TextButton button;
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::red);
        button.setLookAndFeel (&look);
        button.setConnectedEdges (connected);
        button.setSize (60, 30);
        const auto picture = render (button);
        // A rounded corner leaves these near-corner pixels at most partly covered, below the limit
        // of 200, while a square one fills them.
        const auto filled = [&picture] (int x, int y) { return picture.getPixelAt (x, y).getAlpha() > 200; };
        EXPECT_EQ (filled (58, 1), connected == juce::Button::ConnectedOnRight) << connected;
        EXPECT_EQ (filled (58, 28), connected == juce::Button::ConnectedOnRight) << connected;
        EXPECT_EQ (filled (1, 1), connected == juce::Button::ConnectedOnLeft) << connected;
        EXPECT_TRUE (filled (30, 15));
        // No outline: the edge has the body's colour.
        EXPECT_EQ (picture.getPixelAt (30, 1).getRed(), picture.getPixelAt (30, 15).getRed());
        button.setLookAndFeel (nullptr);
    }
}
