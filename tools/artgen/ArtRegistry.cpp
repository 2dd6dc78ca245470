/*
 * Gathers pictures as entries of name, place, size and drawing function; registering a picture
 * draws nothing yet. The translated forms split one captioned drawing function into an English and
 * a Chinese entry, and both go through add, so its duplicate check covers them too. The free
 * functions derive names and folders from a file name or a place.
 */
#include "ArtRegistry.h"

void ArtRegistry::add (const juce::String& fileName, ArtPlace place, int width, int height, Draw draw)
{
    // jassert acts in debug builds only; elsewhere a repeated name and place is simply listed
    // twice.
    for (const auto& piece : list)
        jassert (piece.fileName != fileName || piece.place != place); // each picture once
    list.push_back ({ fileName, place, width, height, std::move (draw) });
}

void ArtRegistry::addTranslated (const juce::String& fileName, int width, int height, const Caption& caption,
                                 CaptionedDraw draw)
{
    addTranslated (fileName, { width, height }, { width, height }, caption, std::move (draw));
}

void ArtRegistry::addTranslated (const juce::String& fileName, juce::Point<int> englishSize,
                                 juce::Point<int> chineseSize, const Caption& caption, CaptionedDraw draw)
{
    add (fileName, ArtPlace::table, englishSize.x, englishSize.y,
         [draw, text = juce::String::fromUTF8 (caption.english)] (
             juce::Graphics& g, juce::Rectangle<float> area) { draw (g, area, text, false); });
    // The function is copied into each entry, not moved, as both must be able to call it later.
    add (chineseVariantOf (fileName), ArtPlace::table, chineseSize.x, chineseSize.y,
         [draw, text = juce::String::fromUTF8 (caption.chinese)] (
             juce::Graphics& g, juce::Rectangle<float> area) { draw (g, area, text, true); });
}

void ArtRegistry::addInBothLanguages (const juce::String& englishName, const juce::String& chineseName,
                                      ArtPlace place, int width, int height, const Caption& caption,
                                      CaptionedDraw draw)
{
    // chineseVariantOf cannot serve here: it would make "style_nor_cn.png" out of "style_nor.png".
    add (englishName, place, width, height,
         [draw, text = juce::String::fromUTF8 (caption.english)] (
             juce::Graphics& g, juce::Rectangle<float> area) { draw (g, area, text, false); });
    add (chineseName, place, width, height,
         [draw, text = juce::String::fromUTF8 (caption.chinese)] (
             juce::Graphics& g, juce::Rectangle<float> area) { draw (g, area, text, true); });
}

juce::String tableNameOf (const juce::String& fileName)
{
    juce::String name;
    // isLetterOrDigit also accepts letters beyond ASCII, hence the second test. Other characters
    // are dropped, so "a-b.png" and "ab.png" both become "ab_png".
    for (auto c : fileName)
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            name << juce::String::charToString (c);
        else if (c == '_' || c == ' ' || c == '.')
            name << "_";
    return name;
}

juce::String chineseVariantOf (const juce::String& fileName)
{
    // "name.png" gives "name_cn.png"; a name without ".png" is kept whole and gets the ending
    // added.
    return fileName.upToLastOccurrenceOf (".png", false, false) + "_cn.png";
}

juce::String installFolderOf (ArtPlace place)
{
    switch (place)
    {
    case ArtPlace::background:
        return "Background/";
    case ArtPlace::buttonImage:
        return "ButtonImage/";
    case ArtPlace::switches:
        return "Switch/";
    case ArtPlace::table:
        break;
    }
    return {};
}
