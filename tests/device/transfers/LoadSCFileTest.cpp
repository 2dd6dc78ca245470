/*
 * Runs clone uploads against a simulated device and checks the packets sent, the messages the
 * owner receives and the clone slot the device ends up holding. The engine keeps one packet out at
 * a time: an acknowledgement moves it to the next index, a rejection or time-out resends the
 * current one, and anything that names the wrong packet ends the transfer. Most tests plan faults
 * through runWith, then step time by hand with expire. Sent packets and owner messages pile up in
 * the fixture until they are taken or cleared, so the order of those calls decides what an
 * expectation sees.
 */
#include "device/transfers/LoadSCFile.h"

#include "controls/ModalSeam.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/Trace.h"
#include "import/capture/CloneUploadForm.h"
#include "model/DataManager.h"
#include "support/CloneRecords.h"
#include "support/DeviceMessages.h"
#include "support/ExpectedFrames.h"
#include "support/MessageBytes.h"
#include "support/MessageLoop.h"
#include "support/TransferFixture.h"
#include "support/TransferOwners.h"
#include "wire/SysExFrame.h"

#include <algorithm>

using namespace ExpectedFrames;

namespace
{
// Goes over the wire as the four bytes 12 00 10 13, high byte first. Each is below 0x80, as SysEx
// data bytes must be.
constexpr juce::uint32 cloneData = 0x12001013;
// The image is 32 name bytes plus 8192 form bytes, 8224 in all, or 16448 nibbles. At 28 nibbles a
// packet that fills 587 packets and leaves 12 nibbles over, hence one more.
constexpr int packetCount = 588;
constexpr int lastPacket = packetCount - 1;
// Long enough that only the expiries a test fires count.
constexpr int testTimeOutMs = 600000;

// Different seeds stand for different captures. The result is kept in a variable because jassert
// drops out of release builds; the form must still be made there, and ignoreUnused stops the
// warning about the unread flag.
Bytes formOf (int seed)
{
    Bytes form;
    const bool made = CloneUploadForm::makeCloneUploadForm (form, CloneRecords::sealed (seed));
    jassert (made);
    juce::ignoreUnused (made);
    return form;
}

// Holds the F0 as well, so a body starts at the command and ends with F7. Keeping the two apart
// lets packet0Body serve both the full form and the headerless one.
const Bytes deviceHeader { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x12 };

// Packet 0 of "Tweed Lead" for clone slot 2: the name field's first 14 bytes as nibbles.
const Bytes packet0Body { 0x12, 0x00, 0x10, 0x13, 0x02, 0x00, 0x00,                   // command, slot, index
                          0x05, 0x04, 0x07, 0x07, 0x06, 0x05, 0x06, 0x05, 0x06, 0x04, // "Tweed"
                          0x02, 0x00, 0x04, 0x0C, 0x06, 0x05, 0x06, 0x01, 0x06, 0x04, // " Lead"
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // four zero bytes
                          0x06, 0x05,                                                 // sum 101
                          0xF7 };

// Packet 2: the name field's last 4 bytes, then the form's tag, size 4744 and CRC 0, whatever
// the capture.
const Bytes packet2 { 0xF0, 0x21, 0x25, 0x7F, 0x56, 0x5A, 0x4C, 0x32, 0x12, // header
                      0x12, 0x00, 0x10, 0x13, 0x02, 0x00, 0x02,             // command, slot, 2
                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,       // name bytes 28 to 31
                      0x05, 0x06, 0x05, 0x04, 0x05, 0x03, 0x04, 0x09,       // "VTSI"
                      0x08, 0x08, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00,       // 4744
                      0x00, 0x00, 0x00, 0x00,                               // CRC 0
                      0x03, 0x0C,                                           // sum 60
                      0xF7 };

// Packet 587: 12 zero nibbles (the buffer's end) and sixteen 0x0F, whose sum is 240.
const Bytes packet587 { 0xF0, 0x21, 0x25, 0x7F, 0x56, 0x5A, 0x4C, 0x32, 0x12, // header
                        0x12, 0x00, 0x10, 0x13, 0x02, 0x04, 0x4B,             // command, slot, 587
                        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x00, 0x00, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,
                        0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x00, // sum 240
                        0xF7 };

// Copies the header first, so the shared constant stays unchanged for the next caller.
Bytes withHeader (const Bytes& body)
{
    Bytes bytes (deviceHeader);
    bytes.insert (bytes.end(), body.begin(), body.end());
    return bytes;
}

/** Slot and index of a packet sent (full form). */
std::pair<int, int> placeOf (const Bytes& packet)
{
    // The slot sits at 13, after 9 header bytes and 4 command bytes. The index is two 7-bit bytes,
    // high first: 04 4B is 4 * 128 + 75 = 587. These offsets don't fit headerless packets, where
    // the slot is at 5.
    return { packet[13], packet[14] * 128 + packet[15] };
}

std::vector<int> indicesOf (const std::vector<Bytes>& packets)
{
    std::vector<int> indices;
    for (const auto& packet : packets)
        indices.push_back (placeOf (packet).second);
    return indices;
}

// Inclusive of last: countingUpTo (2) gives 0, 1, 2, which is what a transfer sends when it stops
// at packet 2 without a resend.
std::vector<int> countingUpTo (int last)
{
    std::vector<int> indices;
    for (int i = 0; i <= last; ++i)
        indices.push_back (i);
    return indices;
}

/** Keeps the notices shown while it is installed; no question, menu or file box is expected. */
class NoticeRecorder : public ModalSeam
{
public:
    void ask (const Question&, Answer) override { ADD_FAILURE() << "a question"; }
    void tell (const Notice& notice) override { notices.push_back (notice); }
    void showMenu (const juce::PopupMenu&, const juce::PopupMenu::Options&, MenuChoice) override
    {
        ADD_FAILURE() << "a menu";
    }
    void chooseFile (const FileChoice&, FileChosen) override { ADD_FAILURE() << "a file box"; }
    void dismissAll() override {}

