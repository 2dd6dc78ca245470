/*
 * Drives single-preset uploads against a simulated device and checks both the frames sent and what
 * the device ends up storing. An upload runs header, numbered data packets, tail, and moves on
 * when the device acknowledges the stage before. The tests bend that path by planting faults on
 * chosen acknowledgements and by calling the timer callback by hand, so no test waits for real
 * time. The outcome is read from the command ids the owner records. Taking the sent frames also
 * empties the list, so a count covers only what went out since the last take.
 */
#include "device/transfers/UploadOnePreset.h"

#include "device/transfers/TransferMessages.h"
#include "foundation/SharedKeys.h"
#include "support/DeviceMessages.h"
#include "support/ExpectedFrames.h"
#include "support/TransferFixture.h"
#include "support/TransferOwners.h"
#include "support/TransferStageCodes.h"

#include <map>

using namespace ExpectedFrames;
using namespace TransferStageCodes;

namespace
{
/** A data frame: bank, slot, packet number in two 7-bit bytes, the nibbles. */
Bytes dataFrame (int bank, int slot, int number, const Bytes& nibbles, size_t from, size_t count)
{
    // The packet number is split into a high and a low 7-bit part: 24 gives 0 and 24, while 200
    // would give 1 and 72.
    auto bytes = frame (writeKind, storedData, { bank, slot, number >> 7, number & 0x7F });
    // The nibbles go in before the frame's last byte, which has to stay last. The range from
    // `from` to `from + count` must lie inside `nibbles`, as nothing here checks it.
    bytes.insert (bytes.end() - 1, nibbles.begin() + (long) from, nibbles.begin() + (long) (from + count));
    return bytes;
}

class UploadTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        // Built after the base set-up and dropped before the base tear-down, so the upload exists
        // only while the fixture is up.
        upload = std::make_unique<UploadOnePreset> (owner);
    }

    void TearDown() override
    {
        upload.reset();
        TransferFixture::TearDown();
    }

    /** The timer's next expiry, and what follows it. */
    void expire()
    {
        upload->timerCallback (UploadOnePreset::timerId);
        exchange();
    }

    // Declared before `upload`, so it outlives the upload that reports to it.
    CommandRecorder owner;
    std::unique_ptr<UploadOnePreset> upload;
};
} // namespace

TEST_F (UploadTest, SendsHeaderPacketsAndTailAndTheDeviceKeepsTheRecord)
{
    model().getPreset (0, 12)->setStringValue (SharedKeys::ppName, "Upload me");
    // Serialized after the name is set, so the expected record contains the new name.
    const auto record = model().serializePreset (12);
    // The numbers below rest on this size: 778 bytes make 1556 nibbles, and 8 CRC nibbles bring
    // the stream to 1564, which is 24 packets of 64 and one of 28.
    ASSERT_EQ (record.size(), 778u);
    const auto stream = DeviceMessages::transferNibbles (record);

    upload->startUploadBank0 (12);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_UPLOAD_OK }));
    const auto sent = takeSent();
    // One header, 25 packets and one tail. This has to be an assertion that stops the test,
    // because the lines below index up to 26.
    ASSERT_EQ (sent.size(), 27u);
    // After bank 0 and slot 12 come two 7-bit pairs: 0x0C 0x1C is 12 * 128 + 28 = 1564 nibbles,
    // and 0x00 0x40 is the packet size of 64.
    EXPECT_EQ (sent[0], frame (writeKind, storedHeader, { 0x00, 0x0C, 0x0C, 0x1C, 0x00, 0x40 }));
    for (int p = 0; p < 25; ++p)
        EXPECT_EQ (sent[(size_t) p + 1], dataFrame (0, 12, p, stream, (size_t) p * 64, p < 24 ? 64 : 28))
            << p;
    // The tail carries the packet count as a 7-bit pair, 0x00 0x19 being 25.
    EXPECT_EQ (sent[26], frame (writeKind, storedTail, { 0x00, 0x0C, 0x00, 0x19 }));

    // The last packet: nibbles 1536 to 1555 of the record and the 8 CRC nibbles.
    EXPECT_EQ (Bytes (sent[25].end() - 9, sent[25].end() - 1), Bytes (stream.begin() + 1556, stream.end()));
    EXPECT_EQ (upload->getNibbles(), stream);
    EXPECT_EQ (upload->getPacketCount(), 25);
    EXPECT_EQ (upload->getTotalNibbles(), 1564);

    const auto stored = whole().getStoredUploads();
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_EQ (stored[0].target, 1);
    EXPECT_EQ (stored[0].bank, 0);
    EXPECT_EQ (stored[0].slot, 12);
    EXPECT_EQ (whole().state().banks[0][12], record);
}

