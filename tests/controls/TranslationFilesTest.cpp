// The two translation files of the install folder: the same keys, Chinese texts the embedded faces
// can draw, and a Chinese picture for every translated picture.
#include "controls/Translation.h"

#include "foundation/EmbeddedFonts.h"
#include "foundation/ResLoader.h"
#include "foundation/Resources.h"

#include <gtest/gtest.h>

namespace
{
juce::File translationFile (const char* name)
{
    return juce::File (getResourcePath() + "File/").getChildFile (name);
}

juce::StringPairArray mappingsOf (const char* name)
{
    const auto file = translationFile (name);
    EXPECT_TRUE (file.existsAsFile()) << name;
    return juce::LocalisedStrings (file, true).getMappings();
}

/** A picture file name, or the stem of a button's pictures ("style" for "style_nor.png"). */
bool isPictureName (const juce::String& key)
{
    return key.endsWith (".png") ||
           juce::StringArray { "style", "info", "iknow", "setting_btn_copy", "setting_checkbox" }.contains (
               key);
}

/** What English shows for a key: the key itself, but the product and its maker under their own name. */
juce::String englishTextOf (const juce::String& key)
{
    return key.replace ("TK-370", "Strovane").replace ("Tramesko", "Strovane");
}

/** Where a picture of that name is found: the compiled-in table, an install-folder picture, or a
    button's normal picture. */
bool pictureExists (const juce::String& name)
{
    if (ResLoader::getInstance()->getImage (name).isValid())
        return true;
    const juce::File folder (getResourcePath());
    for (const auto* subFolder : { "Background/", "ButtonImage/" })
        if (folder.getChildFile (subFolder + name).existsAsFile() ||
            folder.getChildFile (subFolder + name + "_nor.png").existsAsFile())
            return true;
    return false;
}
} // namespace

TEST (TranslationFilesTest, BothFilesHoldTheSameKeysAndEnglishKeepsEveryText)
{
    const auto english = mappingsOf ("English.lng");
    const auto chinese = mappingsOf ("SimplifiedChinese.lng");
    ASSERT_GT (english.size(), 20);
    EXPECT_EQ (english.getAllKeys(), chinese.getAllKeys());
    for (const auto& key : english.getAllKeys())
        EXPECT_EQ (english[key], englishTextOf (key)) << key;

    for (const auto* text : { "Search", "Module", "Rename", "Delete", "NO.", "Patch Name", "Save", "Cancel",
                              "OK", "OFF", "Post", "Pre", "style", "popup_combobox_bg_browse.png" })
        EXPECT_TRUE (chinese.containsKey (text)) << text;
}

TEST (TranslationFilesTest, StartScreensUpdateOfferAndNotesHaveTheirTextsInBothFiles)
{
    const auto english = mappingsOf ("English.lng");
    const auto chinese = mappingsOf ("SimplifiedChinese.lng");
    // Keys with blanks at either end are joined to other texts: the blanks must survive the file.
    for (const auto* text :
         { "If the software fails to connect for a long time, please restart your effects and connect again.",
           "Update Firmware will delete user preset, are you contine?",
           "It will delete user preset, are you contine?", "Are you sure to continue?", "Continue",
           "Download firmware", "More", "Notes", "The TK-370 V",
           " supports these firmware versions that listed below:",
           " has new version, would you want to download the latest Version(", ")?", "Download",
           "disconnected.png", "connected.png", "disconnected_background.png", "info", "iknow" })
    {
        EXPECT_TRUE (english.containsKey (text)) << text;
        EXPECT_TRUE (chinese.containsKey (text)) << text;
    }

    // The product keeps its own name in both languages; the joined texts keep their blanks.
    EXPECT_EQ (english["The TK-370 V"], "The Strovane V");
    EXPECT_EQ (chinese["The TK-370 V"], "Strovane V");
    EXPECT_TRUE (chinese[" supports these firmware versions that listed below:"].startsWith (" "));
    EXPECT_TRUE (
        chinese[" has new version, would you want to download the latest Version("].startsWith (" "));
    for (const auto& key : chinese.getAllKeys())
        EXPECT_FALSE (chinese[key].contains ("TK-370")) << key;

    // The screens' pictures are drawn in both languages, the buttons in both of their states.
    const juce::File folder (getResourcePath());
    for (const auto* stem : { "disconnected", "connected", "disconnected_background" })
        for (const auto* variant : { "", "_cn" })
            EXPECT_TRUE (
                folder.getChildFile (juce::String ("Background/") + stem + variant + ".png").existsAsFile())
                << stem << variant;
    for (const auto* button : { "info", "iknow" })
        for (const auto* variant : { "", "_cn" })
        {
            const auto name = juce::String (button) + variant;
            EXPECT_TRUE (loadButtonImageNormal (name).isValid()) << name;
            EXPECT_TRUE (loadButtonImageClicked (name).isValid()) << name;
        }
}

TEST (TranslationFilesTest, EveryChineseTextIsDrawnByBothEmbeddedFaces)
{
    const auto chinese = mappingsOf ("SimplifiedChinese.lng");
    for (const auto face : { EmbeddedFace::regular, EmbeddedFace::bold })
    {
        const auto typeface = loadEmbeddedTypeface (face);
        for (const auto& key : chinese.getAllKeys())
        {
            if (isPictureName (key))
                continue;
            const auto text = chinese[key];
            EXPECT_NE (text, key) << "untranslated: " << key;
            juce::Array<int> glyphs;
            juce::Array<float> offsets;
            typeface->getGlyphPositions (text, glyphs, offsets);
            ASSERT_EQ (glyphs.size(), text.length()) << key;
            for (int i = 0; i < glyphs.size(); ++i)
                EXPECT_GT (glyphs[i], 0)
                    << "no glyph for character " << i << " of the translation of " << key;
        }
    }
}

TEST (TranslationFilesTest, EveryTranslatedPictureHasItsChinesePicture)
{
    const auto chinese = mappingsOf ("SimplifiedChinese.lng");
    int pictures = 0;
    for (const auto& key : chinese.getAllKeys())
    {
        if (! isPictureName (key))
            continue;
        const auto translated = chinese[key];
        const auto expected = key.endsWith (".png") ? key.dropLastCharacters (4) + "_cn.png" : key + "_cn";
        EXPECT_EQ (translated, expected);
        // A page that is not built yet may lack both; a picture is never without its Chinese one.
        EXPECT_EQ (pictureExists (key), pictureExists (translated)) << key;
        pictures += pictureExists (translated) ? 1 : 0;
    }
    EXPECT_GE (pictures, 15);

    ASSERT_TRUE (Translation::install (translationFile ("SimplifiedChinese.lng")));
    EXPECT_EQ (Translation::fileName ("popup_combobox_bg_browse.png"), "popup_combobox_bg_browse_cn.png");
    EXPECT_EQ (Translation::fileName ("style"), "style_cn");
    Translation::clear();
}
