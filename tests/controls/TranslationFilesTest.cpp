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

bool isPictureName (const juce::String& key)
{
    return key.endsWith (".png") || key == "style";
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
        EXPECT_EQ (english[key], key) << key;

    for (const auto* text : { "Search", "Module", "Rename", "Delete", "NO.", "Patch Name", "Save", "Cancel",
                              "OK", "OFF", "Post", "Pre", "style", "popup_combobox_bg_browse.png" })
        EXPECT_TRUE (chinese.containsKey (text)) << text;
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
