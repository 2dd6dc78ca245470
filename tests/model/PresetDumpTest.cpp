// The preset record: its byte layout, its text rules, its CRC and the round trip through the model.
#include "model/PresetDump.h"

#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"
#include "support/ModelFixtures.h"
#include "wire/SysExFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

namespace
{
// Joins two bytes with the low one first. The bytes are promoted to int before the shift, so the
// result is always 0 to 65535 and never negative: FF FF reads as 65535, and a field meant as -16
// reads here as 65520.
int le16 (const Bytes& b, int offset)
{
    return b[(size_t) offset] | (b[(size_t) offset + 1] << 8);
}

// Builds the value from two 16-bit halves, low half first. Each half is cast to unsigned before
// the shift, because a high half of 0x8000 or more shifted by 16 would not fit in a signed int.
juce::uint32 le32 (const Bytes& b, int offset)
{
    return (juce::uint32) le16 (b, offset) | ((juce::uint32) le16 (b, offset + 2) << 16);
}

// Reads the four bytes as the bit pattern of a float. The copy through memcpy keeps the exact bits
// without breaking the aliasing rules, so tests can compare the result with == against the float
// that was stored.
float f32 (const Bytes& b, int offset)
{
    const auto bits = le32 (b, offset);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

// Text fields carry no terminator once they are full, as a 20-character author is, so the caller
// has to give the length to stop the read from running into the next field.
juce::String textAt (const Bytes& b, int offset, int length)
{
    return juce::String (reinterpret_cast<const char*> (b.data() + offset), (size_t) length);
}

juce::String param (int p)
{
    return SharedKeys::withSuffix (SharedKeys::params, juce::String (p));
}

std::unique_ptr<PresetModel> emptyPreset()
{
    return std::make_unique<PresetModel> (juce::XmlElement ("Preset"));
}

// Model to bytes in one step. Tests compare these bytes rather than models, since equal bytes mean
// that the whole record is equal.
Bytes encode (PresetModel& preset)
{
    return PresetDump::fromPreset (preset).toBytes();
}

// Bytes to a fresh model. A refused record is reported with EXPECT, as ASSERT cannot be used in a
// function that returns a value, and the preset then comes back unfilled so that callers can still
// dereference the result.
std::unique_ptr<PresetModel> decode (const Bytes& bytes)
{
    auto preset = emptyPreset();
    const auto record = PresetDump::fromBytes (bytes);
    EXPECT_TRUE (record.has_value());
    if (record)
        PresetManager::fillPresetFromDump (*preset, *record);
    return preset;
}

/** A preset with a distinct value in every field of the record. */
std::unique_ptr<PresetModel> knownPreset()
{
    auto preset = emptyPreset();
    preset->setIntValue (SharedKeys::ppID, 12);
    preset->setStringValue (SharedKeys::ppName, "Clean");
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        auto module = preset->getModuleTree (moduleNameAt (m));
        // Positions run backwards, 8 for module 0 down to 0 for module 8, so mixing up a module's
        // index with its place in the chain shows in the layout test for all but the middle
        // module.
        module.setProperty (SharedKeys::x, juce::String (8 - m), nullptr);
        module.setProperty (SharedKeys::effectCode, juce::String ((m + 1) * 100 + 1), nullptr);
        module.setProperty (SharedKeys::effectState, juce::String (m % 2), nullptr);
        // Module 2, parameter 3 gets 203.5. The half is exact in a float, so the trip through text
        // can be checked with plain equality, and the number itself names the module and parameter
        // if a value lands at the wrong offset.
        for (int p = 0; p < PresetDump::parametersPerModule; ++p)
            module.setProperty (param (p), ValueText::fromFloat ((float) (m * 100 + p) + 0.5f), nullptr);
    }
    preset->setIntValue (SharedKeys::ppBPM, 120);
    preset->setIntValue (SharedKeys::ppVolume, 75);
    // 65535 stands for no target and sits between ordinary indices, so the test sees that it takes
    // one 16-bit slot like the others and shifts nothing after it.
    const int ctrl[] = { 0, 1, 2, 65535, 4, 5 };
    auto ctrlTree = preset->getChildTree (SharedKeys::ppCtrl);
    for (int i = 0; i < 6; ++i)
        ctrlTree.setProperty (PresetModel::ctrlKeys()[i], juce::String (ctrl[i]), nullptr);
    auto exp = preset->getChildTree (SharedKeys::ppEXP1);
    exp.setProperty (SharedKeys::expTarget, "1", nullptr);
    exp.setProperty (SharedKeys::expVolume, "2", nullptr);
    preset->setExpValue (SharedKeys::expVolumeMin, 0.1f);
    preset->setExpValue (SharedKeys::expVolumeMax, 0.9f);
    for (int k = 0; k < 3; ++k)
    {
        const auto slot = PresetModel::expSlotName (k);
        // The targets are 3, 4 and 65535. They pass through float, which holds whole numbers of
        // this size exactly.
        preset->setSectionValue (slot, SharedKeys::expMId, (float) (k == 2 ? 65535 : k + 3));
        preset->setSectionValue (slot, SharedKeys::expCode, (float) (1000 + k));
        preset->setSectionValue (slot, SharedKeys::expIndex, (float) (10 + k));
        preset->setSectionValue (slot, SharedKeys::expMin, 0.25f * (float) k);
        preset->setSectionValue (slot, SharedKeys::expMax, 100.0f - (float) k);
    }
    // 40000 is above 32767, the largest signed 16-bit value, so reading this field as signed would
    // turn it negative and fail the tests.
    preset->setIntValue (SharedKeys::ppIRNum, 40000);
    preset->setIntValue (SharedKeys::ppType, 7);
    preset->setStringValue (SharedKeys::ppAuthor, "Me");
    preset->setStringValue (SharedKeys::ppNotes, "abc");
    return preset;
}

// Installs the small catalogue for the length of each test. Decoding takes effect names from it,
// so the names expected below, such as "Comp" and "Hall", depend on its entries.
struct PresetDumpTest : ::testing::Test
{
    ScopedCatalogue catalogue { ModelFixtures::smallCatalogue() };
};
} // namespace

