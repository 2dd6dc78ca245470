// The start-up screens' pictures as the program finds them through the translation, in both
// languages: each at the size its screen lays it out at, and drawn together with the buttons and
// texts the screens put over them, so that the previews in the build folder's test output show
// whether they fit.
#include "controls/Translation.h"
#include "foundation/ResLoader.h"
#include "foundation/Resources.h"

#include "support/ApplicationLook.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// Translates the name itself, so callers pass the untranslated one and get the picture of the
// language installed at that moment. A missing file gives an invalid image, not an error.
juce::Image backgroundPicture (const juce::String& name)
{
    return juce::ImageFileFormat::loadFrom (
        juce::File (getResourcePath()).getChildFile ("Background/" + Translation::fileName (name)));
}

// Also the key for the translation, so it must match the key in the language files letter for
// letter; otherwise TRANS returns it unchanged.
const char* const hint =
    "If the software fails to connect for a long time, please restart your effects and connect again.";

juce::String languageName (UiLanguage language)
{
    return language == UiLanguage::chinese ? "chinese" : "english";
}

// The first true resizes the button to its normal picture, so bounds must be set after this call,
// as both previews do. The picture is drawn at 0.8 opacity at rest and in full when hovered or
// pressed.
void giveImages (juce::ImageButton& button, const juce::String& name)
{
    const auto none = juce::Colours::transparentBlack;
    const auto picture = Translation::fileName (name);
    button.setImages (true, true, true, loadButtonImageNormal (picture), 0.8f, none,
                      loadButtonImageOver (picture), 1.0f, none, loadButtonImageClicked (picture), 1.0f,
                      none);
}

/** A start-up screen: its picture stretched over it, the button and the hint label at the places
    the screen gives them. */
struct StartScreenPreview : juce::Component
{
    StartScreenPreview (bool isConnected, int width)
        : connected (isConnected)
        , picture (backgroundPicture (connected ? "connected.png" : "disconnected.png"))
    {
        // Scale relative to a screen 1000 wide: 0.8 for a width of 800.
        const auto s = (float) width / 1000.0f;
        // The 44 is not scaled: a width of 1000 gives 680 - 44 = 636, and 800 gives 544 - 44 =
        // 500. The 636 is the picture's own height, so the picture is drawn unscaled only at full
        // size.
        setSize (width, width * 680 / 1000 - 44);
        const auto w = (float) getWidth(), h = (float) getHeight();

        if (connected)
        {
            const auto image = ResLoader::getInstance()->getImage (Translation::fileName ("update_btn.png"));
            // One picture serves all three states, told apart by opacity alone.
            button.setImages (true, true, true, image, 1.0f, {}, image, 0.85f, {}, image, 0.7f, {});
            // At scale 1 the button is 143 x 45, with its left edge at 857 / 2 = 428 after
            // truncation and its top at 636 * 0.75 = 477.
            button.setBounds ((int) ((w - s * 143.0f) * 0.5f), (int) (h * 0.75f), (int) (s * 143.0f),
                              (int) (s * 45.0f));
        }
        else
        {
            giveImages (button, "info");
            // Centred by taking half of 370 from the middle: 500 - 185 = 315 at scale 1, where 370
            // x 50 is also the size of the button's picture.
            button.setBounds ((int) (w * 0.5f - s * 185.0f), (int) (s * 420.0f), (int) (s * 370.0f),
                              (int) (s * 50.0f));
        }
        label.setText (TRANS (hint), juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (20.0f * s));
        // Starts 45 scaled pixels below three quarters of the height, 477 + 45 = 522 at scale 1,
        // which is exactly where the connected screen's button ends.
        label.setBounds (0, (int) (h * 0.75f + s * 45.0f), getWidth(), (int) (s * 30.0f));
        addAndMakeVisible (button);
        addAndMakeVisible (label);
    }

    void paint (juce::Graphics& g) override { g.drawImage (picture, getLocalBounds().toFloat()); }

    // Must stay declared before picture: members are initialised in this order, and the picture is
    // chosen by this flag.
    bool connected;
    juce::Image picture;
    juce::ImageButton button;
    juce::Label label;
};

