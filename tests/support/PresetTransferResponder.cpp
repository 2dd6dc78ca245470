/*
 * Plays the device's half of the staged preset transfers, with at most one download and one upload
 * session, which run independently. handle takes target and stage from the command word and passes
 * the body to a handler. In a download each accepted acknowledgement releases the next message,
 * and awaiting tells which one is open. In an upload the header sets up the session, data packets
 * fill it, and the tail checks it and stores the record into the shared DeviceState. Outgoing
 * messages pass through the outbox together with the fault chosen for them.
 */
#include "support/PresetTransferResponder.h"

#include "support/DeviceMessages.h"
#include "wire/SysExFrame.h"

namespace
{
constexpr int crcNibbles = 8;
// Offsets from F0 of what a fault may change: the counts of a header, the nibbles of a packet,
// the ok byte of an acknowledgement.
constexpr int headerFieldsOffset = 15;
// The offsets match the body indexes used below when the body starts 13 bytes after F0: body[2] is
// at 15 (a header's counts, its acknowledgement's ok byte) and body[4] at 17 (packet nibbles, a
// later acknowledgement's ok byte).
constexpr int packetDataOffset = 17;
constexpr int headerAckOkOffset = 15;
constexpr int laterAckOkOffset = 17;

// Target 2 and stage 5 give 0x13020005; handle takes the same fields apart again.
juce::uint32 stageCode (int target, int stage)
{
    return 0x13000000u | ((juce::uint32) target << 16) | (juce::uint32) stage;
}

// Joins two 7-bit bytes, high one first: 12 and 28 give 12 * 128 + 28 = 1564. The caller must have
// checked that at + 1 lies within the body.
int field14 (const Bytes& body, size_t at)
{
    return body[at] * 128 + body[at + 1];
}

// The highest nibble comes first, and eight bytes from at must exist.
juce::uint32 readCrc (const Bytes& stream, size_t at)
{
    juce::uint32 value = 0;
    for (size_t i = 0; i < (size_t) crcNibbles; ++i)
        value = (value << 4) | (stream[at + i] & 0x0F);
    return value;
}

// The handlers carry out refuse themselves by answering with a negative acknowledgement, so they
// pass none to the outbox in its place.
bool isNegativeOnly (DeviceFault fault)
{
    return fault == DeviceFault::refuse;
}
} // namespace

PresetTransferResponder::PresetTransferResponder (DeviceState& s, DeviceOutbox& o)
    : state (s)
    , outbox (o)
{
}

void PresetTransferResponder::setPacketSize (int nibbles)
{
    // At least 1, because startDownload divides by it. A running download keeps the size it
    // started with.
    packetSize = juce::jmax (1, nibbles);
}

void PresetTransferResponder::handle (const DeviceFrame& frame)
{
    const int target = (int) ((frame.command >> 16) & 0xFF);
    const int stage = (int) (frame.command & 0xFFFF);
    // Target 1 addresses a bank slot and target 2 the current preset; any other target gets no
    // answer.
    if (target != 1 && target != 2)
        return;
    const auto& body = frame.body;
    switch (stage)
    {
    case 0:
        if (body.size() >= 2)
            startDownload (target, body[0], body[1]);
        break;
    case 1:
        onUploadHeader (target, body);
        break;
    case 2:
        onHeaderAck (target, body);
        break;
    case 3:
        onUploadData (target, body);
        break;
    case 4:
        onDataAck (target, body);
        break;
    case 5:
        onUploadTail (target, body);
        break;
    // Stage 6, the acknowledgement of a download's tail, also ends up here: the session is already
    // closed when the tail goes out.
    default:
        break;
    }
}

bool PresetTransferResponder::repeatUnacknowledged()
{
    if (! download)
        return false;
    const bool header = download->awaiting < 0;
    const auto command = stageCode (download->target, header ? 1 : 3);
    // Only the packet that ends the stream may have its CRC corrupted, so a repeat has to work
    // this out again, as sendPacket does.
    const bool lastPacket = ! header && download->awaiting == download->packetCount - 1;
    sendDownloadMessage (download->lastSent, command, header ? headerFieldsOffset : packetDataOffset,
                         lastPacket);
    return true;
}

