/*
 * Runs LoadIRFile against a simulated device and checks the packets it sends, the messages its
 * owner receives and the image the device ends up holding. A typical test adds faults to the
 * device, starts an upload through the fixture and lets messages and replies run with exchange, or
 * steps them with dispatch and pumpReplies where their order matters. Time-outs come from calling
 * timerCallback by hand, since the fixture's uploads get a ten-minute period. Faults, sent packets
 * and the owner's messages outlive one pass of a case table, so the loops clear what they reuse
 * before the next upload.
 */
#include "device/transfers/LoadIRFile.h"

#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/Trace.h"
#include "model/DataManager.h"
#include "support/DeviceMessages.h"
#include "support/ExpectedFrames.h"
#include "support/MessageBytes.h"
#include "support/MessageLoop.h"
#include "support/TransferFixture.h"
#include "support/TransferOwners.h"

#include <algorithm>

using namespace ExpectedFrames;

namespace
{
// Goes out most significant byte first: 12 00 10 02, right after the header.
constexpr juce::uint32 irData = 0x12001002;
// The image is 32 name bytes plus 1024 samples of 4 bytes, 4128 in all. Sent as 8256 nibbles, 28
// to a packet, it fills 294 packets and part of one more.
constexpr int packetCount = 295;
constexpr int lastPacket = packetCount - 1;
// Long enough that only the expiries a test fires count.
constexpr int testTimeOutMs = 600000;

/** A sample area as the WAV reader leaves it: 4-byte little-endian values. */
Bytes sampleAreaOf (const std::vector<int>& samples)
{
    Bytes area;
    // The cast to unsigned keeps a negative sample's two's-complement bits through the shifts. The
    // low byte comes first, so 1 becomes 01 00 00 00.
    for (auto sample : samples)
        for (int shift = 0; shift < 32; shift += 8)
            area.push_back ((juce::uint8) (((juce::uint32) sample >> shift) & 0xFF));
    return area;
}

/** 1024 samples, the last three 0x123456, -2 and 0x7FFFFF (the last packet's). */
Bytes fullSampleArea()
{
    std::vector<int> samples;
    // These run from -5000 to 32740 and no two are equal, so a lost, repeated or swapped packet of
    // samples shows up when the images are compared.
    for (int i = 0; i < 1021; ++i)
        samples.push_back (i * 37 - 5000);
    samples.insert (samples.end(), { 0x123456, -2, 0x7FFFFF });
    return sampleAreaOf (samples);
}

// The sample bytes are handed over separately, so what counts here is the file name, from which
// the slot's name is made.
juce::File irFile (const juce::String& fileName)
{
    return juce::File ("/tmp/strovane-ir-import").getChildFile (fileName);
}

// Packet 0 of "Warm Room.wav" for slot button 4: the name field's first 14 bytes as nibbles.
const Bytes packet0Body { 0x12, 0x00, 0x10, 0x02, 0x03, 0x00, 0x00,                   // command, slot, index
                          0x05, 0x07, 0x06, 0x01, 0x07, 0x02, 0x06, 0x0D, 0x02, 0x00, // "Warm "
                          0x05, 0x02, 0x06, 0x0F, 0x06, 0x0F, 0x06, 0x0D,             // "Room"
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // five zero bytes
                          0x07, 0x05,                                                 // sum 117
                          0xF7 };
// Nine bytes, F0 included. A packet body therefore starts at offset 9 in the full form and at
// offset 1 in the headerless form.
const Bytes deviceHeader { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x12 };

// Packet 294: the last 12 image bytes (samples 1021 to 1023) and four 0x0F in the sum.
const Bytes packet294 { 0xF0, 0x21, 0x25, 0x7F, 0x56, 0x5A, 0x4C, 0x32, 0x12, // header
                        0x12, 0x00, 0x10, 0x02, 0x03, 0x02, 0x26,             // command, slot, 294
                        0x05, 0x06, 0x03, 0x04, 0x01, 0x02, 0x00, 0x00,       // 56 34 12 00
                        0x0F, 0x0E, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F,       // fe ff ff ff
                        0x0F, 0x0F, 0x0F, 0x0F, 0x07, 0x0F, 0x00, 0x00,       // ff ff 7f 00
                        0x0F, 0x0F, 0x0F, 0x0F,                               // padding
                        0x01, 0x0A,                                           // 282 mod 256
                        0xF7 };

// The body holds no F0, so the same bytes serve both forms: the nine header bytes go in front
// here, a lone F0 in the headerless test.
Bytes withHeader (const Bytes& body)
{
    Bytes bytes (deviceHeader);
    bytes.insert (bytes.end(), body.begin(), body.end());
    return bytes;
}

/** Slot and index of a packet sent (full form). */
std::pair<int, int> placeOf (const Bytes& packet)
{
    // Nine header bytes and four command bytes put the slot at 13. The index is split into 7-bit
    // halves, high half first: 02 26 is 2 * 128 + 38 = 294. A headerless packet would be read at
    // the wrong offsets.
    return { packet[13], packet[14] * 128 + packet[15] };
}

std::vector<int> indicesOf (const std::vector<Bytes>& packets)
{
    std::vector<int> indices;
    for (const auto& packet : packets)
        indices.push_back (placeOf (packet).second);
    return indices;
}

// The last index is included, so countingUpTo (8) stands for nine packets. Comparing against it
// proves that nothing was skipped, resent or sent out of turn.
std::vector<int> countingUpTo (int last)
{
    std::vector<int> indices;
    for (int i = 0; i <= last; ++i)
        indices.push_back (i);
    return indices;
}

// Holds one upload at a time and the recorder that acts as its owner. Tests with a case table
// replace the upload through makeUpload, so retries and timer state do not leak from one case into
// the next, while the recorder and the device stay and have to be cleared by the test.
class LoadIRFileTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        upload = makeUpload();
    }

    // The upload goes first, while what the base fixture set up is still in place.
    void TearDown() override
    {
        upload.reset();
        TransferFixture::TearDown();
    }

    // The long period is set before any upload starts, so the real timer cannot fire in the middle
    // of a test and disturb the counted expiries.
    std::unique_ptr<LoadIRFile> makeUpload()
    {
        auto engine = std::make_unique<LoadIRFile> (owner);
        engine->setTimeOutPeriod (testTimeOutMs);
        return engine;
    }

    void start (int slot = 3, const juce::String& fileName = "Warm Room.wav")
    {
        upload->prepareUpload (slot, irFile (fileName), fullSampleArea());
    }

    /** Timer 6's next expiry, and what follows it. */
    void expire()
    {
        // Calls the callback directly, whether or not the timer is running. Tests use this after
        // an upload has ended to show that a stray expiry sends nothing and tells the owner
        // nothing.
        upload->timerCallback (LoadIRFile::timerId);
        exchange();
    }

    /** What the owner was told, progress left out. */
    std::vector<int> results() const
    {
        // A full upload reports progress 295 times. With those left out, a test can require
        // exactly one final message and catch a second one.
        std::vector<int> ids;
        std::copy_if (owner.ids.begin(), owner.ids.end(), std::back_inserter (ids),
                      [] (int id) { return id != MSG_PROGRESS; });
        return ids;
    }

    // Taking also empties the device's record, so each call covers only the packets sent since the
    // last one.
    std::vector<int> sentIndices() { return indicesOf (takeSentWith (irData)); }

    // Declared before the upload because members are destroyed in reverse order: the upload goes
    // before the owner it was given.
    CommandRecorder owner;
    std::unique_ptr<LoadIRFile> upload;
};
} // namespace

