// The release-notes page: its buttons' places, and each button's document of the install folder
// handed to the opener by name, whatever the program's language; a missing one opens nothing.
#include "settings/ReleaseNotesView.h"

#include "foundation/Resources.h"
#include "settings/ScopedTestTranslation.h"
#include "support/ApplicationLook.h"
#include "support/ControlTestSupport.h"
#include "support/InputDriver.h"
#include "support/Pixels.h"
#include "support/RecordingModalSeam.h"
#include "support/RecordingOpener.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// The folder name is joined on as plain text, so the resource path has to end with a separator.
juce::File installedDocument (const char* name)
{
    return juce::File (getResourcePath() + "File/").getChildFile (name);
}

/** The text of a rich-text document, its \uN? escapes decoded (the rest left as it is). */
juce::String decodedText (const juce::File& document)
{
    const auto raw = document.loadFileAsString();
    juce::String text;
    for (int i = 0; i < raw.length(); ++i)
    {
        if (raw.substring (i, i + 2) == "\\u" &&
            (juce::CharacterFunctions::isDigit (raw[i + 2]) || raw[i + 2] == '-'))
        {
            const auto number = raw.substring (i + 2).initialSectionContainingOnly ("-0123456789");
            // Rich text writes these numbers as signed 16-bit values, so characters from U+8000 up
            // come out negative. The mask restores them: -29708 & 0xffff is 35828, which is
            // U+8BF4.
            text += juce::String::charToString ((juce::juce_wchar) (number.getIntValue() & 0xffff));
            i += 2 + number.length(); // and the fallback character after it
            continue;
        }
        text += juce::String::charToString (raw[i]);
    }
    return text;
}

class ReleaseNotesOnDesktop : public ::testing::Test
{
protected:
    // Called by the tests themselves, not from SetUp, so that a test can install its language
    // first and can build the page more than once. A failed assertion here returns from show()
    // only.
    void show()
    {
        host = std::make_unique<TestHostWindow> (1.0f);
        ASSERT_TRUE (host->isReady());
        page = std::make_unique<ReleaseNotesView>();
        host->add (*page, { 8, 0, 480, 450 });
        player = std::make_unique<InputDriver>();
    }

    // The page leaves before the window that holds it. A test may call this itself between two
    // pages; the call the framework makes afterwards then finds null pointers and changes nothing.
    void TearDown() override
    {
        player = nullptr;
        page = nullptr;
        host = nullptr;
    }

    std::unique_ptr<TestHostWindow> host;
    std::unique_ptr<ReleaseNotesView> page;
    std::unique_ptr<InputDriver> player;
};
} // namespace

TEST (ReleaseNotesPage, PlacesItsButtonsSideBySideByTheScale)
{
    struct Case
    {
        float storedScale;
        juce::Rectangle<int> english, chinese;
    };
    // Fractions are cut off, not rounded: at 0.8 the y is 39 * 0.8 = 31.2, giving 31, and at 1.5
    // the width is 121 * 1.5 = 181.5, giving 181. The second button's x scales by itself: 160 *
    // 0.8 = 128.
    const Case cases[] = {
        { 1.0f, { 20, 39, 121, 25 }, { 160, 39, 121, 25 } },
        { 0.8f, { 16, 31, 96, 20 }, { 128, 31, 96, 20 } },
        { 1.5f, { 30, 58, 181, 37 }, { 240, 58, 181, 37 } },
        { 0.25f, { 20, 39, 121, 25 }, { 160, 39, 121, 25 } }, // below 0.3: laid out at 1.0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedScale);
        ScopedUiScale scale (c.storedScale);
        ReleaseNotesView page;
        page.setSize (480, 450);
        EXPECT_EQ (page.getEnglishButton().getName(), "enReleaseNote");
        EXPECT_EQ (page.getEnglishButton().getBounds(), c.english);
        EXPECT_EQ (page.getChineseButton().getName(), "cnReleaseNote");
        EXPECT_EQ (page.getChineseButton().getBounds(), c.chinese);
        EXPECT_TRUE (page.getEnglishButton().isVisible() && page.getChineseButton().isVisible());
    }
}

TEST (ReleaseNotesPage, TheInstallFolderHoldsTheNotesInTheirLanguages)
{
    const auto english = installedDocument (ReleaseNotesView::englishDocument);
    const auto chinese = installedDocument (ReleaseNotesView::chineseDocument);
    ASSERT_TRUE (english.existsAsFile());
    ASSERT_TRUE (chinese.existsAsFile());
    for (const auto& document : { english, chinese })
    {
        const auto raw = document.loadFileAsString();
        EXPECT_TRUE (raw.startsWith ("{\\rtf1")) << document.getFileName();
        // Line ends after the closing brace are allowed; a document cut short would lack the
        // brace.
        EXPECT_TRUE (raw.trimEnd().endsWith ("}")) << document.getFileName();
        // Rich text carries everything else in escapes.
        for (auto c : raw)
            ASSERT_LT ((int) c, 128) << document.getFileName();
    }
    // The text is searched after decoding, though control words stay in it, so a phrase is found
    // only where no formatting splits it.
    EXPECT_TRUE (decodedText (english).contains ("Version 1.1.1"));
    const auto chineseText = decodedText (chinese);
    // The raw file is plain ASCII, as checked above, so this heading can be found only once the
    // escapes are decoded.
    EXPECT_TRUE (chineseText.contains (juce::String::fromUTF8 ("更新说明"))) << chineseText;
    EXPECT_TRUE (chineseText.contains ("1.1.1"));
}

