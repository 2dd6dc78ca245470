/*
 * Checks the download of one preset: a request, a header that is acknowledged, numbered data
 * packets acknowledged one by one, and a tail after which the record's CRC is checked and the
 * record stored. The result reaches the owner as a message, here a CommandRecorder, so it appears
 * once the loop has run. The fixture lets tests run a whole exchange, stop it at a chosen packet
 * or at the tail, or send the device's messages by hand. Repeated, late, misplaced and damaged
 * messages must leave one result and no surplus acknowledgements.
 */
#include "device/transfers/RequstPresetPerPackage.h"

#include "device/transfers/TransferMessages.h"
#include "foundation/SharedKeys.h"
#include "support/DeviceMessages.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/TransferFixture.h"
#include "support/TransferOwners.h"
#include "support/TransferStageCodes.h"
#include "wire/SysExFrame.h"

#include <algorithm>
#include <numeric>

using namespace ExpectedFrames;
using namespace TransferStageCodes;

namespace
{
// Drives the download directly, without a sync around it, so that its own answers and results can
// be seen. The owner only records and does not react.
class PresetDownloadTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        download = std::make_unique<RequstPresetPerPackage> (owner);
    }

    // The download is destroyed before the base fixture is torn down, so it no longer exists while
    // the simulated device is taken away.
    void TearDown() override
    {
        download.reset();
        TransferFixture::TearDown();
    }

    /** Hands a message of the device to the editor now and runs the message loop. */
    void deliver (const juce::MidiMessage& message)
    {
        device->send (message);
        dispatch();
    }

    /** A fresh download object, with no fault planned and nothing recorded yet. */
    void startAfresh()
    {
        // Results the old download has posted are dispatched before the recorder is cleared; the
        // other way round they would be recorded as results of the next case.
        dispatch();
        whole().faults().clearAll();
        takeSent();
        owner.clear();
        // The new object is made before the assignment destroys the old one, so for a moment both
        // exist.
        download = std::make_unique<RequstPresetPerPackage> (owner);
    }

    /** Delivers and dispatches until the device has sent its tail, which then waits in its queue. */
    void runUntilTheDeviceSendsItsTail()
    {
        // The count goes up when the device sends its tail, not when the editor takes it. The loop
        // gives up after 1000 rounds without failing, and the caller's check for one waiting reply
        // catches that.
        const int before = whole().getCompletedDownloads();
        for (int round = 0; round < 1000 && whole().getCompletedDownloads() == before; ++round)
        {
            device->pumpReplies();
            dispatch();
        }
    }

    void runUntilPacketsTaken (int count)
    {
        // Returns with at least `count` packets taken, or after 1000 rounds. Six packets mean that
        // numbers 0 to 5 have been accepted.
        for (int round = 0; round < 1000 && download->getPacketsReceived() < count; ++round)
        {
            device->pumpReplies();
            dispatch();
        }
    }

    void fireTimer (int times)
    {
        for (int i = 0; i < times; ++i)
        {
            // The dispatch after each expiry delivers a time-out at once, so further expiries meet
            // a download that has ended. With 0 times nothing happens, which the cases without a
            // time-out rely on.
            download->timerCallback (RequstPresetPerPackage::timerId);
            dispatch();
        }
    }

    /** The packet numbers of the data acknowledgements among the frames, in order. */
    static std::vector<int> acknowledgedPackets (const std::vector<Bytes>& sent, juce::uint32 ackCode)
    {
        std::vector<int> numbers;
        // The payload starts at byte 13 with bank and slot, then comes the packet number in two
        // seven-bit parts. Bytes 1 and 1 give 1 * 128 + 1 = 129. The size test keeps shorter
        // frames from being read past their end.
        for (const auto& bytes : sent)
            if (commandOf (bytes) == ackCode && bytes.size() > 17)
                numbers.push_back (bytes[15] * 128 + bytes[16]);
        return numbers;
    }

    static int countWith (const std::vector<Bytes>& sent, juce::uint32 command)
    {
        return (int) std::count_if (sent.begin(), sent.end(),
                                    [command] (const Bytes& bytes) { return commandOf (bytes) == command; });
    }

    // Gives the numbers from 0 to count - 1, so 25 stands for packets 0 to 24.
    static std::vector<int> packetsUpTo (int count)
    {
        std::vector<int> numbers ((size_t) count);
        std::iota (numbers.begin(), numbers.end(), 0);
        return numbers;
    }

    // Declared before the download, which refers to it, so it is still there when the download is
    // destroyed.
    CommandRecorder owner;
    std::unique_ptr<RequstPresetPerPackage> download;
};
} // namespace

