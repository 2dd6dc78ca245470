/*
 * Plays the editor's side of preset transfers against the simulated device and checks its answers
 * at each stage. A download runs request, header, data packets and tail, and the device sends the
 * next message once the previous one is acknowledged. An upload runs the other way, with the
 * device acknowledging header, packets and tail, and storing the record after a good tail. Faults
 * planned through faults() lose, alter or add messages at a chosen stage. Most tests step through
 * the exchange by hand; the one with AcknowledgingEditor lets it run through the message loop.
 */
#include "support/DeviceFixture.h"
#include "support/DeviceMessages.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/MessageBytes.h"
#include "support/TransferStageCodes.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

using namespace ExpectedFrames;
using namespace TransferStageCodes;

namespace
{
// Returns the first payload bytes, which name the bank and slot and, in data packets, the packet
// number in two 7-bit halves. The frame must hold at least 13 + count bytes, as nothing is checked
// here.
Bytes stageFields (const Bytes& frame, size_t count)
{
    return Bytes (frame.begin() + 13, frame.begin() + 13 + (long) count);
}

// The nibbles start at 17, behind bank, slot and the two bytes of the packet number; the closing
// F7 is dropped.
Bytes packetNibbles (const Bytes& frame)
{
    return Bytes (frame.begin() + 17, frame.end() - 1);
}

/** A record's nibbles and their CRC, as the editor's upload sends them. */
Bytes uploadStream (const Bytes& record)
{
    // The CRC is taken over the nibbles, before its own 8 are appended: 778 bytes give 1556
    // nibbles and a stream of 1564.
    auto stream = toNibbles (record, (int) record.size());
    appendCrcNibbles (stream, calcCrc32 (stream, stream.size()));
    return stream;
}

class PresetTransferTest : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        connectDevice();
    }

    /** The editor's side of a download: acknowledges every message; returns the data packets and
        the tail. */
    std::vector<Bytes> download (int target, int bank, int slot)
    {
        std::vector<Bytes> packets;
        auto header = only (DeviceCommands::xferRequest (target, bank, slot));
        // Without a complete header the list stays empty, so the caller's size check fails instead
        // of the indexing below.
        if (header.size() < 19)
            return packets;
        // The acknowledgements use the place named in the header, not the arguments: for the
        // current preset the device answers with its own bank and slot, whatever was asked for.
        const int headerBank = header[13];
        const int headerSlot = header[14];
        auto message = only (DeviceCommands::xferHeaderAck (target, headerBank, headerSlot, true));
        // Acknowledging packet n brings packet n + 1, or the tail after the last one. The limit of
        // 100 stops the loop if the device never leaves the data stage.
        for (int n = 0; n < 100 && (commandOf (message) & 0xF) == XFER_DATA; ++n)
        {
            packets.push_back (message);
            message = only (DeviceCommands::xferDataAck (target, headerBank, headerSlot, n, true));
        }
        // Whatever ended the loop is added as the last element, so callers have to check that it
        // really is the tail.
        packets.push_back (message);
        return packets;
    }

    /** The editor's side of an upload: header, every packet, tail; returns the acknowledgements. */
    std::vector<Bytes> upload (int bank, int slot, const Bytes& stream, int packetCount = 25)
    {
        // Goes on after a refusal, so the list has one entry per message sent: 1 + 25 + 1 = 27 for
        // a whole record.
        std::vector<Bytes> acks;
        acks.push_back (only (DeviceCommands::xferHeader (1, bank, slot, (int) stream.size(), 64)));
        // 1564 nibbles make 24 packets of 64 and a last one of 28.
        for (size_t begin = 0; begin < stream.size(); begin += 64)
        {
            const Bytes packet (stream.begin() + (long) begin,
                                stream.begin() + (long) juce::jmin (stream.size(), begin + 64));
            // The cast applies to begin before the division, so begin 128 is packet 2.
            acks.push_back (only (DeviceCommands::xferData (1, bank, slot, (int) begin / 64, packet)));
        }
        // The count is the caller's, not the number of packets sent, so that a test can announce a
        // wrong one.
        acks.push_back (only (DeviceCommands::xferTail (1, bank, slot, packetCount)));
        return acks;
    }
};
} // namespace

