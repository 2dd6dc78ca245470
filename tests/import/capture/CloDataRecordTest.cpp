// The clone profile record: its byte layout, the CRC that seals it and what the CRC covers, sealing,
// and the finite-values check that tells a sound conversion from a broken one.
#include "import/capture/CloDataRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace
{
Bytes zeroRecord()
{
    // All fields are zero, the total size included, so this is not yet a record the CRC routine
    // accepts.
    return Bytes ((size_t) CloDataRecord::fullSize, 0);
}

// A record as the converter lays it out: fields written, taps filled, then sealed.
Bytes filledRecord()
{
    auto record = zeroRecord();
    CloDataRecord::putU32 (record, CloDataRecord::payloadSizeOffset,
                           (juce::uint32) CloDataRecord::fullPayloadSize);
    // Five doubles per set in the order b0, b1, b2, a1, a2, so 40 bytes each. These pre values
    // pass the signal unchanged.
    const double pre[] = { 1.0, 0.0, 0.0, 0.0, 0.0 };
    const double post[] = { 0.998, -1.996, 0.998, -1.995, 0.996 };
    for (int i = 0; i < 5; ++i)
    {
        CloDataRecord::putF64 (record, CloDataRecord::preBiquadOffset + 8 * i, pre[i]);
        CloDataRecord::putF64 (record, CloDataRecord::postBiquadOffset + 8 * i, post[i]);
    }
    CloDataRecord::putF32 (record, CloDataRecord::posLevelOffset, 0.8f);
    CloDataRecord::putF32 (record, CloDataRecord::negLevelOffset, 0.7f);
    CloDataRecord::putF32 (record, CloDataRecord::posSlopeOffset, 2.0f);
    CloDataRecord::putF32 (record, CloDataRecord::negSlopeOffset, 3.0f);
    // FIR offsets and lengths count taps, not bytes, from the start of the payload. The post FIR
    // therefore begins at preFirSlot, directly behind the pre FIR's slot.
    CloDataRecord::putU32 (record, CloDataRecord::preFirOffsetField, 0);
    CloDataRecord::putU32 (record, CloDataRecord::preFirLengthField, CloDataRecord::preFirSlot);
    CloDataRecord::putU32 (record, CloDataRecord::postFirOffsetField, CloDataRecord::preFirSlot);
    CloDataRecord::putU32 (record, CloDataRecord::postFirLengthField, CloDataRecord::postFirSlot);
    // A fixed seed makes every filled record identical, and the taps lie in [-0.5, 0.5), so all
    // are finite.
    juce::Random random (16);
    for (int tap = 0; tap < CloDataRecord::preFirSlot + CloDataRecord::postFirSlot; ++tap)
        CloDataRecord::putF32 (record, CloDataRecord::payloadOffset + 4 * tap, random.nextFloat() - 0.5f);
    // Sealing comes last because the CRC covers the fields and taps; a later write to them would
    // leave a stale CRC behind.
    CloDataRecord::sealCloDataRecord (record);
    return record;
}

juce::uint16 storedCrc (const Bytes& record)
{
    // Low byte first: stored bytes 50 FA read back as 0xFA50.
    return (juce::uint16) (record[8] | (record[9] << 8));
}
} // namespace