// The plain course of a stored preset. 1564 nibbles in packets of 64 make 24 full packets and one
// of 28, so 25 data acknowledgements follow the request and the header acknowledgement.
TEST_F (PresetDownloadTest, StoredPresetIsAcknowledgedStageByStageAndStored)
{
    download->request (1, 7, 0);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    EXPECT_EQ (recordOf (*model().getPreset (1, 7)), whole().state().banks[1][7]);
    EXPECT_FALSE (model().getPreset (1, 7)->modified);

    const auto sent = takeSent();
    ASSERT_EQ (sent.size(), 27u) << "request, header acknowledgement, 25 data acknowledgements";
    EXPECT_EQ (sent[0], frame (requestKind, storedRequest, { 1, 7 }));
    EXPECT_EQ (sent[1], frame (writeKind, storedHeaderAck, { 1, 7, 1 }));
    // The final 1 in an acknowledgement accepts the message; a refused header gets 0 there
    // instead. Packet numbers below 128 leave the high byte at 0.
    for (int n = 0; n < 25; ++n)
        EXPECT_EQ (sent[(size_t) n + 2], frame (writeKind, storedDataAck, { 1, 7, 0, n, 1 })) << n;

    EXPECT_EQ (download->getTotalNibbles(), 1564);
    EXPECT_EQ (download->getPacketSize(), 64);
    EXPECT_EQ (download->getPacketCount(), 25);
    EXPECT_EQ (download->getNibbles().size(), 1564u);
    // The stage is back at 2, the same value that a refused header and a time-out leave behind.
    EXPECT_EQ (download->getStage(), 2);
}

// The record decides where it is stored, not the place that was asked for: a request for bank 1
// slot 7 fills bank 0 slot 3 here and leaves bank 1 slot 7 as it was.
TEST_F (PresetDownloadTest, RecordGoesToThePlaceOfItsOwnPatchNumber)
{
    // Bank 1 slot 7 of the device holds a record numbered as bank 0 slot 3.
    auto record = DevicePresetRecord::makeStored (0, 3);
    DevicePresetRecord::writeText (record, DevicePresetRecord::nameOffset, 12, "Moved");
    whole().state().banks[1][7] = record;
    const auto bank1Before = recordOf (*model().getPreset (1, 7));

    download->request (1, 7, 0);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    EXPECT_EQ (model().getPreset (0, 3)->getStringValue (SharedKeys::ppName), "Moved");
    EXPECT_EQ (recordOf (*model().getPreset (0, 3)), record);
    EXPECT_EQ (recordOf (*model().getPreset (1, 7)), bank1Before);
}

// The request for the current preset carries 0 and 0 as its place. The download learns the real
// place from the header and must use it in its acknowledgements.
TEST_F (PresetDownloadTest, CurrentPresetIsAddressedByItsHeaderAndBecomesTheCurrentPreset)
{
    auto& state = whole().state();
    state.currentBank = 1;
    state.currentSlot = 3;
    state.currentPreset = state.banks[1][3];
    DevicePresetRecord::writeText (state.currentPreset, DevicePresetRecord::nameOffset, 12, "Edited");
    // Set by hand because no sync runs here to bring the device's edited word into the model. The
    // stored current preset is expected to take its modified flag from it.
    model().deviceModified = 1;

    download->request (0, 0, 1);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    auto& current = *model().getCurrentPreset();
    EXPECT_EQ (recordOf (current), state.currentPreset);
    EXPECT_TRUE (current.modified) << "the device's edited word";
    EXPECT_EQ (model().globalParam.getIntValue (SharedKeys::gBank), 1);
    EXPECT_EQ (model().globalParam.getIntValue (SharedKeys::gPatch), 3);

    const auto sent = takeSent();
    ASSERT_EQ (sent.size(), 27u);
    EXPECT_EQ (sent[0], frame (requestKind, currentRequest, { 0, 0 }));
    EXPECT_EQ (sent[1], frame (writeKind, currentHeaderAck, { 1, 3, 1 })) << "the place the header named";
    // Frame 26 is the last: after the request and the header acknowledgement, packet 24 stands at
    // 2 + 24.
    EXPECT_EQ (sent[26], frame (writeKind, currentDataAck, { 1, 3, 0, 24, 1 }));
}