TEST_F (PresetTransferTest, DownloadOfAStoredPresetInHeaderPacketsAndTail)
{
    EXPECT_EQ (only (DeviceCommands::xferRequest (1, 1, 7)),
               deviceFrame (storedHeader, { 1, 7, 0x0C, 0x1C, 0x00, 0x40 }));
    // The request is repeated here: download() asks again and gets the same header.
    const auto packets = download (1, 1, 7);
    ASSERT_EQ (packets.size(), 26u);

    Bytes stream;
    for (int n = 0; n < 25; ++n)
    {
        const auto& packet = packets[(size_t) n];
        EXPECT_EQ (commandOf (packet), storedData);
        EXPECT_EQ (stageFields (packet, 4), (Bytes { 1, 7, 0, (juce::uint8) n }));
        // 24 * 64 = 1536 leaves 28 nibbles for the last packet, 20 of the record and 8 of the CRC.
        EXPECT_EQ (packetNibbles (packet).size(), n < 24 ? 64u : 28u);
        const auto nibbles = packetNibbles (packet);
        stream.insert (stream.end(), nibbles.begin(), nibbles.end());
    }
    EXPECT_EQ (packets.back(), deviceFrame (storedTail, { 1, 7, 0x00, 0x19 }));

    ASSERT_EQ (stream.size(), 1564u);
    EXPECT_EQ (fromNibbles (Bytes (stream.begin(), stream.begin() + 1556), 1556),
               whole().state().banks[1][7]);
    EXPECT_EQ (readCrcNibbles (stream.data() + 1556), calcCrc32 (stream, 1556));
    // The first request above was never acknowledged, so it does not count as a completed
    // download.
    EXPECT_EQ (whole().getCompletedDownloads(), 1);
}

TEST_F (PresetTransferTest, DownloadOfTheCurrentPresetNamesItsPlace)
{
    auto& state = whole().state();
    state.currentBank = 1;
    state.currentSlot = 3;
    // The contents differ from what is stored at bank 1, slot 3, so the test can tell the current
    // preset from the stored one at the same place.
    state.currentPreset = DevicePresetRecord::makeStored (0, 42);

    // Asks for bank 0, slot 0, yet the frames below carry 1 and 3, the device's current place.
    const auto packets = download (2, 0, 0);
    ASSERT_EQ (packets.size(), 26u);
    EXPECT_EQ (commandOf (packets[0]), currentData);
    EXPECT_EQ (stageFields (packets[0], 2), (Bytes { 1, 3 }));
    Bytes stream;
    for (size_t n = 0; n < 25; ++n)
    {
        const auto nibbles = packetNibbles (packets[n]);
        stream.insert (stream.end(), nibbles.begin(), nibbles.end());
    }
    EXPECT_EQ (fromNibbles (Bytes (stream.begin(), stream.begin() + 1556), 1556), state.currentPreset);
    EXPECT_EQ (packets.back(), deviceFrame (currentTail, { 1, 3, 0, 0x19 }));
}

TEST_F (PresetTransferTest, DownloadWaitsForTheRightAcknowledgement)
{
    // Banks are 0 and 1 and slots 0 to 98; a request outside them gets no answer at all.
    EXPECT_TRUE (repliesTo (DeviceCommands::xferRequest (1, 2, 0)).empty()) << "no bank 2";
    EXPECT_TRUE (repliesTo (DeviceCommands::xferRequest (1, 0, 99)).empty()) << "no slot 99";

    only (DeviceCommands::xferRequest (1, 0, 4));
    EXPECT_TRUE (repliesTo (DeviceCommands::xferHeaderAck (1, 0, 5, true)).empty()) << "another slot";
    const auto first = only (DeviceCommands::xferHeaderAck (1, 0, 4, true));
    EXPECT_EQ (stageFields (first, 4), (Bytes { 0, 4, 0, 0 }));

    // Only the packet now outstanding can be acknowledged; a number ahead of it is ignored and the
    // session stays open.
    EXPECT_TRUE (repliesTo (DeviceCommands::xferDataAck (1, 0, 4, 1, true)).empty()) << "packet 1 is not out";
    EXPECT_EQ (only (DeviceCommands::xferDataAck (1, 0, 4, 0, false)), first)
        << "a refusal repeats the packet";
    EXPECT_TRUE (whole().repeatUnacknowledged());
    EXPECT_EQ (delivered(), (std::vector<Bytes> { first })) << "the device's own resend";

    const auto second = only (DeviceCommands::xferDataAck (1, 0, 4, 0, true));
    EXPECT_EQ (stageFields (second, 4), (Bytes { 0, 4, 0, 1 }));

    // A new request replaces the unfinished download of slot 4.
    only (DeviceCommands::xferRequest (1, 0, 6));
    EXPECT_TRUE (repliesTo (DeviceCommands::xferHeaderAck (1, 0, 6, false)).empty());
    EXPECT_FALSE (whole().repeatUnacknowledged()) << "a refused header ends the session";
}

