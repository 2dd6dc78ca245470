// The about page: its layout from the pictures and the scale, the text dragged in its band, and
// the Know More link through the translation and the opener.
#include "settings/AboutSettingScrollView.h"

#include "foundation/ConstVar.h"
#include "foundation/WebAddresses.h"
#include "settings/ScopedTestTranslation.h"
#include "support/ApplicationLook.h"
#include "support/ControlTestSupport.h"
#include "support/InputDriver.h"
#include "support/MessageLoop.h"
#include "support/RecordingModalSeam.h"
#include "support/RecordingOpener.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest.h>

namespace
{
// Serves twice: as the expected default address, and as the key under which a test translation
// replaces it.
const juce::String aboutAddress = "https://www.strovane.invalid/pages/about-us";

// The parts of the page that the layout tests compare. The text has a height alone because it sits
// inside the band and scrolls there.
struct AboutLayout
{
    juce::Rectangle<int> background, band, button;
    int textHeight;
};

AboutLayout layoutOf (AboutSettings& page)
{
    return { page.getBackgroundComponent().getBounds(), page.getTextViewport().getBounds(),
             page.getKnowMoreButton().getBounds(), page.getTextComponent().getHeight() };
}
} // namespace

TEST (AboutPage, LaysOutFromTheBackgroundsWidthAndTheScale)
{
    struct Case
    {
        const char* what;
        float storedScale;
        int width;
        AboutLayout expected;
    };
    // 900 x 664 behind, the 775 x 729 text scaled by the same factor.
    const Case cases[] = {
        { "450 wide at 1.0",
          1.0f,
          450,
          { { 0, 0, 450, 332 }, { 0, 40, 450, 232 }, { 370, 300, 77, 22 }, 364 } },
        { "the window's 462 at 1.0",
          1.0f,
          462,
          { { 0, 0, 462, 340 }, { 0, 40, 462, 240 }, { 370, 300, 77, 22 }, 374 } },
        { "366 at 0.8", 0.8f, 366, { { 0, 0, 366, 270 }, { 0, 32, 366, 190 }, { 296, 240, 61, 17 }, 296 } },
        { "a stored 0.2 lays out at 1.0",
          0.2f,
          450,
          { { 0, 0, 450, 332 }, { 0, 40, 450, 232 }, { 370, 300, 77, 22 }, 364 } },
    };
    // At width 450 the factor is 450 / 900 = 0.5, so the background is 332 high and the text 364,
    // with the half pixel of 364.5 dropped. The band starts 40 down and is 100 less than the
    // background, 232. Band margins and button follow the scale and not the width: at 0.8 they
    // become 32, 80 and 296, 240, 61, 17.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set before the page is built, so that construction and layout both see this scale.
        ScopedUiScale scale (c.storedScale);
        AboutSettings page;
        // The height given here does not enter the layout: the background comes out at 332, one
        // more than the 331 set.
        page.setSize (c.width, 331);
        const auto laidOut = layoutOf (page);
        EXPECT_EQ (laidOut.background, c.expected.background);
        EXPECT_EQ (laidOut.band, c.expected.band);
        EXPECT_EQ (laidOut.button, c.expected.button);
        EXPECT_EQ (laidOut.textHeight, c.expected.textHeight);
        auto& band = page.getTextViewport();
        // Room for the scroll bar is taken off the text's width, which is why it does not scroll
        // sideways.
        EXPECT_EQ (page.getTextComponent().getWidth(), c.width - band.getScrollBarThickness());
        EXPECT_TRUE (band.canScrollVertically()) << "the text is taller than its band";
        EXPECT_FALSE (band.canScrollHorizontally());
    }
}

