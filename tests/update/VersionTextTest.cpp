/*
 * Pins down how version text becomes numbers that can be compared. The text is cut at its points,
 * each piece is read as a leading number, and the pieces are added with weights: 100, 10 and 1 for
 * a program version, 10 and 1 for a firmware version. A wrong number of pieces gives 0, and values
 * outside the int range stop at its ends.
 */
#include "update/VersionText.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr int largest = std::numeric_limits<int>::max();
constexpr int smallest = std::numeric_limits<int>::min();
} // namespace

TEST (VersionText, VersionNumbersAreThreePiecesWeightedHundredTenOne)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // "1.2.13" is 100 + 20 + 13 = 133, and " 1. +2.-3" is 100 + 20 - 3 = 117. In "21474837.0.0"
    // the piece itself fits an int but a hundred times it does not, so the limit must hold for the
    // sum too. Text without three pieces gives 0, the same as "0.0.0", so a caller cannot tell
    // them apart.
    const Case cases[] = {
        { "1.1.1", 111 },
        { "1.0.3", 103 },
        { "0.0.0", 0 },
        { "01.2.0", 120 },
        // The pieces are not places: these two are equal.
        { "1.10.0", 200 },
        { "2.0.0", 200 },
        { "1.2.13", 133 },
        // Not three pieces.
        { "1.2", 0 },
        { "1.2.3.4", 0 },
        { "", 0 },
        { "...", 0 },
        { "112", 0 },
        // Each piece as a leading number: white space and a sign first, anything after the digits.
        { " 1. +2.-3", 117 },
        { "\t1.\n1.1", 111 },
        { "1a.2b.3c", 123 },
        { "1.1.1 beta", 111 },
        // A point at the end starts an empty third piece.
        { "1.2.", 120 },
        { "a.b.c", 0 },
        { "1..1", 101 },
        { "1.-.1", 101 },
        { "- 1.0.0", 0 },
        { "++1.0.0", 0 },
        { "-1.0.0", -100 },
        // Only ASCII digits count.
        { "\xef\xbc\x91.1.1", 11 },
        // Far outside the int range: held at its ends, never wrapped.
        { "99999999999.0.0", largest },
        { "-99999999999.0.0", smallest },
        { "21474837.0.0", largest },
        { "0.0.99999999999999999999", largest },
    };
    for (const auto& c : cases)
        EXPECT_EQ (versionToInt (juce::CharPointer_UTF8 (c.text)), c.value) << "'" << c.text << "'";
}

TEST (VersionText, APieceIsItsLeadingNumber)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // White space may come first, then at most one sign, and the digits must follow at once: "- 7"
    // and "--7" give 0. 2147483648 is one above the largest int and stays at the largest.
    const Case cases[] = {
        { "", 0 },
        { "0", 0 },
        { "42", 42 },
        { " 42", 42 },
        { "\t\r\n 7", 7 },
        { "+7", 7 },
        { "-7", -7 },
        { "--7", 0 },
        { "- 7", 0 },
        { "+-7", 0 },
        { "7x", 7 },
        { "x7", 0 },
        { "12 34", 12 },
        { "007", 7 },
        { "1.5", 1 },
        { "-0", 0 },
        { "2147483647", largest },
        { "2147483648", largest },
        { "-2147483648", smallest },
        { "-2147483649", smallest },
        { "99999999999999999999999999", largest },
    };
    for (const auto& c : cases)
        EXPECT_EQ (versionPieceToInt (c.text), c.value) << "'" << c.text << "'";
}

TEST (VersionText, SplittingKeepsEveryEmptyPieceButGivesNoneForAnEmptyText)
{
    struct Case
    {
        const char* text;
        juce::juce_wchar separator;
        std::vector<const char*> pieces;
    };
    // The number of pieces is the number of separators plus one, and white space stays in them.
    // The last case cuts at a character of three UTF-8 bytes, so the separator is compared as a
    // character and not as a byte. Its literal is in two parts because the b would otherwise be
    // read as part of the hex escape.
    const Case cases[] = {
        { "", ',', {} },
        { "1.3", ',', { "1.3" } },
        { "1.3,1.4", ',', { "1.3", "1.4" } },
        { "1,,2", ',', { "1", "", "2" } },
        { "1,", ',', { "1", "" } },
        { ",1", ',', { "", "1" } },
        { ",", ',', { "", "" } },
        { ",,", ',', { "", "", "" } },
        { " 1.3 , 1.4", ',', { " 1.3 ", " 1.4" } },
        { "1.2.3", '.', { "1", "2", "3" } },
        { "1.2.", '.', { "1", "2", "" } },
        { "1,2", '.', { "1,2" } },
        // Characters of more than one byte on either side of a cut.
        { "\xe7\x89\x88,\xe6\x9c\xac,", ',', { "\xe7\x89\x88", "\xe6\x9c\xac", "" } },
        { "a\xe3\x80\x81"
          "b",
          0x3001,
          { "a", "b" } },
    };
    for (const auto& c : cases)
    {
        juce::StringArray expected;
        for (auto* piece : c.pieces)
            expected.add (juce::CharPointer_UTF8 (piece));
        EXPECT_EQ (splitString (juce::CharPointer_UTF8 (c.text), c.separator), expected)
            << "'" << c.text << "'";
    }
}

TEST (VersionText, FirmwareNumbersAreTwoPiecesWeightedTenOne)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // "1.12" is 10 + 12 = 22 and so ranks above "2.0" at 20. In "-1.4" the sign belongs to the
    // first piece alone, giving -10 + 4 = -6. In "v1.4" the first piece has no leading number and
    // counts as 0.
    const Case cases[] = {
        { "1.4", 14 },   { "1.3", 13 },  { "2.0", 20 },  { "0.9", 9 },
        { "1.12", 22 },  { "1.2.1", 0 }, { "14", 0 },    { "", 0 },
        { "1.", 10 },    { ".4", 4 },    { "1..4", 0 },  { "v1.4", 4 },
        { " 1.4x", 14 }, { "a.b", 0 },   { "-1.4", -6 }, { "99999999999.0", largest },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseVersionNumber (c.text), c.value) << "'" << c.text << "'";
}
