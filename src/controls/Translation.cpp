#include "controls/Translation.h"

namespace
{
// The program's translation files hold a few hundred lines; anything far beyond is not one of them.
constexpr juce::int64 largestTranslationFile = 1024 * 1024;

bool startsWithUtf16Mark (const juce::MemoryBlock& data, bool& bigEndian)
{
    if (data.getSize() < 2)
        return false;
    const auto first = (juce::uint8) data[0];
    const auto second = (juce::uint8) data[1];
    bigEndian = first == 0xfe && second == 0xff;
    return bigEndian || (first == 0xff && second == 0xfe);
}

bool isHighSurrogate (juce::uint32 unit)
{
    return unit >= 0xd800 && unit <= 0xdbff;
}

bool isLowSurrogate (juce::uint32 unit)
{
    return unit >= 0xdc00 && unit <= 0xdfff;
}

// UTF-16 after its byte-order mark: whole code units, no NUL, every surrogate in a pair. Decoded
// here because the framework's own decoding keeps the halves of a pair apart.
bool decodeUtf16 (const juce::MemoryBlock& data, bool bigEndian, juce::String& text)
{
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();
    if (size % 2 != 0)
        return false;

    juce::String result;
    result.preallocateBytes (size * 2);
    for (size_t i = 2; i < size; i += 2)
    {
        const auto unitAt = [bytes, bigEndian] (size_t at)
        {
            return bigEndian ? (juce::uint32) ((bytes[at] << 8) | bytes[at + 1])
                             : (juce::uint32) ((bytes[at + 1] << 8) | bytes[at]);
        };
        auto unit = unitAt (i);
        if (unit == 0 || isLowSurrogate (unit))
            return false;
        if (isHighSurrogate (unit))
        {
            if (i + 3 >= size || ! isLowSurrogate (unitAt (i + 2)))
                return false;
            unit = 0x10000 + ((unit - 0xd800) << 10) + (unitAt (i + 2) - 0xdc00);
            i += 2;
        }
        result += juce::String::charToString ((juce::juce_wchar) unit);
    }
    text = result;
    return true;
}

// Bytes that are not UTF-8 make no translation (the framework would read them as a Windows code page).
bool readText (const juce::File& file, juce::String& text)
{
    if (! file.existsAsFile() || file.getSize() > largestTranslationFile)
        return false;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() == 0)
        return false;

    if (bool bigEndian = false; startsWithUtf16Mark (data, bigEndian))
        return decodeUtf16 (data, bigEndian, text);

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = (int) data.getSize();
    if (std::memchr (bytes, 0, (size_t) size) != nullptr ||
        ! juce::CharPointer_UTF8::isValidString (bytes, size))
        return false;
    text = juce::String::createStringFromData (data.getData(), size);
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
