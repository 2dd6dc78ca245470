#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** How the model keeps numbers as text in its value trees. */
namespace ValueText
{
/** The text read as a decimal integer: leading blanks and a sign allowed, reading stops at the first
    other character, no digits give 0. Digits beyond 32 bits wrap, so "4294967295" reads as -1. */
int toInt (const juce::String& text);

/** The property read as by toInt; a property that is absent reads as `absent`. */
int toInt (const juce::ValueTree& tree, const juce::Identifier& key, int absent = 0);

/** The text read as a number and narrowed to a 32-bit float; no number gives 0. */
float toFloat (const juce::String& text);

/** The form a standard output stream prints (six significant digits, no trailing zeros: 0.5, 50,
    12.5), lengthened only when six digits would not read back to the same float; -0 is "-0.0", which
    reads back as -0. */
juce::String fromFloat (float value);
} // namespace ValueText