    std::vector<Notice> notices;

private:
    // Declared after notices, so it is destroyed before them and the recorder is no longer
    // installed when its list goes away.
    ScopedInstall installation { *this };
};

class LoadSCFileTest : public TransferFixture
{
protected:
    // The base fixture comes first, so the device side is ready before an engine exists.
    void SetUp() override
    {
        TransferFixture::SetUp();
        upload = makeUpload();
    }

    void TearDown() override
    {
        // The engine goes before the base fixture is torn down, so it can't outlive the device
        // side it talks to.
        upload.reset();
        TransferFixture::TearDown();
    }

    std::unique_ptr<LoadSCFile> makeUpload()
    {
        auto engine = std::make_unique<LoadSCFile> (owner);
        // Replaces the engine's own period, so a slow test run can't add a real expiry between the
        // ones made by expire.
        engine->setTimeOutPeriod (testTimeOutMs);
        return engine;
    }

    void start (int slot = 2, const juce::String& name = "Tweed Lead", int seed = 1)
    {
        upload->prepareUpload (slot, formOf (seed), name);
    }

    /** Timer 6's next expiry, and what follows it. */
    void expire()
    {
        // Calls the callback directly, whether or not the timer is running. That lets tests also
        // show that an expiry after the end of a transfer does nothing.
        upload->timerCallback (LoadSCFile::timerId);
        exchange();
    }

    /** What the owner was told, progress left out. */
    std::vector<int> results() const
    {
        // Progress arrives once per packet sent and would bury the outcome. What remains should be
        // a single result, or nothing while the transfer is still open.
        std::vector<int> ids;
        std::copy_if (owner.ids.begin(), owner.ids.end(), std::back_inserter (ids),
                      [] (int id) { return id != MSG_PROGRESS; });
        return ids;
    }

    // Takes the packets out of the record, so a second call shows only what was sent since the
    // first. Tests rely on this to see a resend alone.
    std::vector<int> sentIndices() { return indicesOf (takeSentWith (cloneData)); }

    /** A fresh upload under the faults given, run until the device stops answering. */
    void runWith (const std::function<void (FaultPlan&)>& plan)
    {
        // Old faults go first, since a rule meant to last for good would reach into the next run.
        // Owner messages and sent packets are emptied before the new upload starts, so they
        // describe this run only. The device's clone slots are not reset here.
        whole().faults().clearAll();
        plan (whole().faults());
        owner.clear();
        takeSent();
        upload = makeUpload();
        start();
        exchange();
    }

    // Declared before upload, so it is destroyed after the engine that reports to it.
    CommandRecorder owner;
    std::unique_ptr<LoadSCFile> upload;
};
} // namespace

