/*
 * Reads, writes, checks and seals the fields of a binary record held as plain bytes. The field
 * accessors assemble values byte by byte, so the stored order does not depend on the machine, and
 * they share one bounds test. Sealing relies on the CRC routine, which itself reads the total size
 * field and refuses a record that does not state the full size.
 */
#include "import/capture/CloDataRecord.h"

#include <array>
#include <cmath>
#include <cstring>

namespace
{
// The byte-wise table of the reflected polynomial 0x8005 (0xA001).
constexpr std::array<juce::uint16, 256> makeModbusTable()
{
    std::array<juce::uint16, 256> table {};
    for (unsigned int byte = 0; byte < 256; ++byte)
    {
        // Each table entry is what eight single-bit steps make of one byte, so the CRC loop can
        // take a byte at a time: entry 1 works out as 0xC0C1.
        unsigned int value = byte;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) != 0 ? (value >> 1) ^ 0xA001u : value >> 1;
        table[byte] = (juce::uint16) value;
    }
    return table;
}

constexpr auto modbusTable = makeModbusTable();

constexpr int sealZeroesEnd = 18;

bool fits (const Bytes& record, int offset, int width)
{
    // The sign is tested first because a negative offset would become a huge number once cast. In
    // a record of 8840 bytes an 8-byte field fits at 8832 but not at 8833.
    return offset >= 0 && (size_t) offset + (size_t) width <= record.size();
}

bool isFiniteF32At (const Bytes& record, int offset)
{
    return std::isfinite (CloDataRecord::getF32 (record, offset));
}

bool isFiniteF64At (const Bytes& record, int offset)
{
    return std::isfinite (CloDataRecord::getF64 (record, offset));
}
} // namespace

juce::uint16 CloDataRecord::crc16Modbus (const juce::uint8* data, size_t size)
{
    unsigned int crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i)
        crc = (crc >> 8) ^ modbusTable[(crc ^ data[i]) & 0xFFu];
    return (juce::uint16) crc;
}

juce::uint16 CloDataRecord::calcCloDataCrc (const juce::uint8* record, size_t size)
{
    // The length test has to precede the read of the size field. A longer record is accepted, but
    // bytes past 8839 do not enter the CRC.
    if (record == nullptr || size < (size_t) fullSize)
        return 0;
    if (juce::ByteOrder::littleEndianInt (record + totalSizeOffset) != (juce::uint32) fullSize)
        return 0;

    const auto crc = crc16Modbus (record + crcStart, (size_t) (fullSize - crcStart));
    return juce::ByteOrder::swap (crc);
}

juce::uint16 CloDataRecord::calcCloDataCrc (const Bytes& record)
{
    return calcCloDataCrc (record.data(), record.size());
}

void CloDataRecord::sealCloDataRecord (Bytes& record)
{
    if (record.size() != (size_t) fullSize)
        return;

    std::memcpy (record.data() + tagOffset, "VTSI", 4);
    // The size goes in before the CRC is computed, because calcCloDataCrc returns 0 unless this
    // field reads 8840.
    putU32 (record, totalSizeOffset, (juce::uint32) fullSize);
    const auto crc = calcCloDataCrc (record);
    // The CRC arrives swapped, so its low byte is the most significant one: 0x4B37 comes back as
    // 0x374B and is stored as 4B, 37.
    record[(size_t) crcOffset] = (juce::uint8) (crc & 0xFF);
    record[(size_t) crcOffset + 1] = (juce::uint8) (crc >> 8);
    // Bytes 18 and 19 are left as they are: the upload check refuses them when they are not zero.
    std::fill (record.begin() + reservedOffset, record.begin() + sealZeroesEnd, (juce::uint8) 0);
}

bool CloDataRecord::holdsOnlyFiniteValues (const Bytes& record)
{
    if (record.size() < (size_t) payloadOffset)
        return false;

    // Covers the ten doubles of both biquads, bytes 24 to 103. The four floats follow up to byte
    // 119; the integers at 120 to 135 are skipped, as their bits are not floating-point values.
    for (int offset = preBiquadOffset; offset < posLevelOffset; offset += 8)
        if (! isFiniteF64At (record, offset))
            return false;
    for (int offset = posLevelOffset; offset < preFirOffsetField; offset += 4)
        if (! isFiniteF32At (record, offset))
            return false;
    // Runs to the end of whatever was given, 2176 taps in the full form. Up to three leftover
    // bytes are ignored.
    for (int offset = payloadOffset; fits (record, offset, 4); offset += 4)
        if (! isFiniteF32At (record, offset))
            return false;
    return true;
}

void CloDataRecord::putU32 (Bytes& record, int offset, juce::uint32 value)
{
    if (! fits (record, offset, 4))
        return;
    for (int i = 0; i < 4; ++i)
        record[(size_t) offset + (size_t) i] = (juce::uint8) (value >> (8 * i));
}

void CloDataRecord::putF32 (Bytes& record, int offset, float value)
{
    juce::uint32 bits = 0;
    // Copying the bits keeps the exact pattern, NaN included; putU32 does the bounds test.
    std::memcpy (&bits, &value, sizeof (bits));
    putU32 (record, offset, bits);
}

void CloDataRecord::putF64 (Bytes& record, int offset, double value)
{
    if (! fits (record, offset, 8))
        return;
    juce::uint64 bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    for (int i = 0; i < 8; ++i)
        record[(size_t) offset + (size_t) i] = (juce::uint8) (bits >> (8 * i));
}

juce::uint32 CloDataRecord::getU32 (const Bytes& record, int offset)
{
    if (! fits (record, offset, 4))
        return 0;
    juce::uint32 value = 0;
    // Starts at the highest byte, so that the first stored byte ends up lowest: 88 22 00 00 reads
    // as 0x2288, which is 8840.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | record[(size_t) offset + (size_t) i];
    return value;
}

float CloDataRecord::getF32 (const Bytes& record, int offset)
{
    const auto bits = getU32 (record, offset);
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

double CloDataRecord::getF64 (const Bytes& record, int offset)
{
    if (! fits (record, offset, 8))
        return 0.0;
    juce::uint64 bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | record[(size_t) offset + (size_t) i];
    double value = 0.0;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
