/*
 * Keeps the style names and UI scale in one shared instance. Names are read and replaced through
 * the same index check, so a bad index never reaches the array. Building a frame header or version
 * text is static and touches none of that state.
 */
#include "foundation/ConstVar.h"

JUCE_IMPLEMENT_SINGLETON (ConstVar)

namespace
{
constexpr float smallestUiScale = 0.3f;
constexpr juce::uint8 deviceHeader[] = { 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2' };
constexpr juce::uint8 requestKind = 0x11;
constexpr juce::uint8 writeKind = 0x12;
} // namespace

// Fills indexes 0 to 10 with the eleven defaults; 11 to 59 stay empty strings until setTypeName
// fills them.
ConstVar::ConstVar()
{
    const char* const defaultStyles[] = { "Metal", "World", "Indie", "Country", "Rock",    "Funk",
                                          "Pop",   "Blues", "Jazz",  "Bass",    "Acoustic" };
    int index = 0;
    for (auto* name : defaultStyles)
        typeNames[(size_t) index++] = name;
}

ConstVar::~ConstVar()
{
    // JUCE deletes this object at shutdown; without this call the singleton pointer would keep
    // pointing at it.
    clearSingletonInstance();
}

juce::String ConstVar::getTypeName (int index) const
{
    return isValidTypeIndex (index) ? typeNames[(size_t) index] : juce::String();
}

void ConstVar::setTypeName (int index, const juce::String& name)
{
    if (isValidTypeIndex (index))
        typeNames[(size_t) index] = name;
}

float ConstVar::getUiScale()
{
    if (uiScale < smallestUiScale)
        uiScale = 1.0f;
    return uiScale;
}

void ConstVar::setUiScale (float factor)
{
    if (uiScale < smallestUiScale)
        return;
    uiScale = factor;
}

void ConstVar::appendFrameHeader (Bytes& bytes, int kind)
{
    if (kind != 0 && kind != 1)
        return;
    bytes.insert (bytes.end(), std::begin (deviceHeader), std::end (deviceHeader));
    bytes.push_back (kind == 1 ? writeKind : requestKind);
}

juce::String ConstVar::formatFirmwareVersion (int version)
{
    return juce::String ((version >> 8) & 0xFF) + "." + juce::String (version & 0xFF);
}