TEST_F (LoadIRFileTest, PacketsGoOutByteForByteAndTheDeviceRebuildsTheImage)
{
    start();
    EXPECT_EQ (upload->getCount(), packetCount);
    exchange();

    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
    const auto sent = takeSentWith (irData);
    ASSERT_EQ (sent.size(), (size_t) packetCount);
    EXPECT_EQ (sent[0], withHeader (packet0Body));
    EXPECT_EQ (sent[0].size(), 47u);
    // 294 packets carry 8232 nibbles, which leaves 24 for the last. Four fillers of 0x0F bring it
    // up to 28, so its length stays 47, and they count in its sum.
    EXPECT_EQ (sent[lastPacket], packet294);
    EXPECT_EQ (indicesOf (sent), countingUpTo (lastPacket));
    EXPECT_EQ (owner.count (MSG_PROGRESS), packetCount) << "one progress message per packet sent";
    EXPECT_FALSE (upload->isTimerRunning (LoadIRFile::timerId));

    const auto& slot = whole().state().userIrs[3];
    EXPECT_EQ (slot.uploadsCompleted, 1);
    EXPECT_EQ (slot.name, "Warm Room");
    ASSERT_EQ (slot.image.size(), 4128u);
    // The name takes 9 of the field's 32 bytes and the rest must be zero.
    EXPECT_EQ (Bytes (slot.image.begin(), slot.image.begin() + 32),
               (Bytes { 'W', 'a', 'r', 'm', ' ', 'R', 'o', 'o', 'm', 0, 0, 0, 0, 0, 0, 0,
                        0,   0,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (Bytes (slot.image.begin() + 32, slot.image.end()), fullSampleArea());
}

// This device variant takes packets without the eight header bytes that follow F0, so 47 bytes
// become 39. Everything from the command to F7 stays the same, checksum included.
TEST_F (LoadIRFileTest, HeaderlessDeviceGetsPacketsOf39Bytes)
{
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
    // Skips one byte on the left and nine on the right, so both sides start at the command.
    EXPECT_EQ (Bytes (sent[lastPacket].begin() + 1, sent[lastPacket].end()),
               Bytes (packet294.begin() + 9, packet294.end()));
    EXPECT_EQ (whole().state().userIrs[3].image, upload->getImage());
}

TEST_F (LoadIRFileTest, TracesTheImageTheChecksumAndEachPacket)
{
    // "A" (nibbles 4 + 1) and 100 samples of 1 (one nibble 1 each), slot 3: 108.
    Trace::Capture capture;
    upload->prepareUpload (3, irFile ("A.wav"), sampleAreaOf (std::vector<int> (100, 1)));
    EXPECT_EQ (upload->getChecksum(), 108);
    // No replies are handed over here, so the transfer goes no further than packet 0, the one
    // whose trace is checked below.
    dispatch();

    const auto text = juce::String::fromUTF8 (capture.getText().c_str());
    EXPECT_TRUE (text.startsWith ("IR Data:\n 41 00 00 ")) << text.substring (0, 40);
    EXPECT_TRUE (text.contains ("00 00 \nchecksum:108\n"));
    EXPECT_TRUE (text.contains (juce::String::fromUTF8 ("发送IR数据:") +
                                "f0  21  25  7f  56  5a  4c  32  12  12  "
                                "00  10  02  03  00  00  04  01  00  "));
}

TEST_F (LoadIRFileTest, ImageTakesTheBaseNameAndTheSamples)
{
    struct Case
    {
        const char* fileName;
        Bytes nameField;
    };
    // Only the last extension goes, and a name that starts with its only dot is kept whole. The
    // last case has 20 characters and keeps 16, so the second half of the 32-byte field stays
    // zero.
    const Case cases[] = {
        { "Warm Room.wav", text ("Warm Room") },
        { "Two.Dots.wav", text ("Two.Dots") },
        { ".wav", text (".wav") },
        { "NoExtension", text ("NoExtension") },
        { "Back\\Slash.wav", text ("Back\\Slash") }, // a name character here, not a folder
        { "Twenty Characters 20.wav", text ("Twenty Character") },
    };
    for (const auto& c : cases)
    {
        const auto name = LoadIRFile::irNameOf (irFile (c.fileName));
        auto expected = c.nameField;
        expected.resize (32, 0);
        const auto image = LoadIRFile::buildImage (name, {});
        EXPECT_EQ (Bytes (image.begin(), image.begin() + 32), expected) << c.fileName;
    }

    // A character above 0xFF keeps its low 8 bits.
    EXPECT_EQ (LoadIRFile::buildImage (juce::String::charToString ((juce::juce_wchar) 0x1DC), {})[0], 0xDC);

    // 100 samples: image bytes 32 to 431, zeros after them; an area past 4096 bytes is cut.
    std::vector<int> samples (100);
    // Samples -1 to -100 contain no zero byte, so the edge between samples and filling at image
    // byte 432 is sharp.
    for (int i = 0; i < 100; ++i)
        samples[(size_t) i] = -1 - i;
    const auto area = sampleAreaOf (samples);
    const auto image = LoadIRFile::buildImage ("x", area);
    ASSERT_EQ (image.size(), 4128u);
    EXPECT_EQ (Bytes (image.begin() + 32, image.begin() + 432), area);
    EXPECT_TRUE (std::all_of (image.begin() + 432, image.end(), [] (juce::uint8 b) { return b == 0; }));
    EXPECT_EQ (LoadIRFile::buildImage ("x", Bytes (5000, 0x33)).size(), 4128u);

    // 8256 / 28 is 294.86 and must round up, or the last 24 nibbles would not be sent.
    EXPECT_EQ (LoadIRFile::packetCountOf (8256, 28), 295);
}

// The count belongs to the transfer, not to a packet: four rejections are resent and the fifth
// ends it, even when accepted packets lie between them. A packet refused four times therefore goes
// out five times, and so does one refused five times, as the fifth refusal brings no resend.
TEST_F (LoadIRFileTest, RejectionsAreResentUntilTheFifthOfTheTransfer)
{
    struct Rejections
    {
        int times;
        int after; // packets the rule lets pass first (counted once the rule before is used up)
    };
    struct Case
    {
        const char* what;
        std::vector<Rejections> rules;
        int result;
        std::vector<int> packetsSentTwiceOrMore; // index, then how many times
        int lastSent;
    };
    // In the mixed case the first rule passes 0 to 2 and refuses packet 3 twice. The second passes
    // six, 3 to 8, and refuses 9 twice. The third passes eleven, 9 to 19, and refuses 20. A resend
    // that is accepted counts as one of the packets passed.
    const Case cases[] = {
        { "four of packet 10", { { 4, 10 } }, MSG_TRANSFER_DONE, { 10, 5 }, lastPacket },
        { "five of packet 10", { { 5, 10 } }, MSG_TRANSFER_ERROR, { 10, 5 }, 10 },
        { "four of the last packet",
          { { 4, lastPacket } },
          MSG_TRANSFER_DONE,
          { lastPacket, 5 },
          lastPacket },
        // Counted over the transfer: 2 + 2, and the fifth ends it at packet 20.
        { "two of 3, two of 9, one of 20",
          { { 2, 3 }, { 2, 6 }, { 1, 11 } },
          MSG_TRANSFER_ERROR,
          { 3, 3 },
          20 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        whole().faults().clearAll();
        for (const auto& rule : c.rules)
            whole().faults().add (irData, DeviceFault::refuse, rule.times, rule.after);
        owner.clear();
        takeSent();
        upload = makeUpload();
        start();
        exchange();

        EXPECT_EQ (results(), (std::vector<int> { c.result }));
        const auto indices = sentIndices();
        ASSERT_FALSE (indices.empty());
        EXPECT_EQ (indices.back(), c.lastSent);
        EXPECT_EQ (std::count (indices.begin(), indices.end(), c.packetsSentTwiceOrMore[0]),
                   c.packetsSentTwiceOrMore[1]);
        EXPECT_FALSE (upload->isTimerRunning (LoadIRFile::timerId));
        // The retry state must be dead by now, after success as well as after failure: a further
        // expiry may neither resend nor report again.
        expire();
        EXPECT_TRUE (takeSent().empty()) << "nothing after the end";
        EXPECT_EQ (results(), (std::vector<int> { c.result }));
    }
}

TEST_F (LoadIRFileTest, SilenceAfterAPacketIsResentThreeTimesThenFails)
{
    // Packet 0 is missing from this list because the timer starts only with its acknowledgement;
    // LostFirstAcknowledgementStartsNoTimer covers it.
    for (const int k : { 1, 7, lastPacket })
    {
        SCOPED_TRACE (k);
        whole().faults().clearAll();
        // Nothing is resent before the fault, so letting k packets pass makes it fall on index k.
        // With always, the resends stay unanswered too.
        whole().faults().add (irData, DeviceFault::silent, FaultPlan::always, k);
        owner.clear();
        takeSent();
        upload = makeUpload();
        start();
        exchange();
        EXPECT_EQ (sentIndices(), countingUpTo (k));
        EXPECT_TRUE (results().empty());
        EXPECT_TRUE (upload->isTimerRunning (LoadIRFile::timerId));

        // Three expiries each bring the same packet again, and only that one. The fourth, after
        // the loop, sends nothing and reports the error.
        for (int resend = 1; resend <= 3; ++resend)
        {
            expire();
            EXPECT_EQ (sentIndices(), (std::vector<int> { k })) << "resend " << resend;
        }
        EXPECT_TRUE (results().empty());
        expire();
        EXPECT_TRUE (takeSent().empty());
        EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
        EXPECT_FALSE (upload->isTimerRunning (LoadIRFile::timerId));
        // A failed upload lets go of its nibbles, so no later event has anything left to send.
        EXPECT_TRUE (upload->getNibbles().empty());
    }
}

TEST_F (LoadIRFileTest, ATimeOutCountsWithTheRejectionsBeforeIt)
{
    // Three rejections of packet 5, then packet 8 unanswered: the first expiry ends it.
    whole().faults().add (irData, DeviceFault::refuse, 3, 5);
    // Counted from the accepted resend of packet 5: 5, 6 and 7 pass, and 8 gets no answer.
    whole().faults().add (irData, DeviceFault::silent, 1, 3);
    start();
    exchange();
    EXPECT_EQ (sentIndices().back(), 8);
    EXPECT_EQ (upload->getRetries(), 3);

    // Both causes share one count but not one limit. With three retries used an expiry ends the
    // transfer, whereas a fourth rejection would still have been resent, as the test of rejections
    // shows.
    expire();
    EXPECT_TRUE (takeSent().empty());
    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
}

TEST_F (LoadIRFileTest, LostFirstAcknowledgementStartsNoTimer)
{
    // Until the device answers packet 0 no time-out runs: only the owner's Cancel ends it.
    whole().faults().add (irData, DeviceFault::silent);
    start();
    exchange();
    EXPECT_FALSE (upload->isTimerRunning (LoadIRFile::timerId));
    // Even a forced expiry must do nothing before the first answer, so the record still holds a
    // single packet 0.
    expire();
    EXPECT_EQ (sentIndices(), (std::vector<int> { 0 }));
    EXPECT_TRUE (results().empty());

    // Cancelling is silent: the owner asked for it and gets neither a done nor an error message.
    upload->reset();
    EXPECT_FALSE (upload->isRunning());
    exchange();
    EXPECT_TRUE (takeSent().empty());
    EXPECT_TRUE (results().empty()) << "a cancelled upload tells nothing";
}

// An acknowledgement that names another packet or slot is not retried like a rejection. The
// transfer fails at the first one and its timer stops.
TEST_F (LoadIRFileTest, AcknowledgementOfAnotherPacketOrSlotEndsItAtOnce)
{
    // Packet 8's acknowledgement names packet 7.
    whole().faults().add (irData, DeviceFault::otherIndex, 1, 8);
    start();
    exchange();
    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
    EXPECT_EQ (sentIndices(), countingUpTo (8));
    EXPECT_FALSE (upload->isTimerRunning (LoadIRFile::timerId));
    expire();
    EXPECT_TRUE (takeSent().empty());

    // Another slot's acknowledgement of the packet out.
    whole().faults().clearAll();
    whole().faults().add (irData, DeviceFault::silent, 1, 4);
    owner.clear();
    upload = makeUpload();
    start();
    exchange();
    // The arguments are command, slot, index and status, where 1 accepts and 0 refuses. The index
    // matches the packet waiting for its answer, so the slot alone, 4 instead of 3, causes the
    // error.
    whole().sendRaw (DeviceMessages::slotPacketAck (irData, 4, 4, 1));
    exchange();
    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
    EXPECT_EQ (sentIndices(), countingUpTo (4));
}

// Each case puts an odd answer at a different point between the expiry, the resend and the next
// packet. Whatever the order, the owner gets one result, and packets go out one at a time with no
// step back to an earlier index.
TEST_F (LoadIRFileTest, LateRepeatedAndCutAcknowledgementsGiveOneResultAndNothingAfterIt)
{
    // When the test hands over an answer that the fault held back, relative to the resend or to
    // the end of the transfer.
    enum Release
    {
        beforeTheResendGoesOut,
        afterTheResendIsAnswered,
        afterTheEnd,
        notHeld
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
        { "doubled", DeviceFault::duplicate, 6, notHeld, MSG_TRANSFER_ERROR, 1, 6 },
        { "repeated after the end", DeviceFault::repeatedLate, lastPacket, afterTheEnd, MSG_TRANSFER_DONE, 1,
          lastPacket },
        // Cut before its status: not an answer; the timer resends and the device takes it again.
        { "cut short", DeviceFault::truncate, 6, notHeld, MSG_TRANSFER_DONE, 2, lastPacket },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        whole().faults().clearAll();
        whole().faults().add (irData, c.fault, 1, c.packet);
        owner.clear();
        takeSent();
        upload = makeUpload();
        start();
        exchange();

        if (c.release == beforeTheResendGoesOut)
        {
            // The callback only posts the resend. Pumping the replies before any dispatch lets the
            // held answer in first, so the posted resend finds its packet already acknowledged and
            // packet 6 is sent once.
            upload->timerCallback (LoadIRFile::timerId);
            whole().releaseHeld();
            device->pumpReplies();
        }
        else if (c.release == afterTheResendIsAnswered)
        {
            // The steps must stay in this order: post the resend, send it, take its answer, send
            // packet 7. Only then is the old answer to 6 released, and it fails the transfer
            // because it names the wrong packet.
            upload->timerCallback (LoadIRFile::timerId);
            dispatch();
            device->pumpReplies();
            dispatch();
            whole().releaseHeld();
        }
        else if (c.fault == DeviceFault::truncate)
        {
            EXPECT_TRUE (results().empty());
            // The cut answer left the upload waiting, so it takes an expiry to get packet 6 sent
            // again.
            upload->timerCallback (LoadIRFile::timerId);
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
        // Equal neighbours are allowed, as a resend repeats its index. A drop to a lower index
        // would mean an old packet went out after a newer one.
        EXPECT_TRUE (std::is_sorted (indices.begin(), indices.end())) << "one packet out at a time, in turn";
        EXPECT_EQ (indices.back(), c.lastSent);
        expire();
        EXPECT_TRUE (takeSent().empty());
        EXPECT_EQ (results(), (std::vector<int> { c.result }));
        if (c.result == MSG_TRANSFER_DONE)
            EXPECT_EQ (whole().state().userIrs[3].image, upload->getImage());
    }
}

TEST_F (LoadIRFileTest, AnswersBeforeThePacketGoesOutAgainCountOnce)
{
    // Five rejections of packet 4 arrive together: the first calls for the resend, the others
    // answer no packet out. The device takes the resend.
    whole().faults().add (irData, DeviceFault::silent, 1, 4);
    start();
    exchange();
    for (int copy = 0; copy < 5; ++copy)
        whole().sendRaw (DeviceMessages::slotPacketAck (irData, 3, 4, 0));
    // Hands over all five rejections with no dispatch between them, so the resend is still only
    // posted when the last four arrive. If each were counted, the fifth would end the transfer.
    device->pumpReplies();
    EXPECT_EQ (upload->getRetries(), 1);
    exchange();

    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
    const auto indices = sentIndices();
    EXPECT_EQ (std::count (indices.begin(), indices.end(), 4), 2);
}

TEST_F (LoadIRFileTest, CutShortAcknowledgementIsIgnored)
{
    // F0, header, command, slot and index: 17 bytes, no status.
    whole().faults().add (irData, DeviceFault::silent, 1, 2);
    start();
    exchange();
    auto cut = bytesOf (DeviceMessages::slotPacketAck (irData, 3, 2, 1));
    // Takes out the status, the byte just before F7, and leaves the end mark in place.
    cut.erase (cut.end() - 2);
    ASSERT_EQ (cut.size(), 17u);
    // createSysExMessage adds F0 and F7 itself, so both are left out of the data passed in.
    whole().sendRaw (juce::MidiMessage::createSysExMessage (cut.data() + 1, (int) cut.size() - 2));
    exchange();
    EXPECT_TRUE (results().empty());
    EXPECT_TRUE (upload->isRunning());
    EXPECT_EQ (upload->getIndex(), 2);
    EXPECT_EQ (sentIndices(), countingUpTo (2));
}

// With the device gone, the upload gets no special signal in this test: it runs through its three
// resends and fails at the fourth expiry, just as it does with a silent device.
TEST_F (LoadIRFileTest, UnpluggedMidTransferFailsAfterThreeResends)
{
    whole().faults().add (irData, DeviceFault::unplug, 1, 6);
    start();
    exchange();
    EXPECT_FALSE (device->isPlugged());
    EXPECT_EQ (sentIndices(), countingUpTo (6));

    unplugUntilSearching();
    for (int resend = 1; resend <= 3; ++resend)
        expire();
    EXPECT_TRUE (results().empty());
    expire();
    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
    EXPECT_TRUE (takeSent().empty()) << "the device heard nothing after it went";
}

// A missing sample area, a slot out of range and an absent device are each reported with one
// message before any packet goes out. Slots 20 and -1 are refused, while slot 0 is a valid one
// that the input thread test uses. The same upload object serves all the cases, so a refusal must
// leave it usable.
TEST_F (LoadIRFileTest, RefusedBeforeSendingAnything)
{
    struct Case
    {
        const char* what;
        std::function<void (LoadIRFile&)> begin;
        int result;
    };
    const Case cases[] = {
        { "a refused file", [] (LoadIRFile& e) { e.prepareUpload (3, irFile ("Bad.wav"), std::nullopt); },
          MSG_FILE_REFUSED },
        { "slot 20", [] (LoadIRFile& e) { e.prepareUpload (20, irFile ("A.wav"), fullSampleArea()); },
          MSG_TRANSFER_ERROR },
        { "slot -1", [] (LoadIRFile& e) { e.prepareUpload (-1, irFile ("A.wav"), fullSampleArea()); },
          MSG_TRANSFER_ERROR },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        owner.clear();
        c.begin (*upload);
        exchange();
        EXPECT_EQ (results(), (std::vector<int> { c.result }));
        EXPECT_TRUE (takeSent().empty());
        EXPECT_FALSE (upload->isTimerRunning (LoadIRFile::timerId));
    }

    unplugUntilSearching();
    takeSent();
    owner.clear();
    start();
    dispatch();
    EXPECT_EQ (results(), (std::vector<int> { MSG_DEVICE_NOT_FOUND }));
    EXPECT_TRUE (takeSent().empty());
    EXPECT_FALSE (upload->isRunning());
}

// The first upload is stuck at packet 5 with its timer running, then left in one of four ways. The
// second must not inherit the timer, a posted resend or a posted error: its 295 packets all name
// slot 9 and its owner hears only its own result.
TEST_F (LoadIRFileTest, ANewUploadStopsTheOldTimerAndDropsWhatTheOldOnePosted)
{
    struct Case
    {
        const char* what;
        // The lambdas capture the fixture and look up upload when called, so they act on the
        // object made in the current pass of the loop.
        std::function<void()> leave; // how the first upload is left
    };
    const Case cases[] = {
        { "cancelled", [this] { upload->reset(); } },
        { "cancelled with a resend posted",
          [this]
          {
              upload->timerCallback (LoadIRFile::timerId);
              upload->reset();
          } },
        { "replaced while running", [] {} },
        { "replaced with its error posted",
          [this]
          {
              for (int expiry = 0; expiry < 3; ++expiry)
                  expire();
              // Called without a dispatch, so the error is posted but not delivered. The new
              // upload has to drop it, or the owner would get an error ahead of the done message.
              upload->timerCallback (LoadIRFile::timerId); // the fourth: 260 on its way
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        whole().faults().clearAll();
        whole().faults().add (irData, DeviceFault::silent, FaultPlan::always, 5);
        owner.clear();
        upload = makeUpload();
        start();
        exchange();
        ASSERT_TRUE (upload->isTimerRunning (LoadIRFile::timerId));
        c.leave();
        whole().faults().clearAll();
        // Throws away the first upload's packets so that the count below covers the second alone.
        takeSent();

        upload->prepareUpload (9, irFile ("Second.wav"), sampleAreaOf ({ 1, 2, 3 }));
        // The new packet 0 is still unanswered, so a timer running now could only be the old one.
        EXPECT_FALSE (upload->isTimerRunning (LoadIRFile::timerId)) << "no old time-out in the new upload";
        exchange();

        EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
        const auto sent = takeSentWith (irData);
        ASSERT_EQ (sent.size(), (size_t) packetCount);
        EXPECT_TRUE (
            std::all_of (sent.begin(), sent.end(), [] (const Bytes& p) { return placeOf (p).first == 9; }));
        EXPECT_EQ (whole().state().userIrs[9].name, "Second");
    }

    // A new upload after a failure is told its own failure.
    whole().faults().clearAll();
    whole().faults().add (irData, DeviceFault::refuse, 5, 2);
    owner.clear();
    upload->prepareUpload (9, irFile ("Third.wav"), sampleAreaOf ({ 4 }));
    exchange();
    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
}

TEST_F (LoadIRFileTest, ASyncReadsTheUploadedNameBack)
{
    upload->prepareUpload (12, irFile ("Big Hall Ambience Long.wav"), fullSampleArea());
    exchange();
    ASSERT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
    // The upload object keeps the full name; the cut to 16 characters shows only in what the
    // device stored and a sync reads back.
    EXPECT_EQ (upload->getName(), "Big Hall Ambience Long");

    syncModelFromDevice();
    const auto* entry =
        DataManager::getInstance()->findAlgorithmByCode ("CAB", ConstVar::userIrCodeBase + 12);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->name, "Big Hall Ambienc");
    // After a sync the entry keeps the info reply's checksum, not the upload's.
    EXPECT_EQ ((juce::uint32) entry->irChecksum, whole().userIrChecksum (12));
}

TEST_F (LoadIRFileTest, AcknowledgementsOnTheInputThreadRunTheSameTransfer)
{
    start (0, "Input Thread.wav");
    // One packet is out at a time, so about one round per packet is enough. The limit of 2950
    // rounds makes a stalled transfer fail the checks below instead of hanging the test.
    for (int round = 0; round < 10 * packetCount && upload->isRunning(); ++round)
    {
        MessageLoop::runOnInputThread ([this] { device->pumpReplies(); });
        dispatch();
    }
    // The loop can stop with the final message still queued, so one more dispatch delivers it to
    // the owner.
    dispatch();
    EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
    EXPECT_EQ (sentIndices(), countingUpTo (lastPacket));
    EXPECT_EQ (whole().state().userIrs[0].name, "Input Thread");
}

TEST_F (LoadIRFileTest, TimerSixRunsAtOneHundredMillisecondsOnceThePacketIsAnswered)
{
    // Built directly and not with makeUpload, which would replace the default period this test
    // measures.
    auto engine = std::make_unique<LoadIRFile> (owner);
    engine->prepareUpload (3, irFile ("A.wav"), fullSampleArea());
    // Sends packet 0 but hands over no reply, which separates the moment of sending from that of
    // the answer. The timer must start only with the latter.
    dispatch();
    EXPECT_FALSE (engine->isTimerRunning (LoadIRFile::timerId));
    device->pumpReplies();
    EXPECT_EQ (engine->getTimerInterval (LoadIRFile::timerId), 100);
    engine->reset();
    EXPECT_FALSE (engine->isTimerRunning (LoadIRFile::timerId));
}