TEST_F (PresetTransferTest, DownloadFaultsPerStage)
{
    auto& faults = whole().faults();
    faults.add (storedHeader, DeviceFault::misaddress);
    // The device should name bank 1; the fault changes the bank and leaves the slot as it was.
    EXPECT_EQ (stageFields (only (DeviceCommands::xferRequest (1, 1, 7)), 2), (Bytes { 0, 7 }));

    // The CRC fault comes first in the queue but fits just the last packet, so earlier packets
    // step over it. The second rule lets packets 0 to 2 pass and swallows packet 3. Together they
    // are applied twice.
    faults.add (storedData, DeviceFault::corruptCrc, FaultPlan::always);
    faults.add (storedData, DeviceFault::silent, 1, 3);
    only (DeviceCommands::xferRequest (1, 1, 7));
    auto message = only (DeviceCommands::xferHeaderAck (1, 1, 7, true));
    const auto pristine = DeviceMessages::transferNibbles (whole().state().banks[1][7]);
    Bytes stream;
    for (int n = 0; n < 25; ++n)
    {
        if (n == 3)
        {
            EXPECT_TRUE (message.empty()) << "the fourth packet is lost";
            // The lost packet still counts as sent, so the device's own resend brings it back.
            ASSERT_TRUE (whole().repeatUnacknowledged());
            message = delivered().at (0);
        }
        const auto nibbles = packetNibbles (message);
        stream.insert (stream.end(), nibbles.begin(), nibbles.end());
        message = only (DeviceCommands::xferDataAck (1, 1, 7, n, true));
    }
    ASSERT_EQ (stream.size(), pristine.size());
    // Corruption touches the last nibble of the stream and nothing before it.
    EXPECT_EQ (Bytes (stream.begin(), stream.end() - 1), Bytes (pristine.begin(), pristine.end() - 1));
    EXPECT_NE (stream.back(), pristine.back()) << "only the packet that carries the CRC";
    EXPECT_EQ (faults.applied (storedData), 2);

    // The CRC rule has no end of its own and would stay in force for the next download.
    faults.clearAll();
    faults.add (storedData, DeviceFault::misnumber);
    only (DeviceCommands::xferRequest (1, 0, 1));
    // The first packet, number 0, goes out as number 1.
    EXPECT_EQ (stageFields (only (DeviceCommands::xferHeaderAck (1, 0, 1, true)), 4), (Bytes { 0, 1, 0, 1 }));
}

TEST_F (PresetTransferTest, UploadIsAcknowledgedStageByStageAndStored)
{
    const auto record = DevicePresetRecord::makeStored (1, 60);
    const auto acks = upload (0, 12, uploadStream (record));
    ASSERT_EQ (acks.size(), 27u);
    EXPECT_EQ (acks[0], deviceFrame (storedHeaderAck, { 0, 12, 1 }));
    // The payload is bank, slot, the packet number in two bytes and 1 for accepted.
    for (int p = 0; p < 25; ++p)
        EXPECT_EQ (acks[(size_t) p + 1], deviceFrame (storedDataAck, { 0, 12, 0, p, 1 })) << p;
    EXPECT_EQ (acks.back(), deviceFrame (storedTailAck, { 0, 12, 0, 25, 1 }));

    // The record was made for bank 1, slot 60, and is stored unchanged in its new place.
    EXPECT_EQ (whole().state().banks[0][12], record);
    const auto stored = whole().getStoredUploads();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].bank, 0);
    EXPECT_EQ (stored[0].slot, 12);
    EXPECT_EQ (stored[0].record, record);

    // Slot 4 of the other bank shows that the bank is not ignored.
    upload (1, 4, uploadStream (record));
    EXPECT_EQ (whole().state().banks[1][4], record) << "the bank byte addresses the slot";
}

