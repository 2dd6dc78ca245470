/*
 * Supplies names and fixed lists derived from the shared keys. Each list is a function-local
 * static, filled at the first call and returned by const reference, so callers share one
 * unchanging copy.
 */
#include "foundation/SharedKeys.h"

#include "foundation/ModuleIndex.h"

namespace SharedKeys
{
juce::String withSuffix (const juce::String& prefix, const juce::String& suffix)
{
    return prefix + "_" + suffix;
}

juce::Identifier paramKey (int id)
{
    // Ids 0 to 63 come from the kept array; negative ids and those from 64 up are built on each
    // call. Both paths go through withSuffix, so the spelling is the same: id 5 is "params_5".
    constexpr int keptKeys = 64;
    static const auto kept = []
    {
        std::array<juce::Identifier, keptKeys> keys;
        for (int i = 0; i < keptKeys; ++i)
            keys[(size_t) i] = withSuffix (params, juce::String (i));
        return keys;
    }();
    if (juce::isPositiveAndBelow (id, keptKeys))
        return kept[(size_t) id];
    return withSuffix (params, juce::String (id));
}

const std::vector<juce::uint8>& firmwareDeviceQuery()
{
    static const std::vector<juce::uint8> bytes { 0x7E, 0x48, 0x01 };
    return bytes;
}

const juce::StringArray& patchLabels()
{
    static const juce::StringArray labels = []
    {
        juce::StringArray list;
        // Labels start at 1 but indexes at 0, so index 6 holds "P07".
        for (int i = 1; i <= 99; ++i)
            list.add ("P" + juce::String (i).paddedLeft ('0', 2));
        return list;
    }();
    return labels;
}

const juce::StringArray& moduleNameList()
{
    static const juce::StringArray names = []
    {
        juce::StringArray list;
        for (int i = 0; i < ModuleIndex::count; ++i)
            list.add (moduleNameAt (i));
        return list;
    }();
    return names;
}

const std::array<ModuleColour, 9>& moduleColours()
{
    // The top byte of each value is alpha, ff for opaque.
    static const std::array<ModuleColour, 9> colours { {
        { "fx1", 0xff1d68ff },
        { "fx2", 0xffff1f1f },
        { "amp", 0xffff941f },
        { "nr", 0xfff4f4f4 },
        { "cab", 0xffd9c61b },
        { "rvb", 0xff17d2c0 },
        { "dly", 0xffb81fff },
        { "eq", 0xff13ce3a },
        { "mod", 0xff4d4dff },
    } };
    return colours;
}

juce::Colour moduleColour (const juce::String& lowerCaseName)
{
    // The comparison is case-sensitive: "fx1" is found, while "FX1", as moduleNameList spells it,
    // falls through to white.
    for (const auto& entry : moduleColours())
        if (lowerCaseName == entry.name)
            return juce::Colour (entry.argb);
    return juce::Colour (opaqueWhite);
}
} // namespace SharedKeys
