/*
 * Checks that the two embedded typefaces are present and can draw the Chinese texts of the
 * program. Each face is looked up by its resource name, then loaded as a typeface, asked for
 * glyphs and outlines, and drawn into an image whose covered pixels are counted. The same count
 * then compares the weight of the two faces.
 */
#include "foundation/EmbeddedFonts.h"

#include "foundation/ResLoader.h"

#include <gtest/gtest.h>

namespace
{
// Texts of the program's Chinese captions and translations.
const juce::String chineseText = juce::String::fromUTF8 ("预设保存导入导出出厂用户升级了解更多");

// Pixels the text covers when drawn in the face.
int inkOf (const juce::Typeface::Ptr& face, const juce::String& text)
{
    // The image starts fully transparent, so alpha comes from the text alone. Even at a full 20
    // pixels each, the 18 Chinese characters end at 2 + 18 * 20 = 362, within the width of 420.
    juce::Image image (juce::Image::ARGB, 420, 40, true, juce::SoftwareImageType());
    {
        // The scope ends the Graphics object before the pixels are read.
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (face).withHeight (20.0f));
        g.drawSingleLineText (text, 2, 28);
    }
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    return count;
}

struct EveryFace : ::testing::TestWithParam<EmbeddedFace>
{
};
} // namespace

TEST_P (EveryFace, IsCompiledInUnderItsName)
{
    int size = 0;
    const auto* data = getNamedResource (embeddedFaceName (GetParam()), size);
    ASSERT_NE (data, nullptr);
    EXPECT_GT (size, 500 * 1024); // the common hanzi are in it
    EXPECT_LT (size, 4 * 1024 * 1024);
    // The resource is binary, so the length of 4 keeps the string to the signature.
    EXPECT_EQ (juce::String (data, 4), "OTTO"); // an OpenType face with CFF outlines
}

TEST_P (EveryFace, HasAGlyphForEveryChineseCharacter)
{
    const auto face = loadEmbeddedTypeface (GetParam());
    ASSERT_NE (face, nullptr);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face->getGlyphPositions (chineseText, glyphs, offsets);
    // With one glyph per character, index i below names the character that failed.
    ASSERT_EQ (glyphs.size(), chineseText.length());
    for (int i = 0; i < glyphs.size(); ++i)
    {
        EXPECT_GT (glyphs[i], 0) << "no glyph for character " << i; // 0 is the missing-glyph box
        // A glyph number above 0 can still belong to an empty shape, so the outline is checked as
        // well.
        juce::Path outline;
        face->getOutlineForGlyph (glyphs[i], outline);
        EXPECT_FALSE (outline.isEmpty()) << "character " << i;
    }
    EXPECT_GT (inkOf (face, chineseText), 1000);
    EXPECT_GT (inkOf (face, "Preset Save 123"), 200);
}

INSTANTIATE_TEST_SUITE_P (EmbeddedFonts, EveryFace,
                          ::testing::Values (EmbeddedFace::regular, EmbeddedFace::bold),
                          [] (const auto& info)
                          { return info.param == EmbeddedFace::bold ? "Bold" : "Regular"; });

TEST (EmbeddedFonts, BoldFaceIsHeavierThanTheRegularOne)
{
    const auto regular = loadEmbeddedTypeface (EmbeddedFace::regular);
    const auto bold = loadEmbeddedTypeface (EmbeddedFace::bold);
    EXPECT_EQ (juce::String (embeddedFaceName (EmbeddedFace::regular)), "SourceHanSansMedium_OTF");
    EXPECT_EQ (juce::String (embeddedFaceName (EmbeddedFace::bold)), "SourceHanSansBold_OTF");
    // Bold must cover over a tenth more: if regular has 2000 pixels, bold needs at least 2201.
    // Multiplying before dividing keeps the integer arithmetic from losing the tenth.
    EXPECT_GT (inkOf (bold, chineseText), inkOf (regular, chineseText) * 11 / 10);
}
