/*
 * Compares ValueText's float text with a reference printed by a standard stream, over chosen edge
 * values and seeded random ones, then checks both zeros by their sign. The reference finds its
 * precision by reading each attempt back through ValueText::toFloat, so a fault in that reader can
 * change the expected text as well.
 */
#include "model/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
/** The stored form as a standard stream prints it: the shortest precision from six up that reads
    back to the same float, else 17 digits. */
std::string streamForm (float value)
{
    // Ends at 17 digits at the latest. NaN takes that way out, since it does not equal itself at
    // any precision.
    for (int precision = 6;; ++precision)
    {
        std::ostringstream stream;
        // The classic locale keeps the decimal point a point, whatever the global locale is.
        stream.imbue (std::locale::classic());
        stream.precision (precision);
        stream << (double) value;
        if (precision == 17 || ValueText::toFloat (juce::String (stream.str())) == value)
            return stream.str();
    }
}

float fromBits (juce::uint32 bits)
{
    float value;
    // Copying the bytes reinterprets them without breaking the aliasing rules, as a pointer cast
    // would.
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
} // namespace

TEST (ValueTextTest, FloatsAreStoredAsAStandardStreamPrintsThem)
{
    // -0 is left out: its stream form "-0" reads back as +0 (below).
    std::vector<float> values { 0.0f,
                                1.0f / 3.0f,
                                65525.0f,
                                1.0e-7f,
                                123456789.0f,
                                std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::denorm_min(),
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(),
                                -std::numeric_limits<float>::quiet_NaN() };
    juce::Random random (11);
    // Random bit patterns spread over all exponents, denormals, infinities and NaNs included. The
    // loop after this one adds everyday values with two decimals, from -1000 to 999.99.
    for (int i = 0; i < 20000; ++i)
        values.push_back (fromBits ((juce::uint32) random.nextInt()));
    for (int i = 0; i < 2000; ++i)
        values.push_back ((float) random.nextInt ({ -100000, 100000 }) / 100.0f);

    for (auto value : values)
        if (! (value == 0.0f && std::signbit (value)))
            ASSERT_EQ (ValueText::fromFloat (value).toStdString(), streamForm (value)) << value;
}

TEST (ValueTextTest, ZerosReadBackWithTheirSign)
{
    for (const float zero : { 0.0f, -0.0f })
    {
        const auto text = ValueText::fromFloat (zero);
        const float back = ValueText::toFloat (text);
        EXPECT_EQ (back, 0.0f) << text;
        // Both zeros compare equal, so the check above cannot tell them apart and the sign bit is
        // compared on its own.
        EXPECT_EQ (std::signbit (back), std::signbit (zero)) << text;
    }
    EXPECT_EQ (ValueText::fromFloat (0.0f), "0");
}
