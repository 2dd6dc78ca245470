/*
 * Checks three looks by the fonts, colours, rectangles and picture names they return, and by
 * pixels of components rendered off screen. Geometry is mostly tested through static functions
 * that take plain numbers, so those tests need no painting. Tests that change the interface scale
 * do so through a scoped object, after checking the values at the normal scale. Components on the
 * stack are detached from their look before the test ends.
 */
#include "controls/KnobLookAndFeel.h"
#include "controls/NoBordsLookAndFeel.h"
#include "controls/VolumnLookAndFeel.h"

#include "foundation/SharedKeys.h"
#include "support/ControlTestSupport.h"
#include "support/ExpectedJuceAssertions.h"
#include "support/Pixels.h"

#include <gtest/gtest.h>

namespace
{
// The flat look's colours as written down for it, not as the look declares them.
const juce::Colour boxGrey (0xff3c3c3c);
const juce::Colour menuBackground (0xff181818);
const juce::Colour menuHighlight (0xff444547);

// Renders one group box on construction and keeps the picture; later changes to the group would
// not show in it. The outline is red and the title white so that the two can be told apart by
// their green channel.
struct GroupPicture
{
    explicit GroupPicture (const juce::String& title, bool enabled = true)
    {
        group.setText (title);
        group.setColour (juce::GroupComponent::outlineColourId, juce::Colours::red);
        group.setColour (juce::GroupComponent::textColourId, juce::Colours::white);
        group.setLookAndFeel (&look);
        group.setSize (200, 100);
        group.setEnabled (enabled);
        image = render (group);
    }
    ~GroupPicture() { group.setLookAndFeel (nullptr); }

    /** The strongest red along the top band of one column: the top edge of the outline. */
    int topEdgeAlpha (int x) const
    {
        // Red outline pixels have no green, while white title pixels do and are skipped. Untouched
        // pixels also have no green but add an alpha of 0, so a result of 0 means no outline in
        // this column.
        int strongest = 0;
        for (int y = 0; y < 25; ++y)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getGreen() == 0)
                strongest = juce::jmax (strongest, (int) pixel.getAlpha());
        }
        return strongest;
    }

    // Declared before the group, so it is destroyed after the group that uses it.
    NoBordsLookAndFeel look;
    juce::GroupComponent group;
    juce::Image image;
};
} // namespace

TEST (NoBordsLookAndFeelTest, FontsFollowTheScale)
{
    NoBordsLookAndFeel look;
    juce::TextButton button;
    juce::ComboBox box;
    juce::Label label;
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 30).getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 16.0f);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 15.0f);
    EXPECT_EQ (look.getDefaultMenuBarHeight(), 200);

    // The look made before the scale change must follow it, so sizes have to be worked out on each
    // call. They are cut to whole numbers: 14 x 0.8 = 11.2 gives 11, and 16 x 0.8 = 12.8 gives 12.
    const ScopedUiScale scale (0.8f);
    EXPECT_FLOAT_EQ (look.getTextButtonFont (button, 30).getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (look.getComboBoxFont (box).getHeight(), 12.0f);
}

TEST (NoBordsLookAndFeelTest, DropDownArrowPlaceAndEnablement)
{
    // The arrow is 11 x 6, starts 20 from the right end and is centred in height, rounded down:
    // (37 - 6) / 2 = 15.5 gives 15.
    EXPECT_EQ (NoBordsLookAndFeel::dropDownArrowArea (120, 20), juce::Rectangle<int> (100, 7, 11, 6));
    EXPECT_EQ (NoBordsLookAndFeel::dropDownArrowArea (80, 37), juce::Rectangle<int> (60, 15, 11, 6));

    juce::Component parent;
    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    EXPECT_TRUE (NoBordsLookAndFeel::showsDropDownArrow (box));
    box.setEnabled (false);
    EXPECT_FALSE (NoBordsLookAndFeel::showsDropDownArrow (box));
    // The box is enabled again so that the last check depends on the parent alone: a component
    // counts as disabled while any parent is.
    box.setEnabled (true);
    parent.setEnabled (false);
    EXPECT_FALSE (NoBordsLookAndFeel::showsDropDownArrow (box));
}