// A packet size of 8 gives 1564 / 8 = 195.5, so 196 packets, enough to pass 127. Number 129 must
// go out as 1 and 1, because a MIDI data byte holds seven bits.
TEST_F (PresetDownloadTest, DataAcknowledgementsCountPacketsInTwoSevenBitBytes)
{
    whole().setDownloadPacketSize (8); // 196 packets
    download->request (0, 40, 0);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    EXPECT_EQ (download->getPacketCount(), 196);
    const auto acks = takeSentWith (storedDataAck);
    ASSERT_EQ (acks.size(), 196u);
    EXPECT_EQ (acks[0], frame (writeKind, storedDataAck, { 0, 40, 0x00, 0x00, 1 }));
    EXPECT_EQ (acks[129], frame (writeKind, storedDataAck, { 0, 40, 0x01, 0x01, 1 }))
        << "after the 130th packet";
    EXPECT_EQ (recordOf (*model().getPreset (0, 40)), whole().state().banks[0][40]);
}

// A header for the wrong place is not acknowledged as the right one. The download repeats its own
// request and finishes, and the owner sees nothing but the final result.
TEST_F (PresetDownloadTest, HeaderForAnotherPlaceAsksAgain)
{
    whole().faults().add (storedHeader, DeviceFault::misaddress);
    download->request (1, 7, 0);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    const auto requests = takeSentWith (storedRequest);
    EXPECT_EQ (requests, (std::vector<Bytes> (2, frame (requestKind, storedRequest, { 1, 7 }))));
}

// Packets 0 and 1 are taken, then the device sends packet 2 under the number 3. It is dropped
// without an acknowledgement, which makes the device send it again, this time with the right
// number.
TEST_F (PresetDownloadTest, OutOfOrderPacketIsDroppedAndItsRepetitionTaken)
{
    whole().faults().add (storedData, DeviceFault::misnumber, 1, 2); // packet 2 numbered 3
    download->request (0, 5, 0);
    exchange();

    EXPECT_TRUE (owner.ids.empty());
    // No result and two packets: the download is still waiting, not failed. Acknowledging the
    // wrong number would have made the device go on and left a gap in the record.
    EXPECT_EQ (download->getPacketsReceived(), 2);
    EXPECT_EQ (takeSentWith (storedDataAck).size(), 2u) << "no acknowledgement for it";

    ASSERT_TRUE (whole().repeatUnacknowledged());
    exchange();
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    EXPECT_EQ (recordOf (*model().getPreset (0, 5)), whole().state().banks[0][5]);
}

// The second copy of the tail arrives before or after the result has been handled, and in either
// case must not lead to a second report.
TEST_F (PresetDownloadTest, RepeatedTailReportsOnce)
{
    whole().faults().add (storedTail, DeviceFault::duplicate);
    download->request (0, 8, 0);
    exchange();
    EXPECT_EQ (whole().faults().applied (storedTail), 1);
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE })) << "one preset, one result";
}

