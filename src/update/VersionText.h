#pragma once

#include <juce_core/juce_core.h>

/** A number read the way version pieces are: leading white space and one sign accepted, then digits
    up to the first other character; 0 when no digit comes first. Numbers beyond the int range are
    held at its ends, so that text from outside never overflows. */
int versionPieceToInt (const juce::String& text);

/** "a.b.c" as 100 a + 10 b + c ("1.1.1" is 111); any text that is not three pieces gives 0. */
int versionToInt (const juce::String& version);

/** A firmware version "a.b" as 10 a + b ("1.4" is 14); any text that is not two pieces gives 0. */
int parseVersionNumber (const juce::String& version);

/** The pieces between separators, empty ones kept ("1,,2" gives three, "1," two); an empty text gives
    none. */
juce::StringArray splitString (const juce::String& text, juce::juce_wchar separator);