/** The firmware notes window's content (548 x 341) with its text box, links and "iknow" button. */
struct NotesPreview : juce::Component
{
    NotesPreview()
        : picture (backgroundPicture ("disconnected_background.png"))
    {
        setSize (548, 341);
        for (auto* link : { &download, &more })
        {
            // The false keeps the font at 14 instead of fitting it to the link's height.
            link->setFont (juce::Font (14.0f), false, juce::Justification::centred);
            link->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xff89811a));
            addAndMakeVisible (*link);
        }
        download.setButtonText (TRANS ("Download firmware"));
        more.setButtonText (TRANS ("More"));
        giveImages (iknow, "iknow");
        addAndMakeVisible (iknow);

        notes.setMultiLine (true);
        notes.setReadOnly (true);
        notes.setFont (juce::Font (15.0f));
        notes.setJustification (juce::Justification::centred);
        notes.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
        notes.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00ffffff));
        // One sentence joined from two translated pieces around a version number, so the blank
        // after the number has to come from the second piece itself.
        notes.setText (TRANS ("The TK-370 V") + "1.0.3" +
                           TRANS (" supports these firmware versions that listed below:") + "\n\n1.0",
                       false);
        addAndMakeVisible (notes);

        download.setBounds (165, 180, 200, 30);
        more.setBounds (360, 290, 200, 20);
        // The left edge is 548 / 2 - 60 = 214, which centres the 120 x 24 button at its picture's
        // own size.
        iknow.setBounds (getWidth() / 2 - 60, 290, 120, 24);
        notes.setBounds (177, 80, 173, 80);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff282b2f));
        // Leaves one pixel free at the left, right and bottom: 546 x 340, the picture's own size,
        // so it is not scaled. The fill above shows in that margin.
        g.drawImage (picture, { 1.0f, 0.0f, (float) getWidth() - 2.0f, (float) getHeight() - 1.0f });
    }

    juce::Image picture;
    juce::HyperlinkButton download, more;
    juce::ImageButton iknow;
    juce::TextEditor notes;
};

void writePreview (juce::Component& preview, const juce::String& name)
{
    const auto file = TestPaths::testOutputFolder().getChildFile (name + ".png");
    // A JUCE file stream appends to an existing file, so an old preview has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // On failure this returns from the helper only, and the calling test goes on with its next
    // preview.
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (preview.createComponentSnapshot (preview.getLocalBounds()),
                                               out);
}
} // namespace

TEST (StartArtworkTest, EveryPictureHasItsLayoutSizeInBothLanguages)
{
    struct Case
    {
        const char* name;
        bool button;
        int width, height;
    };
    // The flag tells how a name is loaded: true for the stem of a button's pictures, false for a
    // whole file name in the background folder.
    const Case cases[] = { { "disconnected.png", false, 1000, 636 },
                           { "connected.png", false, 1000, 636 },
                           { "disconnected_background.png", false, 546, 340 },
                           { "info", true, 370, 50 },
                           { "iknow", true, 120, 24 } };

    for (const auto language : { UiLanguage::english, UiLanguage::chinese })
    {
        // Lives for one pass of the loop, so each language is set up afresh; the names below must
        // be translated while it exists.
        ScopedApplicationLook look (language);
        ASSERT_TRUE (look.look().hasTranslation());
        for (const auto& c : cases)
        {
            const auto name = Translation::fileName (c.name);
            // Checks both directions: the suffix must be there in Chinese and absent in English.
            EXPECT_EQ (name.contains ("_cn"), language == UiLanguage::chinese) << c.name;
            // The button loaders need the translated name, while backgroundPicture gets c.name
            // because it translates for itself. Of a button's states, normal and clicked are
            // measured here.
            const auto pictures = c.button ? juce::Array<juce::Image> { loadButtonImageNormal (name),
                                                                        loadButtonImageClicked (name) }
                                           : juce::Array<juce::Image> { backgroundPicture (c.name) };
            for (const auto& picture : pictures)
            {
                ASSERT_TRUE (picture.isValid()) << name;
                EXPECT_EQ (picture.getWidth(), c.width) << name;
                EXPECT_EQ (picture.getHeight(), c.height) << name;
            }
        }
    }
}

// Fails only if an output file cannot be opened; the fit of texts and buttons is judged by eye.
// Each language gives four screens and one notes window, ten files in all, such as
// start-art-connected-chinese-0.8.png.
TEST (StartArtworkTest, PreviewsOfTheScreensAndTheNotesInBothLanguagesAndScales)
{
    for (const auto language : { UiLanguage::english, UiLanguage::chinese })
    {
        ScopedApplicationLook look (language);
        const auto suffix = "-" + languageName (language);
        for (const auto width : { 1000, 800 })
            for (const bool connected : { false, true })
            {
                StartScreenPreview screen (connected, width);
                writePreview (screen, juce::String ("start-art-") +
                                          (connected ? "connected" : "disconnected") + suffix +
                                          (width == 1000 ? "-1.0" : "-0.8"));
            }
        NotesPreview notes;
        writePreview (notes, "start-art-notes" + suffix);
    }
}
