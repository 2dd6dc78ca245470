// The first-run tips over a screen in a real window: where Skip sits, that Skip takes the overlay
// away for good, and the picture it draws in either language.
#include "app/DemoVersionTip.h"
#include "foundation/Resources.h"
#include "support/ApplicationLook.h"
#include "support/InputDriver.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest.h>

namespace
{
/** Stands in for the screen that holds the overlay: it keeps the overlay over its whole area on
    every layout, as the main component does while the main view shows, without adding it again. */
struct Screen : juce::Component
{
    explicit Screen (DemoVersionTip& tipToKeep)
        : tip (tipToKeep)
    {
    }

    // The bounds are set whether or not the tip is still a child, so a layout after Skip resizes
    // the detached overlay without putting it back. The checks on parent and child count after the
    // second layout rest on this.
    void resized() override { tip.setBounds (getLocalBounds()); }

    // Held by reference and not owned: the tip must outlive this screen, so the test declares it
    // first.
    DemoVersionTip& tip;
};

TEST (DemoVersionTipTest, SkipSitsAtTheBottomCentre)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> skip;
    };
    // Skip is 60 by 30, centred, with its top 70 above the bottom edge: at 1000 x 636 that gives x
    // = (1000 - 60) / 2 = 470 and y = 636 - 70 = 566. An odd width rounds down: (1001 - 60) / 2 =
    // 470.
    const Case cases[] = {
        { 1000, 636, { 470, 566, 60, 30 } },
        { 800, 500, { 370, 430, 60, 30 } },
        { 1001, 700, { 470, 630, 60, 30 } }, // (width - 60) / 2 in whole numbers
    };
    for (const auto& c : cases)
    {
        DemoVersionTip tip;
        tip.setSize (c.width, c.height);
        EXPECT_EQ (tip.getSkipButton().getBounds(), c.skip) << c.width << " x " << c.height;
        EXPECT_TRUE (tip.getSkipButton().isVisible());
    }
}

TEST (DemoVersionTipTest, SkipTakesTheOverlayAwayAndALaterLayoutDoesNotBringItBack)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    DemoVersionTip tip;
    Screen screen (tip);
    screen.addAndMakeVisible (tip);
    host.add (screen, host.getView().getLocalBounds());
    InputDriver player;
    EXPECT_TRUE (tip.isShowing());
    EXPECT_EQ (tip.getBounds(), juce::Rectangle<int> (0, 0, 1000, 636));
    EXPECT_EQ (InputDriver::componentAt (tip.getSkipButton()), &tip.getSkipButton());

    player.click (tip.getSkipButton());
    EXPECT_EQ (tip.getParentComponent(), nullptr);
    EXPECT_FALSE (tip.isShowing());

    // The new size makes the screen run resized() again, which is the moment a removed overlay
    // could return.
    screen.setSize (900, 600);
    player.settle();
    EXPECT_EQ (tip.getParentComponent(), nullptr);
    EXPECT_FALSE (tip.isShowing());
    EXPECT_EQ (screen.getNumChildComponents(), 0);

    // Clicking where Skip was reaches the screen below.
    EXPECT_EQ (InputDriver::componentAt (screen, juce::Point<float> (500.0f, 560.0f)), &screen);
}

TEST (DemoVersionTipTest, SkipOnAnOverlayWithoutAParentDoesNothing)
{
    DemoVersionTip tip;
    tip.setSize (1000, 636);
    tip.getSkipButton().triggerClick();
    // triggerClick() posts the click instead of running it, so the message loop has to turn before
    // the handler runs; without this wait the check would pass with nothing tested.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (tip.getParentComponent(), nullptr);
}

// Draws the whole overlay, children included, over a plain background into an off-screen image as
// large as the tip, so no window is needed. The tip must have a size first, and x and y must lie
// within it.
juce::Colour pixelOf (DemoVersionTip& tip, int x, int y, juce::Colour under)
{
    juce::Image image (juce::Image::ARGB, tip.getWidth(), tip.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (under);
        tip.paintEntireComponent (g, false);
    }
    return image.getPixelAt (x, y);
}

TEST (DemoVersionTipTest, ThePictureOfTheLanguageVeilsTheScreenBelow)
{
    for (const auto language : { UiLanguage::english, UiLanguage::chinese })
    {
        ScopedApplicationLook look (language);
        DemoVersionTip tip;
        const bool chinese = language == UiLanguage::chinese;
        SCOPED_TRACE (chinese ? "Chinese" : "English");
        EXPECT_EQ (tip.getSkipButton().getButtonText(), chinese ? juce::String::fromUTF8 ("跳过") : "Skip");
        EXPECT_EQ (DemoVersionTip::pictureFile(), chinese ? "Background/tips_cn.png" : "Background/tips.png");
        EXPECT_TRUE (juce::File (getResourcePath() + DemoVersionTip::pictureFile()).existsAsFile());

        tip.setSize (1000, 636);
        // A white screen shows through, darkened: outside the highlighted areas more than inside.
        const auto outside = pixelOf (tip, 120, 40, juce::Colours::white);
        const auto inside = pixelOf (tip, 150, 600, juce::Colours::white);
        // White has brightness 1. The lower bound rules out an opaque dark picture, the upper one
        // a missing veil, and the gap of 0.15 demands that the highlighted area really is lighter.
        EXPECT_GT (outside.getBrightness(), 0.15f);
        EXPECT_LT (outside.getBrightness(), 0.6f);
        EXPECT_GT (inside.getBrightness(), outside.getBrightness() + 0.15f);
        EXPECT_LT (inside.getBrightness(), 0.9f);
    }
}

struct TipsLook
{
    float scale;
    UiLanguage language;
};

class DemoVersionTipScreenshot : public ::testing::TestWithParam<TipsLook>
{
};

TEST_P (DemoVersionTipScreenshot, OverThePlainScreen)
{
    const auto param = GetParam();
    ScopedApplicationLook look (param.language);
    TestHostWindow host (param.scale);
    ASSERT_TRUE (host.isReady());
    DemoVersionTip tip;
    host.add (tip, host.getView().getLocalBounds());
    InputDriver player;
    player.moveTo (tip.getSkipButton());
    // Gives for example tips-overlay-cn-0.8; each language and scale gets its own name, so the
    // four pictures do not overwrite each other.
    const auto name = juce::String ("tips-overlay-") +
                      (param.language == UiLanguage::chinese ? "cn-" : "en-") + juce::String (param.scale, 1);
    EXPECT_TRUE (host.screenshot (name).existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (Looks, DemoVersionTipScreenshot,
                          ::testing::Values (TipsLook { 1.0f, UiLanguage::english },
                                             TipsLook { 0.8f, UiLanguage::english },
                                             TipsLook { 1.0f, UiLanguage::chinese },
                                             TipsLook { 0.8f, UiLanguage::chinese }));
} // namespace