// Checks the encoder against literal offsets instead of its own constants, so a field that moves
// fails here even if encoder and decoder move together. A round trip alone would not notice that.
TEST_F (PresetDumpTest, EveryFieldLiesAtItsOffset)
{
    auto preset = knownPreset();
    const auto b = encode (*preset);
    ASSERT_EQ (b.size(), 778u);

    EXPECT_EQ (le16 (b, 0), 12);
    // The name owns bytes 2 to 13. "Clean" fills five of them and the other seven must be zero,
    // not left over from anything else.
    EXPECT_EQ (Bytes (b.begin() + 2, b.begin() + 14),
               (Bytes { 'C', 'l', 'e', 'a', 'n', 0, 0, 0, 0, 0, 0, 0 }));
    // The per-module fields are stored as separate arrays, one kind after another, not as one
    // block per module. Module 2 therefore has its position at 18, its code at 40, its parameters
    // from 188 and its state at 612.
    for (int m = 0; m < 9; ++m)
    {
        SCOPED_TRACE (m);
        EXPECT_EQ (le16 (b, 14 + 2 * m), 8 - m);
        EXPECT_EQ (le32 (b, 32 + 4 * m), (juce::uint32) ((m + 1) * 100 + 1));
        for (int p = 0; p < 15; ++p)
            EXPECT_EQ (f32 (b, 68 + 60 * m + 4 * p), (float) (m * 100 + p) + 0.5f);
        EXPECT_EQ (le16 (b, 608 + 2 * m), m % 2);
    }
    EXPECT_EQ (le16 (b, 626), 120);
    EXPECT_EQ (le16 (b, 628), 75);
    const int ctrl[] = { 0, 1, 2, 0xFFFF, 4, 5 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (le16 (b, 630 + 2 * i), ctrl[i]);
    EXPECT_EQ (le16 (b, 642), 1);
    EXPECT_EQ (le16 (b, 644), 2);
    // The assignment fields are split into arrays in the same way. Those of assignment 1 lie at
    // 648, 656, 666, 682 and 694, and the two volume limits at 670 and 674 come between the
    // indices and the minimums.
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        EXPECT_EQ (le16 (b, 646 + 2 * k), k == 2 ? 0xFFFF : k + 3);
        EXPECT_EQ (le32 (b, 652 + 4 * k), (juce::uint32) (1000 + k));
        EXPECT_EQ (le16 (b, 664 + 2 * k), 10 + k);
        EXPECT_EQ (f32 (b, 678 + 4 * k), 0.25f * (float) k);
        EXPECT_EQ (f32 (b, 690 + 4 * k), 100.0f - (float) k);
    }
    EXPECT_EQ (f32 (b, 670), 0.1f);
    EXPECT_EQ (f32 (b, 674), 0.9f);
    EXPECT_EQ (le16 (b, 702), 40000);
    EXPECT_EQ (le16 (b, 704), 7);
    EXPECT_EQ (textAt (b, 706, 2), "Me");
    // "Me" takes two of the author's 20 bytes, 706 to 725, and the remaining 18 must be zero.
    EXPECT_TRUE (std::all_of (b.begin() + 708, b.begin() + 726, [] (auto v) { return v == 0; }));
    EXPECT_EQ (textAt (b, 726, 3), "abc");
    // This range covers the unused part of the 50-byte notes, which end at 775, and also the two
    // bytes that close the 778-byte record.
    EXPECT_TRUE (std::all_of (b.begin() + 729, b.end(), [] (auto v) { return v == 0; }));
}

