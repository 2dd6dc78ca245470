/*
 * Builds clone records from seeded random numbers, writing the fields at the offsets CloDataRecord
 * gives and sealing last. The same seed gives the same bytes only while the order of the draws is
 * kept.
 */
#include "support/CloneRecords.h"

#include "import/capture/CloDataRecord.h"

namespace CloneRecords
{
Bytes sealed (int seed)
{
    using R = CloDataRecord;
    Bytes record ((size_t) R::fullSize, 0);
    juce::Random random (seed);
    R::putU32 (record, R::payloadSizeOffset, (juce::uint32) R::fullPayloadSize);
    const double pre[] = { 1.0, 0.0, 0.0, 0.0, 0.0 };
    for (int i = 0; i < 5; ++i)
    {
        R::putF64 (record, R::preBiquadOffset + 8 * i, pre[i]);
        R::putF64 (record, R::postBiquadOffset + 8 * i, random.nextDouble() * 2.0 - 1.0);
    }
    // The shaper values are consecutive 4-byte floats from 0.5 up to 1.5, and the bound includes
    // the last one.
    for (int offset = R::posLevelOffset; offset <= R::negSlopeOffset; offset += 4)
        R::putF32 (record, offset, 0.5f + random.nextFloat());
    R::putU32 (record, R::preFirOffsetField, 0);
    R::putU32 (record, R::preFirLengthField, (juce::uint32) R::preFirSlot);
    // Filter offsets count taps, not bytes: the second filter starts preFirSlot taps in, and the
    // loop below fills both slots as one run.
    R::putU32 (record, R::postFirOffsetField, (juce::uint32) R::preFirSlot);
    R::putU32 (record, R::postFirLengthField, (juce::uint32) R::postFirSlot);
    for (int tap = 0; tap < R::preFirSlot + R::postFirSlot; ++tap)
        R::putF32 (record, R::payloadOffset + 4 * tap, random.nextFloat() - 0.5f);
    R::sealCloDataRecord (record);
    return record;
}

Bytes withField (Bytes record, int offset, juce::uint32 value)
{
    CloDataRecord::putU32 (record, offset, value);
    CloDataRecord::sealCloDataRecord (record);
    return record;
}
} // namespace CloneRecords
