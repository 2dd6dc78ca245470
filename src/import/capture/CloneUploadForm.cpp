/*
 * Cuts a full record down to its shorter travelling form by copying the header, rewriting the
 * sizes and keeping the front of the payload.
 */
#include "import/capture/CloneUploadForm.h"

#include "import/capture/CloDataRecord.h"

#include <algorithm>

namespace
{
constexpr int checkedReservedFirst = 18;
constexpr int checkedReservedLast = 19;
} // namespace

bool CloneUploadForm::makeCloneUploadForm (Bytes& form, const Bytes& record)
{
    using R = CloDataRecord;
    if (record.size() < (size_t) R::fullSize || record[checkedReservedFirst] != 0 ||
        record[checkedReservedLast] != 0)
        return false;

    // Working in a separate buffer leaves the output untouched on refusal and lets both arguments
    // be the same object. Its zeros remain wherever no payload is copied.
    Bytes built ((size_t) bufferSize, 0);
    std::copy (record.begin(), record.begin() + R::payloadOffset, built.begin());
    R::putU32 (built, R::totalSizeOffset, (juce::uint32) R::uploadSize);
    R::putU32 (built, R::payloadSizeOffset, (juce::uint32) R::uploadPayloadSize);
    R::putU32 (built, R::postFirLengthField,
               std::min (R::getU32 (record, R::postFirLengthField), (juce::uint32) R::uploadPostFirLength));

    // A full payload of 8704 bytes is cut to 4608: 512 for the 128 pre FIR taps and 4096 for the
    // first 1024 post FIR taps.
    const auto payloadBytes =
        std::min (R::getU32 (record, R::payloadSizeOffset), (juce::uint32) R::uploadPayloadSize);
    std::copy (record.begin() + R::payloadOffset, record.begin() + R::payloadOffset + (long) payloadBytes,
               built.begin() + R::payloadOffset);

    // The record's routine, which yields 0 for a size other than the full form's.
    const auto crc = R::calcCloDataCrc (built);
    built[(size_t) R::crcOffset] = (juce::uint8) (crc & 0xFF);
    built[(size_t) R::crcOffset + 1] = (juce::uint8) (crc >> 8);

    form = std::move (built);
    return true;
}
