#pragma once

#include "foundation/Bytes.h"

#include <juce_core/juce_core.h>

/** The device's own 778-byte preset record, as the device stores it and moves it in transfers.

    The emulated device keeps records as opaque byte blocks; these helpers read and write the
    fields at their offsets (little-endian) so that the device can follow its own edits. The record
    carries no checksum of its own: a transfer appends the CRC-32 of its nibble bytes.
*/
namespace DevicePresetRecord
{
constexpr int size = 778;
constexpr int nameOffset = 2;
constexpr int nameLength = 12;
constexpr int positionOffset = 14; // + 2m
constexpr int codeOffset = 32;     // + 4m
constexpr int paramOffset = 68;    // + 60m + 4p
constexpr int paramsPerModule = 15;
constexpr int stateOffset = 608; // + 2m
constexpr int bpmOffset = 626;
constexpr int volumeOffset = 628;
constexpr int ctrlOffset = 630; // + 2 x item
constexpr int expTargetOffset = 642;
constexpr int expVolumeOffset = 644;
constexpr int expModuleOffset = 646; // + 2k
constexpr int expCodeOffset = 652;   // + 4k
constexpr int expIndexOffset = 664;  // + 2k
constexpr int expVolumeMinOffset = 670;
constexpr int expVolumeMaxOffset = 674;
constexpr int expMinOffset = 678; // + 4k
constexpr int expMaxOffset = 690; // + 4k
constexpr int irNumberOffset = 702;
constexpr int typeOffset = 704;
constexpr int authorOffset = 706;
constexpr int authorLength = 20;
constexpr int notesOffset = 726;
constexpr int notesLength = 50;

/** A distinct, plausible record for a stored slot: its patch number, a name such as "Preset 1-05",
    catalogue-shaped effect codes, parameters, states, tempo, volume, style, author and notes that
    all depend on the slot, CTRL and EXP unassigned (0xFFFF). */
Bytes makeStored (int bank, int slot);

/** The effect code the default records give module m of a slot: (m + 1) << 24 | (1 + slot % 3). */
juce::uint32 defaultEffectCode (int moduleIndex, int slot);

int patchNumber (const Bytes& record);

// Field access; reads outside the record give 0, writes outside it are dropped.
int read16 (const Bytes& record, int offset); // signed
juce::uint32 read32 (const Bytes& record, int offset);
float readFloat (const Bytes& record, int offset);
/** Bytes up to the first 0, at most `length`. */
juce::String readText (const Bytes& record, int offset, int length);

void write16 (Bytes& record, int offset, int value);
void write32 (Bytes& record, int offset, juce::uint32 value);
void writeFloat (Bytes& record, int offset, float value);
/** The low 8 bits of each character, zero-padded; longer texts are cut. */
void writeText (Bytes& record, int offset, int length, const juce::String& text);
} // namespace DevicePresetRecord