// Download ---------------------------------------------------------------------------------------

void PresetTransferResponder::startDownload (int target, int bank, int slot)
{
    // Built aside, so that a request for an invalid place leaves a running download untouched.
    Download session;
    session.target = target;
    if (target == 2)
    {
        // The current preset is addressed by the request's placeholder bytes; the header tells
        // where the device's current preset lives.
        session.bank = state.currentBank;
        session.slot = state.currentSlot;
        session.stream = DeviceMessages::transferNibbles (state.currentPreset);
    }
    else
    {
        if (! DeviceState::isValidPlace (bank, slot))
            return; // no such preset: the device stays silent
        session.bank = bank;
        session.slot = slot;
        session.stream = DeviceMessages::transferNibbles (state.banks[(size_t) bank][(size_t) slot]);
    }
    session.packetSize = packetSize;
    // Rounds up so that a partial packet counts: (1564 + 63) / 64 = 25.
    session.packetCount = ((int) session.stream.size() + packetSize - 1) / packetSize;
    session.awaiting = -1;
    // Emplaced, not assigned: the framework's move assignment of a MIDI message leaks the buffer it
    // replaces, and a repeated request finds a session running.
    download.reset();
    download.emplace (std::move (session));

    // The session has to be in place before this goes out, because sendDownloadMessage keeps the
    // message in it for a repeat.
    const auto header = DeviceMessages::xferHeader (target, download->bank, download->slot,
                                                    (int) download->stream.size(), download->packetSize);
    sendDownloadMessage (header, stageCode (target, 1), headerFieldsOffset, false);
}

void PresetTransferResponder::onHeaderAck (int target, const Bytes& body)
{
    // Only the acknowledgement of the open header counts. Once packet 0 is out awaiting is 0, so a
    // duplicate is dropped instead of starting the data again.
    if (! download || body.size() < 3 || target != download->target || body[0] != download->bank ||
        body[1] != download->slot || download->awaiting != -1)
        return;
    if (body[2] == 0)
    {
        download.reset(); // the editor refused the header: the device gives up
        return;
    }
    sendPacket (0);
}

void PresetTransferResponder::onDataAck (int target, const Bytes& body)
{
    // The number must be that of the open packet, so a late or doubled acknowledgement cannot skip
    // a packet or send one twice.
    if (! download || body.size() < 5 || target != download->target || body[0] != download->bank ||
        body[1] != download->slot || field14 (body, 2) != download->awaiting)
        return;
    const int number = download->awaiting;
    if (body[4] == 0)
    {
        sendPacket (number);
        return;
    }
    // With 25 packets, the acknowledgement of number 23 releases packet 24, and that of 24 falls
    // through to the tail.
    if (number + 1 < download->packetCount)
    {
        sendPacket (number + 1);
        return;
    }
    const auto tail =
        DeviceMessages::xferTail (target, download->bank, download->slot, download->packetCount);
    // The tail carries no CRC, so that fault is left out, while the two extra-packet faults, which
    // sendDownloadMessage excludes, can apply here.
    const auto fault =
        outbox.nextFault (stageCode (target, 5), [] (DeviceFault f) { return f != DeviceFault::corruptCrc; });
    // Both extra messages read the session, so they are built before it is reset, whether or not
    // the fault needs them.
    const auto extraPacket = packetPastTheLast();
    const auto strayHeader = otherKindHeader();
    // The download counts as complete once the tail is due, without waiting for its
    // acknowledgement; repeatUnacknowledged therefore never repeats a tail.
    download.reset();
    ++completedDownloads;
    if (fault == DeviceFault::packetPastCount)
        outbox.send (extraPacket);
    outbox.send (tail, fault, headerFieldsOffset);
    if (fault == DeviceFault::packetAfterTail)
        outbox.send (extraPacket);
    if (fault == DeviceFault::strayHeader)
        outbox.send (strayHeader);
}