TEST_F (PresetDownloadTest, HeaderArrivingBehindAGoodTailDoesNotUndoTheDownload)
{
    // A late copy of the header, handled before the message loop has taken the good tail's result,
    // starts the transfer afresh: the record that was checked is still the one stored.
    whole().faults().add (0x13010005, DeviceFault::late);
    download->request (0, 5, 0);
    exchange();
    ASSERT_EQ (whole().releaseHeld(), 1);
    ASSERT_EQ (device->pumpReplies(), 1);
    // No dispatch may come between the pump and this header. The good tail's result would then
    // already be handled, and the order under test would be lost.
    device->send (DeviceMessages::xferHeader (1, 0, 5, 1564, 64));
    dispatch();
    dispatch();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    EXPECT_EQ (recordOf (*model().getPreset (0, 5)), whole().state().banks[0][5]);
}

// The failure is reported while the received nibbles stay readable and the model keeps its old
// preset. The owner decides whether to ask again.
TEST_F (PresetDownloadTest, TailWithAWrongCrcKeepsTheNibblesAndStoresNothing)
{
    const auto before = recordOf (*model().getPreset (1, 20));
    whole().faults().add (storedData, DeviceFault::corruptCrc);
    download->request (1, 20, 0);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_FAILED }));
    EXPECT_EQ (download->getNibbles().size(), 1564u);
    EXPECT_EQ (download->getSilentTicks(), 1) << "a failed tail counts as a silent tick";
    EXPECT_EQ (recordOf (*model().getPreset (1, 20)), before);
}

// No packet count can be worked out from a packet size of 0. The header is answered with a 0 in
// place of the accepting 1, the counts stay at 0 and no result is posted.
TEST_F (PresetDownloadTest, HeaderWithPacketSizeZeroIsRefused)
{
    device->setSilent (storedRequest, true);
    download->request (1, 7, 0);
    deliver (DeviceMessages::xferHeader (1, 1, 7, 1564, 0));

    EXPECT_EQ (takeSentWith (storedHeaderAck),
               (std::vector<Bytes> { frame (writeKind, storedHeaderAck, { 1, 7, 0 }) }));
    EXPECT_EQ (download->getStage(), 2);
    EXPECT_EQ (download->getPacketCount(), 0);
    EXPECT_EQ (download->getPacketSize(), 0);

    // The device's current preset gets the same answer at the place it names.
    download.reset();
    device->setSilent (currentRequest, true);
    RequstPresetPerPackage current (owner);
    current.request (0, 0, 1);
    deliver (DeviceMessages::xferHeader (2, 1, 4, 1564, 0));
    EXPECT_EQ (takeSentWith (currentHeaderAck),
               (std::vector<Bytes> { frame (writeKind, currentHeaderAck, { 1, 4, 0 }) }));
    EXPECT_EQ (current.getPacketCount(), 0);
    EXPECT_TRUE (owner.ids.empty());
}

// A correct CRC alone is not enough to store a record; the transfer must also have the length of
// one. The failure is reported, and calling storePreset directly changes nothing either.
TEST_F (PresetDownloadTest, ShortTransferWithAValidCrcIsNotStored)
{
    const auto before = recordOf (*model().getPreset (0, 0));
    device->setSilent (storedRequest, true);
    download->request (0, 0, 0);

    Bytes stream (16, 0);
    // The CRC is worked out over the 16 nibbles before its own 8 are appended, so the stream grows
    // to 24. That fits one packet of 64, which is why the tail announces 1.
    appendCrcNibbles (stream, calcCrc32 (stream, stream.size()));
    deliver (DeviceMessages::xferHeader (1, 0, 0, (int) stream.size(), 64));
    deliver (DeviceMessages::xferData (1, 0, 0, 0, stream));
    deliver (DeviceMessages::xferTail (1, 0, 0, 1));

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_FAILED }));
    EXPECT_TRUE (download->checkCrc()) << "the CRC itself is right";
    download->storePreset();
    EXPECT_EQ (recordOf (*model().getPreset (0, 0)), before);
}