// Reads the model's texts directly rather than encoding again, so an error that encoder and
// decoder share cannot cancel itself out.
TEST_F (PresetDumpTest, DecodingWritesEveryFieldIntoTheModel)
{
    auto original = knownPreset();
    auto preset = decode (encode (*original));

    EXPECT_EQ (preset->getStringValue (SharedKeys::ppID), "12");
    // The layout test gives the bank and a module's y no place in the record, yet both must read
    // "0" after decoding.
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppBank), "0");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppName), "Clean");
    for (int m = 0; m < 9; ++m)
    {
        SCOPED_TRACE (m);
        const auto module = preset->moduleTrees[(size_t) m];
        ASSERT_TRUE (module.isValid());
        EXPECT_EQ (module[SharedKeys::x].toString(), juce::String (8 - m));
        EXPECT_EQ (module[SharedKeys::y].toString(), "0");
        EXPECT_EQ (module[SharedKeys::effectModuleName].toString(), moduleNameAt (m));
        EXPECT_EQ (module[SharedKeys::effectCode].toString(), juce::String ((m + 1) * 100 + 1));
        EXPECT_EQ (module[SharedKeys::effectState].toString(), juce::String (m % 2));
        // Checking the last of the 15 parameters catches a loop that stops early or a module
        // stride that is wrong: for module 8 the expected value is 814.5.
        EXPECT_EQ (module[param (14)].toString(), ValueText::fromFloat ((float) (m * 100 + 14) + 0.5f));
    }
    // The record holds codes and no effect names, and the known preset sets none, so these names
    // can come only from a catalogue lookup: 101 in FX1 and 901 in RVB.
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::FX1][SharedKeys::effectName].toString(), "Comp");
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::RVB][SharedKeys::effectName].toString(), "Hall");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppBPM), "120");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppVolume), "75");
    EXPECT_EQ (preset->getChildTree (SharedKeys::ppCtrl)[SharedKeys::c21].toString(), "65535");
    EXPECT_EQ (preset->getChildTree (SharedKeys::ppCtrl)[SharedKeys::c23].toString(), "5");
    EXPECT_EQ (preset->getExpValue (SharedKeys::expTarget), "1");
    EXPECT_EQ (preset->getExpValue (SharedKeys::expVolumeMin), "0.1");
    // Assignment 1 was stored with target 1 + 3, and assignment 2 with the no-target value, which
    // the model keeps as the number 65535.
    EXPECT_EQ (preset->getExpSlotValue ("ppEXP1_1", SharedKeys::expMId), "4");
    EXPECT_EQ (preset->getExpSlotValue ("ppEXP1_2", SharedKeys::expMId), "65535");
    EXPECT_EQ (preset->getExpSlotValue ("ppEXP1_2", SharedKeys::expCode), "1002");
    EXPECT_EQ (preset->getExpSlotValue ("ppEXP1_1", SharedKeys::expMin), "0.25");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppIRNum), "40000");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppType), "7");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppAuthor), "Me");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppNotes), "abc");
}

