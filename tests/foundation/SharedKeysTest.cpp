/*
 * Pins down the names, indexes, colours and keys that other code shares by text. Module names must
 * convert to chain indexes and back, with -1 or an empty string for whatever does not match.
 */
#include "foundation/SharedKeys.h"
#include "foundation/ModuleIndex.h"

#include <gtest/gtest.h>

TEST (ModuleIndexTest, NamesAndIndexesConvertBothWays)
{
    for (int i = 0; i < ModuleIndex::count; ++i)
        EXPECT_EQ (moduleIndexOf (moduleNameAt (i)), i);

    EXPECT_EQ (moduleNameAt (0), "FX1");
    EXPECT_EQ (moduleNameAt (8), "RVB");
    // Valid indexes run from 0 to 8; those just outside give an empty name.
    EXPECT_TRUE (moduleNameAt (9).isEmpty());
    EXPECT_TRUE (moduleNameAt (-1).isEmpty());
}

TEST (ModuleIndexTest, NameMatchIsExact)
{
    // Case, spaces and extra characters all count, so nothing is trimmed or folded before the
    // comparison.
    for (const char* name : { "", "fx1", " FX1", "FX1 ", "Amp", "RVB2" })
        EXPECT_EQ (moduleIndexOf (name), -1) << name;
}

TEST (SharedKeysTest, FixedLists)
{
    const auto& labels = SharedKeys::patchLabels();
    ASSERT_EQ (labels.size(), 99);
    EXPECT_EQ (labels[0], "P01");
    // Labels start at one and are padded to two digits, so index 9 is P10.
    EXPECT_EQ (labels[9], "P10");
    EXPECT_EQ (labels[98], "P99");

    EXPECT_EQ (SharedKeys::moduleNameList().joinIntoString (","), "FX1,FX2,AMP,NR,CAB,EQ,MOD,DLY,RVB");
    EXPECT_EQ (SharedKeys::withSuffix (SharedKeys::gTapTempoSetting, "DLY"), "gTapTempoSetting_DLY");
    EXPECT_EQ (SharedKeys::withSuffix (SharedKeys::params, "12"), "params_12");
    EXPECT_EQ (SharedKeys::firmwareDeviceQuery(), (std::vector<juce::uint8> { 0x7E, 0x48, 0x01 }));
}

TEST (SharedKeysTest, ModuleColoursGoByNameNotChainOrder)
{
    // RVB is sixth in the colour list but last in the chain, at index 8, so a chain index must not
    // be used here.
    EXPECT_STREQ (SharedKeys::moduleColours()[5].name, "rvb");
    EXPECT_EQ (SharedKeys::moduleColour ("dly").getARGB(), 0xffb81fffu);
    EXPECT_EQ (SharedKeys::moduleColour ("mod").getARGB(), 0xff4d4dffu);
    // Names match in lower case; one that does not match gets opaque white.
    EXPECT_EQ (SharedKeys::moduleColour ("MOD").getARGB(), SharedKeys::opaqueWhite);
}

TEST (SharedKeysTest, AParameterKeyIsTheParamsPrefixAndTheDecimalIdForEveryId)
{
    // Negative ids keep their sign, so -32768 gives "params_-32768".
    for (int id : { -1, 0, 1, 14, 63, 64, 65, 1000, 32767, -32768 })
        EXPECT_EQ (SharedKeys::paramKey (id).toString(), "params_" + juce::String (id)) << id;
}
