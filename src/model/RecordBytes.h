#pragma once

#include "foundation/Bytes.h"

#include <cstring>
#include <optional>

/** Little-endian field access for the device's byte records. */
namespace RecordBytes
{
/** Reads fields one after the other; the caller has checked that the record is long enough. */
class Reader
{
public:
    explicit Reader (const juce::uint8* start) noexcept
        : p (start)
    {
    }

    juce::uint16 u16() noexcept
    {
        const auto value = (juce::uint16) (p[0] | (p[1] << 8));
        p += 2;
        return value;
    }
    juce::int16 s16() noexcept { return (juce::int16) u16(); }
    juce::uint32 u32() noexcept
    {
        const auto value = (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) |
                           ((juce::uint32) p[3] << 24);
        p += 4;
        return value;
    }
    float f32() noexcept
    {
        const auto bits = u32();
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }
    void chars (char* destination, size_t count) noexcept
    {
        std::memcpy (destination, p, count);
        p += count;
    }

private:
    const juce::uint8* p;
};

/** Appends fields to a byte array. */
class Writer
{
public:
    explicit Writer (Bytes& destination)
        : bytes (destination)
    {
    }

    void u16 (int value)
    {
        bytes.push_back ((juce::uint8) (value & 0xFF));
        bytes.push_back ((juce::uint8) ((value >> 8) & 0xFF));
    }
    void u32 (juce::uint32 value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back ((juce::uint8) (value >> shift));
    }
    void f32 (float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        u32 (bits);
    }
    void chars (const char* source, size_t count) { bytes.insert (bytes.end(), source, source + count); }
    void zeros (size_t count) { bytes.insert (bytes.end(), count, 0); }

private:
    Bytes& bytes;
};

/** The record of a nibble-coded reply: the 2 x size nibble bytes from the data offset on, decoded;
    none when the message is shorter than that. */
std::optional<Bytes> decodeNibbleRecord (const juce::uint8* message, size_t length, int dataOffset, int size);
} // namespace RecordBytes