TEST_F (PresetTransferTest, UploadRefusals)
{
    const auto record = DevicePresetRecord::makeStored (1, 60);
    const auto before = whole().state().banks[0][12];

    auto badCrc = uploadStream (record);
    // Flips one bit of a nibble in packet 1. The CRC spans the whole stream, so the refusal comes
    // with the tail.
    badCrc[100] ^= 1;
    EXPECT_EQ (upload (0, 12, badCrc).back(), deviceFrame (storedTailAck, { 0, 12, 0, 25, 0 }));

    // All 25 packets are sent but the tail announces 24, and the refusal echoes that count.
    EXPECT_EQ (upload (0, 12, uploadStream (record), 24).back(),
               deviceFrame (storedTailAck, { 0, 12, 0, 24, 0 }));

    auto shortStream = uploadStream (record);
    // Four nibbles short of 1564. The header is refused for its length, and the data that follows
    // is refused too, as no upload was opened.
    shortStream.resize (1560);
    const auto acks = upload (0, 12, shortStream);
    EXPECT_EQ (acks.front(), deviceFrame (storedHeaderAck, { 0, 12, 0 })) << "only a whole record fits";
    EXPECT_EQ (acks[1], deviceFrame (storedDataAck, { 0, 12, 0, 0, 0 }));

    EXPECT_EQ (only (DeviceCommands::xferHeader (1, 0, 99, 1564, 64)),
               deviceFrame (storedHeaderAck, { 0, 99, 0 }));
    // None of the refused uploads may have touched the slot or been recorded as stored.
    EXPECT_EQ (whole().state().banks[0][12], before);
    EXPECT_TRUE (whole().getStoredUploads().empty());
}