// Covers writing and reading of text apart, because they follow different limits: the writer fills
// 12 name bytes, while the reader stops after 11 or at the first byte outside 0x20 to 0x7E.
TEST_F (PresetDumpTest, TextFieldsAreCutPaddedAndReadUpToTheFirstUnprintableByte)
{
    auto preset = emptyPreset();
    preset->setStringValue (SharedKeys::ppName, "Fifteen chars!!");
    preset->setStringValue (SharedKeys::ppAuthor, "Twenty-five characters...");
    preset->setStringValue (SharedKeys::ppNotes, "abc");
    auto b = encode (*preset);
    EXPECT_EQ (textAt (b, 2, 12), "Fifteen char");
    EXPECT_EQ (textAt (b, 706, 20), "Twenty-five characte");
    // All 50 bytes of the notes are compared, so padding that is missing or not zero fails as well
    // as wrong letters.
    EXPECT_EQ (Bytes (b.begin() + 726, b.begin() + 776), (
                                                             []
                                                             {
                                                                 Bytes notes (50, 0);
                                                                 notes[0] = 'a', notes[1] = 'b',
                                                                 notes[2] = 'c';
                                                                 return notes;
                                                             }()));

    // The twelfth name byte is never read.
    auto decoded = decode (b);
    EXPECT_EQ (decoded->getStringValue (SharedKeys::ppName), "Fifteen cha");
    EXPECT_EQ (decoded->getStringValue (SharedKeys::ppAuthor), "Twenty-five characte");

    // One byte of the valid record is replaced per case, and the text must end just before it.
    // Offset 5 is the fourth name byte, so "Fif" remains; offset 710 is the fifth author byte, so
    // "Twen" remains.
    struct Case
    {
        int offset;
        juce::uint8 byte;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        { 5, 0x7F, "ppName", "Fif" },      { 5, 0x1F, "ppName", "Fif" },  { 2, 0x00, "ppName", "" },
        { 710, 0x80, "ppAuthor", "Twen" }, { 727, 0x0A, "ppNotes", "a" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        // A fresh copy per case keeps the byte changed by one case from cutting the text in the
        // next.
        auto bytes = b;
        bytes[(size_t) c.offset] = c.byte;
        EXPECT_EQ (decode (bytes)->getStringValue (c.key), c.expected);
    }

    // Each character gives its low 8 bits.
    preset->setStringValue (SharedKeys::ppName, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    b = encode (*preset);
    // The accented letter is U+00E9 and is stored as the single byte E9, not as its two UTF-8
    // bytes. The reader then stops at it, so such a letter does not survive a round trip.
    EXPECT_EQ (b[5], 0xE9);
    EXPECT_EQ (decode (b)->getStringValue (SharedKeys::ppName), "Caf");
}

TEST_F (PresetDumpTest, NoneTargetsDecodeTo65535AndEncodeBackToFFFF)
{
    auto bytes = encode (*knownPreset());
    bytes[630] = bytes[631] = 0xFF; // c11
    bytes[648] = bytes[649] = 0xFF; // expMId of assignment 1
    auto preset = decode (bytes);
    EXPECT_EQ (preset->getChildTree (SharedKeys::ppCtrl)[SharedKeys::c11].toString(), "65535");
    EXPECT_EQ (preset->getExpSlotValue ("ppEXP1_1", SharedKeys::expMId), "65535");
    // Encoding again must give the same bytes, so the no-target value may not be clamped or
    // dropped on its way through the model.
    EXPECT_EQ (encode (*preset), bytes);
}

// An unknown code must not be replaced by the code of the algorithm whose name is shown. Otherwise
// loading and saving a preset would silently change its effect.
TEST_F (PresetDumpTest, UnknownCodesKeepTheirCodeUnderTheModulesFirstAlgorithmsName)
{
    auto bytes = encode (*knownPreset());
    bytes[32] = 0x99; // FX1's code becomes 0x99
    // The code is four bytes wide, so the upper three are cleared too. The field then holds
    // exactly 0x99, which is 153.
    bytes[33] = bytes[34] = bytes[35] = 0;
    // With all bits set the text must be 4294967295. Going through a signed int would give -1
    // instead.
    bytes[40] = bytes[41] = bytes[42] = bytes[43] = 0xFF; // AMP's code 0xFFFFFFFF
    auto preset = decode (bytes);
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::FX1][SharedKeys::effectName].toString(), "Comp");
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::FX1][SharedKeys::effectCode].toString(), "153");
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::AMP][SharedKeys::effectName].toString(), "Clean");
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::AMP][SharedKeys::effectCode].toString(), "4294967295");
    EXPECT_EQ (encode (*preset), bytes);
}