TEST_F (UploadTest, BankByteAddressesTheDeviceOnly)
{
    model().getPreset (0, 4)->setStringValue (SharedKeys::ppName, "From bank 0");
    const auto record = model().serializePreset (4);

    // The preset was edited in the model's bank 0 but is sent to bank 1, so the bank argument
    // changes the address in the frames and the place of storage, not the source of the record.
    upload->startUpload (1, 4);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_UPLOAD_OK }));
    EXPECT_EQ (whole().state().banks[1][4], record);
    EXPECT_EQ (takeSent().front(), frame (writeKind, storedHeader, { 1, 4, 0x0C, 0x1C, 0x00, 0x40 }));
}

TEST_F (UploadTest, RefusedHeaderIsSentAgainThreeTimesThenTheTimerEndsIt)
{
    // Four refusals cover the first header and its three resends. A fifth header would be accepted
    // and the upload would go on.
    whole().faults().add (storedHeaderAck, DeviceFault::refuse, 4);
    upload->startUploadBank0 (3);
    exchange();

    EXPECT_EQ (takeSentWith (storedHeader).size(), 4u) << "the header and three resends";
    EXPECT_TRUE (owner.ids.empty()) << "the fourth refusal posts nothing";
    EXPECT_EQ (whole().faults().applied (storedHeaderAck), 4);

    // The refusals have used up the resends, so this one expiry ends the upload instead of sending
    // the header again.
    expire();
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_TRANSFER_TIMEOUT }));
    EXPECT_TRUE (takeSentWith (storedHeader).empty());
    EXPECT_FALSE (upload->isTimerRunning (UploadOnePreset::timerId));
    EXPECT_TRUE (upload->getNibbles().empty());
}

TEST_F (UploadTest, StaleDataAcknowledgementIsIgnoredAndTheTimerResends)
{
    whole().faults().add (storedDataAck, DeviceFault::silent, 1, 6); // packet 6's acknowledgement is lost
    upload->startUploadBank0 (20);
    exchange();
    // Packets 0 to 5 are acknowledged, which makes six, and packet 6 is out without an answer.
    ASSERT_EQ (upload->getPacketsAcked(), 6);
    takeSent();

    // Acknowledges packet 5 a second time. Were it counted, the total would become 7 and packet 6
    // would be passed over though the device never confirmed it.
    device->send (DeviceMessages::xferDataAck (1, 0, 20, 5, true));
    exchange();
    EXPECT_EQ (upload->getPacketsAcked(), 6);
    EXPECT_TRUE (takeSent().empty());

    upload->timerCallback (UploadOnePreset::timerId);
    // Dispatching alone lets the resend go out and be counted before the later packets follow in
    // the exchange below.
    dispatch();
    const auto resent = takeSentWith (storedData);
    ASSERT_EQ (resent.size(), 1u);
    // Skips the 13 bytes ahead of the payload to read bank 0, slot 20 and packet number 0, 6.
    EXPECT_EQ (Bytes (resent[0].begin() + 13, resent[0].begin() + 17), (Bytes { 0, 20, 0, 6 }));

    exchange();
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_UPLOAD_OK }));
    EXPECT_EQ (whole().state().banks[0][20], model().serializePreset (20));
}

TEST_F (UploadTest, TailAcknowledgementWithAnotherCountFails)
{
    whole().faults().add (storedTailAck, DeviceFault::misnumber);
    upload->startUploadBank0 (7);
    exchange();

    // Unlike a refused header, a wrong tail count is not retried: the failure is reported without
    // any timer expiry.
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_UPLOAD_FAILED }));
    EXPECT_FALSE (upload->isTimerRunning (UploadOnePreset::timerId));

    // A refused tail the same.
    UploadOnePreset again (owner);
    owner.clear();
    whole().faults().add (storedTailAck, DeviceFault::refuse);
    again.startUploadBank0 (7);
    exchange();
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_UPLOAD_FAILED }));
}