TEST (AboutPage, TheScrollViewHoldsTheContentAtTheHeightOfTheScale)
{
    // `width` and `height` are the size given to the page. The content's height comes from the
    // scale alone, so at 1.0 it is 331 inside a page of 450.
    struct Case
    {
        float storedScale;
        int width, height;
        int contentHeight;
    };
    // 20 s + 404 s x 622 / 808: 20 + 311 at 1.0, 16 + 248.8 at 0.8.
    for (const auto& c : { Case { 1.0f, 480, 450, 331 }, Case { 0.8f, 384, 360, 264 },
                           Case { 1.5f, 720, 675, 496 }, Case { 0.1f, 480, 450, 331 } })
    {
        SCOPED_TRACE (c.storedScale);
        // The stored 0.1 is expected to lay out exactly as 1.0 does, like the 0.2 in the test
        // above.
        ScopedUiScale scale (c.storedScale);
        AboutSettingScrollView page;
        page.setSize (c.width, c.height);
        auto& viewport = page.getViewport();
        EXPECT_EQ (viewport.getBounds(), page.getLocalBounds());
        EXPECT_EQ (viewport.getViewedComponent(), &page.getContent());
        // The ten pixels beside the scroll bar stay ten at every scale listed, while the height
        // has its fraction dropped: 264.8 becomes 264.
        EXPECT_EQ (
            page.getContent().getBounds(),
            juce::Rectangle<int> (0, 0, c.width - viewport.getScrollBarThickness() - 10, c.contentHeight));
        EXPECT_EQ (viewport.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId),
                   juce::Colour (0xff89811a));
    }
}

