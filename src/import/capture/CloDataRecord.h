#pragma once

#include "foundation/Bytes.h"

#include <juce_core/juce_core.h>

/**
    The clone profile record: the fitted parameters of the device's clone model, 8840 bytes in its
    full form (what the converter writes), 4744 in the upload form that travels to the device.
    Little-endian throughout; the layout is the device's and binding.

        0   "VTSI"                      24  pre biquad, 5 x f64       120 pre FIR offset (0)
        4   total size (u32)            64  post biquad, 5 x f64      124 pre FIR length (128)
        8   CRC, most significant first 104 A+, A-, k+, k- (f32)      128 post FIR offset (128)
        10  reserved, zero (10 bytes)                                 132 post FIR length (2048)
        20  payload size (u32)          136 the taps (f32): 128 pre FIR, then the post FIR
*/
class CloDataRecord
{
public:
    static constexpr int fullSize = 8840;
    static constexpr int uploadSize = 4744;

    static constexpr int tagOffset = 0;
    static constexpr int totalSizeOffset = 4;
    static constexpr int crcOffset = 8;
    static constexpr int reservedOffset = 10;
    static constexpr int reservedSize = 10;
    static constexpr int payloadSizeOffset = 20;
    static constexpr int preBiquadOffset = 24;
    static constexpr int postBiquadOffset = 64;
    static constexpr int posLevelOffset = 104;
    static constexpr int negLevelOffset = 108;
    static constexpr int posSlopeOffset = 112;
    static constexpr int negSlopeOffset = 116;
    static constexpr int preFirOffsetField = 120;
    static constexpr int preFirLengthField = 124;
    static constexpr int postFirOffsetField = 128;
    static constexpr int postFirLengthField = 132;
    static constexpr int payloadOffset = 136;

    static constexpr int preFirSlot = 128;
    static constexpr int postFirSlot = 2048;
    static constexpr int fullPayloadSize = 4 * (preFirSlot + postFirSlot); // 8704
    static constexpr int uploadPostFirLength = 1024;
    static constexpr int uploadPayloadSize = 4 * (preFirSlot + uploadPostFirLength); // 4608

    /** The first byte the CRC covers; it runs to the end of the full form. */
    static constexpr int crcStart = 12;

    /** CRC-16/MODBUS (reflected 0x8005, start 0xFFFF, no final exclusive-or) of the bytes:
        0x4B37 for "123456789". */
    static juce::uint16 crc16Modbus (const juce::uint8* data, size_t size);

    /** The record's CRC over bytes 12 to 8839, with its two bytes swapped so that storing the
        number little-endian at offset 8 puts the CRC's most significant byte first. 0 when there
        is no record, it is shorter than the full form or its total size field is not 8840. */
    static juce::uint16 calcCloDataCrc (const juce::uint8* record, size_t size);
    static juce::uint16 calcCloDataCrc (const Bytes& record);

    /** Writes the tag, the total size 8840 and the CRC, then zeroes bytes 10 to 17. The record must
        be fullSize bytes long; any other is left unchanged. */
    static void sealCloDataRecord (Bytes& record);

    /** True when every double, float and tap the record holds is finite; false for fewer bytes than
        the header. */
    static bool holdsOnlyFiniteValues (const Bytes& record);

    /** Little-endian fields; a field that does not lie wholly inside the record is neither written
        nor read (it reads as 0). */
    static void putU32 (Bytes& record, int offset, juce::uint32 value);
    static void putF32 (Bytes& record, int offset, float value);
    static void putF64 (Bytes& record, int offset, double value);
    static juce::uint32 getU32 (const Bytes& record, int offset);
    static float getF32 (const Bytes& record, int offset);
    static double getF64 (const Bytes& record, int offset);
};
