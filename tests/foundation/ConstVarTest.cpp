/*
 * Checks the values and setters of the shared ConstVar object and the frame header bytes it
 * appends. Style names, UI scale and device variant live in one instance for the whole process, so
 * the fixture deletes it before and after a test and the next access starts from defaults. The
 * header test calls a static function and needs no instance, so it does without the fixture.
 */
#include "foundation/ConstVar.h"

#include <gtest/gtest.h>

namespace
{
struct FreshConstVar : ::testing::Test
{
    void SetUp() override { ConstVar::deleteInstance(); }
    void TearDown() override { ConstVar::deleteInstance(); }
    // Asks for the instance on each call, so no test keeps a reference across deleteInstance.
    ConstVar& constants() { return *ConstVar::getInstance(); }
};
} // namespace

TEST_F (FreshConstVar, StartValues)
{
    EXPECT_EQ (constants().getDeviceVariant(), 0);
    EXPECT_FLOAT_EQ (constants().getUiScale(), 1.0f);
    EXPECT_EQ (constants().getTypeName (6), "Pop");
    EXPECT_EQ (constants().getTypeName (10), "Acoustic");
    // Index 11 lies inside the table but has no name, while 60 and -1 lie outside; the three read
    // alike as an empty string.
    EXPECT_TRUE (constants().getTypeName (11).isEmpty());
    EXPECT_TRUE (constants().getTypeName (60).isEmpty());
    EXPECT_TRUE (constants().getTypeName (-1).isEmpty());
    EXPECT_EQ (constants().getUserIrCodeBase(), 0x0A100000);
    EXPECT_EQ (constants().getCloneCodeBase(), 0x0F000000);
    EXPECT_EQ (constants().getPresetsPerBank(), 99);
    EXPECT_EQ (constants().getProductId(), 3);
}

TEST_F (FreshConstVar, StyleNamesOutsideTheTableAreIgnored)
{
    constants().setTypeName (59, "Last");
    constants().setTypeName (60, "Beyond");
    constants().setTypeName (-1, "Before");
    EXPECT_EQ (constants().getTypeName (59), "Last");
    EXPECT_TRUE (constants().getTypeName (60).isEmpty());
}

TEST_F (FreshConstVar, TooSmallScaleIsResetOnRead)
{
    constants().setUiScale (0.2f);
    EXPECT_FLOAT_EQ (constants().getUiScale(), 1.0f);
    EXPECT_FLOAT_EQ (constants().getUiScale(), 1.0f);

    constants().setUiScale (0.2f);
    constants().setUiScale (0.9f); // ignored: the stored factor is still below 0.3
    EXPECT_FLOAT_EQ (constants().getUiScale(), 1.0f);

    // The read above has put the stored factor back to 1.0, so this call is accepted; directly
    // after 0.2 it would be dropped as 0.9 was.
    constants().setUiScale (0.8f);
    EXPECT_FLOAT_EQ (constants().getUiScale(), 0.8f);
}

TEST_F (FreshConstVar, FixedNamesDoNotDependOnTheVariant)
{
    const auto before = constants().getExportProductName();
    constants().setDeviceVariant (2);
    EXPECT_EQ (constants().getExportProductName(), before);
    EXPECT_EQ (before, "Strovanex");
    EXPECT_EQ (constants().getDeviceModelName(), "VZL50");
    EXPECT_EQ (constants().getPlatformName(), "WINDOWS");
}

TEST (ConstVarTest, FrameHeaderKinds)
{
    const Bytes start { 0xAA };
    struct Case
    {
        int kind;
        Bytes expected;
    };
    // Kinds 0 and 1 differ only in the last byte, 0x11 or 0x12. Other kinds add nothing, and the
    // leading 0xAA shows that bytes are appended, not replaced.
    const Case cases[] = {
        { 0, { 0xAA, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x11 } },
        { 1, { 0xAA, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x12 } },
        { 2, { 0xAA } },
        { -1, { 0xAA } },
    };
    for (const auto& c : cases)
    {
        auto bytes = start;
        ConstVar::appendFrameHeader (bytes, c.kind);
        EXPECT_EQ (bytes, c.expected) << "kind " << c.kind;
    }
}
