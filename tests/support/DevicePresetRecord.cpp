/*
 * Builds predictable preset records and gives bounds-checked access to their fields. makeStored
 * starts from a zeroed block and fills it through the write functions, deriving the values from
 * bank and slot so that a test can compute what to expect. Floats travel through the 32-bit
 * functions as raw bits, and the numeric accessors check the whole field with fits before touching
 * a byte.
 */
#include "support/DevicePresetRecord.h"

#include "foundation/ModuleIndex.h"

#include <cstring>

namespace DevicePresetRecord
{
namespace
{
constexpr int slotsPerBank = 99;

// The sign is tested before the cast to an unsigned size. In a 778-byte record a 2-byte field fits
// at 776 but not at 777.
bool fits (const Bytes& record, int offset, int width)
{
    return offset >= 0 && (size_t) (offset + width) <= record.size();
}
} // namespace

// Module 2 of slot 5 gets 0x03000003: 2 + 1 in the top byte and 1 + 5 % 3 = 3 at the bottom.
juce::uint32 defaultEffectCode (int moduleIndex, int slot)
{
    return ((juce::uint32) (moduleIndex + 1) << 24) | (juce::uint32) (1 + slot % 3);
}

Bytes makeStored (int bank, int slot)
{
    Bytes record ((size_t) size, 0);
    // Bank 1 slot 5 is patch 104. Numbers stay unique only while the slot is below 99.
    const int patch = bank * slotsPerBank + slot;
    write16 (record, 0, patch);
    writeText (record, nameOffset, nameLength,
               "Preset " + juce::String (bank) + "-" + juce::String (slot).paddedLeft ('0', 2));

    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        write16 (record, positionOffset + 2 * m, m);
        write32 (record, codeOffset + 4 * m, defaultEffectCode (m, slot));
        // Parameter 2 of module 1 in patch 104 is 4 + 1.0 + 1 = 6.0. The stride of 60 bytes is 15
        // parameters of 4 bytes.
        for (int p = 0; p < paramsPerModule; ++p)
            writeFloat (record, paramOffset + 60 * m + 4 * p,
                        (float) (patch % 50) + (float) p * 0.5f + (float) m);
        write16 (record, stateOffset + 2 * m, (m + slot) % 2);
    }

    write16 (record, bpmOffset, 60 + patch);
    write16 (record, volumeOffset, patch % 100);
    // 0xFFFF reads back as -1, because read16 is signed.
    for (int item = 0; item < 6; ++item)
        write16 (record, ctrlOffset + 2 * item, 0xFFFF);
    write16 (record, expTargetOffset, 0);
    write16 (record, expVolumeOffset, 50);
    for (int k = 0; k < 3; ++k)
    {
        write16 (record, expModuleOffset + 2 * k, 0xFFFF);
        writeFloat (record, expMaxOffset + 4 * k, 100.0f);
    }
    writeFloat (record, expVolumeMaxOffset, 100.0f);
    write16 (record, typeOffset, slot % 11);
    writeText (record, authorOffset, authorLength, "Author " + juce::String (patch));
    writeText (record, notesOffset, notesLength,
               "Notes of bank " + juce::String (bank) + " slot " + juce::String (slot));
    return record;
}

int patchNumber (const Bytes& record)
{
    return read16 (record, 0);
}

int read16 (const Bytes& record, int offset)
{
    if (! fits (record, offset, 2))
        return 0;
    // The cast to 16 bits extends the sign, so bytes FF FF give -1 rather than 65535.
    return (int) (juce::int16) (record[(size_t) offset] | (record[(size_t) offset + 1] << 8));
}

juce::uint32 read32 (const Bytes& record, int offset)
{
    if (! fits (record, offset, 4))
        return 0;
    juce::uint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | record[(size_t) (offset + i)];
    return value;
}

float readFloat (const Bytes& record, int offset)
{
    const auto bits = read32 (record, offset);
    float value = 0;
    // Copying the bits keeps the exact value without a pointer cast; a read outside the record
    // yields 0.0.
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

juce::String readText (const Bytes& record, int offset, int length)
{
    juce::String text;
    for (int i = 0; i < length && fits (record, offset + i, 1) && record[(size_t) (offset + i)] != 0; ++i)
        text += (juce::juce_wchar) record[(size_t) (offset + i)];
    return text;
}

void write16 (Bytes& record, int offset, int value)
{
    if (! fits (record, offset, 2))
        return;
    // Only the low 16 bits are kept, so -1 is stored as FF FF.
    record[(size_t) offset] = (juce::uint8) (value & 0xFF);
    record[(size_t) offset + 1] = (juce::uint8) ((value >> 8) & 0xFF);
}

void write32 (Bytes& record, int offset, juce::uint32 value)
{
    if (! fits (record, offset, 4))
        return;
    for (int i = 0; i < 4; ++i)
        record[(size_t) (offset + i)] = (juce::uint8) (value >> (8 * i));
}

void writeFloat (Bytes& record, int offset, float value)
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    write32 (record, offset, bits);
}

void writeText (Bytes& record, int offset, int length, const juce::String& text)
{
    // Bounds are checked per byte, so text running past the record is written in part. "Preset
    // 1-05" has 11 characters and leaves one zero in the 12-byte name; a text that fills its field
    // has no terminator, and readText then stops at the length.
    for (int i = 0; i < length; ++i)
        if (fits (record, offset + i, 1))
            record[(size_t) (offset + i)] = i < text.length() ? (juce::uint8) (text[i] & 0xFF) : 0;
}
} // namespace DevicePresetRecord
