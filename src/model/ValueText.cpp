#include "model/ValueText.h"

#include <locale>
#include <sstream>

namespace ValueText
{
int toInt (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = p.getAndAdvance() == '-';

    juce::uint32 value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10u + (juce::uint32) (p.getAndAdvance() - '0');

    return (int) (negative ? 0u - value : value);
}

int toInt (const juce::ValueTree& tree, const juce::Identifier& key, int absent)
{
    return tree.hasProperty (key) ? toInt (tree[key].toString()) : absent;
}

float toFloat (const juce::String& text)
{
    return text.getFloatValue();
}

juce::String fromFloat (float value)
{
    // Six digits is what the stored files and the device's own texts use; more only when needed.
    constexpr int shortestPrecision = 6;
    constexpr int exactPrecision = 17;
    for (int precision = shortestPrecision; precision < exactPrecision; ++precision)
    {
        std::ostringstream stream;
        stream.imbue (std::locale::classic());
        stream.precision (precision);
        stream << (double) value;
        const juce::String text (stream.str());
        if (toFloat (text) == value)
            return text;
    }
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.precision (exactPrecision);
    stream << (double) value;
    return juce::String (stream.str());
}
} // namespace ValueText