TEST (AboutPage, AMissingPictureCountsAsNothing)
{
    // The band is normally 100 less than the background. With no background that would be -100,
    // and the expected height is held at 0.
    struct Case
    {
        const char* picture;
        juce::Rectangle<int> background, band;
        int textHeight;
    };
    // Without the background every size measured from it is 0; without the text only the text is.
    const Case cases[] = {
        { "settings_bg_about.png", { 0, 0, 450, 0 }, { 0, 40, 450, 0 }, 0 },
        { "settings_bg_about_text.png", { 0, 0, 450, 332 }, { 0, 40, 450, 232 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picture);
        // Picture names go through the translation, so translating one to a file that does not
        // exist makes just that picture missing.
        ScopedTestTranslation translation (ScopedTestTranslation::line (c.picture, "no_such_picture.png"));
        AboutSettings page;
        page.setSize (450, 331);
        EXPECT_EQ (page.getBackgroundComponent().getBounds(), c.background);
        EXPECT_EQ (page.getTextViewport().getBounds(), c.band);
        EXPECT_EQ (page.getTextComponent().getHeight(), c.textHeight);
        // The button takes its place from the scale, so neither missing picture moves it.
        EXPECT_EQ (page.getKnowMoreButton().getBounds(), juce::Rectangle<int> (370, 300, 77, 22));
        // Drawn without the picture, and without failing.
        const auto image = page.createComponentSnapshot (page.getLocalBounds());
        EXPECT_TRUE (image.isValid());
    }
}

TEST (AboutPage, DraggingTheTextScrollsItAndLeavesTheButtonInPlace)
{
    TestHostWindow host (1.0f);
    ASSERT_TRUE (host.isReady());
    AboutSettingScrollView page;
    host.add (page, { 8, 0, 480, 450 });
    InputDriver player;
    auto& content = page.getContent();
    auto& band = content.getTextViewport();
    auto& text = content.getTextComponent();
    auto& button = content.getKnowMoreButton();
    const auto buttonBounds = button.getBounds();
    // Taken on the screen as well as within the parent. If the whole page scrolled, the button
    // would keep its bounds in the parent and move on the screen alone.
    const auto buttonOnScreen = button.getScreenBounds();
    ASSERT_EQ (band.getViewPositionY(), 0);
    // The furthest the band can scroll. It has to exceed 100, or the drag below would be cut short
    // and its lower limit could not be met.
    const auto furthest = text.getHeight() - band.getViewHeight();
    ASSERT_GT (furthest, 100);

    // Up by 100 pixels, held in the band: the text follows the mouse (and may glide on a little
    // after the release).
    player.drag (band, { 200.0f, 200.0f }, { 200.0f, 100.0f });
    EXPECT_GE (band.getViewPositionY(), 100);
    EXPECT_LE (band.getViewPositionY(), furthest);
    EXPECT_EQ (band.getViewPositionX(), 0);
    EXPECT_EQ (button.getBounds(), buttonBounds);
    EXPECT_EQ (button.getScreenBounds(), buttonOnScreen);
    EXPECT_EQ (page.getViewport().getViewPosition(), juce::Point<int>()) << "the page itself stays";

    // Down again, further than the text goes: back at its top.
    player.drag (band, { 200.0f, 20.0f }, { 200.0f, 220.0f });
    // A drag past the top is held at 0, so the text does not leave a gap above itself.
    EXPECT_EQ (band.getViewPositionY(), 0);
    EXPECT_EQ (button.getScreenBounds(), buttonOnScreen);
}

TEST (AboutPage, KnowMoreOpensTheAboutPageOfTheLanguage)
{
    struct Case
    {
        UiLanguage language;
        const char* opened;
    };
    for (const auto& c : { Case { UiLanguage::english, "https://www.strovane.invalid/pages/about-us" },
                           Case { UiLanguage::chinese, "https://www.strovane.invalid/cn/pages/about-us" } })
    {
        // Installs the language before the page exists and removes it at the end of each round, so
        // the second language does not build on the first.
        ScopedApplicationLook look (c.language);
        SCOPED_TRACE (c.opened);
        TestHostWindow host (1.0f);
        ASSERT_TRUE (host.isReady());
        AboutSettingScrollView page;
        host.add (page, { 8, 0, 480, 450 });
        RecordingOpener opener;
        // Stands in for message boxes, so that a notice would be recorded here instead of waiting
        // for an answer.
        RecordingModalSeam boxes;
        InputDriver player;
        player.click (page.getContent().getKnowMoreButton());
        // Comparing the whole list also shows that one click opens one address and not several.
        EXPECT_EQ (opener.opened(), juce::StringArray { c.opened });
        EXPECT_TRUE (boxes.notices.empty());
    }
    // The default is the untranslated address; the Chinese one above comes from the translation.
    EXPECT_EQ (WebAddresses::defaults().makerAboutPage(), aboutAddress);
}

TEST (AboutPage, AnAddressTheRulesRefuseOpensNothingAndSaysNothing)
{
    // What a translation could make of the about address: another host, a look-alike host, a
    // sub-domain, another scheme, characters a shell would act on, a user part.
    for (const auto* translated :
         { "https://elsewhere.example/pages/about-us", "https://www.strovane.invalid.elsewhere.example/",
           "https://cn.www.strovane.invalid/pages/about-us", "file:///etc/passwd", "javascript:alert(1)",
           "https://www.strovane.invalid/pages/about us", "https://www.strovane.invalid/$(reboot)",
           "https://www.strovane.invalid/\";xdg-open /etc", "https://someone@www.strovane.invalid/" })
    {
        SCOPED_TRACE (translated);
        // Maps the real about address to the refused one, so the button goes through its usual
        // path and meets the bad address at the end.
        ScopedTestTranslation translation (ScopedTestTranslation::line (aboutAddress, translated));
        RecordingOpener opener;
        RecordingModalSeam boxes;
        AboutSettings page;
        // triggerClick posts the click as a message, so nothing has happened until the pending
        // messages are dispatched on the next line.
        page.getKnowMoreButton().triggerClick();
        MessageLoop::dispatchPending();
        EXPECT_TRUE (opener.opened().isEmpty());
        // The request did reach the opener and was turned down there. Without this check, a button
        // that did nothing at all would pass as well.
        EXPECT_EQ (opener.requests().size(), 1u);
        EXPECT_TRUE (boxes.notices.empty());
    }
}