TEST_F (ReleaseNotesOnDesktop, EachButtonOpensItsDocumentWhateverTheLanguage)
{
    for (const auto language : { UiLanguage::english, UiLanguage::chinese })
    {
        SCOPED_TRACE (language == UiLanguage::chinese ? "Chinese" : "English");
        // The language is installed before show() builds the page, so the page is created under
        // it.
        ScopedApplicationLook look (language);
        show();
        RecordingOpener opener;
        RecordingModalSeam boxes;
        // The Chinese button goes first, so the order of the requests also shows which button
        // asked for which document.
        player->click (page->getChineseButton());
        player->click (page->getEnglishButton());
        ASSERT_EQ (opener.requests().size(), 2u);
        // The page hands over bare names, spelled out here so that a changed constant is noticed.
        // The full paths in opened() come from the opener, which looks the names up in the install
        // folder.
        EXPECT_EQ (opener.requests()[0].asked, "TK-370 Software Release Note(CN).rtf");
        EXPECT_EQ (opener.requests()[1].asked, "TK-370 Software Release Note.rtf");
        EXPECT_EQ (
            opener.opened(),
            (juce::StringArray { installedDocument (ReleaseNotesView::chineseDocument).getFullPathName(),
                                 installedDocument (ReleaseNotesView::englishDocument).getFullPathName() }));
        EXPECT_TRUE (boxes.notices.empty());
        // The page and its window have to go while this turn's language is still installed; look
        // ends with the loop body, and the next turn builds everything anew.
        TearDown();
    }
}

TEST_F (ReleaseNotesOnDesktop, AMissingDocumentOpensNothingAndTheOtherStillOpens)
{
    // Documents where only the English notes are.
    auto folder = TestPaths::makeScratchFolder ("release-notes");
    const auto english = folder.getChildFile (ReleaseNotesView::englishDocument);
    // The copy keeps the document's name, so the page's request for the English notes can be met
    // from this folder and the one for the Chinese notes cannot.
    ASSERT_TRUE (installedDocument (ReleaseNotesView::englishDocument).copyFileTo (english));
    {
        show();
        // These rules make the scratch folder the place where document names are looked up,
        // instead of the install folder.
        RecordingOpener opener (OpenRules ({}, folder));
        RecordingModalSeam boxes;
        player->click (page->getChineseButton());
        EXPECT_TRUE (opener.opened().isEmpty());
        player->click (page->getEnglishButton());
        EXPECT_EQ (opener.opened(), juce::StringArray { english.getFullPathName() });
        // A refusal is recorded under the name that was asked for, as no file was found to give a
        // path.
        EXPECT_EQ (opener.refused(), juce::StringArray { ReleaseNotesView::chineseDocument });
        EXPECT_TRUE (boxes.notices.empty());

        // A translation does not rename them: the document names are the page's own.
        ScopedTestTranslation translation (ScopedTestTranslation::line (ReleaseNotesView::chineseDocument,
                                                                        ReleaseNotesView::englishDocument));
        player->click (page->getChineseButton());
        // Had the name been translated, the Chinese button would have asked for the English
        // document, which is in the folder, and a second entry would appear here.
        EXPECT_EQ (opener.opened().size(), 1);
    }
    // The folder is deleted after the block, once the opener that looks into it has gone.
    folder.deleteRecursively();
}

TEST (ReleaseNotesPage, DrawsTheBackgroundTenPixelsNarrowerThanThePage)
{
    struct Case
    {
        const char* translated;
        bool drawn;
    };
    for (const auto& c :
         { Case { "setting_bg_release_note.png", true }, Case { "setting_bg_release_note_cn.png", true },
           Case { "no_such_notes.png", false } })
    {
        SCOPED_TRACE (c.translated);
        ScopedTestTranslation translation (
            ScopedTestTranslation::line ("setting_bg_release_note.png", c.translated));
        ReleaseNotesView page;
        // The buttons are hidden so that only the background can leave pixels in the picture.
        page.getEnglishButton().setVisible (false);
        page.getChineseButton().setVisible (false);
        page.setSize (480, 450);
        const auto image = render (page);
        const auto anything = [] (juce::Colour colour) { return ! colour.isTransparent(); };
        // The two areas split the page at x = 470, which is 480 - 10: the background may paint to
        // the left of it and leaves the rest transparent.
        EXPECT_EQ (anyPixelIn (image, { 0, 0, 470, 450 }, anything), c.drawn);
        EXPECT_FALSE (anyPixelIn (image, { 470, 0, 10, 450 }, anything)) << "the last ten columns stay empty";
    }
}
