#pragma once

#include "support/DeviceOutbox.h"
#include "support/DeviceState.h"
#include "support/EmulatedDevice.h"

#include <array>
#include <optional>
#include <vector>

/** The device's side of the staged preset transfers (command family 0x13 t 00 k).

    Download (the editor asks): on a request the device sends the header; each acknowledgement
    lets the next message go (header ack: packet 0; data ack n: packet n + 1, after the last the
    tail). A refused acknowledgement ends the session (header) or repeats the packet (data). The
    data is the 778-byte record as 1556 nibble bytes and the 8 nibble bytes of their CRC-32, in
    packets of 64 nibbles: 25 packets, the last of 28.

    Upload (the editor sends): header, data and tail are each acknowledged; a good tail (every
    packet in, count and CRC right) stores the record into the addressed bank slot, or into the
    current preset for target 2.

    Not thread-safe by itself: DeviceBehaviour serialises the calls.
*/
class PresetTransferResponder
{
public:
    static constexpr int recordNibbles = 2 * 778;
    static constexpr int streamNibbles = recordNibbles + 8;

    PresetTransferResponder (DeviceState& state, DeviceOutbox& outbox);

    /** Any transfer frame from the editor. */
    void handle (const DeviceFrame& frame);

    /** The device's own resend: repeats the download message that waits for its acknowledgement.
        False when none waits. */
    bool repeatUnacknowledged();

    /** Packet size of the device's downloads (64 unless a test changes it). */
    void setPacketSize (int nibbles);

    struct StoredUpload
    {
        int target = 0;
        int bank = 0;
        int slot = 0;
        Bytes record;
    };
    /** The uploads stored so far, oldest first. */
    const std::vector<StoredUpload>& getStoredUploads() const noexcept { return storedUploads; }
    int getCompletedDownloads() const noexcept { return completedDownloads; }
    bool isDownloadRunning() const noexcept { return download.has_value(); }
    bool isUploadRunning() const noexcept { return upload.has_value(); }

private:
    struct Download
    {
        int target = 1;
        int bank = 0;
        int slot = 0;
        Bytes stream;
        int packetSize = 64;
        int packetCount = 0;
        int awaiting = -1; // -1 the header's acknowledgement, else the packet's
        juce::MidiMessage lastSent;
    };

    struct Upload
    {
        int target = 1;
        int bank = 0;
        int slot = 0;
        int totalNibbles = 0;
        int packetSize = 0;
        int packetCount = 0;
        Bytes stream;
        std::vector<bool> received;
    };

    void startDownload (int target, int bank, int slot);
    void onHeaderAck (int target, const Bytes& body);
    void onDataAck (int target, const Bytes& body);
    void sendPacket (int number);
    void sendDownloadMessage (const juce::MidiMessage& message, juce::uint32 command, int dataOffset,
                              bool carriesCrc);
    /** The header of the other download kind for the device's current preset, as a stray answer. */
    juce::MidiMessage otherKindHeader() const;
    /** A data packet numbered with the packet count, carrying the last packet's nibbles again. */
    juce::MidiMessage packetPastTheLast() const;

    void onUploadHeader (int target, const Bytes& body);
    void onUploadData (int target, const Bytes& body);
    void onUploadTail (int target, const Bytes& body);
    bool uploadIsComplete() const;
    void storeUpload();

    DeviceState& state;
    DeviceOutbox& outbox;
    int packetSize = 64;
    std::optional<Download> download;
    std::optional<Upload> upload;
    using FinishedUpload = std::array<int, 4>; // target, bank, slot, packet count
    std::optional<FinishedUpload> finishedUpload;
    std::vector<StoredUpload> storedUploads;
    int completedDownloads = 0;
};
