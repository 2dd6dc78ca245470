#pragma once

#include <juce_core/juce_core.h>

/** A translation of the test's own for the life of the object, given as the lines of a translation
    file ("\"key\" = \"text\""); afterwards no translation is installed. Keys match ignoring case,
    as in the program's. */
class ScopedTestTranslation
{
public:
    explicit ScopedTestTranslation (const juce::String& lines)
    {
        juce::LocalisedStrings::setCurrentMappings (
            new juce::LocalisedStrings ("language: Test\n" + lines, true));
    }

    ~ScopedTestTranslation() { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    /** One line mapping the key to the text, quotes and backslashes escaped. */
    static juce::String line (const juce::String& key, const juce::String& text)
    {
        const auto quoted = [] (const juce::String& s)
        { return "\"" + s.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\""; };
        return quoted (key) + " = " + quoted (text) + "\n";
    }

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedTestTranslation)
};
