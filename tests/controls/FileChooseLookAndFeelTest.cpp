/*
 * Checks how a look lays out and paints a file chooser, without opening a window. Layout is read
 * from the bounds of a real FilenameComponent's children. Painting is checked by calling the
 * look's draw methods on a transparent ARGB image and reading single pixels back. The picture
 * tests may first install a translation that redirects the box picture's name; that state outlives
 * a test body, so their fixture clears it.
 */
#include "controls/FileChooseLookAndFeel.h"
#include "controls/Translation.h"

#include "foundation/Resources.h"
#include "support/ControlTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// Searches direct children only and returns the first match, which the parent still owns. Callers
// assert on the result, since nullptr means there is no such child.
template <typename Child>
Child* childOfType (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Child*> (child))
            return found;
    return nullptr;
}

struct FileNameCase
{
    int width, height;
    juce::Rectangle<int> box, button;
};
} // namespace

TEST (FileChooseLookAndFeelTest, TheFileNameComponentPutsTheBoxAndTheSquareButtonTopAligned)
{
    FileChooseLookAndFeel look;
    // The button's side is 0.8 of the height, with a gap of 10 to its left. At 240 x 32 the side
    // is 25.6: the button starts at 214.4, cut to 214, and the box is 204.4 wide, cut to 204.
    // Cutting the side to 25 first would give 215 and 205.
    for (const auto& c : { FileNameCase { 300, 40, { 0, 0, 258, 32 }, { 268, 0, 32, 32 } },
                           FileNameCase { 200, 30, { 0, 0, 166, 24 }, { 176, 0, 24, 24 } },
                           FileNameCase { 240, 32, { 0, 0, 204, 25 }, { 214, 0, 25, 25 } } })
    {
        juce::FilenameComponent component ("file", {}, true, false, false, "*.bin", {}, "Choose a file");
        // The component rebuilds its browse button when its look changes, so the children are
        // fetched only after this.
        component.setLookAndFeel (&look);
        component.setSize (c.width, c.height);

        const auto* box = childOfType<juce::ComboBox> (component);
        const auto* button = childOfType<juce::ImageButton> (component);
        ASSERT_NE (box, nullptr);
        ASSERT_NE (button, nullptr) << "the browse button is the look's image button";
        EXPECT_EQ (box->getBounds(), c.box) << c.width << " x " << c.height;
        EXPECT_EQ (button->getBounds(), c.button) << c.width << " x " << c.height;
        EXPECT_TRUE (button->getNormalImage().isValid());
        component.setLookAndFeel (nullptr);
    }
}

namespace
{
struct PictureCase
{
    const char* name;
    const char* translation; // of the box picture's name; nullptr: no translation
    bool backgroundDrawn;
};

// Calls the look's draw method directly, so the picture holds only what that method paints and not
// the box's child label.
juce::Image renderBox (FileChooseLookAndFeel& look, int width, int height)
{
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setSize (width, height);
    juce::Image picture (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (picture);
        look.drawComboBox (g, width, height, false, 0, 0, width, height, box);
    }
    box.setLookAndFeel (nullptr);
    return picture;
}
} // namespace

class FileBoxPictureTest : public ::testing::TestWithParam<PictureCase>
{
protected:
    // Runs even when an ASSERT leaves the test early, so the next case starts without a
    // translation.
    ~FileBoxPictureTest() override { Translation::clear(); }
};

TEST_P (FileBoxPictureTest, SeparatorAndArrowAreDrawnWhetherThePictureIsThereOrNot)
{
    const auto& c = GetParam();
    const auto folder = TestPaths::makeScratchFolder ("file-box");
    if (c.translation != nullptr)
    {
        // The single entry maps the box picture's name to another one. Installing must succeed for
        // "Missing" too; there only the later picture lookup finds nothing.
        const auto file = folder.getChildFile ("Test.lng");
        file.replaceWithText (juce::String ("language: Test\n\"popup_combobox_bg_browse.png\" = \"") +
                              c.translation + "\"\n");
        ASSERT_TRUE (Translation::install (file));
    }

    FileChooseLookAndFeel look;
    const auto picture = renderBox (look, 258, 32);
    // This pixel lies well left of the separator. Both checks are needed: without a background the
    // first accepts any alpha below 255, while the second insists on 0.
    EXPECT_EQ (picture.getPixelAt (40, 16).getAlpha() == 255, c.backgroundDrawn) << "the box background";
    EXPECT_EQ (picture.getPixelAt (40, 16).getAlpha() == 0, ! c.backgroundDrawn);

    // Separator at x = w - h from 6 to h - 6, the arrow in the square at the right end.
    const auto white = [&picture] (int x, int y)
    {
        // The limits are loose so that a softened or dimmed line still counts.
        const auto p = picture.getPixelAt (x, y);
        return p.getAlpha() > 100 && p.getBrightness() > 0.45f;
    };
    // 258 - 32 = 226; the line may fall on either side of that edge, so two columns are tried.
    EXPECT_TRUE (white (226, 16) || white (225, 16));
    EXPECT_FALSE (white (226, 3) || white (225, 3));
    // The square runs from 226 to 258, so its middle column is 242.
    EXPECT_TRUE (white (242, 14)) << "the arrow";
    EXPECT_FALSE (white (242, 24)) << "below the arrow's tip";
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (Pictures, FileBoxPictureTest,
                          ::testing::Values (PictureCase { "English", nullptr, true },
                                             PictureCase { "Chinese", "popup_combobox_bg_browse_cn.png",
                                                           true },
                                             PictureCase { "Missing", "no_such_picture.png", false }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (FileChooseLookAndFeelTest, OnlyAnActiveItemIsHighlightedAndOverTheWholeItem)
{
    const juce::Colour highlight (0xff89811a);
    FileChooseLookAndFeel look;
    juce::Image picture (juce::Image::ARGB, 120, 60, true);
    {
        juce::Graphics g (picture);
        look.drawPopupMenuBackground (g, 120, 60);
        // Both items are passed as highlighted and differ in the active flag, so that flag alone
        // must decide the highlight.
        look.drawPopupMenuItem (g, { 0, 0, 120, 30 }, false, true, true, false, false, "Active", {}, nullptr,
                                nullptr);
        look.drawPopupMenuItem (g, { 0, 30, 120, 30 }, false, false, true, false, false, "Inactive", {},
                                nullptr, nullptr);
    }
    EXPECT_EQ (picture.getPixelAt (0, 0), highlight) << "the highlight covers the item's edge";
    EXPECT_EQ (picture.getPixelAt (119, 29), highlight);
    EXPECT_EQ (picture.getPixelAt (115, 45), juce::Colour (0xff33373c));

    // The inactive text is white at half alpha over the menu: never brighter than halfway.
    int brightest = 0;
    // Half-alpha white over the menu's green of 0x37 gives (255 + 55) / 2 = 155, just under the
    // limit of 0xa0 (160). The lower limit of 0x70 proves that text was drawn at all.
    for (int y = 30; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            brightest = juce::jmax (brightest, (int) picture.getPixelAt (x, y).getGreen());
    EXPECT_GT (brightest, 0x70);
    EXPECT_LT (brightest, 0xa0);
}