TEST (CloDataRecord, Crc16ModbusGivesTheStandardCheckValues)
{
    struct Case
    {
        std::string bytes;
        juce::uint16 crc;
    };
    // The last two inputs contain zero bytes, so they are built with explicit lengths. As a plain
    // C string, the Modbus request would end after its first two bytes.
    const Case cases[] = {
        { "123456789", 0x4B37 },
        { "", 0xFFFF },
        { std::string (1, '\0'), 0x40BF },
        { std::string ("\x01\x03\x00\x00\x00\x0A", 6), 0xCDC5 }, // a Modbus read request: C5 CD on the line
    };
    for (const auto& c : cases)
        EXPECT_EQ (CloDataRecord::crc16Modbus (reinterpret_cast<const juce::uint8*> (c.bytes.data()),
                                               c.bytes.size()),
                   c.crc)
            << "bytes: " << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

TEST (CloDataRecord, SealedZeroRecordStoresCrc50FaMostSignificantFirst)
{
    auto record = zeroRecord();
    record[CloDataRecord::totalSizeOffset] = 0x88; // 8840 = 0x2288, so the routine works before sealing
    record[CloDataRecord::totalSizeOffset + 1] = 0x22;
    // The total size lies outside the CRC's range, so setting it by hand affects only whether the
    // routine runs, not its result. Sealing below must therefore store the same value.
    EXPECT_EQ (CloDataRecord::calcCloDataCrc (record), 0xFA50);

    CloDataRecord::sealCloDataRecord (record);
    const juce::uint8 header[] = { 'V', 'T', 'S', 'I', 0x88, 0x22, 0x00, 0x00, 0x50, 0xFA };
    for (size_t i = 0; i < sizeof (header); ++i)
        EXPECT_EQ (record[i], header[i]) << "byte " << i;
    // Sealing may write nothing but zeros behind the CRC field. The assert stops at the first
    // stray byte instead of reporting thousands.
    for (size_t i = 10; i < record.size(); ++i)
        ASSERT_EQ (record[i], 0) << "byte " << i;
}

TEST (CloDataRecord, EveryByteFromTwelveOnChangesTheCrc)
{
    auto record = filledRecord();
    const auto sealed = CloDataRecord::calcCloDataCrc (record);
    // The recomputed CRC matches the stored one because filledRecord leaves bytes 10 to 17 zero,
    // so the zeroing done by sealing changes nothing the CRC covers.
    ASSERT_EQ (sealed, storedCrc (record));

    for (size_t i = (size_t) CloDataRecord::crcStart; i < record.size(); ++i)
    {
        const auto kept = record[i];
        // One flipped bit always changes a CRC, so an unchanged result means the byte was not
        // read. Trying the lowest and the highest bit also catches a byte that is only partly
        // used.
        record[i] = (juce::uint8) (kept ^ 0x01);
        ASSERT_NE (CloDataRecord::calcCloDataCrc (record), sealed) << "byte " << i;
        record[i] = (juce::uint8) (kept ^ 0x80);
        ASSERT_NE (CloDataRecord::calcCloDataCrc (record), sealed) << "byte " << i;
        // Put back, so that each pass tests one changed byte and changes cannot cancel out.
        record[i] = kept;
    }
}

TEST (CloDataRecord, TagCrcFieldAndFirstReservedBytesLieOutsideTheCrc)
{
    auto record = filledRecord();
    const auto sealed = CloDataRecord::calcCloDataCrc (record);
    // Bytes 4 to 7 are missing here on purpose of the layout: they hold the total size, and any
    // value other than 8840 makes the routine return 0 instead of a CRC.
    for (const size_t i : { 0, 1, 2, 3, 8, 9, 10, 11 })
    {
        auto changed = record;
        changed[i] ^= 0xFF;
        EXPECT_EQ (CloDataRecord::calcCloDataCrc (changed), sealed) << "byte " << i;
    }
}

TEST (CloDataRecord, NoFullFormMeansCrcZero)
{
    struct Case
    {
        const char* what;
        juce::uint32 totalSize;
        size_t bytes;
    };
    // Both the size field and the buffer's length must be 8840; each row breaks at least one of
    // them. 0x01002288 has 0x2288, or 8840, in its low half, so reading only 16 bits of the field
    // would wrongly accept it.
    const Case cases[] = {
        { "the upload form's size field", 4744, 8840 },
        { "one byte short in the field", 8839, 8840 },
        { "one byte over in the field", 8841, 8840 },
        { "a zero size field", 0, 8840 },
        { "the top byte of the field set", 0x01002288, 8840 },
        { "the upload form itself", 4744, 4744 },
        { "a buffer one byte short", 8840, 8839 },
        { "an empty buffer", 8840, 0 },
    };
    for (const auto& c : cases)
    {
        auto record = filledRecord();
        CloDataRecord::putU32 (record, CloDataRecord::totalSizeOffset, c.totalSize);
        // Cut after the field is written: a field outside the buffer is not written, so the other
        // order would skip the write for an empty buffer.
        record.resize (c.bytes);
        EXPECT_EQ (CloDataRecord::calcCloDataCrc (record), 0) << c.what;
    }
    EXPECT_EQ (CloDataRecord::calcCloDataCrc (nullptr, 8840), 0);
}

TEST (CloDataRecord, SealingWritesTagSizeAndCrcAndZeroesBytesTenToSeventeen)
{
    auto record = filledRecord();
    // Taken while the record is still properly sealed; it serves as the reference for the
    // untouched bytes and for the CRC.
    const auto expected = record;
    std::memcpy (record.data(), "XXXX", 4);
    CloDataRecord::putU32 (record, CloDataRecord::totalSizeOffset, 1234);
    // Dirties the CRC field, the reserved bytes and everything up to the payload size at 20, so
    // each byte that sealing writes, or leaves, can be told apart.
    for (size_t i = 8; i < 20; ++i)
        record[i] = 0x5A;

    CloDataRecord::sealCloDataRecord (record);

    EXPECT_EQ (std::string (record.begin(), record.begin() + 4), "VTSI");
    EXPECT_EQ (CloDataRecord::getU32 (record, CloDataRecord::totalSizeOffset), 8840u);
    for (size_t i = 10; i < 18; ++i)
        EXPECT_EQ (record[i], 0) << "byte " << i;
    // Bytes 18 and 19 stay: the upload check is what refuses them.
    EXPECT_EQ (record[18], 0x5A);
    EXPECT_EQ (record[19], 0x5A);
    // The CRC was taken over the bytes as they were when sealing began.
    auto asGiven = expected;
    // Bytes 12 to 17 are zero in the sealed record by now but were 0x5A when the CRC was taken, so
    // the expected value comes from a copy with the old bytes put back. Bytes 10 and 11 need no
    // such care, as they are outside the CRC.
    for (size_t i = 12; i < 20; ++i)
        asGiven[i] = 0x5A;
    EXPECT_EQ (storedCrc (record), CloDataRecord::calcCloDataCrc (asGiven));
    EXPECT_TRUE (std::equal (record.begin() + 20, record.end(), expected.begin() + 20));
}

TEST (CloDataRecord, SealingLeavesARecordOfAnotherSizeAlone)
{
    // Covers empty, too short for the fields, the upload form, and one byte either side of the
    // full size. With a filler of 0x33, any tag, size or CRC written would show.
    for (const size_t size : { (size_t) 0, (size_t) 12, (size_t) 4744, (size_t) 8839, (size_t) 8841 })
    {
        Bytes record (size, 0x33);
        const auto before = record;
        CloDataRecord::sealCloDataRecord (record);
        EXPECT_EQ (record, before) << size << " bytes";
    }
}

TEST (CloDataRecord, FieldsAreLittleEndianAtTheirOffsets)
{
    auto record = zeroRecord();
    CloDataRecord::putU32 (record, CloDataRecord::payloadSizeOffset, 8704);
    CloDataRecord::putF64 (record, CloDataRecord::preBiquadOffset, 1.0);
    CloDataRecord::putF32 (record, CloDataRecord::posLevelOffset, 1.0f);
    CloDataRecord::putF32 (record, CloDataRecord::fullSize - 4, -2.0f);

    struct Case
    {
        int offset;
        std::vector<juce::uint8> bytes;
    };
    // Written by constant but checked at literal offsets, so a shifted constant fails as surely as
    // a wrong byte order. 8704 is 0x2200, hence 00 22 00 00, and 8836 is where the last float of
    // an 8840-byte record starts.
    const Case cases[] = {
        { 20, { 0x00, 0x22, 0x00, 0x00 } },
        { 24, { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F } },
        { 104, { 0x00, 0x00, 0x80, 0x3F } },
        { 8836, { 0x00, 0x00, 0x00, 0xC0 } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (std::equal (c.bytes.begin(), c.bytes.end(), record.begin() + c.offset))
            << "offset " << c.offset;

    EXPECT_EQ (CloDataRecord::getU32 (record, 20), 8704u);
    EXPECT_EQ (CloDataRecord::getF64 (record, 24), 1.0);
    EXPECT_EQ (CloDataRecord::getF32 (record, 104), 1.0f);
    EXPECT_EQ (CloDataRecord::getF32 (record, 8836), -2.0f);
}

TEST (CloDataRecord, FieldsOutsideTheRecordAreNeitherWrittenNorRead)
{
    Bytes record (16, 0xEE);
    const auto before = record;
    // In a 16-byte buffer, a four-byte field at 13 would end one byte too far. With the largest
    // int, computing offset + 4 in int would overflow, so a bounds check must not rely on that
    // sum.
    for (const int offset : { -1, 13, 16, std::numeric_limits<int>::max() })
    {
        CloDataRecord::putU32 (record, offset, 0);
        CloDataRecord::putF32 (record, offset, 0.0f);
        CloDataRecord::putF64 (record, offset, 0.0);
        EXPECT_EQ (CloDataRecord::getU32 (record, offset), 0u) << offset;
        EXPECT_EQ (CloDataRecord::getF32 (record, offset), 0.0f) << offset;
        EXPECT_EQ (CloDataRecord::getF64 (record, offset), 0.0) << offset;
    }
    // Four bytes would fit at 9 but eight would not, so the check has to use the width of the
    // field being read.
    EXPECT_EQ (CloDataRecord::getF64 (record, 9), 0.0);
    // Also rules out partial writes, such as the three bytes at 13 to 15 that do lie inside the
    // buffer.
    EXPECT_EQ (record, before);
}

TEST (CloDataRecord, TheLayoutsSizesAddUp)
{
    using R = CloDataRecord;
    const auto record = filledRecord();
    const auto preOffset = R::getU32 (record, R::preFirOffsetField);
    const auto preLength = R::getU32 (record, R::preFirLengthField);
    const auto postOffset = R::getU32 (record, R::postFirOffsetField);
    const auto postLength = R::getU32 (record, R::postFirLengthField);
    EXPECT_EQ (preOffset + preLength, postOffset);
    // In numbers: 136 + 4 * (128 + 2048) = 8840, with 136 bytes of header and four bytes per tap.
    EXPECT_EQ (136 + 4 * (postOffset + postLength), R::getU32 (record, R::totalSizeOffset));
    EXPECT_EQ (R::getU32 (record, R::payloadSizeOffset), 4 * (preLength + postLength));
    EXPECT_EQ ((int) record.size(), R::fullSize);
    EXPECT_EQ (R::payloadOffset + R::uploadPayloadSize, R::uploadSize);
    EXPECT_EQ (R::payloadOffset + 4 * R::preFirSlot, 648); // the post FIR's first byte
}

TEST (CloDataRecord, AnyNonFiniteValueMarksTheRecord)
{
    struct Case
    {
        const char* field;
        int offset;
        bool isDouble;
    };
    // The offsets sit at both ends of each run of values, so a scan that starts late or stops one
    // value early is caught. The last tap at 8836 is the record's final four bytes.
    const Case cases[] = {
        { "pre biquad b0", 24, true },
        { "post biquad a2", 96, true },
        { "A+", 104, false },
        { "k-", 116, false },
        { "first pre FIR tap", 136, false },
        { "last pre FIR tap", 644, false },
        { "first post FIR tap", 648, false },
        { "last post FIR tap", 8836, false },
    };
    const double values[] = { std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity() };

    // The unspoiled record has to pass first; otherwise the failures below would not be due to the
    // planted value.
    ASSERT_TRUE (CloDataRecord::holdsOnlyFiniteValues (filledRecord()));
    for (const auto& c : cases)
        for (const auto value : values)
        {
            auto record = filledRecord();
            if (c.isDouble)
                CloDataRecord::putF64 (record, c.offset, value);
            else
                CloDataRecord::putF32 (record, c.offset, (float) value);
            EXPECT_FALSE (CloDataRecord::holdsOnlyFiniteValues (record)) << c.field << " = " << value;
        }
}

TEST (CloDataRecord, FiniteCheckCoversTheUploadFormAndRefusesAHeaderCut)
{
    auto upload = filledRecord();
    // Only the end of the post FIR is cut off. The size and length fields still describe the full
    // form, so the check has to go by the bytes present.
    upload.resize ((size_t) CloDataRecord::uploadSize);
    EXPECT_TRUE (CloDataRecord::holdsOnlyFiniteValues (upload));
    CloDataRecord::putF32 (upload, CloDataRecord::uploadSize - 4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (CloDataRecord::holdsOnlyFiniteValues (upload));

    auto cut = filledRecord();
    // 135 bytes, one short of the header. Too few bytes must count as a failure, not as a record
    // in which nothing bad was found.
    cut.resize ((size_t) CloDataRecord::payloadOffset - 1);
    EXPECT_FALSE (CloDataRecord::holdsOnlyFiniteValues (cut));
    EXPECT_FALSE (CloDataRecord::holdsOnlyFiniteValues (Bytes {}));
}
