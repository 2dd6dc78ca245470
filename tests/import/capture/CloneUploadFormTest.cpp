// The upload form of a clone profile record: the header the device takes, the payload cut to 4608
// bytes, and the records it refuses.
#include "import/capture/CloneUploadForm.h"

#include "import/capture/CloDataRecord.h"
#include "support/CloneRecords.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using R = CloDataRecord;

// The range is half-open, so equal bounds give true for an empty range. Both must lie within the
// vector with `from` not above `to`, as nothing here checks them.
bool allZero (const Bytes& bytes, size_t from, size_t to)
{
    return std::all_of (bytes.begin() + (long) from, bytes.begin() + (long) to,
                        [] (juce::uint8 b) { return b == 0; });
}

/** The header bytes the form keeps from the record: all of 0 to 135 but the four it replaces. */
bool isReplacedHeaderByte (int offset)
{
    // The end is exclusive: a field of width 4 at offset 4 covers 4 to 7, and offset 8 is already
    // outside.
    const auto within = [offset] (int field, int width) { return offset >= field && offset < field + width; };
    return within (R::totalSizeOffset, 4) || within (R::crcOffset, 2) || within (R::payloadSizeOffset, 4) ||
           within (R::postFirLengthField, 4);
}
} // namespace

TEST (CloneUploadForm, KeepsTheHeaderAndCutsThePayload)
{
    struct Case
    {
        const char* what;
        Bytes record;
        // The length expected in the form: the record's own when it is below 1024, else 1024.
        juce::uint32 postFirLength;
        // How many payload bytes must come from the record: its payload size, capped at 4608,
        // which is 4 * (128 + 1024) bytes of taps.
        size_t payloadBytes;
    };
    const auto base = CloneRecords::sealed (7);
    const Case cases[] = {
        { "as converted", base, 1024, 4608 },
        { "a short post FIR", CloneRecords::withField (base, R::postFirLengthField, 500), 500, 4608 },
        { "the post FIR exactly 1024", CloneRecords::withField (base, R::postFirLengthField, 1024), 1024,
          4608 },
        // Compared as unsigned: a length with the top bit set is large, not negative.
        { "a post FIR length of 2^31 + 3", CloneRecords::withField (base, R::postFirLengthField, 0x80000003u),
          1024, 4608 },
        { "a payload of 1000", CloneRecords::withField (base, R::payloadSizeOffset, 1000), 1024, 1000 },
        { "a payload of 0", CloneRecords::withField (base, R::payloadSizeOffset, 0), 1024, 0 },
        { "a payload size of 2^32 - 1", CloneRecords::withField (base, R::payloadSizeOffset, 0xFFFFFFFFu),
          1024, 4608 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The CRC, stored low byte first, must still match after the field was changed, so that
        // each case differs from a well-formed record in that field alone.
        ASSERT_EQ (R::calcCloDataCrc (c.record), (juce::uint16) (c.record[8] | (c.record[9] << 8)));
        Bytes form;
        ASSERT_TRUE (CloneUploadForm::makeCloneUploadForm (form, c.record));
        ASSERT_EQ (form.size(), 8840u);

        // 136 header bytes plus 4608 of payload. The buffer itself stays at 8840, so size field
        // and buffer length differ on purpose.
        EXPECT_EQ (R::getU32 (form, R::totalSizeOffset), 4744u);
        EXPECT_EQ (form[8], 0);
        EXPECT_EQ (form[9], 0);
        EXPECT_EQ (R::calcCloDataCrc (form), 0);
        // Fixed even when the record holds less: with a payload of 1000 the form still declares
        // 4608, and zeros fill the gap.
        EXPECT_EQ (R::getU32 (form, R::payloadSizeOffset), 4608u);
        EXPECT_EQ (R::getU32 (form, R::postFirLengthField), c.postFirLength);
        for (int offset = 0; offset < R::payloadOffset; ++offset)
            if (! isReplacedHeaderByte (offset))
                ASSERT_EQ (form[(size_t) offset], c.record[(size_t) offset]) << "header byte " << offset;

        // A payload of 1000 ends at 1136, so bytes 1136 to 8839 must be zero. With 0 the
        // comparison below is empty and the zero check covers everything from 136.
        const auto payloadEnd = 136 + c.payloadBytes;
        EXPECT_TRUE (
            std::equal (form.begin() + 136, form.begin() + (long) payloadEnd, c.record.begin() + 136));
        EXPECT_TRUE (allZero (form, payloadEnd, 8840)) << "zeros after the payload, to the buffer's end";
    }
}

TEST (CloneUploadForm, TheFormOfAConvertedRecordEndsAtItsFirst1024PostTaps)
{
    // Bytes 648 to 4743 are the first 1024 post FIR taps; tap 1024 onward stays behind.
    const auto record = CloneRecords::sealed (11);
    Bytes form;
    ASSERT_TRUE (CloneUploadForm::makeCloneUploadForm (form, record));
    EXPECT_EQ (Bytes (form.begin() + 648, form.begin() + 4744),
               Bytes (record.begin() + 648, record.begin() + 4744));
    // Shows that the record's tap 1024 is not zero; otherwise the zeros checked next could have
    // been copied instead of cut.
    EXPECT_NE (Bytes (record.begin() + 4744, record.begin() + 4748), Bytes (4, 0));
    EXPECT_TRUE (allZero (form, 4744, 8840));
    // 0x88 0x12 is 0x1288, or 4744, low byte first; the last two zeros are the CRC field.
    EXPECT_EQ (Bytes (form.begin(), form.begin() + 10),
               (Bytes { 'V', 'T', 'S', 'I', 0x88, 0x12, 0x00, 0x00, 0x00, 0x00 }));
}

TEST (CloneUploadForm, RefusesAMissingOrCutRecordAndReservedBytes18And19)
{
    // Sealing leaves bytes 18 and 19 as they are, so their CRC matches.
    auto reserved18 = CloneRecords::sealed (3);
    reserved18[18] = 1;
    R::sealCloDataRecord (reserved18);
    auto reserved19 = CloneRecords::sealed (3);
    reserved19[19] = 0x80;
    R::sealCloDataRecord (reserved19);
    struct Case
    {
        const char* what;
        Bytes record;
    };
    auto cut = CloneRecords::sealed (3);
    cut.pop_back();
    const Case cases[] = {
        { "no record", {} },
        { "one byte short", cut },
        { "byte 18 set", reserved18 },
        { "byte 19 set", reserved19 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The size check keeps the CRC lines from reading bytes 8 and 9 of the empty record.
        if (c.record.size() == 8840u)
            ASSERT_EQ (R::calcCloDataCrc (c.record), (juce::uint16) (c.record[8] | (c.record[9] << 8)))
                << "refused although its CRC matches";
        // A filled buffer of a length no form has, so that clearing, resizing or partly writing it
        // before the refusal would show.
        Bytes form (17, 0x5A);
        EXPECT_FALSE (CloneUploadForm::makeCloneUploadForm (form, c.record));
        EXPECT_EQ (form, Bytes (17, 0x5A)) << "left untouched";
    }

    // Bytes 10 to 17 are not the form's business.
    auto reserved17 = CloneRecords::sealed (3);
    reserved17[17] = 1; // after sealing, which zeroes it
    Bytes form;
    EXPECT_TRUE (CloneUploadForm::makeCloneUploadForm (form, reserved17));
    EXPECT_EQ (form[17], 1);
}
