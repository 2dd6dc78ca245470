#pragma once

#include <juce_core/juce_core.h>

/** The user's interface language as the system tells it: an ISO 639 code, a hyphen and the region
    ("zh-CN"), or the code alone when the system names no region; empty when it names no language. */
namespace SystemLanguage
{
/** On Linux from the locale environment: the first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES
    and LANG that is set and not empty decides. Elsewhere the framework's display language. */
juce::String displayLanguageCode();

/** The code of one locale name: "zh_CN.UTF-8" gives "zh-CN", "en" gives "en"; "C", "POSIX" and names
    that are no language give an empty text. */
juce::String codeOfLocaleName (const juce::String& localeName);
} // namespace SystemLanguage