TEST (NoBordsLookAndFeelTest, DropDownIsAFlatGreyBoxWithItsTextAtTheLeft)
{
    NoBordsLookAndFeel look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.addItem ("Hall", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setSize (120, 20);
    const auto picture = render (box);
    // In the arrow's columns, but above its top row at 7. The next point lies right of the short
    // text, so both must show the bare box.
    EXPECT_EQ (picture.getPixelAt (110, 3), boxGrey);
    EXPECT_EQ (picture.getPixelAt (60, 10), boxGrey);

    // A fresh label shows what the look sets. Its text area ends at 85, clear of the arrow that
    // starts at 100, and leaves 1 pixel free above and below.
    juce::Label label;
    look.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (1, 1, 84, 18));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 15.0f);
    EXPECT_FLOAT_EQ (label.getMinimumHorizontalScale(), 1.0f); // long names keep the size of short ones
    box.setLookAndFeel (nullptr);
}

TEST (NoBordsLookAndFeelTest, TextFieldsHaveNoBackgroundOrOutline)
{
    NoBordsLookAndFeel look;
    juce::TextEditor field;
    field.setLookAndFeel (&look);
    field.setSize (100, 24);
    const auto picture = render (field);
    // The field is empty, so two opposite corners and the middle must stay fully transparent.
    for (auto point : { juce::Point<int> (0, 0), juce::Point<int> (50, 12), juce::Point<int> (99, 23) })
        EXPECT_EQ (picture.getPixelAt (point.x, point.y).getAlpha(), 0) << point.toString();
    field.setLookAndFeel (nullptr);
}

TEST (NoBordsLookAndFeelTest, MenuBackgroundAndHighlight)
{
    NoBordsLookAndFeel look;
    juce::Image picture (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (picture);
        look.drawPopupMenuBackground (g, 100, 60);
        // The background goes first because the items paint over it. The highlighted item fills
        // the lower half and the separator the upper half, so each can be sampled on its own.
        look.drawPopupMenuItem (g, { 0, 30, 100, 30 }, false, true, true, false, false, "Hall", {}, nullptr,
                                nullptr);
        look.drawPopupMenuItem (g, { 0, 0, 100, 30 }, true, true, false, false, false, {}, {}, nullptr,
                                nullptr);
    }
    EXPECT_EQ (picture.getPixelAt (50, 5), menuBackground);
    EXPECT_EQ (picture.getPixelAt (50, 30), menuBackground) << "the 1-pixel edge";
    // Far enough right to miss the text "Hall".
    EXPECT_EQ (picture.getPixelAt (95, 45), menuHighlight);
    EXPECT_NE (picture.getPixelAt (50, 14), menuBackground) << "the separator";
}

TEST (NoBordsLookAndFeelTest, SliderValueBoxColours)
{
    NoBordsLookAndFeel look;
    juce::Slider slider;
    // The look hands over a new label that the caller must delete. An alpha of 0 makes its outline
    // invisible, also while editing.
    std::unique_ptr<juce::Label> label (look.createSliderTextBox (slider));
    EXPECT_EQ (label->findColour (juce::Label::outlineColourId), juce::Colour (0x00ffffff));
    EXPECT_EQ (label->findColour (juce::Label::outlineWhenEditingColourId), juce::Colour (0x00ffffff));
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (label->findColour (juce::Label::backgroundColourId), juce::Colour (0xff000000));
}