TEST_F (UploadTest, UnacknowledgedStageIsSentFourTimesThenTimesOut)
{
    struct Case
    {
        const char* what;
        juce::uint32 lostAck;
        // How many acknowledgements of this kind get through before the loss begins: with 3,
        // packets 0 to 2 are answered and packet 3 is not.
        int after;
        juce::uint32 repeated;
    };
    const Case cases[] = {
        { "header", storedHeaderAck, 0, storedHeader },
        { "packet 3", storedDataAck, 3, storedData },
        { "last packet", storedDataAck, 24, storedData },
        { "tail", storedTailAck, 0, storedTail },
    };
    for (const auto& c : cases)
    {
        whole().faults().clearAll();
        // The fault stays on for good, so the resends go unanswered too and the upload has to run
        // out of tries.
        whole().faults().add (c.lostAck, DeviceFault::silent, FaultPlan::always, c.after);
        owner.clear();
        upload = std::make_unique<UploadOnePreset> (owner);
        upload->startUploadBank0 (30);
        exchange();
        // Drops the frames up to the lost acknowledgement, so the counts below see resends only.
        takeSent();

        for (int expiry = 1; expiry <= 3; ++expiry)
        {
            expire();
            EXPECT_EQ (takeSentWith (c.repeated).size(), 1u) << c.what << " expiry " << expiry;
            EXPECT_TRUE (owner.ids.empty()) << c.what;
        }
        // The fourth expiry finds the three resends spent, so it reports the timeout and sends
        // nothing.
        expire();
        EXPECT_TRUE (takeSent().empty()) << c.what;
        EXPECT_EQ (owner.ids, (std::vector<int> { MSG_TRANSFER_TIMEOUT })) << c.what;
        EXPECT_FALSE (upload->isTimerRunning (UploadOnePreset::timerId)) << c.what;
    }
}

TEST_F (UploadTest, RepeatedTailAcknowledgementReportsOnce)
{
    whole().faults().add (storedTailAck, DeviceFault::duplicate);
    upload->startUploadBank0 (9);
    exchange();
    EXPECT_EQ (whole().faults().applied (storedTailAck), 1);
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_UPLOAD_OK }));

    // Acknowledgements after the end change nothing.
    takeSent();
    device->send (DeviceMessages::xferHeaderAck (1, 0, 9, true));
    // A refusal that comes after success must not add a failure to the result already reported.
    device->send (DeviceMessages::xferTailAck (1, 0, 9, 25, false));
    exchange();
    EXPECT_TRUE (takeSent().empty());
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_UPLOAD_OK }));
}

TEST_F (UploadTest, RefusedWithoutSendingWhileSearchingOrForNoSuchSlot)
{
    upload->startUploadBank0 (99);
    dispatch();
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_UPLOAD_FAILED })) << "bank 0 has slots 0 to 98";
    EXPECT_TRUE (takeSent().empty());
    EXPECT_FALSE (upload->isTimerRunning (UploadOnePreset::timerId));

    // Slot 5 used below is a valid one, so the missing link alone decides that result.
    unplugUntilSearching();
    ASSERT_EQ (state(), LinkState::Searching);
    takeSent();
    owner.clear();

    UploadOnePreset searching (owner);
    searching.startUpload (0, 5);
    dispatch();
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DEVICE_NOT_FOUND }));
    EXPECT_TRUE (takeSent().empty());
    EXPECT_FALSE (searching.isTimerRunning (UploadOnePreset::timerId));
}

TEST_F (UploadTest, AnAcknowledgementMeetingATimerExpirySendsTheNextMessageOnce)
{
    // Timer 8 fires around one acknowledgement: after it came but before the message it calls for
    // went out; before it came, with the resend still to go out; before it came, with the resend out
    // and answered too (the late acknowledgement and the resend's are one answer).
    enum Moment
    {
        afterTheAck,
        beforeTheAckResendPending,
        beforeTheAckResendOut
    };
    struct Stage
    {
        const char* what;
        juce::uint32 ack;
        int after;
        juce::uint32 acknowledged;
    };
    const Stage stages[] = {
        { "header", storedHeaderAck, 0, storedHeader },
        { "packet 5", storedDataAck, 5, storedData },
        { "last packet", storedDataAck, 24, storedData },
        { "tail", storedTailAck, 0, storedTail },
    };
    const char* momentNames[] = { "after the acknowledgement", "before it, resend pending",
                                  "before it, resend out" };
    model().getPreset (0, 40)->setStringValue (SharedKeys::ppName, "Once each");
    const auto record = model().serializePreset (40);

    for (const auto moment : { afterTheAck, beforeTheAckResendPending, beforeTheAckResendOut })
        for (const auto& s : stages)
        {
            SCOPED_TRACE (juce::String (s.what) + ", " + momentNames[moment]);
            whole().faults().clearAll();
            whole().faults().add (s.ack, DeviceFault::late, 1, s.after);
            owner.clear();
            upload = std::make_unique<UploadOnePreset> (owner);
            // The simulated device keeps its list of stored uploads across the twelve runs, so a
            // run is judged by the growth of the list and not by its length.
            const auto storedBefore = whole().getStoredUploads().size();
            takeSent();

            upload->startUploadBank0 (40);
            exchange(); // up to the acknowledgement the device holds
            // Proves that the upload is really stopped at the chosen stage, since otherwise the
            // timer call below would meet no pending acknowledgement.
            ASSERT_EQ (whole().getHeldCount(), 1);
            if (moment == afterTheAck)
            {
                // The acknowledgement reaches the upload here, but the message it calls for is
                // still queued when the timer fires.
                whole().releaseHeld();
                device->pumpReplies();
            }
            upload->timerCallback (UploadOnePreset::timerId);
            if (moment == beforeTheAckResendOut)
                dispatch(); // the device answers the resend at once
            if (moment != afterTheAck)
            {
                whole().releaseHeld();
                device->pumpReplies();
            }
            exchange();

            EXPECT_EQ (owner.ids, (std::vector<int> { MSG_UPLOAD_OK }));
            std::map<juce::uint32, int> sent;
            for (const auto& bytes : takeSent())
                ++sent[commandOf (bytes)];
            // Comparing whole maps also catches frames of an unexpected kind. With the resend
            // pending, the acknowledgement must cancel it, so the counts stay those of an
            // undisturbed upload.
            std::map<juce::uint32, int> expected { { storedHeader, 1 },
                                                   { storedData, 25 },
                                                   { storedTail, 1 } };
            // Only a resend that has already left adds a frame: for packet 5 that makes 26 data
            // frames, while the stage after it is still sent once.
            if (moment == beforeTheAckResendOut)
                ++expected[s.acknowledged];
            EXPECT_EQ (sent, expected);
            // Holds for a repeated tail too: the device receives two tails but stores one upload.
            EXPECT_EQ (whole().getStoredUploads().size(), storedBefore + 1);
            EXPECT_EQ (whole().state().banks[0][40], record);
        }
}