// The reference run without faults. It compares packets 0, 2 and 587 with bytes written out by
// hand, then checks that the device put the same image together from all 588.
TEST_F (LoadSCFileTest, PacketsGoOutByteForByteAndTheDeviceHoldsTheForm)
{
    const auto form = formOf (1);
    upload->prepareUpload (2, form, "Tweed Lead");
    EXPECT_EQ (upload->getCount(), packetCount);
    // Two nibbles for each of the 8224 image bytes. The 16 filler nibbles of the last packet are
    // not part of this stream.
    EXPECT_EQ (upload->getNibbles().size(), 16448u);
    exchange();

    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
    const auto sent = takeSentWith (cloneData);
    ASSERT_EQ (sent.size(), (size_t) packetCount);
    // The two bytes before F7 carry the sum of the 28 data nibbles, high nibble first: 101 is
    // 0x65, sent as 06 05.
    EXPECT_EQ (sent[0], withHeader (packet0Body));
    // 9 header bytes, 7 for command, slot and index, 28 nibbles, 2 for the sum and the closing F7.
    EXPECT_EQ (sent[0].size(), 47u);
    EXPECT_EQ (sent[2], packet2);
    EXPECT_EQ (sent[lastPacket], packet587);
    EXPECT_EQ (indicesOf (sent), countingUpTo (lastPacket));
    EXPECT_EQ (owner.count (MSG_PROGRESS), packetCount) << "one progress message per packet sent";
    EXPECT_FALSE (upload->isTimerRunning (LoadSCFile::timerId));

    const auto& slot = whole().state().clones[2];
    EXPECT_EQ (slot.uploadsCompleted, 1);
    EXPECT_EQ (slot.packetsAccepted, packetCount);
    EXPECT_EQ (slot.name, "Tweed Lead");
    ASSERT_EQ (slot.image.size(), 8224u);
    EXPECT_EQ (slot.image, upload->getImage());
    EXPECT_EQ (slot.form(), Bytes (form.begin(), form.begin() + 4744));
    // The form's 4744 bytes end at image offset 32 + 4744 = 4776; the 3448 bytes from there to
    // 8224 must be zero.
    EXPECT_TRUE (std::all_of (slot.image.begin() + 32 + 4744, slot.image.end(),
                              [] (juce::uint8 b) { return b == 0; }));
}