TEST_F (PresetTransferTest, UploadFaults)
{
    const auto record = DevicePresetRecord::makeStored (1, 60);
    const auto stream = uploadStream (record);
    auto& faults = whole().faults();

    faults.add (storedHeaderAck, DeviceFault::refuse, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (only (DeviceCommands::xferHeader (1, 0, 12, 1564, 64)),
                   deviceFrame (storedHeaderAck, { 0, 12, 0 }));

    // Lets packets 0 and 1 pass, then refuses packet 2 once.
    faults.add (storedDataAck, DeviceFault::refuse, 1, 2);
    faults.add (storedTailAck, DeviceFault::silent);
    EXPECT_EQ (only (DeviceCommands::xferHeader (1, 0, 12, 1564, 64)),
               deviceFrame (storedHeaderAck, { 0, 12, 1 }));
    for (int p = 0; p < 25; ++p)
    {
        // The last slice runs from 1536 to 1564, so its end is limited to the stream's length.
        const Bytes packet (stream.begin() + 64 * p, stream.begin() + juce::jmin (1564, 64 * p + 64));
        const auto ack = only (DeviceCommands::xferData (1, 0, 12, p, packet));
        if (p == 2)
        {
            EXPECT_EQ (ack, deviceFrame (storedDataAck, { 0, 12, 0, 2, 0 })) << "packet 2 refused";
            EXPECT_EQ (only (DeviceCommands::xferData (1, 0, 12, p, packet)),
                       deviceFrame (storedDataAck, { 0, 12, 0, 2, 1 }))
                << "and taken when sent again";
        }
    }
    EXPECT_TRUE (repliesTo (DeviceCommands::xferTail (1, 0, 12, 25)).empty())
        << "the tail's acknowledgement is lost";
    EXPECT_EQ (only (DeviceCommands::xferTail (1, 0, 12, 25)),
               deviceFrame (storedTailAck, { 0, 12, 0, 25, 1 }))
        << "a repeated tail gets the same answer";
    // The tail was sent twice, but the record counts as stored once.
    EXPECT_EQ (whole().getStoredUploads().size(), 1u);
    EXPECT_EQ (whole().state().banks[0][12], record);
}

namespace
{
/** Stands for the editor's download: acknowledges each stage from the message loop, as the
    editor does from its command handler. */
class AcknowledgingEditor : public MIDIMessageListener
{
public:
    explicit AcknowledgingEditor (MIDIManager& m)
        : manager (m)
    {
    }

    void messageReceived (const juce::MidiMessage& message) override
    {
        const auto frame = bytesOf (message);
        const auto command = commandOf (frame);
        // The low nibble of a command is its stage and the rest its kind, so masking it off lets
        // each stage of a stored-preset transfer through and ignores other messages.
        if ((command & 0xFFFFFFF0u) != storedRequest)
            return;
        const int bank = frame[13], slot = frame[14];
        // Reads the packet number from its two 7-bit halves. The tail needs no acknowledgement
        // here and is just counted.
        if ((command & 0xF) == XFER_HEADER)
            post (DeviceCommands::xferHeaderAck (1, bank, slot, true));
        else if ((command & 0xF) == XFER_DATA)
            post (DeviceCommands::xferDataAck (1, bank, slot, frame[15] * 128 + frame[16], true));
        else if ((command & 0xF) == XFER_TAIL)
            ++tails;
    }
    void connectEvent (int) override {}

    int tails = 0;

private:
    void post (juce::MidiMessage ack)
    {
        // Sends from a later turn of the message loop, not from inside the receiving callback. The
        // lambda holds its own copy of the message but a bare this, so the editor must outlive the
        // queued calls.
        juce::MessageManager::callAsync ([this, ack] { manager.sendMessage (ack); });
    }

    MIDIManager& manager;
};
} // namespace

TEST_F (PresetTransferTest, ExchangeRunsWholeTransfersThroughTheMessageLoop)
{
    AcknowledgingEditor editor (manager());
    link().addMessageListener (&editor);
    for (int bank = 0; bank < 2; ++bank)
        for (int slot = 0; slot < 99; ++slot)
        {
            manager().sendMessage (DeviceCommands::xferRequest (1, bank, slot));
            // One header, 25 packets and one tail make 27 messages for each preset.
            ASSERT_EQ (exchange(), 26 + 1) << bank << " " << slot;
        }
    EXPECT_EQ (editor.tails, 198);
    EXPECT_EQ (whole().getCompletedDownloads(), 198);
    link().removeMessageListener (&editor);
}

TEST_F (PresetTransferTest, DownloadFaultsThatAddMessages)
{
    auto& state = whole().state();
    // The stray header names the current preset, so its place must differ from the requested 0 and
    // 4 to be recognised.
    state.currentBank = 1;
    state.currentSlot = 3;
    auto& faults = whole().faults();

    faults.add (storedHeader, DeviceFault::strayHeader);
    EXPECT_EQ (repliesTo (DeviceCommands::xferRequest (1, 0, 4)),
               (std::vector<Bytes> { deviceFrame (storedHeader, { 0, 4, 0x0C, 0x1C, 0x00, 0x40 }),
                                     deviceFrame (currentHeader, { 1, 3, 0x0C, 0x1C, 0x00, 0x40 }) }))
        << "a header of the other kind, for the device's current preset";

    // Each rule is used once and in order: the first pass of the loop gets the extra packet before
    // the tail, the second gets it after.
    faults.add (storedTail, DeviceFault::packetPastCount);
    faults.add (storedTail, DeviceFault::packetAfterTail);
    for (const bool before : { true, false })
    {
        only (DeviceCommands::xferRequest (1, 0, 4));
        auto packet = only (DeviceCommands::xferHeaderAck (1, 0, 4, true));
        // Acknowledging 0 to 23 leaves packet 24, the last real one, in packet; its nibbles are
        // compared with the extra one's below.
        for (int n = 0; n < 24; ++n)
            packet = only (DeviceCommands::xferDataAck (1, 0, 4, n, true));
        const auto last = repliesTo (DeviceCommands::xferDataAck (1, 0, 4, 24, true));
        ASSERT_EQ (last.size(), 2u);
        const auto& extra = last[before ? 0 : 1];
        EXPECT_EQ (commandOf (extra), storedData);
        EXPECT_EQ (stageFields (extra, 4), (Bytes { 0, 4, 0, 25 })) << "numbered with the packet count";
        EXPECT_EQ (packetNibbles (extra), packetNibbles (packet)) << "the last packet's nibbles";
        EXPECT_EQ (last[before ? 1 : 0], deviceFrame (storedTail, { 0, 4, 0x00, 0x19 }));
    }

    // The header arrives at once, while a copy is held back until releaseHeld() delivers it.
    faults.add (storedHeader, DeviceFault::repeatedLate);
    const auto header = only (DeviceCommands::xferRequest (1, 0, 4));
    EXPECT_EQ (whole().getHeldCount(), 1);
    EXPECT_EQ (whole().releaseHeld(), 1);
    EXPECT_EQ (delivered(), (std::vector<Bytes> { header })) << "the copy, once released";
}
