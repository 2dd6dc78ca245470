#include "controls/Translation.h"

namespace
{
// The program's translation files hold a few hundred lines; anything far beyond is not one of them.
constexpr juce::int64 largestTranslationFile = 1024 * 1024;

bool startsWithUtf16Mark (const juce::MemoryBlock& data)
{
    if (data.getSize() < 2)
        return false;
    const auto first = (juce::uint8) data[0];
    const auto second = (juce::uint8) data[1];
    return (first == 0xff && second == 0xfe) || (first == 0xfe && second == 0xff);
}

// The framework would assert on bytes that are not UTF-8; such a file is no translation.
bool readText (const juce::File& file, juce::String& text)
{
    if (! file.existsAsFile() || file.getSize() > largestTranslationFile)
        return false;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return false;

    if (! startsWithUtf16Mark (data))
    {
        const auto* bytes = static_cast<const char*> (data.getData());
        const auto size = (int) data.getSize();
        if (std::memchr (bytes, 0, (size_t) size) != nullptr ||
            ! juce::CharPointer_UTF8::isValidString (bytes, size))
            return false;
    }

    text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    return true;
}
} // namespace

bool Translation::install (const juce::File& translationFile)
{
    juce::String text;
    if (! readText (translationFile, text))
    {
        clear();
        return false;
    }
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, true));
    return true;
}

void Translation::clear()
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

juce::String Translation::fileName (const juce::String& imageFileName)
{
    const auto translated = juce::translate (imageFileName);
    if (translated.trim().isEmpty() || translated.containsAnyOf ("/\\:") || translated.contains (".."))
        return imageFileName;
    return translated;
}