TEST_F (PresetDumpTest, FieldsThatIndexLookupsAreRangeChecked)
{
    auto bytes = encode (*knownPreset());
    // Positions run from 0 to 8, so 12 is out of range and is replaced by a valid place in the
    // chain. Only the low byte is written, as the high byte is already zero for these small
    // values.
    bytes[14 + 2 * ModuleIndex::EQ] = 12; // chain position of EQ
    bytes[632] = 9;                       // c12
    // F0 FF is 0xFFF0, -16 as a signed value. It is not the no-target pattern FFFF but is out of
    // range all the same, and has to become 65535 like the 9 in c12.
    bytes[646] = 0xF0, bytes[647] = 0xFF; // expMId of assignment 0: -16
    bytes[704] = 75;                      // style
    auto preset = decode (bytes);
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::EQ][SharedKeys::x].toString(), "5");
    EXPECT_EQ (preset->getChildTree (SharedKeys::ppCtrl)[SharedKeys::c12].toString(), "65535");
    EXPECT_EQ (preset->getExpSlotValue ("ppEXP1_0", SharedKeys::expMId), "65535");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppType), "0");
}

TEST_F (PresetDumpTest, ADecodedPresetIsNeverLeftModified)
{
    // Declared before the preset and never removed from it, so the listener has to outlive it.
    // Locals are destroyed in reverse order, which ensures that.
    struct Listener : PresetListener
    {
        void presetModifiedChanged() override { ++calls; }
        int calls = 0;
    } listener;

    auto preset = emptyPreset();
    preset->addListener (&listener);
    PresetManager::fillPresetFromDump (*preset, *PresetDump::fromBytes (encode (*knownPreset())));
    EXPECT_FALSE (preset->modified);
    // One fill reports the flag exactly twice and leaves it false. A change in how often the
    // filling code sets the flag shows up here.
    EXPECT_EQ (listener.calls, 2);
}

TEST_F (PresetDumpTest, AShortRecordIsRefused)
{
    const auto bytes = encode (*knownPreset());
    // The limit is 776 bytes, where the notes end. The last two bytes of the full 778 may be
    // missing, but with 775 a text byte would be lost.
    EXPECT_FALSE (PresetDump::fromBytes (bytes.data(), 775).has_value());
    EXPECT_FALSE (PresetDump::fromBytes (nullptr, 778).has_value());
    EXPECT_FALSE (PresetDump::fromBytes (Bytes {}).has_value());
    ASSERT_TRUE (PresetDump::fromBytes (bytes.data(), 776).has_value());

    // The download's 784-byte window carries the CRC behind the record; it is not read.
    auto window = bytes;
    // Adds six bytes of 5A behind the 778. If the decoder took in any of them, the bytes written
    // back would differ from the original.
    window.resize (784, 0x5A);
    const auto record = PresetDump::fromBytes (window);
    ASSERT_TRUE (record.has_value());
    EXPECT_EQ (record->toBytes(), bytes);
    EXPECT_EQ (record->name[11], 0);
}

TEST_F (PresetDumpTest, ANegativeZeroInAFloatFieldSurvivesTheModel)
{
    // A record the device holds, through the model's texts and back: -0.0 must not come back as +0.0.
    struct Field
    {
        const char* what;
        int offset;
    };
    // Picks the ends of the float ranges: 68 is the first parameter, 68 + 480 + 56 = 604 is the
    // last one before the states at 608, and 698 is the last assignment maximum.
    const Field fields[] = {
        { "FX1 parameter 0", 68 },   { "RVB parameter 14", 68 + 60 * 8 + 4 * 14 },
        { "EXP volume min", 670 },   { "EXP volume max", 674 },
        { "assignment 0 min", 678 }, { "assignment 2 max", 690 + 8 },
    };
    const auto known = encode (*knownPreset());
    for (const auto& field : fields)
    {
        SCOPED_TRACE (field.what);
        const Bytes negativeZero { 0x00, 0x00, 0x00, 0x80 }; // the sign bit alone, little-endian
        auto bytes = known;
        std::copy (negativeZero.begin(), negativeZero.end(), bytes.begin() + field.offset);
        const auto back = encode (*decode (bytes));
        // Compares bytes and not floats, because -0.0 == 0.0 is true and a lost sign would go
        // unseen.
        EXPECT_EQ (Bytes (back.begin() + field.offset, back.begin() + field.offset + 4), negativeZero);
        EXPECT_TRUE (back == bytes);
    }
}

