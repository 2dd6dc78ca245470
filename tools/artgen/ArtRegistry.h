#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** Where a picture goes: into the compiled-in table, or into an install-folder sub-folder. */
enum class ArtPlace
{
    table,
    background,
    buttonImage,
    switches
};

/** One picture: its file name, where it goes, its size in pixels and how it is drawn. */
struct ArtPiece
{
    juce::String fileName;
    ArtPlace place;
    int width;
    int height;
    std::function<void (juce::Graphics&, juce::Rectangle<float>)> draw;
};

/** The list of pictures the generator writes. Adding a picture is one call with its drawing function. */
class ArtRegistry
{
public:
    using Draw = std::function<void (juce::Graphics&, juce::Rectangle<float>)>;
    /** Draws a picture with its caption; chinese tells which language the caption is in. */
    using CaptionedDraw =
        std::function<void (juce::Graphics&, juce::Rectangle<float>, const juce::String&, bool)>;

    /** The two captions of a translatable picture, as UTF-8 literals. */
    struct Caption
    {
        const char* english = "";
        const char* chinese = "";
    };

    void add (const juce::String& fileName, ArtPlace place, int width, int height, Draw draw);

    /** A translatable picture: "name.png" with the English caption and "name_cn.png" with the Chinese one. */
    void addTranslated (const juce::String& fileName, int width, int height, const Caption& caption,
                        CaptionedDraw draw);

    /** The same, when the Chinese picture has a size of its own. */
    void addTranslated (const juce::String& fileName, juce::Point<int> englishSize,
                        juce::Point<int> chineseSize, const Caption& caption, CaptionedDraw draw);

    /** A translatable picture of the install folder, under the two file names the translation
        maps between ("style_nor.png" and "style_cn_nor.png"). */
    void addInBothLanguages (const juce::String& englishName, const juce::String& chineseName, ArtPlace place,
                             int width, int height, const Caption& caption, CaptionedDraw draw);

    const std::vector<ArtPiece>& pieces() const noexcept { return list; }

private:
    std::vector<ArtPiece> list;
};

/** The table name of a file name: letters, digits, "_", " " and "." kept, blanks and dots turned into "_". */
juce::String tableNameOf (const juce::String& fileName);

/** The file name of a picture's Chinese variant: "_cn" before ".png". */
juce::String chineseVariantOf (const juce::String& fileName);

/** The install-folder sub-folder of a place ("Background/" ...); empty for the table. */
juce::String installFolderOf (ArtPlace place);