TEST_F (UploadTest, AfterItsResultTheUploadSendsNothingMore)
{
    struct Case
    {
        const char* what;
        int slot;
        int result;
    };
    const Case cases[] = {
        { "confirmed", 11, MSG_UPLOAD_OK },        { "tail refused", 11, MSG_UPLOAD_FAILED },
        { "no such slot", 99, MSG_UPLOAD_FAILED }, { "timed out", 11, MSG_TRANSFER_TIMEOUT },
        { "no device", 11, MSG_DEVICE_NOT_FOUND }, // last: it unplugs the device
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        whole().faults().clearAll();
        owner.clear();
        upload = std::make_unique<UploadOnePreset> (owner);
        // Also set for the slot that does not exist, where it has no effect because that upload
        // never gets as far as a tail.
        if (c.result == MSG_UPLOAD_FAILED)
            whole().faults().add (storedTailAck, DeviceFault::refuse);
        // Packets 0 to 2 are answered and packet 3 never is, so the four expiries below are three
        // resends and the timeout.
        if (c.result == MSG_TRANSFER_TIMEOUT)
            whole().faults().add (storedDataAck, DeviceFault::silent, FaultPlan::always, 3);
        if (c.result == MSG_DEVICE_NOT_FOUND)
            unplugUntilSearching();
        takeSent();

        upload->startUploadBank0 (c.slot);
        exchange();
        if (c.result == MSG_TRANSFER_TIMEOUT)
            for (int expiry = 0; expiry < 4; ++expiry)
                expire();
        ASSERT_EQ (owner.ids, (std::vector<int> { c.result }));
        takeSent();

        // What may still come: acknowledgements of every stage, expiries, sends posted before the end.
        for (const auto& ack : { DeviceMessages::xferHeaderAck (1, 0, c.slot, true),
                                 DeviceMessages::xferDataAck (1, 0, c.slot, 3, true),
                                 DeviceMessages::xferDataAck (1, 0, c.slot, 24, true),
                                 DeviceMessages::xferTailAck (1, 0, c.slot, 25, true) })
            device->send (ack);
        // One expiry more than the four that end a live transfer, so an upload that had started
        // again would show resends or a second result.
        for (int expiry = 0; expiry < 5; ++expiry)
            upload->timerCallback (UploadOnePreset::timerId);
        // Feeds the upload its own command ids directly, as if they had been queued before the
        // end. The loop relies on the send ids and result ids being numbered in this order.
        for (int id = MSG_UPLOAD_SEND_HEADER; id <= MSG_UPLOAD_FAILED; ++id)
            upload->handleCommandMessage (id);
        // Calls the send steps without a message, so they too must check for themselves that a
        // transfer is running.
        upload->sendHeader();
        upload->sendData();
        upload->sendTail();
        exchange();

        EXPECT_TRUE (takeSent().empty());
        EXPECT_EQ (owner.ids, (std::vector<int> { c.result }));
        EXPECT_FALSE (upload->isTimerRunning (UploadOnePreset::timerId));
    }
}
