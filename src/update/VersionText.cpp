/*
 * Reads version texts as numbers: splitString cuts them at the points, versionPieceToInt reads
 * each piece, and the weighted sum is formed in 64 bits before it is held in the int range.
 */
#include "update/VersionText.h"

#include <limits>

namespace
{
constexpr juce::int64 intLimit = std::numeric_limits<int>::max();

int clampToInt (juce::int64 value)
{
    return (int) juce::jlimit (-intLimit - 1, intLimit, value);
}
} // namespace

int versionPieceToInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;
    // At most one sign is taken: "-5x" gives -5, while "--5" stops at the second sign and gives 0.
    if (*p == '-' || *p == '+')
        negative = (p.getAndAdvance() == '-');

    juce::int64 value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Held just past the int range: further digits cannot bring it back.
        value = juce::jmin (value * 10 + (juce::int64) (p.getAndAdvance() - '0'), intLimit + 1);
    }
    return clampToInt (negative ? -value : value);
}

int versionToInt (const juce::String& version)
{
    const auto pieces = splitString (version, '.');
    if (pieces.size() != 3)
        return 0;
    // Each piece is widened before it is multiplied, since 100 times the largest int would
    // overflow an int.
    return clampToInt (100 * (juce::int64) versionPieceToInt (pieces[0]) +
                       10 * (juce::int64) versionPieceToInt (pieces[1]) + versionPieceToInt (pieces[2]));
}

int parseVersionNumber (const juce::String& version)
{
    const auto pieces = splitString (version, '.');
    if (pieces.size() != 2)
        return 0;
    return clampToInt (10 * (juce::int64) versionPieceToInt (pieces[0]) + versionPieceToInt (pieces[1]));
}

juce::StringArray splitString (const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray pieces;
    if (text.isEmpty())
        return pieces;

    auto cut = text.getCharPointer();
    for (auto p = cut; ! p.isEmpty(); ++p)
    {
        if (*p == separator)
        {
            pieces.add (juce::String (cut, p));
            cut = p + 1;
        }
    }
    // What follows the last separator is a piece even when empty, so n separators give n + 1
    // pieces.
    pieces.add (juce::String (cut));
    return pieces;
}