// Three silent ticks are only counted. The fourth posts the time-out, stops the timer and puts
// place, counts and ticks back to their starting values.
TEST_F (PresetDownloadTest, FourthSilentSecondEndsTheWait)
{
    device->setSilent (storedRequest, true);
    download->request (1, 2, 0);
    dispatch();

    for (int tick = 1; tick <= 3; ++tick)
    {
        download->timerCallback (RequstPresetPerPackage::timerId);
        EXPECT_EQ (download->getSilentTicks(), tick);
    }
    // A tick of a different timer must not bring the end closer.
    download->timerCallback (RequstPresetPerPackage::timerId - 1);
    EXPECT_EQ (download->getSilentTicks(), 3) << "other timers are not counted";
    dispatch();
    EXPECT_TRUE (owner.ids.empty());

    download->timerCallback (RequstPresetPerPackage::timerId);
    dispatch();
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_TRANSFER_TIMEOUT }));
    EXPECT_FALSE (download->isTimerRunning (RequstPresetPerPackage::timerId));
    EXPECT_EQ (download->getStage(), 2);
    EXPECT_EQ (download->getCurrent(), 0);
    EXPECT_EQ (download->getBank(), 0);
    EXPECT_EQ (download->getSlot(), 0);
    EXPECT_EQ (download->getPacketCount(), 0);
    EXPECT_EQ (download->getTotalNibbles(), 0);
    EXPECT_EQ (download->getPacketsReceived(), 0);
    EXPECT_EQ (download->getSilentTicks(), 0);
}

// A header or packet that is accepted starts the count of silent ticks again, so a slow transfer
// that still moves is not given up. Packet 5 arrives where 1 is expected and is not counted as
// progress.
TEST_F (PresetDownloadTest, AcceptedPacketsResetTheSilentTicks)
{
    device->setSilent (storedRequest, true);
    download->request (0, 9, 0);
    download->timerCallback (RequstPresetPerPackage::timerId);
    download->timerCallback (RequstPresetPerPackage::timerId);
    deliver (DeviceMessages::xferHeader (1, 0, 9, 1564, 64));
    EXPECT_EQ (download->getSilentTicks(), 0);
    download->timerCallback (RequstPresetPerPackage::timerId);
    deliver (DeviceMessages::xferData (1, 0, 9, 0, Bytes (64, 1)));
    EXPECT_EQ (download->getSilentTicks(), 0);
    deliver (DeviceMessages::xferData (1, 0, 9, 5, Bytes (64, 1)));
    EXPECT_EQ (download->getPacketsReceived(), 1) << "packet 5 is not the next one";
}

// Each message is cut to every length from 2 bytes up to one less than its full size. None of them
// may start the transfer, store a nibble or report a result.
TEST_F (PresetDownloadTest, CutMessagesAreReadWithinTheirBytes)
{
    device->setSilent (storedRequest, true);
    download->request (0, 9, 0);
    // Inside this test the array hides the fixture's whole() method, so the simulated device
    // cannot be reached by that name here.
    const juce::MidiMessage whole[] = { DeviceMessages::xferHeader (1, 0, 9, 1564, 64),
                                        DeviceMessages::xferData (1, 0, 9, 0, Bytes (64, 1)),
                                        DeviceMessages::xferTail (1, 0, 9, 25) };
    for (const auto& message : whole)
        for (int length = 2; length < message.getRawDataSize(); ++length)
            deliver (DeviceMessages::truncated (message, length));

    EXPECT_EQ (download->getStage(), 2);
    EXPECT_EQ (download->getPacketCount(), 0);
    EXPECT_TRUE (download->getNibbles().empty());
    EXPECT_TRUE (owner.ids.empty());
}

TEST_F (PresetDownloadTest, PacketDeliveredTwiceBeforeTheLoopRunsIsStoredAndAcknowledgedOnce)
{
    // The first, a middle and the last packet of 25. A second copy of packet 24 comes when the
    // announced count is already full.
    for (const int packet : { 0, 12, 24 })
    {
        SCOPED_TRACE (packet);
        startAfresh();
        // The last argument lets that many data packets pass, so the fault strikes the packet with
        // exactly this number. The slot moves along with it, which gives each case its own preset
        // to compare.
        whole().faults().add (storedData, DeviceFault::duplicate, 1, packet);
        download->request (0, 10 + packet, 0);
        exchange();

        EXPECT_EQ (whole().faults().applied (storedData), 1);
        EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
        EXPECT_EQ (download->getNibbles().size(), 1564u);
        EXPECT_EQ (recordOf (*model().getPreset (0, 10 + packet)),
                   whole().state().banks[0][(size_t) (10 + packet)]);
        EXPECT_EQ (acknowledgedPackets (takeSent(), storedDataAck), packetsUpTo (25))
            << "each packet acknowledged once, none the device did not send";
    }
}

