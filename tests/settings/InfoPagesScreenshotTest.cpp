// The about, help and release-notes pages as the settings window shows them, in English and
// Chinese at the two scales, written to build/test-output/settings-<page>-<en|cn>-<scale>.png.
#include "settings/SettingView.h"

#include "support/ApplicationLook.h"
#include "support/InputDriver.h"
#include "support/Pixels.h"
#include "support/ScreenCase.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
class InfoPagesScreenshot : public ::testing::TestWithParam<ScreenCase>
{
};

struct PageCase
{
    int index;
    const char* name;
};

// The low limit on blue is what tells gold from white: (255, 200, 0) passes, (255, 255, 255) does
// not.
bool isGold (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 150 && c.getBlue() < 80;
}

// Brightness is the largest of the three channels as a share of 255, so one channel above 204 is
// enough.
bool isBright (juce::Colour c)
{
    return c.getBrightness() > 0.8f;
}
} // namespace

TEST_P (InfoPagesScreenshot, EachPageInTheWindow)
{
    const auto [language, scale] = GetParam();
    ScopedApplicationLook look (language);
    TestHostWindow host (scale);
    ASSERT_TRUE (host.isReady());
    SettingView view;
    // The size is cut to whole pixels: at 0.8 the window is 384 x 360.
    const auto windowSize = juce::Rectangle<int> ((int) (480.0f * scale), (int) (450.0f * scale));
    host.add (view, windowSize);
    InputDriver player;

    for (const auto& page :
         { PageCase { SettingView::aboutPageIndex, "about" }, PageCase { SettingView::helpPageIndex, "help" },
           PageCase { SettingView::releaseNotesPageIndex, "release-notes" } })
    {
        SCOPED_TRACE (page.name);
        view.showPage (page.index);
        // Messages left by the page change are worked off before the picture is taken.
        player.settle();
        const auto picture = render (view);
        const auto name = juce::String ("settings-") + page.name + "-" +
                          (language == UiLanguage::chinese ? "cn" : "en") + "-" + juce::String (scale, 1);
        const auto file = TestPaths::testOutputFolder().getChildFile (name + ".png");
        // A FileOutputStream opens an existing file at its end, so without this the new picture
        // would be appended to the one from the last run.
        file.deleteFile();
        {
            // The block closes the stream, so the file is written out in full before the checks
            // that may fail.
            juce::FileOutputStream stream (file);
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, stream));
        }

        // The title's gold mark at the top left and white text in the panel, whatever the page.
        const auto s = scale;
        // Turns an area given at scale 1.0 into the picture's pixels: at 0.8, (20, 5, 30, 30)
        // becomes (16, 4, 24, 24).
        const auto area = [s] (int x, int y, int w, int h)
        {
            return juce::Rectangle<int> (x, y, w, h)
                .toFloat()
                .transformedBy (juce::AffineTransform::scale (s))
                .toNearestInt();
        };
        EXPECT_TRUE (anyPixelIn (picture, area (20, 5, 30, 30), isGold));
        EXPECT_TRUE (anyPixelIn (picture, area (40, 5, 200, 30), isBright)) << "the title";
        EXPECT_TRUE (anyPixelIn (picture, area (40, 60, 400, 150), isBright)) << "the page's text";
        // Every button shows its picture.
        auto* shown = view.getPage (page.index);
        // Only the page's direct children are looked at. Buttons nested deeper are not reached, so
        // the about page's button, which belongs to that page's content, has its own check after
        // the loop.
        for (auto* child : shown->getChildren())
            if (auto* button = dynamic_cast<juce::ImageButton*> (child))
                EXPECT_TRUE (button->getNormalImage().isValid()) << button->getName();
    }
    EXPECT_TRUE (view.getAboutPage().getContent().getKnowMoreButton().getNormalImage().isValid());
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, InfoPagesScreenshot, everyScreenCase(), screenCaseTestName);
