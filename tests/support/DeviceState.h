#pragma once

#include "foundation/Bytes.h"

#include <juce_core/juce_core.h>

#include <array>

/** The device-wide settings the emulated device holds: what its global-state record reports, and
    the values of the global commands. The defaults differ from field to field so that a swapped
    field shows in a test. */
struct DeviceGlobals
{
    int workMode = 1;
    int drumGenre = 2;
    int drumPlayStyle = 3;
    int drumGenreAddress = 4;
    int drumBpm = 120;
    int drumVolume = 60;
    int drumPattern = 5;
    int input = 1;
    int usbMonitorVolume = 70;
    int usbAudioLeft = 11;
    int usbAudioRight = 12;
    int firmwareMajor = 1;
    int firmwareMinor = 5;
    int usbRecordLevel = 40;
    int tapTempoBlockLength = 18; // 18 or 24: the tap-tempo settings are valid
    std::array<int, 9> tapTempo { 0, 1, 2, 0, 1, 2, 0, 1, 2 };
    int noCabLeft = 21;
    int noCabRight = 22;
    int volume = 80; // set by its global command, not part of the record
};

// A slot takes its image packet by packet: packet 0 starts an upload, then the packets come in turn;
// the last of them rebuilds the image.

struct DeviceUserIrSlot
{
    static constexpr int imageSize = 4128; // a 32-byte name field, then 1024 4-byte samples
    static constexpr int nibbleCount = 2 * imageSize;
    static constexpr int packetNibbles = 28;
    static constexpr int packetCount = (nibbleCount + packetNibbles - 1) / packetNibbles;

    juce::String name;       // empty: the editor gives the slot its default name
    int packetsAccepted = 0; // IR data packets taken into this slot
    Bytes image;             // the image of the last whole upload; empty before one
    int uploadsCompleted = 0;
    // The upload coming in: its nibbles so far and the packet it takes next (packet 0 starts one).
    Bytes incoming;
    int nextPacket = 0;
};

struct DeviceCloneSlot
{
    static constexpr int imageSize = 8224; // a 32-byte name field, then the upload form's buffer
    static constexpr int nibbleCount = 2 * imageSize;
    static constexpr int packetNibbles = 28;
    static constexpr int packetCount = (nibbleCount + packetNibbles - 1) / packetNibbles;
    static constexpr int formOffset = 32;
    static constexpr int formSize = 4744;

    juce::String name;
    juce::uint32 checksum = 0; // travels as raw bytes: keep each byte below 0x80
    int packetsAccepted = 0;   // clone data packets taken into this slot
    Bytes image;               // the image of the last whole upload; empty before one
    int uploadsCompleted = 0;
    // The upload coming in, as for a user IR slot.
    Bytes incoming;
    int nextPacket = 0;

    /** The form of the last whole upload; empty before one. */
    Bytes form() const;
};

/** Everything the emulated device stores, in its own plain form. */
struct DeviceState
{
    static constexpr int bankCount = 2;
    static constexpr int slotsPerBank = 99;
    static constexpr int userIrCount = 20;
    static constexpr int cloneCount = 5;
    static constexpr int styleNameCount = 61; // the table the editor asks for: entries 0 to 60
    static constexpr int globalStateSize = 76;
    static constexpr int currentStateSize = 10;

    /** 198 distinct stored presets, the current preset a copy of bank 0 slot 0, default names. */
    DeviceState();

    std::array<std::array<Bytes, slotsPerBank>, bankCount> banks;
    Bytes currentPreset;
    int currentBank = 0;
    int currentSlot = 0;

    DeviceGlobals globals;
    int drumState = 0;
    int editedWord = 0; // nonzero: the current preset differs from its stored form
    int updatePending = 0;

    std::array<DeviceUserIrSlot, userIrCount> userIrs;
    std::array<DeviceCloneSlot, cloneCount> clones;
    std::array<juce::String, styleNameCount> styleNames;

    int currentPatchNumber() const noexcept { return currentBank * slotsPerBank + currentSlot; }
    static bool isValidPlace (int bank, int slot) noexcept;

    /** The 76-byte global-state record. */
    Bytes globalStateRecord() const;
    /** The 10-byte current-state record: drum play state at 0, edited word at 6. */
    Bytes currentStateRecord() const;
};
