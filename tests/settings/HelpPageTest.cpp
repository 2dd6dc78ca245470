// The help page: its buttons' places and pictures, the support address put on the clipboard, the
// home page handed to the opener untranslated, and its background as the translation names it.
#include "settings/HelpSettings.h"

#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "foundation/WebAddresses.h"
#include "settings/ScopedTestTranslation.h"
#include "support/ApplicationLook.h"
#include "support/ControlTestSupport.h"
#include "support/InputDriver.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/RecordingModalSeam.h"
#include "support/RecordingOpener.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest.h>

namespace
{
/** Stores a value in the settings for the life of the object; removes it afterwards. */
class StoredSetting
{
public:
    // The value is saved before the constructor returns, so a reader that opens the settings
    // afresh finds it on disk.
    StoredSetting (const juce::String& keyToStore, const juce::String& value)
        : key (keyToStore)
    {
        auto settings = openSettings();
        settings->getUserSettings()->setValue (key, value);
        settings->saveIfNeeded();
    }

    // The key is removed, not set back to an earlier value. A test that relies on a value stored
    // beforehand under the same key would lose it here.
    ~StoredSetting()
    {
        auto settings = openSettings();
        settings->getUserSettings()->removeValue (key);
        settings->saveIfNeeded();
    }

private:
    juce::String key;
};

/** The page as the settings window shows it at scale 1.0, in a real window. */
class HelpPageOnDesktop : public ::testing::Test
{
protected:
    // The window has to be ready before the page goes into it. A failed assertion leaves page and
    // player null, and the test body is then not run.
    void SetUp() override
    {
        ASSERT_TRUE (host.isReady());
        page = std::make_unique<HelpSettings>();
        host.add (*page, { 8, 0, 480, 450 });
        player = std::make_unique<InputDriver>();
    }

    // Members are destroyed in reverse order, so the player and the page go before the window that
    // shows them.
    TestHostWindow host { 1.0f };
    std::unique_ptr<HelpSettings> page;
    std::unique_ptr<InputDriver> player;
    RecordingOpener opener;
    RecordingModalSeam boxes;
};
} // namespace

TEST (HelpPage, PlacesItsButtonsByTheScale)
{
    struct Case
    {
        float storedScale;
        juce::Rectangle<int> manual, copy;
    };
    // Each place is the one at scale 1.0 times the scale, with the fraction cut off. At 1.5 the
    // manual button's y is 39 * 1.5 = 58.5, giving 58, and its width 121 * 1.5 = 181.5, giving
    // 181; at 0.8 the copy button's width is 46 * 0.8 = 36.8, giving 36.
    const Case cases[] = {
        { 1.0f, { 80, 39, 121, 25 }, { 250, 123, 46, 25 } },
        { 1.5f, { 120, 58, 181, 37 }, { 375, 184, 69, 37 } },
        { 0.8f, { 64, 31, 96, 20 }, { 200, 98, 36, 20 } },
        { 0.2f, { 80, 39, 121, 25 }, { 250, 123, 46, 25 } }, // below 0.3: laid out at 1.0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedScale);
        // The scale is set before the page is built and sized, so construction and layout both see
        // it.
        ScopedUiScale scale (c.storedScale);
        HelpSettings page;
        // Giving the component a size calls its resized() at once, so the bounds can be read
        // without a window or a message loop.
        page.setSize (480, 450);
        EXPECT_EQ (page.getManualButton().getName(), "ENManaul");
        EXPECT_EQ (page.getManualButton().getBounds(), c.manual);
        EXPECT_EQ (page.getCopyButton().getName(), "copy_btn");
        EXPECT_EQ (page.getCopyButton().getBounds(), c.copy);
    }
}

TEST (HelpPage, TheCopyButtonsPicturesAreThoseOfTheLanguage)
{
    struct Case
    {
        UiLanguage language;
        const char* copyPictures;
    };
    for (const auto& c : { Case { UiLanguage::english, "setting_btn_copy" },
                           Case { UiLanguage::chinese, "setting_btn_copy_cn" } })
    {
        SCOPED_TRACE (c.copyPictures);
        ScopedApplicationLook look (c.language);
        HelpSettings page;
        // The two resource pictures are checked first, so the comparisons have a real image on
        // both sides. A failed ASSERT returns from this lambda only, and the test goes on with the
        // next button.
        const auto pictures = [] (juce::ImageButton& button, const juce::String& name)
        {
            ASSERT_TRUE (loadButtonImageNormal (name).isValid()) << name;
            ASSERT_TRUE (loadButtonImageClicked (name).isValid()) << name;
            EXPECT_TRUE (samePixels (button.getNormalImage(), loadButtonImageNormal (name)));
            // Hovering shows the normal picture; there is no third picture for it.
            EXPECT_TRUE (samePixels (button.getOverImage(), loadButtonImageNormal (name)));
            EXPECT_TRUE (samePixels (button.getDownImage(), loadButtonImageClicked (name)));
            // If both resources held the same picture, the three comparisons above would still
            // pass but the player would see no change on pressing.
            EXPECT_FALSE (samePixels (button.getNormalImage(), button.getDownImage())) << "pressed shows";
        };
        pictures (page.getCopyButton(), c.copyPictures);
        // The manual button keeps the same pictures in both languages; only the copy button's
        // follow the language.
        pictures (page.getManualButton(), "en_setting_btn_manual");
    }
}