// Packet 2 covers nibbles 56 to 83, which are image bytes 28 to 41. Names stop at 16 characters,
// so bytes 28 to 31 are zero for any name, and the form's first 10 bytes match in these captures.
TEST_F (LoadSCFileTest, PacketTwoIsTheSameForEveryCaptureAndTheNameFillsTheFirstSixtyFourNibbles)
{
    struct Case
    {
        const char* name;
        int seed;
    };
    const Case cases[] = { { "Tweed Lead", 1 }, { "A", 2 }, { "Sixteen chars ok and more", 3 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto form = formOf (c.seed);
        const auto image = LoadSCFile::buildImage (c.name, form);
        ASSERT_EQ (image.size(), 8224u);
        // Builds the expected field independently: at most 16 characters, then zeros up to 32
        // bytes. The third name is cut to "Sixteen chars ok".
        auto nameField = text (juce::String (c.name).substring (0, 16).toRawUTF8());
        nameField.resize (32, 0);
        EXPECT_EQ (Bytes (image.begin(), image.begin() + 32), nameField);
        EXPECT_EQ (Bytes (image.begin() + 32, image.end()), Bytes (form.begin(), form.begin() + 8192));

        const auto stream = toNibbles (image, (int) image.size());
        EXPECT_EQ (bytesOf (LoadSCFile::createClonePacketMsg (stream, 28, 2, 2)), packet2);
    }
    // A character above 0xFF keeps its low 8 bits; a form shorter than 8192 bytes is followed by zeros.
    const auto image =
        LoadSCFile::buildImage (juce::String::charToString ((juce::juce_wchar) 0x4E2D), { 1, 2 });
    EXPECT_EQ (image[0], 0x2D);
    EXPECT_EQ (Bytes (image.begin() + 32, image.begin() + 35), (Bytes { 1, 2, 0 }));
    // A form that is too long is cut: of 9000 bytes only the first 8192 fit, and the image keeps
    // its fixed size.
    EXPECT_EQ (LoadSCFile::buildImage ("x", Bytes (9000, 0x44)).size(), 8224u);
}

// This variant's packets lack the 8 bytes between F0 and the command, so 47 becomes 39. The
// content and the image the device builds stay the same.
TEST_F (LoadSCFileTest, HeaderlessDeviceGetsPacketsOf39Bytes)
{
    // Set before start, so that packet 0 is already built in the short form.
    ConstVar::getInstance()->setDeviceVariant (2);
    start();
    exchange();

    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
    const auto sent = takeSent();
    ASSERT_EQ (sent.size(), (size_t) packetCount);
    Bytes headerless { 0xF0 };
    headerless.insert (headerless.end(), packet0Body.begin(), packet0Body.end());
    EXPECT_EQ (sent[0], headerless);
    EXPECT_EQ (sent[0].size(), 39u);
    // Skips F0 alone on the sent side and all 9 header bytes on the expected side, so both ranges
    // start at the command.
    EXPECT_EQ (Bytes (sent[lastPacket].begin() + 1, sent[lastPacket].end()),
               Bytes (packet587.begin() + 9, packet587.end()));
    EXPECT_EQ (whole().state().clones[2].image, upload->getImage());
}

TEST_F (LoadSCFileTest, TracesTheImageTheChecksumAndEachPacket)
{
    // "A" (nibbles 4 + 1), form bytes 0x11 and 0x22 (1 + 1 + 2 + 2), slot 3: 14.
    Trace::Capture capture;
    // The capture has to be in place by now, because the image dump and the checksum are expected
    // in its text along with the packet.
    upload->prepareUpload (3, { 0x11, 0x22 }, "A");
    EXPECT_EQ (upload->getChecksum(), 14);
    dispatch();

    const auto traced = juce::String::fromUTF8 (capture.getText().c_str());
    EXPECT_TRUE (traced.startsWith ("Nam Data:\n 41 00 00 ")) << traced.substring (0, 40);
    EXPECT_TRUE (traced.contains (" 11 22 00 "));
    EXPECT_TRUE (traced.contains ("00 00 \nchecksum:14\n"));
    // After the command come slot 03, index 00 00 and then 04 01 00, the first nibbles of "A"
    // (0x41). The label is not ASCII, so it must be read as UTF-8 to match.
    EXPECT_TRUE (traced.contains (juce::String::fromUTF8 ("发送nam数据:") +
                                  "f0  21  25  7f  56  5a  4c  32  12  12  "
                                  "00  10  13  03  00  00  04  01  00  "));
}

// The counter belongs to the transfer, not to the packet: an accepted packet doesn't reset it.
// Four rejections lead to resends and the fifth ends the transfer, wherever it falls.
TEST_F (LoadSCFileTest, RejectionsAreResentUntilTheFifthOfTheTransfer)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> rejections; // how many, after how many packets pass
        int result;
        int packet;
        int timesSent;
        int lastSent;
    };
    const Case cases[] = {
        { "four of packet 10", { { 4, 10 } }, MSG_TRANSFER_DONE, 10, 5, lastPacket },
        { "five of packet 10", { { 5, 10 } }, MSG_TRANSFER_ERROR, 10, 5, 10 },
        { "four of the last packet", { { 4, lastPacket } }, MSG_TRANSFER_DONE, lastPacket, 5, lastPacket },
        // Counted over the transfer: 2 + 2, and the fifth ends it at packet 300.
        { "two of 3, two of 100, one of 300",
          { { 2, 3 }, { 2, 97 }, { 1, 200 } },
          MSG_TRANSFER_ERROR,
          3,
          3,
          300 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        runWith (
            [&c] (FaultPlan& faults)
            {
                // The count of packets to let pass starts anew for each rule. With { 2, 3 }
                // packets 0 to 2 pass and 3 is refused twice; with { 2, 97 } the accepted resend
                // of 3 counts as the first of 97, so 3 to 99 pass and 100 is refused.
                for (const auto& [times, after] : c.rejections)
                    faults.add (cloneData, DeviceFault::refuse, times, after);
            });

        EXPECT_EQ (results(), (std::vector<int> { c.result }));
        const auto indices = sentIndices();
        ASSERT_FALSE (indices.empty());
        EXPECT_EQ (indices.back(), c.lastSent);
        // One first send plus one per rejection that was answered with a resend. Five rejections
        // of packet 10 still give 5 sends, as the last one ends the transfer.
        EXPECT_EQ (std::count (indices.begin(), indices.end(), c.packet), c.timesSent);
        EXPECT_FALSE (upload->isTimerRunning (LoadSCFile::timerId));
        expire();
        EXPECT_TRUE (takeSent().empty()) << "nothing after the end";
        EXPECT_EQ (results(), (std::vector<int> { c.result }));
        EXPECT_EQ (whole().state().clones[2].uploadsCompleted, c.result == MSG_TRANSFER_DONE ? 1 : 0);
        // The device state outlives runWith, so a completed case would otherwise leave its 1
        // behind for the next case, which may expect 0.
        whole().state().clones[2].uploadsCompleted = 0;
    }
}