// The device is made deaf to one kind of acknowledgement and so repeats its last message. The
// repeat has to be acknowledged again, or both sides would wait for each other, but its contents
// must not be added a second time.
TEST_F (PresetDownloadTest, RepeatOfAStageWhoseAcknowledgementWasLostIsAcknowledgedAgain)
{
    struct Case
    {
        juce::uint32 lostAck;
        int headerAcks;
        std::vector<int> dataAcks;
    };
    auto again = packetsUpTo (25);
    // Expected numbers when the first data acknowledgement is lost: 0, 0, 1 and so on up to 24. If
    // the header's was lost, the header is acknowledged twice and each packet once.
    again.insert (again.begin(), 0);
    const Case cases[] = { { storedHeaderAck, 2, packetsUpTo (25) }, { storedDataAck, 1, again } };

    int slot = 50;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lostAck);
        startAfresh();
        ++slot;
        device->setSilent (c.lostAck, true);
        download->request (1, slot, 0);
        exchange();
        // The device listens again before it repeats, so the second acknowledgement gets through
        // and the transfer can finish.
        device->setSilent (c.lostAck, false);
        EXPECT_TRUE (owner.ids.empty());
        ASSERT_TRUE (whole().repeatUnacknowledged()) << "the device repeats what it sent last";
        exchange();

        EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
        EXPECT_EQ (download->getNibbles().size(), 1564u) << "the repeat is not stored twice";
        EXPECT_EQ (recordOf (*model().getPreset (1, slot)), whole().state().banks[1][(size_t) slot]);
        const auto sent = takeSent();
        EXPECT_EQ (countWith (sent, storedHeaderAck), c.headerAcks);
        EXPECT_EQ (acknowledgedPackets (sent, storedDataAck), c.dataAcks);
    }
}

// With 25 packets announced, the numbers run from 0 to 24. A packet 25, or one that follows the
// tail, is neither stored nor acknowledged, and the 27 frames of a normal download stay 27.
TEST_F (PresetDownloadTest, PacketPastTheAnnouncedCountOrAfterTheTailIsIgnored)
{
    int slot = 60;
    for (const auto fault : { DeviceFault::packetPastCount, DeviceFault::packetAfterTail })
    {
        SCOPED_TRACE ((int) fault);
        startAfresh();
        ++slot;
        whole().faults().add (storedTail, fault);
        download->request (0, slot, 0);
        exchange();

        EXPECT_EQ (whole().faults().applied (storedTail), 1);
        EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
        EXPECT_EQ (recordOf (*model().getPreset (0, slot)), whole().state().banks[0][(size_t) slot]);
        const auto sent = takeSent();
        EXPECT_EQ (sent.size(), 27u) << "request, header acknowledgement, 25 data acknowledgements";
        EXPECT_EQ (acknowledgedPackets (sent, storedDataAck), packetsUpTo (25)) << "no packet 25";
    }
}

