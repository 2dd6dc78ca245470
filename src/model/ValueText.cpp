#include "model/ValueText.h"

#include <charconv>
#include <cmath>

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
    // "-0" would read back as +0: the reader keeps a zero's sign only with a digit after the point.
    if (value == 0.0f && std::signbit (value))
        return "-0.0";

    // Six digits is what the stored files and the device's own texts use; more only when needed.
    // std::to_chars with a precision prints as printf's "%.*g" in the "C" locale, which is what a
    // standard stream in the classic locale prints, without building a stream for every value.
    constexpr int shortestPrecision = 6;
    constexpr int exactPrecision = 17;
    char digits[64];
    for (int precision = shortestPrecision;; ++precision)
    {
        const auto end = std::to_chars (digits, digits + sizeof (digits), (double) value,
                                        std::chars_format::general, precision)
                             .ptr;
        const juce::String text (digits, (size_t) (end - digits));
        if (precision == exactPrecision || toFloat (text) == value)
            return text;
    }
}
} // namespace ValueText