// Starts at packet 1 because the timer isn't running until packet 0 has been answered. Each k
// leaves the device silent from that packet on, so only the resends of k can follow.
TEST_F (LoadSCFileTest, SilenceAfterAPacketIsResentThreeTimesThenFails)
{
    for (const int k : { 1, 300, lastPacket })
    {
        SCOPED_TRACE (k);
        runWith ([k] (FaultPlan& faults)
                 { faults.add (cloneData, DeviceFault::silent, FaultPlan::always, k); });
        EXPECT_EQ (sentIndices(), countingUpTo (k));
        EXPECT_TRUE (results().empty());
        EXPECT_TRUE (upload->isTimerRunning (LoadSCFile::timerId));

        for (int resend = 1; resend <= 3; ++resend)
        {
            expire();
            EXPECT_EQ (sentIndices(), (std::vector<int> { k })) << "resend " << resend;
        }
        EXPECT_TRUE (results().empty());
        // The fourth expiry finds three retries used up: it sends nothing, reports the error,
        // stops the timer and empties the nibble stream.
        expire();
        EXPECT_TRUE (takeSent().empty());
        EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
        EXPECT_FALSE (upload->isTimerRunning (LoadSCFile::timerId));
        EXPECT_TRUE (upload->getNibbles().empty());
    }
}

// The two causes have different limits on the same counter: a rejection is still resent at 3, a
// time-out is not. Here three rejections leave no resend for the timer.
TEST_F (LoadSCFileTest, TimeOutsAndRejectionsShareOneCounterAndNoTimerRunsBeforePacketZeroIsAnswered)
{
    // Three rejections of packet 5, then packet 8 unanswered: the first expiry ends it.
    runWith (
        [] (FaultPlan& faults)
        {
            // Packets 0 to 4 pass and 5 is refused three times. Then 5, 6 and 7 pass, and 8 gets
            // no answer.
            faults.add (cloneData, DeviceFault::refuse, 3, 5);
            faults.add (cloneData, DeviceFault::silent, 1, 3);
        });
    EXPECT_EQ (sentIndices().back(), 8);
    EXPECT_EQ (upload->getRetries(), 3);
    expire();
    EXPECT_TRUE (takeSent().empty());
    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));

    // Packet 0 unanswered: only a reset ends it, and it tells nothing.
    runWith ([] (FaultPlan& faults) { faults.add (cloneData, DeviceFault::silent); });
    EXPECT_FALSE (upload->isTimerRunning (LoadSCFile::timerId));
    expire();
    // Read after the expiry, so the single 0 is the first send and shows that the forced callback
    // added no resend.
    EXPECT_EQ (sentIndices(), (std::vector<int> { 0 }));
    upload->reset();
    exchange();
    EXPECT_TRUE (takeSent().empty());
    EXPECT_TRUE (results().empty()) << "a cancelled upload tells nothing";
}