TEST_F (PresetDumpTest, TheTransferCarriesTheRecordsNibblesAndTheirCrc)
{
    const auto record = encode (*knownPreset());
    const auto nibbles = toNibbles (record, (int) record.size());
    // The known preset's record, its 1556 nibbles put through an independent CRC-32 once.
    const juce::uint32 reference = 0x9A4D0E49u;

    EXPECT_EQ (PresetDump::transferCrc (record), reference);
    const auto transfer = PresetDump::toTransferNibbles (record);
    // 778 bytes make 1556 nibbles, and the 32-bit CRC adds eight more.
    ASSERT_EQ (transfer.size(), 1564u);
    EXPECT_TRUE (std::equal (nibbles.begin(), nibbles.end(), transfer.begin()));
    EXPECT_EQ (readCrcNibbles (transfer.data() + 1556), reference);
    // The CRC's nibbles go highest first, so the one at 1556 is 9, the top digit of the reference.
    EXPECT_EQ (transfer[1556], (reference >> 28) & 0x0F);
}

// Uses TEST without the fixture, so that the test can install a catalogue that has algorithms for
// FX1 alone.
TEST (PresetDumpEmptyListTest, AModuleWithoutAlgorithmsKeepsItsNameAndTakesTheRest)
{
    ScopedCatalogue catalogue (
        R"(<Algorithms><Module Name="FX1"><A Name="Comp" Code="101"/></Module></Algorithms>)");
    auto preset = emptyPreset();
    // With no algorithm for DLY there is neither a match nor a first entry to fall back on. The
    // marker shows that the old name then stays, while the code and the other fields are still
    // taken from the record.
    preset->getModuleTree ("DLY").setProperty (SharedKeys::effectName, "Before", nullptr);

    auto original = knownPreset();
    const auto bytes = encode (*original);
    PresetManager::fillPresetFromDump (*preset, *PresetDump::fromBytes (bytes));
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::DLY][SharedKeys::effectName].toString(), "Before");
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::DLY][SharedKeys::effectCode].toString(), "801");
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::FX1][SharedKeys::effectName].toString(), "Comp");
    EXPECT_EQ (encode (*preset), bytes);
}

