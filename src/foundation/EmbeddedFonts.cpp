/*
 * Maps a face to its resource name and builds a typeface from that data, falling back to the
 * default sans-serif when the resource is absent, empty or not accepted as a font; bold stays bold
 * in the fallback.
 */
#include "foundation/EmbeddedFonts.h"

#include "foundation/ResLoader.h"

const char* embeddedFaceName (EmbeddedFace face)
{
    return face == EmbeddedFace::bold ? "SourceHanSansBold_OTF" : "SourceHanSansMedium_OTF";
}

juce::Typeface::Ptr loadEmbeddedTypeface (EmbeddedFace face)
{
    int size = 0;
    if (const auto* data = getNamedResource (embeddedFaceName (face), size); data != nullptr && size > 0)
        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size))
            return typeface;

    // Not through the look-and-feel: the application look asks this function for its faces.
    const juce::Font fallback (juce::Font::getDefaultSansSerifFontName(), 16.0f,
                               face == EmbeddedFace::bold ? juce::Font::bold : juce::Font::plain);
    return juce::Font::getDefaultTypefaceForFont (fallback);
}
