/*
 * Sets up the emulated device's starting contents and serialises parts of them into the records it
 * reports. The constructor takes its presets from one shared table, then fills in style names and
 * clone checksums. The two record builders start from zeroed blocks and place 16-bit little-endian
 * fields at fixed offsets, so offsets they do not write read as 0.
 */
#include "support/DeviceState.h"

#include "support/DevicePresetRecord.h"

namespace
{
void put16 (Bytes& record, int offset, int value)
{
    DevicePresetRecord::write16 (record, offset, value);
}

using Banks = decltype (DeviceState::banks);

/** Every device starts with the same records: they are made once (a fuzz target makes a device per input). */
const Banks& factoryRecords()
{
    // The table is built on first use and stays constant, so edits to one device's banks cannot
    // reach the next device.
    static const Banks records = []
    {
        Banks made;
        for (int bank = 0; bank < DeviceState::bankCount; ++bank)
            for (int slot = 0; slot < DeviceState::slotsPerBank; ++slot)
                made[(size_t) bank][(size_t) slot] = DevicePresetRecord::makeStored (bank, slot);
        return made;
    }();
    return records;
}
} // namespace

DeviceState::DeviceState()
    : banks (factoryRecords())
{
    currentPreset = banks[0][0];

    const char* const firstStyles[] = { "Metal", "World", "Indie", "Country", "Rock",    "Funk",
                                        "Pop",   "Blues", "Jazz",  "Bass",    "Acoustic" };
    // Entries 11 to 60 get numbered names, "Style 11" to "Style 60".
    for (int i = 0; i < styleNameCount; ++i)
        styleNames[(size_t) i] = i < 11 ? juce::String (firstStyles[i]) : "Style " + juce::String (i);

    // The product is formed first and then masked, which clears the top bit of each byte. Entry 0
    // gets 0x01020304 and entry 4 gets 0x050A0F14.
    for (int e = 0; e < cloneCount; ++e)
        clones[(size_t) e].checksum = 0x01020304u * (juce::uint32) (e + 1) & 0x7F7F7F7Fu;
}

// The last valid place is bank 1, slot 98, which is patch 197.
bool DeviceState::isValidPlace (int bank, int slot) noexcept
{
    return bank >= 0 && bank < bankCount && slot >= 0 && slot < slotsPerBank;
}

Bytes DeviceState::globalStateRecord() const
{
    Bytes record ((size_t) globalStateSize, 0);
    put16 (record, 0, currentPatchNumber());
    put16 (record, 2, globals.workMode);
    put16 (record, 4, globals.drumGenre);
    put16 (record, 6, globals.drumPlayStyle);
    put16 (record, 8, globals.drumGenreAddress);
    put16 (record, 10, globals.drumBpm);
    put16 (record, 12, globals.drumVolume);
    put16 (record, 16, globals.drumPattern);
    put16 (record, 34, globals.input);
    put16 (record, 36, globals.usbMonitorVolume);
    put16 (record, 38, globals.usbAudioLeft);
    put16 (record, 40, globals.usbAudioRight);
    // The minor number comes first, so version 1.5 is stored as bytes 05 01.
    record[42] = (juce::uint8) globals.firmwareMinor;
    record[43] = (juce::uint8) globals.firmwareMajor;
    put16 (record, 44, globals.usbRecordLevel);
    put16 (record, 46, globals.tapTempoBlockLength);
    // Nine 2-byte entries fill bytes 48 to 65, right up to the next field at 66.
    for (size_t m = 0; m < globals.tapTempo.size(); ++m)
        put16 (record, 48 + 2 * (int) m, globals.tapTempo[m]);
    put16 (record, 66, globals.noCabLeft);
    put16 (record, 68, globals.noCabRight);
    return record;
}

Bytes DeviceState::currentStateRecord() const
{
    Bytes record ((size_t) currentStateSize, 0);
    put16 (record, 0, drumState);
    put16 (record, 6, editedWord);
    return record;
}

Bytes DeviceCloneSlot::form() const
{
    // The form ends at byte 32 + 4744 = 4776, and a shorter image, including an empty one, must
    // not reach the iterator arithmetic below.
    if (image.size() < (size_t) (formOffset + formSize))
        return {};
    return Bytes (image.begin() + formOffset, image.begin() + formOffset + formSize);
}