TEST_F (PresetDownloadTest, HeaderOfTheOtherDownloadKindIsIgnored)
{
    // `carrier` is the message the stray header follows and `after` the number of such messages
    // let through first, so 3 puts it behind packet 3.
    struct Case
    {
        const char* what;
        int current; // 1: the device's current preset, which lives at bank 1 slot 3
        juce::uint32 carrier;
        int after;
    };
    const Case cases[] = {
        { "a current-preset header behind the stored one", 0, storedHeader, 0 },
        { "a current-preset header behind stored packet 3", 0, storedData, 3 },
        { "a stored-preset header behind the current one", 1, currentHeader, 0 },
        { "a stored-preset header behind current packet 3", 1, currentData, 3 },
    };

    auto& state = whole().state();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The stored cases ask for bank 0 slot 70 while the device's current preset is at bank 0
        // slot 0. The two kinds of header thus name different places, and a mix-up would show in
        // the acknowledgements.
        const int bank = c.current == 1 ? 1 : 0;
        const int slot = c.current == 1 ? 3 : 70;
        state.currentBank = c.current == 1 ? 1 : 0;
        state.currentSlot = c.current == 1 ? 3 : 0;
        state.currentPreset = state.banks[(size_t) state.currentBank][(size_t) state.currentSlot];
        DevicePresetRecord::writeText (state.currentPreset, DevicePresetRecord::nameOffset, 12, "Live");

        startAfresh();
        whole().faults().add (c.carrier, DeviceFault::strayHeader, 1, c.after);
        download->request (c.current == 1 ? 0 : bank, c.current == 1 ? 0 : slot, c.current);
        exchange();

        EXPECT_EQ (whole().faults().applied (c.carrier), 1);
        EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
        if (c.current == 1)
            EXPECT_EQ (recordOf (*model().getCurrentPreset()), state.currentPreset);
        else
            EXPECT_EQ (recordOf (*model().getPreset (bank, slot)), state.banks[(size_t) bank][(size_t) slot]);

        const auto sent = takeSent();
        ASSERT_EQ (sent.size(), 27u) << "request, header acknowledgement, 25 data acknowledgements";
        const auto family = c.current == 1 ? currentRequest : storedRequest;
        // Skips the request, which for the current preset names 0 and 0. The acknowledgements
        // share the code of their request except for its lowest four bits, and carry bank and slot
        // in bytes 13 and 14.
        for (size_t i = 1; i < sent.size(); ++i)
        {
            EXPECT_EQ (commandOf (sent[i]) & 0xFFFFFFF0u, family) << i;
            EXPECT_EQ (Bytes (sent[i].begin() + 13, sent[i].begin() + 15),
                       (Bytes { (juce::uint8) bank, (juce::uint8) slot }))
                << "frame " << i << " for the place asked for";
        }
        EXPECT_EQ (acknowledgedPackets (sent, c.current == 1 ? currentDataAck : storedDataAck),
                   packetsUpTo (25));
    }
}

TEST_F (PresetDownloadTest, LateCopiesOfTheHeaderAndTailAreIgnored)
{
    struct Case
    {
        const char* what;
        int current;
        bool behindTheTail; // the copies come right behind the good tail, before its result is handled
    };
    const Case cases[] = {
        { "stored, header copy after packet 5", 0, false },
        { "current, header copy after packet 5", 1, false },
        { "stored, header and tail copies behind the good tail", 0, true },
        { "current, header and tail copies behind the good tail", 1, true },
    };

    auto& state = whole().state();
    state.currentBank = 1;
    state.currentSlot = 8;
    state.currentPreset = state.banks[1][8];
    DevicePresetRecord::writeText (state.currentPreset, DevicePresetRecord::nameOffset, 12, "Live");
    int slot = 80;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ++slot;
        startAfresh();
        whole().faults().add (c.current == 1 ? currentHeader : storedHeader, DeviceFault::repeatedLate);
        if (c.behindTheTail)
            whole().faults().add (c.current == 1 ? currentTail : storedTail, DeviceFault::repeatedLate);
        download->request (c.current == 1 ? 0 : 1, c.current == 1 ? 0 : slot, c.current);
        if (c.behindTheTail)
        {
            // The pump takes the tail but not the loop's turn, so the result is still queued when
            // the two held copies are released. A dispatch here would turn this into the case of
            // copies after a handled result.
            runUntilTheDeviceSendsItsTail();
            ASSERT_EQ (device->pumpReplies(), 1) << "the good tail, its result not yet handled";
            ASSERT_EQ (whole().releaseHeld(), 2);
        }
        else
        {
            // Six packets are in when the header's copy arrives. Taking it as a new start would
            // throw them away and repeat their acknowledgements.
            runUntilPacketsTaken (6);
            ASSERT_EQ (whole().releaseHeld(), 1);
        }
        exchange();

        EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE })) << "one download, one result";
        if (c.current == 1)
            EXPECT_EQ (recordOf (*model().getCurrentPreset()), state.currentPreset);
        else
            EXPECT_EQ (recordOf (*model().getPreset (1, slot)), state.banks[1][(size_t) slot]);
        const auto sent = takeSent();
        EXPECT_EQ (sent.size(), 27u) << "nothing but the request and one acknowledgement per stage";
        EXPECT_EQ (countWith (sent, c.current == 1 ? currentHeaderAck : storedHeaderAck), 1);
        EXPECT_EQ (acknowledgedPackets (sent, c.current == 1 ? currentDataAck : storedDataAck),
                   packetsUpTo (25));
    }
}