void PresetTransferResponder::sendPacket (int number)
{
    const auto begin = (size_t) (number * download->packetSize);
    // The last packet is cut at the end of the stream: number 24 begins at 1536 and ends at 1564
    // instead of 1600, which leaves 28 nibbles.
    const auto end = juce::jmin (download->stream.size(), begin + (size_t) download->packetSize);
    const Bytes packet (download->stream.begin() + (long) begin, download->stream.begin() + (long) end);
    download->awaiting = number;
    const auto message =
        DeviceMessages::xferData (download->target, download->bank, download->slot, number, packet);
    sendDownloadMessage (message, stageCode (download->target, 3), packetDataOffset,
                         end == download->stream.size());
}

void PresetTransferResponder::sendDownloadMessage (const juce::MidiMessage& message, juce::uint32 command,
                                                   int dataOffset, bool carriesCrc)
{
    // On a repeat, message is lastSent itself; MidiMessage's copy assignment copes with
    // self-assignment.
    download->lastSent = message;
    const auto fault = outbox.nextFault (command,
                                         [carriesCrc] (DeviceFault f)
                                         {
                                             return (f != DeviceFault::corruptCrc || carriesCrc) &&
                                                    f != DeviceFault::packetPastCount &&
                                                    f != DeviceFault::packetAfterTail;
                                         });
    outbox.send (message, fault, dataOffset);
    if (fault == DeviceFault::strayHeader)
        outbox.send (otherKindHeader());
}

juce::MidiMessage PresetTransferResponder::otherKindHeader() const
{
    // 3 - target swaps the two kinds: 1 becomes 2 and 2 becomes 1.
    return DeviceMessages::xferHeader (3 - download->target, state.currentBank, state.currentSlot,
                                       (int) download->stream.size(), download->packetSize);
}

juce::MidiMessage PresetTransferResponder::packetPastTheLast() const
{
    const auto begin = (size_t) ((download->packetCount - 1) * download->packetSize);
    const Bytes packet (download->stream.begin() + (long) begin, download->stream.end());
    // Packets are numbered from 0, so the packet count is the first number past the end: 25 when
    // the last packet is 24.
    return DeviceMessages::xferData (download->target, download->bank, download->slot, download->packetCount,
                                     packet);
}

// Upload -----------------------------------------------------------------------------------------

void PresetTransferResponder::onUploadHeader (int target, const Bytes& body)
{
    if (body.size() < 6)
        return;
    const int bank = body[0];
    const int slot = body[1];
    const int total = field14 (body, 2);
    const int size = field14 (body, 4);
    const auto fault = outbox.nextFault (stageCode (target, 2));

    // Only a whole record with its CRC fits the device's slot.
    const bool accepted = (target == 2 || DeviceState::isValidPlace (bank, slot)) && size > 0 &&
                          total == streamNibbles && ! isNegativeOnly (fault);
    // Any header long enough to read drops the upload in progress and the memory of the last
    // finished one, even when it is refused itself. A tail repeated after it is no longer
    // recognised.
    upload.reset();
    finishedUpload.reset();
    if (accepted)
    {
        Upload session;
        session.target = target;
        session.bank = bank;
        session.slot = slot;
        session.totalNibbles = total;
        session.packetSize = size;
        session.packetCount = (total + size - 1) / size;
        // Full size from the start, so packets can be written at their own offset in any order;
        // received tells which have come.
        session.stream.assign ((size_t) total, 0);
        session.received.assign ((size_t) session.packetCount, false);
        upload = std::move (session);
    }
    outbox.send (DeviceMessages::xferHeaderAck (target, bank, slot, accepted),
                 isNegativeOnly (fault) ? DeviceFault::none : fault, headerAckOkOffset);
}

