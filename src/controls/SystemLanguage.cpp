/*
 * Turns the system's language setting into a short code. On Linux and BSD, displayLanguageCode
 * picks one environment value and codeOfLocaleName parses it; elsewhere JUCE's answer is returned
 * as it comes.
 */
#include "controls/SystemLanguage.h"

#include <cstdlib>

namespace
{
bool isLettersOnly (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// An unset variable and a blank one both give an empty text, so callers treat them alike.
juce::String environmentValue (const char* name)
{
    const auto* value = std::getenv (name);
    return value == nullptr ? juce::String() : juce::String::fromUTF8 (value).trim();
}

// LANGUAGE is a list of locale names in order of preference, separated by colons.
juce::String firstListEntry (const juce::String& list)
{
    for (const auto& entry : juce::StringArray::fromTokens (list, ":", {}))
        if (entry.trim().isNotEmpty())
            return entry.trim();
    return {};
}
} // namespace

juce::String SystemLanguage::codeOfLocaleName (const juce::String& localeName)
{
    // language[_REGION][.codeset][@modifier]
    const auto locale =
        localeName.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("@", false, false).trim();
    const auto language = locale.upToFirstOccurrenceOf ("_", false, false);
    const auto region = locale.fromFirstOccurrenceOf ("_", false, false);

    // "C" consists of letters and is short enough to pass as a language, so it has to be excluded
    // by name.
    if (locale == "C" || locale == "POSIX" || ! isLettersOnly (language) || language.length() > 3)
        return {};
    // An unusable region is dropped but the language kept: "zh_Hant_TW" leaves "Hant_TW", whose
    // underscore fails the test, and gives "zh".
    if (region.isEmpty() ||
        ! region.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
        return language.toLowerCase();
    return language.toLowerCase() + "-" + region.toUpperCase();
}

juce::String SystemLanguage::displayLanguageCode()
{
#if JUCE_LINUX || JUCE_BSD
    // The first entry found is final: "C:de" gives an empty code, and neither "de" nor the
    // variables below are tried.
    if (const auto preferred = firstListEntry (environmentValue ("LANGUAGE")); preferred.isNotEmpty())
        return codeOfLocaleName (preferred);
    for (const auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const auto value = environmentValue (name); value.isNotEmpty())
            return codeOfLocaleName (value);
    return {};
#else
    return juce::SystemStats::getDisplayLanguage();
#endif
}