// A mismatch is not retried, unlike a rejection. Slot and index must both match the packet that is
// out, and values beyond the valid range end the transfer the same way.
TEST_F (LoadSCFileTest, AcknowledgementOfAnotherPacketOrSlotEndsItAtOnce)
{
    struct Case
    {
        const char* what;
        std::function<void (FaultPlan&)> plan;
        std::function<void()> answer; // sent once the device has gone quiet
        int lastSent;
    };
    const Case cases[] = {
        { "packet 400's names 399",
          [] (FaultPlan& f) { f.add (cloneData, DeviceFault::otherIndex, 1, 400); },
          {},
          400 },
        { "packet 0's names 1", [] (FaultPlan& f) { f.add (cloneData, DeviceFault::otherIndex); }, {}, 0 },
        { "another slot's, of the packet out",
          [] (FaultPlan& f) { f.add (cloneData, DeviceFault::silent, 1, 4); },
          [this] { whole().sendRaw (DeviceMessages::slotPacketAck (cloneData, 4, 4, 1)); }, 4 },
        { "a slot past the last", [] (FaultPlan& f) { f.add (cloneData, DeviceFault::silent, 1, 4); },
          [this] { whole().sendRaw (DeviceMessages::slotPacketAck (cloneData, 0x7F, 4, 1)); }, 4 },
        { "an index past the last", [] (FaultPlan& f) { f.add (cloneData, DeviceFault::silent, 1, 4); },
          [this] { whole().sendRaw (DeviceMessages::slotPacketAck (cloneData, 2, 16383, 1)); }, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        runWith (c.plan);
        // The first two cases leave this empty because the device itself gives the wrong answer;
        // calling an empty std::function would throw.
        if (c.answer)
        {
            c.answer();
            exchange();
        }
        EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
        EXPECT_EQ (sentIndices(), countingUpTo (c.lastSent));
        EXPECT_FALSE (upload->isTimerRunning (LoadSCFile::timerId));
        expire();
        EXPECT_TRUE (takeSent().empty());
        EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
    }
}

// Depends on sends being posted while an acknowledgement takes effect on arrival. An answer can
// therefore move the index on while an older send is still waiting in the queue.
TEST_F (LoadSCFileTest, LateRepeatedAndCutAcknowledgementsGiveOneResultAndNothingAfterIt)
{
    enum Release
    {
        beforeTheResendGoesOut,
        afterTheResendIsAnswered,
        afterTheEnd,
        byTheTimer,
    };
    struct Case
    {
        const char* what;
        DeviceFault fault;
        int packet;
        Release release;
        int result;
        int timesPacketSent;
        int lastSent;
    };
    const Case cases[] = {
        // The held answer overtakes the resend, which is then dropped.
        { "late, released before the resend", DeviceFault::late, 6, beforeTheResendGoesOut, MSG_TRANSFER_DONE,
          1, lastPacket },
        // The resend's answer moves on to 7; the late one names 6 while 7 is current.
        { "late, released after the resend", DeviceFault::late, 6, afterTheResendIsAnswered,
          MSG_TRANSFER_ERROR, 2, 7 },
        { "doubled", DeviceFault::duplicate, 6, byTheTimer, MSG_TRANSFER_ERROR, 1, 6 },
        { "repeated after the end", DeviceFault::repeatedLate, lastPacket, afterTheEnd, MSG_TRANSFER_DONE, 1,
          lastPacket },
        // Cut before its status: not an answer; the timer resends and the device takes it again.
        { "cut short", DeviceFault::truncate, 6, byTheTimer, MSG_TRANSFER_DONE, 2, lastPacket },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        runWith ([&c] (FaultPlan& faults) { faults.add (cloneData, c.fault, 1, c.packet); });

        if (c.release == beforeTheResendGoesOut)
        {
            // Only posts the resend. The replies are pumped before the queue is dispatched, so the
            // held answer moves the transfer past 6 and the waiting resend is dropped.
            upload->timerCallback (LoadSCFile::timerId);
            whole().releaseHeld();
            device->pumpReplies();
        }
        else if (c.release == afterTheResendIsAnswered)
        {
            // Each step is played out in turn: the resend leaves, its answer is taken, and packet
            // 7 goes out. Only then is the first answer to 6 released.
            upload->timerCallback (LoadSCFile::timerId);
            dispatch();
            device->pumpReplies();
            dispatch();
            whole().releaseHeld();
        }
        else if (c.release == byTheTimer && c.fault == DeviceFault::truncate)
        {
            EXPECT_TRUE (results().empty());
            upload->timerCallback (LoadSCFile::timerId);
        }
        exchange();
        if (c.release == afterTheEnd)
        {
            ASSERT_EQ (whole().releaseHeld(), 1);
            exchange();
        }

        EXPECT_EQ (results(), (std::vector<int> { c.result }));
        const auto indices = sentIndices();
        EXPECT_EQ (std::count (indices.begin(), indices.end(), c.packet), c.timesPacketSent);
        // Sorted allows equal neighbours, so a resend passes, but a step back to an earlier packet
        // does not.
        EXPECT_TRUE (std::is_sorted (indices.begin(), indices.end())) << "one packet out at a time, in turn";
        EXPECT_EQ (indices.back(), c.lastSent);
        expire();
        EXPECT_TRUE (takeSent().empty());
        EXPECT_EQ (results(), (std::vector<int> { c.result }));
        if (c.result == MSG_TRANSFER_DONE)
            EXPECT_EQ (whole().state().clones[2].image, upload->getImage());
    }
}

TEST_F (LoadSCFileTest, AcknowledgementsShorterThan18BytesAreIgnored)
{
    // F0, header, command, slot and index: 17 bytes, no status; then one without its index either.
    runWith ([] (FaultPlan& faults) { faults.add (cloneData, DeviceFault::silent, 1, 2); });
    auto cut = bytesOf (DeviceMessages::slotPacketAck (cloneData, 2, 2, 1));
    // Removes the status, the byte just before F7, which takes the acknowledgement from 18 bytes
    // to 17.
    cut.erase (cut.end() - 2);
    ASSERT_EQ (cut.size(), 17u);
    for (int length : { 17, 14 })
        whole().sendRaw (juce::MidiMessage::createSysExMessage (cut.data() + 1, length - 2));
    exchange();
    EXPECT_TRUE (results().empty());
    EXPECT_TRUE (upload->isRunning());
    EXPECT_EQ (upload->getIndex(), 2);
    EXPECT_EQ (sentIndices(), countingUpTo (2));

    // The timer resends it, and the device's answer carries the transfer on.
    expire();
    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
}

// Losing the device midway looks like silence to the engine: it uses up its three resends and then
// reports a transfer error, not a missing device.
TEST_F (LoadSCFileTest, UnpluggedMidTransferFailsAfterThreeResends)
{
    runWith ([] (FaultPlan& faults) { faults.add (cloneData, DeviceFault::unplug, 1, 250); });
    EXPECT_FALSE (device->isPlugged());
    EXPECT_EQ (sentIndices(), countingUpTo (250));

    unplugUntilSearching();
    for (int resend = 1; resend <= 3; ++resend)
        expire();
    EXPECT_TRUE (results().empty());
    expire();
    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
    EXPECT_TRUE (takeSent().empty()) << "the device heard nothing after it went";
    EXPECT_EQ (whole().state().clones[2].uploadsCompleted, 0);
}

TEST_F (LoadSCFileTest, RefusedBeforeSendingAnything)
{
    // Slots run from 0 to 4, so these are one below, one above and the largest 7-bit value.
    for (const int slot : { -1, 5, 127 })
    {
        SCOPED_TRACE (slot);
        owner.clear();
        upload->prepareUpload (slot, formOf (1), "Bad Slot");
        exchange();
        EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
        EXPECT_TRUE (takeSent().empty());
    }

    unplugUntilSearching();
    takeSent();
    owner.clear();
    start();
    dispatch();
    // With no device at the start the owner gets this message instead of the transfer error, and
    // the engine never enters its running state.
    EXPECT_EQ (results(), (std::vector<int> { MSG_DEVICE_NOT_FOUND }));
    EXPECT_TRUE (takeSent().empty());
    EXPECT_FALSE (upload->isRunning());
}

// Reuses one engine, so a leftover timer, resend or error of the first upload would show up in the
// second.
TEST_F (LoadSCFileTest, ANewUploadStopsTheOldTimerAndDropsWhatTheOldOnePosted)
{
    struct Case
    {
        const char* what;
        std::function<void()> leave; // how the first upload is left
    };
    // The steps capture this and not the engine, because runWith puts a new one into upload before
    // they are called.
    const Case cases[] = {
        { "cancelled", [this] { upload->reset(); } },
        { "cancelled with a resend posted",
          [this]
          {
              upload->timerCallback (LoadSCFile::timerId);
              upload->reset();
          } },
        { "replaced while running", [] {} },
        { "replaced with its error posted",
          [this]
          {
              for (int expiry = 0; expiry < 3; ++expiry)
                  expire();
              // Without an exchange after it, the error stays in the queue, and prepareUpload has
              // to drop it.
              upload->timerCallback (LoadSCFile::timerId); // the fourth: 260 on its way
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        runWith ([] (FaultPlan& faults)
                 { faults.add (cloneData, DeviceFault::silent, FaultPlan::always, 5); });
        ASSERT_TRUE (upload->isTimerRunning (LoadSCFile::timerId));
        c.leave();
        // The silence was set to last, and would otherwise swallow the second upload's answers
        // too.
        whole().faults().clearAll();
        takeSent();

        const auto second = formOf (9);
        upload->prepareUpload (4, second, "Second");
        EXPECT_FALSE (upload->isTimerRunning (LoadSCFile::timerId)) << "no old time-out in the new upload";
        exchange();

        // The owner was not cleared since the first upload began, so an error or second result
        // from it would appear here.
        EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
        const auto sent = takeSentWith (cloneData);
        ASSERT_EQ (sent.size(), (size_t) packetCount);
        EXPECT_TRUE (
            std::all_of (sent.begin(), sent.end(), [] (const Bytes& p) { return placeOf (p).first == 4; }));
        EXPECT_EQ (whole().state().clones[4].name, "Second");
        EXPECT_EQ (whole().state().clones[4].form(), Bytes (second.begin(), second.begin() + 4744));
    }
}

TEST_F (LoadSCFileTest, ASyncReadsTheUploadedNameBackWithTheDevicesChecksum)
{
    upload->prepareUpload (3, formOf (5), "Plexi Crunch Channel Two");
    exchange();
    ASSERT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
    // The engine keeps the full name; only the 16 characters that fit the image reach the device,
    // and those come back in the sync.
    EXPECT_EQ (upload->getName(), "Plexi Crunch Channel Two");
    EXPECT_EQ (whole().state().clones[3].name, "Plexi Crunch Cha");

    syncModelFromDevice();
    const auto* entry = DataManager::getInstance()->findAlgorithmByCode ("AMP", ConstVar::cloneCodeBase + 3);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->name, "Plexi Crunch Cha");
    // After a sync the entry keeps the device's checksum, not the upload's.
    EXPECT_EQ ((juce::uint32) entry->irChecksum, whole().state().clones[3].checksum);
}

TEST_F (LoadSCFileTest, AcknowledgementsOnTheInputThreadRunTheSameTransfer)
{
    start (0, "Input Thread");
    // Acknowledgements are handled on the input thread and the posted sends on this one. The limit
    // of 5880 rounds, ten per packet, makes a stalled transfer fail the checks below and not hang
    // the test.
    for (int round = 0; round < 10 * packetCount && upload->isRunning(); ++round)
    {
        MessageLoop::runOnInputThread ([this] { device->pumpReplies(); });
        dispatch();
    }
    dispatch();
    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
    EXPECT_EQ (sentIndices(), countingUpTo (lastPacket));
    EXPECT_EQ (whole().state().clones[0].name, "Input Thread");
}

// The player is told by a notice box alone: the owner gets no result, and the forced expiry
// afterwards sends nothing.
TEST_F (LoadSCFileTest, AWrongCaptureEndsTheTransferAndTellsThePlayer)
{
    NoticeRecorder boxes;
    runWith ([] (FaultPlan& faults) { faults.add (cloneData, DeviceFault::silent, 1, 3); });
    // Makes sure a transfer is open, since ending an idle engine would prove nothing.
    ASSERT_TRUE (upload->isRunning());
    EXPECT_EQ (sentIndices(), countingUpTo (3));

    upload->failWrongNamFile();
    ASSERT_EQ (boxes.notices.size(), 1u);
    EXPECT_EQ (boxes.notices[0].message, "Wrong nam file!");
    EXPECT_EQ (boxes.notices[0].button, "OK");
    EXPECT_TRUE (boxes.notices[0].title.isEmpty());
    EXPECT_EQ (boxes.notices[0].icon, juce::MessageBoxIconType::NoIcon);

    EXPECT_FALSE (upload->isRunning());
    EXPECT_FALSE (upload->isTimerRunning (LoadSCFile::timerId));
    expire();
    EXPECT_TRUE (results().empty());
    EXPECT_EQ (sentIndices(), std::vector<int>());
}

TEST_F (LoadSCFileTest, TimerSixRunsAtOneHundredMillisecondsOnceThePacketIsAnswered)
{
    // Built directly and not through makeUpload, which would replace the default period under
    // test.
    auto engine = std::make_unique<LoadSCFile> (owner);
    engine->prepareUpload (1, formOf (1), "A");
    dispatch();
    EXPECT_FALSE (engine->isTimerRunning (LoadSCFile::timerId));
    device->pumpReplies();
    // Checked without another dispatch: handling the answer to packet 0 starts the timer, before
    // packet 1 has been sent.
    EXPECT_EQ (engine->getTimerInterval (LoadSCFile::timerId), 100);
    engine->reset();
    EXPECT_FALSE (engine->isTimerRunning (LoadSCFile::timerId));
}