namespace
{
// The length is 0 to maxLength inclusive, and the characters run from 0x20 to 0x7E as the upper
// bound is exclusive. These are the characters the reader accepts, so a text that fits its field
// comes back whole.
juce::String randomText (juce::Random& random, int maxLength)
{
    juce::String text;
    for (int i = random.nextInt (maxLength + 1); --i >= 0;)
        text += (juce::juce_wchar) random.nextInt ({ 0x20, 0x7F });
    return text;
}

// Scales a value from -1 up to 1 by a power of ten from 10^-6 to 10^6, so that the conversion to
// text and back is tried on very small and very large numbers, not just on those near one.
float randomFloat (juce::Random& random)
{
    const auto magnitude = std::pow (10.0f, (float) random.nextInt ({ -6, 7 }));
    return (random.nextFloat() * 2.0f - 1.0f) * magnitude;
}

// Gives the nine module indices 0 to 8 and the no-target value equal chances of one in ten.
int randomTarget (juce::Random& random)
{
    const auto value = random.nextInt (10);
    return value == 9 ? PresetModel::noTarget : value;
}

/** A valid preset: codes from the catalogue, targets and positions in range, printable texts. */
std::unique_ptr<PresetModel> randomPreset (juce::Random& random, DataManager& catalogue)
{
    auto preset = emptyPreset();
    preset->setIntValue (SharedKeys::ppID, random.nextInt (99));
    // At most 11 characters, since a twelfth would be stored but not read back.
    preset->setStringValue (SharedKeys::ppName, randomText (random, 11));

    // A shuffled list of 0 to 8 gives each module a place of its own; drawing nine separate
    // numbers could put two modules in one place.
    std::array<int, 9> order;
    std::iota (order.begin(), order.end(), 0);
    std::shuffle (order.begin(), order.end(), std::mt19937 ((unsigned) random.nextInt()));
    for (int m = 0; m < 9; ++m)
    {
        const auto name = moduleNameAt (m);
        const auto& list = catalogue.getAlgorithms (name);
        // Needs at least one algorithm in each module's list, as the index is drawn from the
        // list's size. Code and name come from the same entry so that decoding can find the name
        // again by the code.
        auto* algorithm = list[random.nextInt (list.size())];
        preset->setModuleValue (name, SharedKeys::effectCode, juce::String (algorithm->code));
        preset->setModuleValue (name, SharedKeys::effectName, algorithm->name);
        preset->setModuleValue (name, SharedKeys::effectState, random.nextBool() ? "1" : "0");
        preset->setModuleValue (name, SharedKeys::x, juce::String (order[(size_t) m]));
        for (int p = 0; p < 15; ++p)
            preset->setSectionValue (name, param (p), randomFloat (random));
    }
    // The upper bound is exclusive, so this is the full signed 16-bit range and negative values
    // are tried too.
    preset->setIntValue (SharedKeys::ppBPM, random.nextInt ({ -32768, 32768 }));
    preset->setIntValue (SharedKeys::ppVolume, random.nextInt ({ -32768, 32768 }));
    auto ctrl = preset->getChildTree (SharedKeys::ppCtrl);
    for (auto& key : PresetModel::ctrlKeys())
        ctrl.setProperty (key, juce::String (randomTarget (random)), nullptr);
    auto exp = preset->getChildTree (SharedKeys::ppEXP1);
    exp.setProperty (SharedKeys::expTarget, juce::String (random.nextInt ({ -32768, 32768 })), nullptr);
    exp.setProperty (SharedKeys::expVolume, juce::String (random.nextInt ({ -32768, 32768 })), nullptr);
    preset->setExpValue (SharedKeys::expVolumeMin, randomFloat (random));
    preset->setExpValue (SharedKeys::expVolumeMax, randomFloat (random));
    for (int k = 0; k < 3; ++k)
    {
        const auto slot = PresetModel::expSlotName (k);
        // The code may be any 32-bit pattern, negative ones included, while the last argument
        // stays within 16 bits to fit its field.
        preset->setExpAssignment (slot, randomTarget (random), random.nextInt(),
                                  random.nextInt ({ -32768, 32768 }));
        preset->setSectionValue (slot, SharedKeys::expMin, randomFloat (random));
        preset->setSectionValue (slot, SharedKeys::expMax, randomFloat (random));
    }
    preset->setIntValue (SharedKeys::ppIRNum, random.nextInt (65536));
    preset->setIntValue (SharedKeys::ppType, random.nextInt (60));
    preset->setStringValue (SharedKeys::ppAuthor, randomText (random, 20));
    preset->setStringValue (SharedKeys::ppNotes, randomText (random, 50));
    return preset;
}
} // namespace

TEST (PresetDumpRoundTripTest, RandomValidPresetsSurviveEncodeDecodeEncodeByteForByte)
{
    ScopedCatalogue catalogue;
    // The fixed seed makes a failing round repeatable, and the traced index tells which of the 300
    // presets it was.
    juce::Random random (20261221);
    for (int i = 0; i < 300; ++i)
    {
        SCOPED_TRACE (i);
        auto original = randomPreset (random, catalogue.get());
        const auto first = encode (*original);
        ASSERT_EQ (first.size(), 778u);

        auto decoded = decode (first);
        // A mismatch ends the test here, since comparing the fields of a preset that has already
        // changed would only add noise.
        ASSERT_EQ (encode (*decoded), first);
        EXPECT_FALSE (decoded->modified);

        // The byte check cannot see a value that the first encoding already lost, so these fields
        // are compared with the preset they came from.
        for (auto key : { SharedKeys::ppName, SharedKeys::ppAuthor, SharedKeys::ppNotes, SharedKeys::ppType })
            EXPECT_EQ (decoded->getStringValue (key), original->getStringValue (key)) << key;
        // Takes one parameter per module along the diagonal, parameter 0 of module 0 up to
        // parameter 8 of module 8. The remaining ones are covered by the byte comparison.
        for (int m = 0; m < 9; ++m)
            for (auto key : { SharedKeys::effectName, SharedKeys::effectCode, SharedKeys::x, param (m) })
                EXPECT_EQ (decoded->moduleTrees[(size_t) m][key].toString(),
                           original->moduleTrees[(size_t) m][key].toString())
                    << moduleNameAt (m) << " " << key;
    }
}
