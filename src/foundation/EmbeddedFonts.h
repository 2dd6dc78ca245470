#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two faces compiled into the program; both hold the Latin and the common Chinese characters. */
enum class EmbeddedFace
{
    regular, ///< "SourceHanSansMedium_OTF"
    bold     ///< "SourceHanSansBold_OTF"
};

/** The resource-table name of a face. */
const char* embeddedFaceName (EmbeddedFace face);

/** A new typeface made from the compiled-in face; JUCE's default sans-serif face of that weight
    when the table lacks it. Never null. */
juce::Typeface::Ptr loadEmbeddedTypeface (EmbeddedFace face);