TEST (NoBordsLookAndFeelTest, FileNameFieldWithASquareButtonAtTheRight)
{
    NoBordsLookAndFeel look;
    juce::FilenameComponent component ("file", {}, true, false, false, "*.wav", {}, "choose");
    component.setLookAndFeel (&look);
    component.setSize (200, 30);

    juce::Component* box = nullptr;
    juce::Button* button = nullptr;
    for (auto* child : component.getChildren())
    {
        // Buttons and boxes are told apart by type, so the order in which the component adds its
        // children does not matter.
        if (auto* asButton = dynamic_cast<juce::Button*> (child))
            button = asButton;
        else if (dynamic_cast<juce::ComboBox*> (child) != nullptr)
            box = child;
    }
    ASSERT_NE (box, nullptr);
    ASSERT_NE (button, nullptr);
    EXPECT_NE (dynamic_cast<juce::ImageButton*> (button), nullptr);
    EXPECT_EQ (button->getName(), "");
    // The button is as wide as the component is high and touches the box: 200 - 30 = 170.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (0, 0, 170, 30));
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (170, 0, 30, 30));
    component.setLookAndFeel (nullptr);
}

TEST (NoBordsLookAndFeelTest, GroupOutlineLeavesAGapForItsTitle)
{
    // The untitled group is the control: it proves that the outline crosses column 13, so a 0
    // there in the titled one can only come from the gap. Column 150 lies beyond the title.
    const GroupPicture untitled ("");
    const GroupPicture titled ("Title");
    // The top edge runs through where a title would start; the title's gap holds no outline.
    EXPECT_GT (untitled.topEdgeAlpha (13), 250);
    EXPECT_EQ (titled.topEdgeAlpha (13), 0);
    EXPECT_GT (titled.topEdgeAlpha (150), 250);
}

TEST (NoBordsLookAndFeelTest, DisabledGroupIsDrawnAtHalfAlpha)
{
    const GroupPicture enabled ("Title");
    const GroupPicture disabled ("Title", false);
    const auto onEdge = enabled.topEdgeAlpha (150);
    const auto dimmed = disabled.topEdgeAlpha (150);
    // Checked before the comparison, since two missing outlines would also satisfy it. With a full
    // edge of 255 the dimmed one must lie between 124 and 130.
    EXPECT_GT (onEdge, 250);
    EXPECT_NEAR (dimmed, onEdge / 2, 3);
}

TEST (VolumnLookAndFeelTest, HorizontalSliderUsesTheModuleImages)
{
    // The position is a pixel coordinate, not a fraction. The thumb is a square as high as the
    // slider and centred on it: 100 - 20 / 2 = 90.
    const auto ofModule = VolumnLookAndFeel::horizontalParts (0, 0, 200, 20, 100.0f, "MOD");
    EXPECT_EQ (ofModule.track, "home_slider_bg_ctrl_png");
    EXPECT_EQ (ofModule.fill, "home_slider_mod_png");
    EXPECT_EQ (ofModule.thumb, "home_slider_ctrl_png");
    EXPECT_EQ (ofModule.trackArea, juce::Rectangle<int> (0, 6, 200, 10));
    EXPECT_EQ (ofModule.fillArea, juce::Rectangle<int> (0, 6, 100, 10));
    EXPECT_EQ (ofModule.thumbArea, juce::Rectangle<int> (90, 0, 20, 20));

    // An empty module name selects the other set of pictures. The position includes the slider's
    // x, so the fill is 55.5 - 10 = 45.5 wide, cut to 45, and the thumb starts at 55.5 - 10.5 =
    // 45.
    const auto plain = VolumnLookAndFeel::horizontalParts (10, 5, 180, 21, 55.5f, {});
    EXPECT_EQ (plain.track, "settings_slider_bg_1_png");
    EXPECT_EQ (plain.fill, "settings_slider_2_png");
    EXPECT_EQ (plain.thumb, "home_slider_volbpm_png");
    EXPECT_EQ (plain.trackArea, juce::Rectangle<int> (10, 11, 180, 10));
    EXPECT_EQ (plain.fillArea, juce::Rectangle<int> (10, 11, 45, 10));
    EXPECT_EQ (plain.thumbArea, juce::Rectangle<int> (45, 5, 21, 21));
}