// A valid transfer still has to be reported as failed if its record cannot be placed. Reporting
// success would let the owner go on with a preset that the model does not hold.
TEST_F (PresetDownloadTest, CheckedRecordThatCannotBeStoredIsReportedAsFailed)
{
    // A record whose own patch number names no place: its CRC checks, but no slot can take it.
    auto& state = whole().state();
    auto stray = state.banks[1][7];
    DevicePresetRecord::write16 (stray, 0, 500);
    state.banks[1][7] = stray;
    state.currentPreset = stray;
    const auto storedBefore = recordOf (*model().getPreset (1, 7));
    const auto currentBefore = recordOf (*model().getCurrentPreset());

    // Runs the same record as a stored and as the current preset; neither way may touch the model.
    for (const int current : { 0, 1 })
    {
        SCOPED_TRACE (current);
        startAfresh();
        download->request (1, 7, current);
        exchange();

        EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_FAILED }))
            << "no success without a stored record";
        EXPECT_EQ (recordOf (*model().getPreset (1, 7)), storedBefore);
        EXPECT_EQ (recordOf (*model().getCurrentPreset()), currentBefore);
    }
}

// Brings a download to its three ends and then lets late copies, a repeat by the device and more
// timer ticks arrive. The device must hear nothing new and the owner must get no second result.
TEST_F (PresetDownloadTest, NothingIsSentAfterAnEnd)
{
    struct Case
    {
        const char* what;
        DeviceFault dataFault;
        int faultAfter;
        int silentTicksToEnd;
        int result;
    };
    // For the time-out, the device goes silent after five data packets and four silent ticks
    // follow. The other two cases end through their tail and need no tick.
    const Case cases[] = {
        { "done", DeviceFault::none, 0, 0, MSG_DOWNLOAD_DONE },
        { "bad tail", DeviceFault::corruptCrc, 0, 0, MSG_DOWNLOAD_FAILED },
        { "time-out", DeviceFault::silent, 5, 4, MSG_TRANSFER_TIMEOUT },
    };

    int slot = 90;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startAfresh();
        ++slot;
        auto& faults = whole().faults();
        // Copies of the header, of a packet and of the tail wait to arrive after the end.
        faults.add (storedHeader, DeviceFault::repeatedLate);
        faults.add (storedData, DeviceFault::repeatedLate, 1, 2);
        faults.add (storedTail, DeviceFault::repeatedLate);
        if (c.dataFault != DeviceFault::none)
            faults.add (storedData, c.dataFault, 1, c.faultAfter);
        download->request (1, slot, 0);
        exchange();
        fireTimer (c.silentTicksToEnd);
        ASSERT_EQ (owner.ids, (std::vector<int> { c.result }));
        EXPECT_FALSE (download->isRunning());
        EXPECT_EQ (download->getResult(), c.result);
        // The size is remembered instead of clearing the sent frames, since it is a total that
        // just has to stay the same.
        const auto sentAtTheEnd = device->getReceived().size();

        whole().releaseHeld();
        whole().repeatUnacknowledged();
        exchange();
        // Four ticks would be enough to end a waiting download, so one that still counted them
        // would post a time-out here.
        fireTimer (4);
        exchange();

        EXPECT_EQ (device->getReceived().size(), sentAtTheEnd) << "the device receives nothing more";
        EXPECT_EQ (owner.ids, (std::vector<int> { c.result })) << "one result";
        EXPECT_FALSE (download->isTimerRunning (RequstPresetPerPackage::timerId));
    }
}