TEST_F (HelpPageOnDesktop, CopyPutsExactlyTheSupportAddressOnTheClipboard)
{
    // A known text is put there first, so a click that copies nothing can't pass on what an
    // earlier test left behind.
    juce::SystemClipboard::copyTextToClipboard ("what the player copied before");
    player->click (page->getCopyButton());
    // The literal pins the address itself, and the next line ties it to the built-in defaults, so
    // a change to either shows up.
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "support@strovane.invalid");
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), WebAddresses::defaults().supportEmailAddress());

    // The address the settings give, trimmed as they are read.
    {
        // The page was built in SetUp, before this value was stored, so the new address can appear
        // only if the page looks it up when the button is clicked.
        StoredSetting stored (SharedKeys::supportEmailAddress, "  help-desk@strovane.invalid ");
        player->click (page->getCopyButton());
        EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "help-desk@strovane.invalid");
    }
    EXPECT_TRUE (opener.requests().empty()) << "the address is never opened";
    EXPECT_TRUE (boxes.notices.empty());
}

TEST_F (HelpPageOnDesktop, TheManualButtonOpensTheHomePageUntranslated)
{
    // A translation that names another home page is not asked.
    const auto home = WebAddresses::defaults().makerHomePage();
    ScopedTestTranslation translation (
        ScopedTestTranslation::line (home, "https://www.strovane.invalid/cn/"));
    // The clipboard is shared with the whole desktop and may hold anything, so its text is
    // compared before and after the click.
    const auto clipboard = juce::SystemClipboard::getTextFromClipboard();
    player->click (page->getManualButton());
    EXPECT_EQ (opener.opened(), juce::StringArray { "https://www.strovane.invalid/" });
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), clipboard);
    EXPECT_TRUE (boxes.notices.empty());
}

TEST (HelpPage, AHomePageTheRulesRefuseOpensNothingAndSaysNothing)
{
    // Each entry is refused for its own reason: a backtick, a space, a scheme other than a web
    // one, a user name before the host, and a local path in place of an address.
    for (const auto* stored :
         { "https://www.strovane.invalid/`id`", "https://www.strovane.invalid/a b",
           "ftp://www.strovane.invalid/", "https://someone@www.strovane.invalid/", "/usr/bin/xterm" })
    {
        SCOPED_TRACE (stored);
        StoredSetting setting (SharedKeys::makerHomePage, stored);
        RecordingOpener opener;
        RecordingModalSeam boxes;
        HelpSettings page;
        // triggerClick() only posts a message; the click happens when the pending messages are
        // dispatched on the next line.
        page.getManualButton().triggerClick();
        MessageLoop::dispatchPending();
        // The request does reach the opener, with the stored text unchanged. It is the opener's
        // rules that refuse it, which is why requests() has one entry while opened() stays empty.
        ASSERT_EQ (opener.requests().size(), 1u);
        EXPECT_EQ (opener.requests()[0].asked, stored);
        EXPECT_TRUE (opener.opened().isEmpty());
        EXPECT_TRUE (boxes.notices.empty());
    }
}

TEST (HelpPage, DrawsTheBackgroundTheTranslationNamesAndNothingWithoutIt)
{
    struct Case
    {
        const char* translated;
        bool drawn;
    };
    for (const auto& c : { Case { "setting_bg_help.png", true }, Case { "setting_bg_help_cn.png", true },
                           Case { "no_such_help.png", false } })
    {
        SCOPED_TRACE (c.translated);
        // The page's own picture name is the key, and the text it maps to is the file that gets
        // drawn. Mapping the key to itself stands for a language that keeps the default picture.
        ScopedTestTranslation translation (ScopedTestTranslation::line ("setting_bg_help.png", c.translated));
        HelpSettings page;
        // With both buttons hidden, any pixel found in the rendering comes from the background.
        page.getManualButton().setVisible (false);
        page.getCopyButton().setVisible (false);
        page.setSize (480, 450);
        const auto image = render (page);
        // The picture spans the page's width at its own proportion (960 x 900 drawn 480 x 450):
        // its panel from the top to y 290, nothing below.
        const auto opaque = [] (juce::Colour colour) { return colour.getAlpha() == 255; };
        const auto anything = [] (juce::Colour colour) { return ! colour.isTransparent(); };
        EXPECT_EQ (anyPixelIn (image, { 20, 20, 10, 10 }, opaque), c.drawn);
        // This square covers y 276 to 286, just inside the panel's lower edge at 290.
        EXPECT_EQ (anyPixelIn (image, { 20, 276, 10, 10 }, opaque), c.drawn);
        EXPECT_EQ (anyPixelIn (image, { 440, 20, 10, 10 }, opaque), c.drawn);
        // The strip starts six pixels below the panel's edge, clear of any smoothing there, and
        // runs to the bottom: 296 + 154 = 450.
        EXPECT_FALSE (anyPixelIn (image, { 0, 296, 480, 154 }, anything));
        // For the picture that doesn't exist, this covers the whole page: no part of it is
        // painted, not even faintly.
        EXPECT_EQ (anyPixelIn (image, image.getBounds(), anything), c.drawn);
    }
}