TEST (VolumnLookAndFeelTest, VerticalLevelFollowsTheValue)
{
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    slider.setRange (-20.0, 20.0, 1.0);
    slider.setValue (0.0, juce::dontSendNotification);
    // (0 - -20) / (20 - -20) = 0.5.
    EXPECT_FLOAT_EQ (VolumnLookAndFeel::levelFraction (slider), 0.5f);

    // The level grows from the bottom: half of 200 is 100, so its top is at 10 + 200 - 100 = 110.
    // The 10-wide bar is centred in 40, at x = 15. The last argument chooses between the normal
    // and the clicked thumb picture.
    const auto half = VolumnLookAndFeel::verticalParts (0, 10, 40, 200, 0.5f, false);
    EXPECT_EQ (half.levelArea, juce::Rectangle<float> (15.0f, 110.0f, 10.0f, 100.0f));
    EXPECT_EQ (half.backgroundArea, juce::Rectangle<int> (15, 10, 10, 200));
    EXPECT_EQ (half.thumb, "ButtonImage/volumn_Sliders_nor.png");
    EXPECT_EQ (half.background, "Background/bg_sliders_vertical.png");

    slider.setValue (-20.0, juce::dontSendNotification);
    const auto bottom =
        VolumnLookAndFeel::verticalParts (0, 10, 40, 200, VolumnLookAndFeel::levelFraction (slider), true);
    EXPECT_FLOAT_EQ (bottom.levelArea.getHeight(), 0.0f);
    EXPECT_EQ (bottom.thumbArea, juce::Rectangle<int> (12, 205, 16, 10)); // 5 above the bottom at 210
    EXPECT_EQ (bottom.thumb, "ButtonImage/volumn_Sliders_click.png");

    {
        // Another screen's slider given an empty range, which the framework rejects but keeps.
        const ExpectedJuceAssertions emptyRange ("juce_NormalisableRange.h");
        slider.setRange (3.0, 3.0, 0.0);
    }
    // With both ends at 3 the fraction would be 0 / 0; the result must be a plain 0, because a NaN
    // would spread into the level's rectangle.
    EXPECT_FLOAT_EQ (VolumnLookAndFeel::levelFraction (slider), 0.0f);
}

TEST (VolumnLookAndFeelTest, ValueBoxAndLabels)
{
    VolumnLookAndFeel look;
    juce::Slider slider;
    std::unique_ptr<juce::Label> box (look.createSliderTextBox (slider));
    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour (0xffffffff));
    EXPECT_EQ (box->findColour (juce::Label::backgroundWhenEditingColourId), juce::Colour (0xff4b66ed));
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId).getAlpha(), 0);
    EXPECT_EQ (box->findColour (juce::Label::outlineWhenEditingColourId).getAlpha(), 0);
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 14.0f);

    // A label draws white text and nothing else: no background, no outline.
    juce::Label label ({}, "120");
    // A strong colour that the look must ignore; if it were painted, the corner pixel below would
    // not be transparent.
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    label.setLookAndFeel (&look);
    label.setSize (60, 20);
    const auto picture = render (label);
    EXPECT_EQ (picture.getPixelAt (1, 1).getAlpha(), 0);
    bool anyWhite = false;
    // Scans the whole middle row, because where the strokes fall depends on the font. Pure red
    // also has full brightness, so it is the transparent corner above that rules out a painted
    // background.
    for (int x = 0; x < 60; ++x)
        anyWhite = anyWhite || picture.getPixelAt (x, 10).getBrightness() > 0.9f;
    EXPECT_TRUE (anyWhite);
    label.setLookAndFeel (nullptr);
}

TEST (KnobLookAndFeelTest, ValueBoxFontIgnoresTheLabelsOwnFont)
{
    KnobLookAndFeel look;
    juce::Label label;
    // Far from both expected sizes, so a look that used the label's own font would fail. The
    // scaled size is cut down again: 16 x 0.8 = 12.8 gives 12.
    label.setFont (juce::Font (40.0f));
    EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 16.0f);
    const ScopedUiScale scale (0.8f);
    EXPECT_FLOAT_EQ (look.getLabelFont (label).getHeight(), 12.0f);
}