void PresetTransferResponder::onUploadData (int target, const Bytes& body)
{
    if (body.size() < 4)
        return;
    const int bank = body[0];
    const int slot = body[1];
    const int number = field14 (body, 2);
    const Bytes packet (body.begin() + 4, body.end());
    const auto fault = outbox.nextFault (stageCode (target, 4));

    // The number check also protects the subtraction below: with number < packetCount, begin lies
    // inside the stream and the size cannot wrap round.
    bool accepted = upload && target == upload->target && bank == upload->bank && slot == upload->slot &&
                    number < upload->packetCount && ! isNegativeOnly (fault);
    if (accepted)
    {
        const auto begin = (size_t) (number * upload->packetSize);
        // Each packet must be full except the last, which holds the rest: for 1564 nibbles in
        // packets of 64, number 24 must bring 28. Another length is refused and writes nothing.
        const auto expected = juce::jmin ((size_t) upload->packetSize, upload->stream.size() - begin);
        accepted = packet.size() == expected;
        if (accepted)
        {
            // A packet sent again simply overwrites its own place, so a lost acknowledgement does
            // no harm.
            std::copy (packet.begin(), packet.end(), upload->stream.begin() + (long) begin);
            upload->received[(size_t) number] = true;
        }
    }
    outbox.send (DeviceMessages::xferDataAck (target, bank, slot, number, accepted),
                 isNegativeOnly (fault) ? DeviceFault::none : fault, laterAckOkOffset);
}

void PresetTransferResponder::onUploadTail (int target, const Bytes& body)
{
    if (body.size() < 4)
        return;
    const int bank = body[0];
    const int slot = body[1];
    const int count = field14 (body, 2);
    const auto fault = outbox.nextFault (stageCode (target, 6));

    const FinishedUpload place { target, bank, slot, count };
    // A repeated tail (its acknowledgement was lost) gets the same answer; the record is stored once.
    const bool repeated = ! upload && finishedUpload == place;
    // An injected refusal wins even over a repeated tail. Otherwise a new tail needs the session's
    // own target, place and packet count, and a complete stream.
    const bool accepted =
        ! isNegativeOnly (fault) &&
        (repeated || (upload && target == upload->target && bank == upload->bank && slot == upload->slot &&
                      count == upload->packetCount && uploadIsComplete()));
    if (accepted && ! repeated)
    {
        storeUpload();
        finishedUpload = place;
    }
    // The session ends even when the tail is refused, so the editor must begin again with a
    // header. This comes after storeUpload, which reads the session.
    upload.reset();
    outbox.send (DeviceMessages::xferTailAck (target, bank, slot, count, accepted),
                 isNegativeOnly (fault) ? DeviceFault::none : fault, laterAckOkOffset);
}

// Needs a running upload. The CRC covers the 1556 nibble bytes as sent, not the 778 bytes packed
// from them, and is compared with the last 8 nibbles. The header check on the total guarantees
// that the stream is long enough.
bool PresetTransferResponder::uploadIsComplete() const
{
    if (std::find (upload->received.begin(), upload->received.end(), false) != upload->received.end())
        return false;
    const auto covered = upload->stream.size() - (size_t) crcNibbles;
    return calcCrc32 (upload->stream, covered) == readCrc (upload->stream, covered);
}

void PresetTransferResponder::storeUpload()
{
    Bytes record;
    // Packs two nibbles into a byte, high one first: 4 and 1 give 0x41. Stopping at recordNibbles
    // leaves the CRC out of the record.
    for (size_t i = 0; i + 1 < (size_t) recordNibbles; i += 2)
        record.push_back ((juce::uint8) (((upload->stream[i] & 0x0F) << 4) | (upload->stream[i + 1] & 0x0F)));

    // For target 1 the bank and slot were checked when the header was accepted. The record is
    // copied into the state first, because the log entry below moves it away.
    if (upload->target == 2)
        state.currentPreset = record;
    else
        state.banks[(size_t) upload->bank][(size_t) upload->slot] = record;
    storedUploads.push_back ({ upload->target, upload->bank, upload->slot, std::move (record) });
}
