/*
 * Drives a whole firmware update against an emulated loader and checks the bytes sent, the ids
 * posted to the owner and the state left behind. FirmwareUpdate sends a message, the loader's
 * reply comes back through the emulated device, the update posts an id, and the owner's handling
 * of that id triggers the next send. Tests plan a fault for one step of the loader, then call
 * settle to run this exchange until it stops, and fire the watchdog by hand instead of waiting.
 * The expected traffic is computed here independently of the code under test. The recurring rule
 * is that an update ends with one result and sends nothing afterwards.
 */
#include "device/transfers/FirmwareUpdate.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"
#include "support/DispatcherFixture.h"
#include "support/EmulatedLoader.h"
#include "support/FirmwareImageBuilder.h"
#include "support/FirmwareOwner.h"
#include "support/MessageBytes.h"
#include "support/MessageLoop.h"
#include "support/TestPaths.h"
#include "support/UserSettings.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using Step = EmulatedLoader::Step;
using Behaviour = EmulatedLoader::Behaviour;

// The ids in the order the loader wants them; the index is the position used throughout.
const int sectionIds[] = { 0, 1, 2, 16 };

// Makes recognisable content: the step of 7 keeps any 256 neighbouring bytes distinct and the seed
// shifts the start, so swapped, repeated or misplaced packets change the result. Seed 1 begins 31,
// 38, 45.
Bytes pattern (size_t size, int seed)
{
    Bytes bytes;
    for (size_t i = 0; i < size; ++i)
        bytes.push_back ((juce::uint8) ((i * 7 + (size_t) seed * 31) & 0xFF));
    return bytes;
}

// Splits each byte into two, high half first: 0xA5 becomes 0A 05. Data bytes inside a SysEx
// message must stay below 0x80, so a full byte can't travel as it is.
Bytes nibblesOf (const Bytes& bytes)
{
    Bytes nibbles;
    for (auto b : bytes)
    {
        nibbles.push_back ((juce::uint8) (b >> 4));
        nibbles.push_back ((juce::uint8) (b & 0x0F));
    }
    return nibbles;
}

// Always eight nibbles, most significant first: 150 (0x96) becomes 00 00 00 00 00 00 09 06.
void appendNibbles32 (Bytes& message, juce::uint32 value)
{
    for (int shift = 28; shift >= 0; shift -= 4)
        message.push_back ((juce::uint8) ((value >> shift) & 0x0F));
}

/** The table and key the tests give the editor (in the settings) and the emulated loader alike. */
struct TestSecrets
{
    // Generates both values by formula, so settings and loader get the same ones without any real
    // value in the source.
    TestSecrets()
    {
        // The remainder by 128 keeps every entry within seven bits, written as exactly two hex
        // digits.
        for (int i = 0; i < HandshakeSecrets::tableSize; ++i)
            tableHex << juce::String::toHexString ((i * 53 + 7) % 128).paddedLeft ('0', 2);
        // The remainder by 94 on top of 0x21 stays within 0x21 to 0x7E, the printable ASCII
        // characters without the space, so the key survives being stored as text and sent as SysEx
        // data.
        for (int i = 0; i < HandshakeSecrets::keySize; ++i)
            keyText << juce::String::charToString ((juce::juce_wchar) (0x21 + (i * 37 + 5) % 94));
        juce::String error;
        // The result is dereferenced at once, so the generated text has to meet every condition of
        // fromText.
        secrets = *HandshakeSecrets::fromText (tableHex, keyText, error);
    }

    // The form in which the values are stored in the settings; secrets holds the same values
    // parsed.
    juce::String tableHex, keyText;
    HandshakeSecrets secrets;
};

/** Every loader message of one whole update, worked out from the sections as the loader expects them. */
std::vector<Bytes> expectedTraffic (const std::map<int, Bytes>& sections, int packetSize,
                                    const LoaderChallenge& challenge, const HandshakeSecrets& secrets)
{
    const Bytes sectionEnd { 0xF0, 0x7E, 0x48, 0x05, 0x7B, 0xF7 };
    std::vector<Bytes> traffic { { 0xF0, 0x7E, 0x48, 0x01, 0xF7 } };
    // A packet of packetSize bytes carries twice as many nibbles.
    const int perPacket = 2 * packetSize;
    // The position is moved on at the end of the body, since one round can use up several
    // positions when sections are empty.
    for (int position = 0; position < 4;)
    {
        traffic.push_back ({ 0xF0, 0x7E, 0x48, 0x7F, (juce::uint8) sectionIds[position], 0xF7 });
        // The start names the section at position even if it is empty. The header that follows
        // belongs to the next section with content, so empty ones are passed over without a header
        // of their own.
        int announced = position;
        while (announced < 4 && sections.at (sectionIds[announced]).empty())
            ++announced;
        // Nothing with content is left: the start is followed directly by a section end, and no
        // more sections come.
        if (announced == 4)
        {
            traffic.push_back (sectionEnd);
            break;
        }
        const auto& bytes = sections.at (sectionIds[announced]);
        const auto nibbles = nibblesOf (bytes);
        // Rounds up. At 64 bytes a packet carries 128 nibbles, so 150 bytes make 300 nibbles and 3
        // packets.
        const int packets = ((int) nibbles.size() + perPacket - 1) / perPacket;
        Bytes header { 0xF0, 0x7E, 0x48, 0x02 };
        appendNibbles32 (header, (juce::uint32) bytes.size());
        appendNibbles32 (header, (juce::uint32) packets);
        header.push_back (0xF7);
        traffic.push_back (header);
        for (int index = 0; index < packets; ++index)
        {
            // The packet number has seven bits and starts again at 0 after 127.
            Bytes packet { 0xF0, 0x7E, 0x48, 0x04, (juce::uint8) (index & 0x7F) };
            int sum = 0;
            for (int k = 0; k < perPacket; ++k)
            {
                const auto at = (size_t) (index * perPacket + k);
                // The last packet is filled up to full length with 0x0F, and the filling counts in
                // the checksum. For 150 bytes the third packet holds 44 real nibbles and 84 of
                // filling.
                const auto nibble = at < nibbles.size() ? nibbles[at] : (juce::uint8) 0x0F;
                packet.push_back (nibble);
                sum += nibble;
            }
            // The checksum is the low byte of the nibble sum, high half first: a sum of 0x5E7 is
            // sent as 0E 07.
            packet.push_back ((juce::uint8) ((sum >> 4) & 0x0F));
            packet.push_back ((juce::uint8) (sum & 0x0F));
            packet.push_back (0xF7);
            traffic.push_back (packet);
        }
        traffic.push_back (sectionEnd);
        // Continues behind the section just sent, which also skips the empty ones before it.
        position = announced + 1;
    }
    traffic.push_back ({ 0xF0, 0x7E, 0x48, 0x07, 0xF7 });

    Bytes handshake { 0xF0, 0x7E, 0x48, 0x08 };
    for (auto b : EmulatedLoader::expectedAnswer (challenge, secrets))
    {
        handshake.push_back ((juce::uint8) (b >> 4));
        handshake.push_back ((juce::uint8) (b & 0x0F));
    }
    // Unlike the answer before it, the key goes out as whole bytes, not as nibbles.
    handshake.insert (handshake.end(), secrets.key.begin(), secrets.key.end());
    handshake.push_back (0xF7);
    traffic.push_back (handshake);

    // The closing message is an editor frame rather than a loader one: write kind 0x12, command
    // 0x12002000 and no fields.
    traffic.push_back ({ 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x12, 0x12, 0x00, 0x20, 0x00, 0xF7 });
    return traffic;
}

// Holds the emulated loader, the recording owner and the update under test, with helpers to run
// the exchange and to read what was sent and posted.
class FirmwareUpdateTest : public DispatcherFixture
{
protected:
    void SetUp() override
    {
        DispatcherFixture::SetUp();
        // The update takes its table and key from the settings, so they must be stored before a
        // test calls start.
        UserSettings::store (SharedKeys::firmwareHandshakeTable, testSecrets.tableHex);
        UserSettings::store (SharedKeys::firmwareHandshakeKey, testSecrets.keyText);
        loader = std::make_unique<EmulatedLoader> (*device, testSecrets.secrets);
        connectDevice();
        update = std::make_unique<FirmwareUpdate> (owner);
        owner.attach (*update);
        // Connecting produces traffic of its own; it is cleared so that the tests can compare
        // everything received from here on.
        device->clearReceived();
        recorder.clear();
    }

    // The update goes before the loader and the device it talks through. The settings are emptied
    // again so that no later test finds a table or key it didn't store.
    void TearDown() override
    {
        update.reset();
        loader.reset();
        UserSettings::store (SharedKeys::firmwareHandshakeTable, {});
        UserSettings::store (SharedKeys::firmwareHandshakeKey, {});
        folder.deleteRecursively();
        DispatcherFixture::TearDown();
    }

    /** Sections 0, 2 and 16 of 150, 129 and 70 bytes, section 1 empty. */
    juce::File writeImage (const std::map<int, Bytes>& sections)
    {
        FirmwareImageBuilder builder;
        for (const auto& [id, content] : sections)
            builder.withSection (id, content);
        return builder.writeTo (folder.getChildFile ("update.bin"));
    }

    juce::File writeStandardImage() { return writeImage (standardSections); }

    /** Delivers the device's replies and the posted messages until nothing moves any more. */
    void settle()
    {
        // Each round delivers replies and then runs posted messages, as either can give rise to
        // the other. A round in which neither moved anything means the exchange is over; the limit
        // turns an endless exchange into a failure instead of a hang.
        for (int round = 0; round < 100000; ++round)
            if (device->pumpReplies() + MessageLoop::dispatchPending() == 0)
                return;
        FAIL() << "the exchange never settled";
    }

    // Calls the timer callback directly, so no test waits for real time. It also fires when the
    // timer isn't running, which lets the tests show that a late tick does no harm.
    void fireWatchdog (int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            update->timerCallback (FirmwareUpdate::watchdogTimer);
            settle();
        }
    }

    std::vector<Bytes> traffic() const
    {
        std::vector<Bytes> messages;
        for (const auto& message : device->getReceived())
            messages.push_back (bytesOf (message));
        return messages;
    }

    // Counts exact copies of a message, which is how the tests tell a resend from a different
    // message.
    int sent (const Bytes& message) const
    {
        const auto all = traffic();
        return (int) std::count (all.begin(), all.end(), message);
    }

    /** The ids posted from position `from` on. */
    std::vector<int> postedTail (size_t from) const
    {
        // The start is clamped to the size. A caller that subtracts more than was posted gets a
        // huge unsigned value and so an empty tail, which fails the comparison instead of reading
        // out of range.
        return std::vector<int> (owner.posted.begin() +
                                     (std::ptrdiff_t) juce::jmin (from, owner.posted.size()),
                                 owner.posted.end());
    }

    /** The outcomes among the posted ids (248 and 259 to 262). */
    std::vector<int> results() const
    {
        std::vector<int> found;
        // The comparison by range relies on the ids from MSG_TRANSFER_DONE to MSG_DEVICE_NOT_FOUND
        // being consecutive.
        for (auto id : owner.posted)
            if (id == MSG_FW_FILE_INCOMPATIBLE || (id >= MSG_TRANSFER_DONE && id <= MSG_DEVICE_NOT_FOUND))
                found.push_back (id);
        return found;
    }

    /** A loader that has taken nothing in yet, for the next case of a table. */
    void freshLoader()
    {
        // The old loader is destroyed first, so there are never two on the device at once. The
        // update itself is kept on purpose: each case also shows that start works after whatever
        // the previous case left.
        loader.reset();
        loader = std::make_unique<EmulatedLoader> (*device, testSecrets.secrets);
        owner.posted.clear();
        owner.progress.clear();
        owner.outcome = 0;
        device->clearReceived();
    }

    /** One 259, and the loader took every packet once, in order, so it holds exactly the image. */
    void expectOneCleanSuccess()
    {
        EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_DONE }));
        const auto errors = loader->getErrors();
        // GoogleTest evaluates the streamed text only on failure, so front() is not called on an
        // empty list.
        EXPECT_TRUE (errors.empty()) << errors.front();
        EXPECT_TRUE (loader->tookEveryPacketOnceInOrder());
        EXPECT_TRUE (loader->isHandshakeAccepted());
        EXPECT_TRUE (loader->isRestarted());
        const auto taken = loader->getSections();
        // Three, not four: the empty section 1 is never announced. The later index accesses depend
        // on this check.
        ASSERT_EQ (taken.size(), 3u);
        EXPECT_EQ (taken[0].bytes, standardSections.at (0));
        EXPECT_EQ (taken[1].bytes, standardSections.at (2));
        EXPECT_EQ (taken[2].bytes, standardSections.at (16));
        ASSERT_FALSE (owner.progress.empty());
        for (const auto& step : owner.progress)
        {
            EXPECT_GE (step.fraction, 0.0);
            EXPECT_LE (step.fraction, 1.0);
            EXPECT_LE (step.done, step.total);
        }
        EXPECT_DOUBLE_EQ (owner.progress.back().fraction, 1.0);
    }

    /** Every send the owner may be asked for, all at once, whatever was asked. */
    void takeEveryOwnerStep()
    {
        // Called out of turn, each of these has to recognise that the last reply didn't ask for it
        // and send nothing.
        update->sendSectionStart();
        update->sendSectionHeader();
        update->sendNextPacket();
        update->sendSectionEnd();
        update->requestChallenge();
        update->sendHandshake();
        update->finish();
    }

    /** Replies of every kind the loader gives, arriving unasked. */
    void deliverStrayReplies()
    {
        // The bodies leave out F0 and F7 because createSysExMessage adds them.
        Bytes queryAnswer { 0x7E, 0x48, 0x01 };
        queryAnswer.insert (queryAnswer.end(), 18, 0x01);
        queryAnswer.insert (queryAnswer.end(), { 0x04, 0x00 });
        Bytes challengeAnswer { 0x7E, 0x48, 0x07 };
        // Sixteen nibbles are a well-formed challenge of eight bytes, so it is the timing and not
        // the content that must get this reply ignored.
        challengeAnswer.insert (challengeAnswer.end(), 16, 0x03);
        for (const auto& body : { Bytes { 0x7E, 0x48, 0x03, 0x7F, 0x00 },
                                  Bytes { 0x7E, 0x48, 0x03, 0x00, 0x7F }, queryAnswer, challengeAnswer })
            device->send (juce::MidiMessage::createSysExMessage (body.data(), (int) body.size()));
    }

    // At 64 bytes per packet these give 3, 0, 3 and 2 packets. The sizes cover a partly filled
    // last packet, one holding a single byte, and an empty section between two full ones.
    const std::map<int, Bytes> standardSections {
        { 0, pattern (150, 1) }, { 1, {} }, { 2, pattern (129, 2) }, { 16, pattern (70, 3) }
    };
    TestSecrets testSecrets;
    std::unique_ptr<EmulatedLoader> loader;
    // Declared before the update, which is built on a reference to it, so the owner is destroyed
    // after the update.
    FirmwareOwner owner;
    std::unique_ptr<FirmwareUpdate> update;
    juce::File folder = TestPaths::makeScratchFolder ("firmware-update");

    // The challenge the emulated loader gives unless told otherwise; the expected handshake is
    // computed from it, so the two must match.
    const LoaderChallenge defaultChallenge { 0x3C, 0xA5, 0x01, 0x7E, 0xF0, 0x42, 0x99, 0x18 };
    const Bytes query { 0xF0, 0x7E, 0x48, 0x01, 0xF7 };
    const Bytes challengeRequest { 0xF0, 0x7E, 0x48, 0x07, 0xF7 };
};
} // namespace

TEST_F (FirmwareUpdateTest, TheWholeUpdateGoesOutByteForByteInLoaderOrderWithTheHandshake)
{
    // Makes sure that the comparison below starts from an empty record.
    ASSERT_EQ (device->getReceived().size(), 0u);
    update->start (writeStandardImage());
    settle();

    EXPECT_EQ (traffic(), expectedTraffic (standardSections, 64,
                                           LoaderChallenge { 0x3C, 0xA5, 0x01, 0x7E, 0xF0, 0x42, 0x99, 0x18 },
                                           testSecrets.secrets));
    EXPECT_TRUE (loader->getErrors().empty()) << loader->getErrors().front();
    EXPECT_TRUE (loader->tookEveryPacketOnceInOrder());
    EXPECT_TRUE (loader->isHandshakeAccepted());
    EXPECT_TRUE (loader->isRestarted());

    // The loader reassembled every section with its bytes; the empty one was never announced.
    const auto taken = loader->getSections();
    ASSERT_EQ (taken.size(), 3u);
    EXPECT_EQ (taken[0].startedAs, 0);
    EXPECT_EQ (taken[0].bytes, standardSections.at (0));
    EXPECT_EQ (taken[1].startedAs, 1); // the start of the empty section 1 is followed by section 2's header
    EXPECT_EQ (taken[1].bytes, standardSections.at (2));
    EXPECT_EQ (taken[2].startedAs, 16);
    EXPECT_EQ (taken[2].bytes, standardSections.at (16));

    using V = std::vector<int>;
    // A 242 comes for the accepted header and again for each acknowledged packet, so a section
    // with 3 packets shows four of them after its 241.
    const V expectedPosts { 240,                          // started
                            241, 242, 242, 242, 242,      // section 0: start accepted, header, 3 packets
                            245, 241, 242, 242, 242, 242, // start 1, header of 2, 3 packets
                            245, 241, 242, 242, 242,      // section 16: 2 packets
                            251, 252, 253, 259 };
    EXPECT_EQ (owner.posted, expectedPosts);
    EXPECT_EQ (owner.outcome, MSG_TRANSFER_DONE);
    // Counted by position, with 0 for the empty section; the sum of 8 is the total the progress
    // ends on.
    EXPECT_EQ (update->packetCounts(), (std::array<int, 4> { 3, 0, 3, 2 }));
    EXPECT_EQ (update->packetSize(), 64);
    ASSERT_FALSE (owner.progress.empty());
    EXPECT_EQ (owner.progress.back().done, 8);
    EXPECT_EQ (owner.progress.back().total, 8);
    EXPECT_DOUBLE_EQ (owner.progress.back().fraction, 1.0);
    // Progress may stand still between two reports but never goes back.
    for (size_t i = 1; i < owner.progress.size(); ++i)
        EXPECT_GE (owner.progress[i].done, owner.progress[i - 1].done);
    // A successful update stays in FwFinish instead of returning to FwIdle, with the watchdog
    // stopped.
    EXPECT_EQ (update->state(), FwFinish);
    EXPECT_FALSE (update->isTimerRunning (FirmwareUpdate::watchdogTimer));
}

TEST_F (FirmwareUpdateTest, WhenOnlyEmptySectionsAreLeftTheSectionEndClosesTheImage)
{
    // Ten bytes are 20 nibbles and thus one packet. After it only empty sections remain, so
    // section 1 is started and ended at once.
    const std::map<int, Bytes> sections { { 0, pattern (10, 4) }, { 1, {} }, { 2, {} }, { 16, {} } };
    update->start (writeImage (sections));
    settle();

    EXPECT_EQ (traffic(), expectedTraffic (sections, 64, { 0x3C, 0xA5, 0x01, 0x7E, 0xF0, 0x42, 0x99, 0x18 },
                                           testSecrets.secrets));
    // The second 241 is followed straight by 251: with no header and no packets there is no 242
    // for the last start.
    EXPECT_EQ (owner.posted, (std::vector<int> { 240, 241, 242, 242, 245, 241, 251, 252, 253, 259 }));
    EXPECT_TRUE (loader->getErrors().empty());
}

TEST_F (FirmwareUpdateTest, RepliesFromTheInputThreadAreHandledAndAnsweredOnTheMessageThread)
{
    update->start (writeStandardImage());
    for (int round = 0; round < 10000; ++round)
    {
        // Replies are pumped on the input thread and posted messages run here, so settle can't be
        // used, as it does both on the calling thread. Pending replies go first; when neither side
        // has work, the exchange is over.
        if (device->getPendingReplyCount() > 0)
            MessageLoop::runOnInputThread ([this] { device->pumpReplies(); });
        else if (MessageLoop::dispatchPending() == 0)
            break;
    }
    EXPECT_EQ (owner.outcome, MSG_TRANSFER_DONE);
    EXPECT_TRUE (loader->isRestarted());
    EXPECT_TRUE (loader->allArrivedOnMessageThread());
    // Guards the loop below, which would pass without checking anything if no calls had been
    // recorded.
    EXPECT_GT (recorder.getCalls().size(), 10u);
    for (const auto& call : recorder.getCalls())
        EXPECT_FALSE (call.onMessageThread) << "the replies were meant to come from the input thread";
}

TEST_F (FirmwareUpdateTest, AnUnansweredQueryIsSentFourTimesThenTheUpdateEndsWithAnError)
{
    // Given without a count, this holds until the behaviour is set again further down.
    loader->setBehaviour (Step::query, Behaviour::silent);
    update->start (writeStandardImage());
    settle();
    EXPECT_EQ (sent (query), 1);
    EXPECT_TRUE (update->isTimerRunning (FirmwareUpdate::watchdogTimer));

    fireWatchdog (3); // 10, 20 and 30 seconds
    EXPECT_EQ (sent (query), 4);
    // The first send is not a resend: one send and three resends make the four copies.
    EXPECT_EQ (update->queryResends(), 3);
    EXPECT_EQ (owner.posted, (std::vector<int> { 240 }));

    fireWatchdog(); // 40 seconds
    EXPECT_EQ (sent (query), 4);
    EXPECT_EQ (owner.posted, (std::vector<int> { 240, 260 }));
    EXPECT_EQ (update->state(), FwIdle);
    // The count is cleared when the update gives up, so the next attempt has its full number of
    // resends.
    EXPECT_EQ (update->queryResends(), 0);
    EXPECT_EQ (traffic().size(), 4u);

    // A new attempt counts from 0 again and goes through.
    loader->setBehaviour (Step::query, Behaviour::answer);
    update->start (writeStandardImage());
    settle();
    EXPECT_EQ (owner.outcome, MSG_TRANSFER_DONE);
}

TEST_F (FirmwareUpdateTest, APacketRefusedThreeTimesIsSentFourTimesAndTheNextReplyEndsTheUpdate)
{
    // The loader refuses three times and accepts the fourth copy: the update ends all the same.
    loader->setBehaviour (Step::packet, Behaviour::refuse, 3);
    update->start (writeStandardImage());
    settle();

    // Index 3 is the first packet, after the query, the section start and the header. The empty
    // challenge only affects the handshake near the end of the list.
    const auto firstPacket = expectedTraffic (standardSections, 64, {}, testSecrets.secrets)[3];
    ASSERT_EQ (firstPacket[3], 0x04);
    EXPECT_EQ (sent (firstPacket), 4);
    // Of the four 242s, the first is for the header and the other three each ask for the refused
    // packet again. The reply to the fourth copy brings 244 and 260, although it accepts the
    // packet.
    EXPECT_EQ (owner.posted, (std::vector<int> { 240, 241, 242, 242, 242, 242, 244, 260 }));
    EXPECT_EQ (update->state(), FwIdle);
    EXPECT_EQ (owner.outcome, MSG_TRANSFER_ERROR);
}

TEST_F (FirmwareUpdateTest, APacketRefusedTwiceGoesThroughOnItsThirdCopy)
{
    loader->setBehaviour (Step::packet, Behaviour::refuse, 2);
    update->start (writeStandardImage());
    settle();

    const auto firstPacket = expectedTraffic (standardSections, 64, {}, testSecrets.secrets)[3];
    // Two refusals lead to two resends, one fewer than the number that ends the update.
    EXPECT_EQ (sent (firstPacket), 3);
    EXPECT_EQ (owner.outcome, MSG_TRANSFER_DONE);
    EXPECT_TRUE (loader->tookEveryPacketOnceInOrder()) << "the refused copies are not counted as taken";
    EXPECT_EQ (loader->getSections()[0].bytes, standardSections.at (0));
}

TEST_F (FirmwareUpdateTest, SilenceDuringPacketsEndsTheUpdateWithOneError)
{
    loader->setBehaviour (Step::packet, Behaviour::silent, 1);
    update->start (writeStandardImage());
    settle();
    // The header was accepted and the first packet got no reply, so the update waits in the packet
    // state.
    ASSERT_EQ (update->state(), FwPacket);
    const auto before = owner.posted.size();
    const auto sentBefore = traffic().size();

    // While packets are being sent a single tick ends the update, whereas the other steps wait for
    // several.
    fireWatchdog();
    EXPECT_EQ (postedTail (before), (std::vector<int> { 260 }));
    EXPECT_EQ (update->state(), FwPacket) << "the owner still sees where the update stopped";
    EXPECT_FALSE (update->isRunning());
    EXPECT_FALSE (update->isTimerRunning (FirmwareUpdate::watchdogTimer));
    // Neither more ticks nor the owner's reset may add a second result or another message.
    fireWatchdog (2);
    update->reset();
    fireWatchdog();
    EXPECT_EQ (postedTail (before), (std::vector<int> { 260 }));
    EXPECT_EQ (traffic().size(), sentBefore);
}

TEST_F (FirmwareUpdateTest, AnySilentStepGivesUpAfterFourSilentPeriods)
{
    // The query and the packets are left out because they treat silence differently and have tests
    // of their own.
    for (auto step :
         { Step::sectionStart, Step::sectionHeader, Step::sectionEnd, Step::challenge, Step::handshake })
    {
        SCOPED_TRACE ((int) step);
        loader->setBehaviour (step, Behaviour::silent, 1);
        owner.posted.clear();
        update->start (writeStandardImage());
        settle();
        // Proves that the update really stopped in the middle; otherwise the ticks below would
        // test nothing.
        ASSERT_NE (update->state(), FwIdle);
        const auto before = owner.posted.size();
        const auto sentBefore = traffic().size();

        fireWatchdog (3);
        // Three silent ticks are only counted; the fourth ends the update with 261, the timeout,
        // rather than the error 260.
        EXPECT_EQ (update->silentTicks(), 3);
        EXPECT_EQ (owner.posted.size(), before);
        fireWatchdog();
        EXPECT_EQ (postedTail (before), (std::vector<int> { 261 }));
        EXPECT_EQ (update->state(), FwIdle);
        EXPECT_FALSE (update->isTimerRunning (FirmwareUpdate::watchdogTimer));
        EXPECT_EQ (traffic().size(), sentBefore) << "silence is waited out, never answered by a resend";
    }
}

TEST_F (FirmwareUpdateTest, ALateReplyWithinTheFourPeriodsCarriesOnAndOneAfterThemIsIgnored)
{
    loader->setBehaviour (Step::handshake, Behaviour::late, 1);
    update->start (writeStandardImage());
    settle();
    ASSERT_EQ (update->state(), FwHandshake);
    // One tick short of giving up, so the reply released next still arrives in time.
    fireWatchdog (3);
    EXPECT_EQ (loader->releaseLateReplies(), 1);
    settle();
    // Any progress clears the count of silent ticks, so earlier silence doesn't shorten the
    // patience for a later step.
    EXPECT_EQ (update->silentTicks(), 0);
    EXPECT_EQ (owner.outcome, MSG_TRANSFER_DONE);
    EXPECT_TRUE (loader->isRestarted());

    loader->setBehaviour (Step::challenge, Behaviour::late, 1);
    owner.posted.clear();
    update->start (writeStandardImage());
    settle();
    ASSERT_EQ (update->state(), FwChallenge);
    // The fourth tick has ended the update before the reply is released, so that reply finds
    // nothing waiting for it.
    fireWatchdog (4);
    EXPECT_EQ (owner.outcome, MSG_TRANSFER_TIMEOUT);
    const auto afterTimeout = owner.posted.size();
    loader->releaseLateReplies();
    settle();
    EXPECT_EQ (owner.posted.size(), afterTimeout);
    EXPECT_EQ (update->state(), FwIdle);
}

TEST_F (FirmwareUpdateTest, RefusalsAndCorruptRepliesEndTheUpdateWithoutSendingMore)
{
    // The tail lists the last ids posted, which leaves out the normal course up to the faulty
    // step.
    struct Case
    {
        Step step;
        Behaviour behaviour;
        std::vector<int> tail;
    };
    // For the section header the tail is 260 alone, so it also checks that no 244 comes after it;
    // the other steps end with 260 and then 244.
    const Case cases[] = {
        { Step::query, Behaviour::refuse, { 260, 244 } },
        { Step::sectionStart, Behaviour::refuse, { 260, 244 } },
        { Step::sectionHeader, Behaviour::refuse, { 260 } }, // resets by itself
        { Step::sectionHeader, Behaviour::corrupt, { 260 } },
        { Step::sectionEnd, Behaviour::refuse, { 260, 244 } },
        { Step::sectionEnd, Behaviour::corrupt, { 260, 244 } },
        { Step::challenge, Behaviour::refuse, { 260, 244 } },
        { Step::handshake, Behaviour::refuse, { 260, 244 } },
        { Step::handshake, Behaviour::corrupt, { 260, 244 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "step " << (int) c.step << ", behaviour " << (int) c.behaviour);
        // The fault is planned for one reply only, so it is used up before the next case runs on
        // the same loader.
        loader->setBehaviour (c.step, c.behaviour, 1);
        owner.posted.clear();
        update->start (writeStandardImage());
        settle();
        ASSERT_GE (owner.posted.size(), c.tail.size());
        EXPECT_EQ (postedTail (owner.posted.size() - c.tail.size()), c.tail);
        EXPECT_EQ (update->state(), FwIdle);
        EXPECT_FALSE (loader->isRestarted());
        const auto sentAfter = traffic().size();
        // Five ticks are more than any step waits, so a watchdog still active would show itself as
        // a message.
        fireWatchdog (5);
        EXPECT_EQ (traffic().size(), sentAfter);
    }
}

TEST_F (FirmwareUpdateTest, AQueryReplyWithPacketSizeZeroIsRefused)
{
    // For the query, the corrupt reply is one that announces a packet size of 0, as the error text
    // below confirms. Packets of no bytes could never carry a section.
    loader->setBehaviour (Step::query, Behaviour::corrupt, 1);
    update->start (writeStandardImage());
    settle();
    EXPECT_EQ (owner.posted, (std::vector<int> { 240, 260, 244 }));
    // The record holds the query alone: the update stopped before any section was started.
    EXPECT_EQ (traffic(), (std::vector<Bytes> { query }));
    EXPECT_TRUE (update->getLastError().contains ("packet size of 0"));

    // So is a reply too short to carry the packet size at all.
    loader->setReplyOnce (Step::query, { 0xF0, 0x7E, 0x48, 0x01, 0xF7 });
    owner.posted.clear();
    update->start (writeStandardImage());
    settle();
    EXPECT_EQ (owner.posted, (std::vector<int> { 240, 260, 244 }));
}

TEST_F (FirmwareUpdateTest, OnlyAnEightByteChallengeIsAnswered)
{
    // Lengths above and below eight bytes, and none at all; each is sent in valid nibble form, so
    // only the length is wrong.
    const Bytes wrongChallenges[] = {
        Bytes (64, 0x5A), // longer than the handshake table can answer
        Bytes (12, 0x01),
        Bytes (7, 0x01),
        {},
    };
    for (const auto& wrong : wrongChallenges)
    {
        SCOPED_TRACE (wrong.size());
        Bytes reply { 0xF0, 0x7E, 0x48, 0x07 };
        const auto nibbles = nibblesOf (wrong);
        reply.insert (reply.end(), nibbles.begin(), nibbles.end());
        reply.push_back (0xF7);
        loader->setReplyOnce (Step::challenge, reply);
        owner.posted.clear();
        device->clearReceived();
        update->start (writeStandardImage());
        settle();
        EXPECT_EQ (postedTail (owner.posted.size() - 2), (std::vector<int> { 260, 244 }));
        // The request being the last message sent shows that the update stopped right there.
        EXPECT_EQ (traffic().back(), challengeRequest) << "no handshake goes out";
        EXPECT_TRUE (update->getLastError().contains ("challenge"));
    }

    // Nibble bytes above 0x0F make no challenge either.
    Bytes garbled { 0xF0, 0x7E, 0x48, 0x07 };
    // Sixteen bytes are the right number for eight challenge bytes, so only their values make this
    // reply unusable.
    garbled.insert (garbled.end(), 16, 0x7F);
    garbled.push_back (0xF7);
    loader->setReplyOnce (Step::challenge, garbled);
    owner.posted.clear();
    update->start (writeStandardImage());
    settle();
    EXPECT_EQ (postedTail (owner.posted.size() - 2), (std::vector<int> { 260, 244 }));

    loader->setBehaviour (Step::challenge, Behaviour::corrupt, 1);
    owner.posted.clear();
    update->start (writeStandardImage());
    settle();
    EXPECT_EQ (postedTail (owner.posted.size() - 2), (std::vector<int> { 260, 244 }));
}

TEST_F (FirmwareUpdateTest, WithoutTheHandshakeSettingsNothingIsSent)
{
    // With the key missing the update ends before its first message, so the loader isn't left
    // halfway through an update that could never be completed.
    UserSettings::store (SharedKeys::firmwareHandshakeKey, {});
    update->start (writeStandardImage());
    settle();
    EXPECT_EQ (owner.posted, (std::vector<int> { 240, 260 }));
    EXPECT_TRUE (traffic().empty());
    EXPECT_TRUE (update->getLastError().contains ("not set up"));

    UserSettings::store (SharedKeys::firmwareHandshakeKey, testSecrets.keyText);
    // The first entry of the table is 07, so the replacement is sure to put characters into the
    // text that aren't hex digits. A malformed table has to stop the update just as a missing one
    // does.
    UserSettings::store (SharedKeys::firmwareHandshakeTable, testSecrets.tableHex.replace ("0", "x"));
    owner.posted.clear();
    update->start (writeStandardImage());
    settle();
    EXPECT_EQ (owner.posted, (std::vector<int> { 240, 260 }));
    EXPECT_TRUE (traffic().empty());
}

TEST_F (FirmwareUpdateTest, AHandshakeWhoseSettingsVanishedMeanwhileIsRefused)
{
    // Holding the challenge back leaves a gap in which the settings can change after start has
    // already accepted them.
    loader->setBehaviour (Step::challenge, Behaviour::late, 1);
    update->start (writeStandardImage());
    settle();
    ASSERT_EQ (update->state(), FwChallenge);

    UserSettings::store (SharedKeys::firmwareHandshakeTable, {});
    loader->releaseLateReplies();
    // Cleared before the held reply is handled, so any message in the record afterwards would have
    // been sent in answer to it.
    device->clearReceived();
    settle();
    // The 252 shows that the challenge itself was taken; the error comes from the following step,
    // which looks up the settings again.
    EXPECT_EQ (postedTail (owner.posted.size() - 3), (std::vector<int> { 252, 260, 244 }));
    EXPECT_TRUE (traffic().empty());
    EXPECT_TRUE (update->getLastError().contains ("not set up"));
    EXPECT_EQ (update->state(), FwIdle);
}

TEST_F (FirmwareUpdateTest, TheTableAndKeyNeverReachTheTrace)
{
    juce::String printed;
    {
        // The capture lasts for this block only, so the text has to be copied out before the block
        // ends.
        const Trace::Capture trace;
        update->start (writeStandardImage());
        settle();
        printed = trace.getText();
    }
    ASSERT_EQ (owner.outcome, MSG_TRANSFER_DONE);

    // Finding expected lines first proves that the capture worked; an empty text would pass the
    // search for secrets as well.
    EXPECT_TRUE (printed.contains ("createDeviceQueryMsg\n"));
    EXPECT_TRUE (printed.contains ("recived:f0 7e 48 07 ")); // the challenge is traced, as every reply
    // The trace writes bytes as two hex digits with a space between them, so the secrets are also
    // searched for in that form.
    juce::String keyAsHex, tableAsHex;
    for (auto c : testSecrets.secrets.key)
        keyAsHex << juce::String::toHexString ((int) c).paddedLeft ('0', 2) << " ";
    for (auto b : testSecrets.secrets.table)
        tableAsHex << juce::String::toHexString ((int) b).paddedLeft ('0', 2) << " ";
    // The shortened forms, 16 characters of the key text and 48 of the hex strings (16 bytes),
    // would also catch a trace that shows only the beginning of a secret.
    for (const auto& secret :
         { testSecrets.keyText, testSecrets.keyText.substring (0, 16), testSecrets.tableHex,
           keyAsHex.substring (0, 48), tableAsHex.substring (0, 48) })
        EXPECT_FALSE (printed.containsIgnoreCase (secret)) << secret;
}

TEST_F (FirmwareUpdateTest, NoDeviceOrARefusedFileSendsNothing)
{
    update->start (folder.getChildFile ("missing.bin"));
    settle();
    EXPECT_EQ (owner.posted, (std::vector<int> { 240, 248 }));
    EXPECT_TRUE (owner.incompatibleShown);

    // The sum byte is fixed by hand, so it doesn't match the content and the file is refused for
    // its sum rather than for being unreadable.
    auto broken = FirmwareImageBuilder().withBodySumByte (0x00).withSection (0, { 1, 2, 3 });
    owner.posted.clear();
    update->start (broken.writeTo (folder.getChildFile ("broken.bin")));
    settle();
    EXPECT_EQ (owner.posted, (std::vector<int> { 240, 248 }));

    // The link is closed, given time to back off and then unplugged, so that the manager is
    // searching without a device when the update starts.
    manager().requestClose();
    tick (MIDIUSBFsm::backOffTicks + 1);
    device->unplug();
    ASSERT_EQ (state(), LinkState::Searching);
    owner.posted.clear();
    device->clearReceived();
    update->start (writeStandardImage());
    settle();
    // The file is good this time, so the 262 can only come from the missing device.
    EXPECT_EQ (owner.posted, (std::vector<int> { 240, 262 }));
    EXPECT_TRUE (traffic().empty());
}

TEST_F (FirmwareUpdateTest, AfterTheFinishAStrayReplyIsIgnored)
{
    update->start (writeStandardImage());
    settle();
    ASSERT_EQ (owner.outcome, MSG_TRANSFER_DONE);
    const auto before = owner.posted.size();

    // The temporary Bytes lives until the end of the full expression, so its data is still valid
    // while the message is built.
    device->send (juce::MidiMessage::createSysExMessage (Bytes { 0x7E, 0x48, 0x03, 0x7F, 0x00 }.data(), 5));
    settle();
    EXPECT_EQ (owner.posted.size(), before);
    // The reply looks like an ordinary acknowledgement, but the finished state has no step left
    // that it could answer.
    EXPECT_EQ (update->state(), FwFinish);
    EXPECT_FALSE (update->isTimerRunning (FirmwareUpdate::watchdogTimer));
    fireWatchdog (5);
    EXPECT_EQ (owner.posted.size(), before);
}

TEST_F (FirmwareUpdateTest, AnAckArrivingAfterTheWatchdogEndedThePacketsSendsNothingMore)
{
    // The acknowledgement of section 2's second packet comes just after the watchdog posted its error
    // and before the owner handled it; whether the owner then resets or not, the update is over.
    for (const bool ownerResets : { true, false })
    {
        SCOPED_TRACE (ownerResets ? "the owner resets on the error" : "the owner only records the error");
        freshLoader();
        owner.resetsOnEnd = ownerResets;
        // The first four packets are answered normally, three of section 0 and one of section 2;
        // the reply to the fifth is held back.
        loader->setBehaviour (Step::packet, Behaviour::late, 1, 4);
        update->start (writeStandardImage());
        settle();
        ASSERT_EQ (update->state(), FwPacket);
        ASSERT_EQ (loader->count (Step::packet), 5);
        const auto sentBefore = traffic().size();

        // The callback is called directly because fireWatchdog would settle, and the owner would
        // then handle the error before the late reply arrives.
        update->timerCallback (FirmwareUpdate::watchdogTimer);
        ASSERT_EQ (loader->releaseLateReplies(), 1);
        // Delivers the acknowledgement while the error is still waiting for the owner, which is
        // the order this test is about.
        device->pumpReplies();
        settle();

        EXPECT_EQ (traffic().size(), sentBefore);
        // One error in both variants: the end doesn't depend on the owner calling reset.
        EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
        EXPECT_FALSE (loader->isRestarted());
        EXPECT_FALSE (update->isTimerRunning (FirmwareUpdate::watchdogTimer));
        fireWatchdog (3);
        EXPECT_EQ (traffic().size(), sentBefore);
        EXPECT_EQ (results(), (std::vector<int> { MSG_TRANSFER_ERROR }));
    }
}

TEST_F (FirmwareUpdateTest, AQueryAnsweredAfterItsResendGoesThroughOnceWithBothAnswers)
{
    // Both answers come after the watchdog sent the query again: the first starts the sections, the
    // second is not the section start's answer.
    loader->setBehaviour (Step::query, Behaviour::late, 2);
    update->start (writeStandardImage());
    settle();
    // One tick resends the query, and the planned two late replies cover both copies.
    fireWatchdog();
    ASSERT_EQ (sent (query), 2);
    ASSERT_EQ (loader->releaseLateReplies(), 2);
    settle();

    expectOneCleanSuccess();
    auto expected = expectedTraffic (standardSections, 64, defaultChallenge, testSecrets.secrets);
    // The only difference from a plain update is the second query at the front; the second answer
    // must not cause another section start.
    expected.insert (expected.begin(), query);
    EXPECT_EQ (traffic(), expected);
}

TEST_F (FirmwareUpdateTest, AReplyDeliveredTwiceIsTakenOnce)
{
    for (auto step : { Step::query, Step::sectionStart, Step::sectionHeader, Step::packet, Step::sectionEnd,
                       Step::challenge, Step::handshake })
    {
        SCOPED_TRACE ((int) step);
        freshLoader();
        // For packets the first three replies are normal, so the doubled one belongs to the first
        // packet of section 2. The other steps double their first reply.
        loader->setBehaviour (step, Behaviour::twice, 1, step == Step::packet ? 3 : 0);
        update->start (writeStandardImage());
        settle();
        expectOneCleanSuccess();
        // The exact comparison shows that the second copy of a reply neither repeated a message
        // nor skipped one.
        EXPECT_EQ (traffic(), expectedTraffic (standardSections, 64, defaultChallenge, testSecrets.secrets));
    }
}

TEST_F (FirmwareUpdateTest, AStepTheLastReplyDidNotAskForSendsNothing)
{
    // Each step's reply is held; meanwhile the owner tries every send, which must all be refused.
    for (auto step : { Step::query, Step::sectionStart, Step::sectionHeader, Step::packet, Step::sectionEnd,
                       Step::challenge, Step::handshake })
    {
        SCOPED_TRACE ((int) step);
        freshLoader();
        // A packet is held back only after four have been answered, so the refused sends are tried
        // in the middle of a section.
        loader->setBehaviour (step, Behaviour::late, 1, step == Step::packet ? 4 : 0);
        update->start (writeStandardImage());
        settle();
        const auto sentBefore = traffic().size();
        takeEveryOwnerStep();
        EXPECT_EQ (traffic().size(), sentBefore);

        // The held reply must still be accepted and carry the update to its end, which shows that
        // the refused sends left the state untouched.
        ASSERT_EQ (loader->releaseLateReplies(), 1);
        settle();
        expectOneCleanSuccess();
        EXPECT_EQ (traffic(), expectedTraffic (standardSections, 64, defaultChallenge, testSecrets.secrets));
    }
}

TEST_F (FirmwareUpdateTest, AfterAnyEndTheLoaderIsSentNothingAndTheOwnerHasOneResult)
{
    // One way for an update to end, with what has to happen after settling to reach that end.
    struct Case
    {
        const char* name;
        std::function<void (EmulatedLoader&)> plan;
        int watchdogFirings;       ///< after the exchange settled
        std::vector<int> endPosts; ///< the last ids posted: the step that led to the end, and the end
    };
    // Covers success, refusals, a malformed reply and silence. The late replies stay held on
    // purpose, so that they can be released after the end.
    const Case cases[] = {
        { "done", [] (EmulatedLoader&) {}, 0, { 253, 259 } },
        { "section start refused",
          [] (EmulatedLoader& l) { l.setBehaviour (Step::sectionStart, Behaviour::refuse, 1, 1); },
          0,
          { 260, 244 } },
        { "header refused",
          [] (EmulatedLoader& l) { l.setBehaviour (Step::sectionHeader, Behaviour::refuse, 1); },
          0,
          { 260 } },
        { "packet refused four times",
          [] (EmulatedLoader& l) { l.setBehaviour (Step::packet, Behaviour::refuse, 3, 2); },
          0,
          { 244, 260 } },
        { "wrong challenge",
          [] (EmulatedLoader& l) {
              // Two nibbles make a single challenge byte, too short to be answered.
              l.setReplyOnce (Step::challenge, { 0xF0, 0x7E, 0x48, 0x07, 0x01, 0x02, 0xF7 });
          },
          0,
          { 260, 244 } },
        { "packets silent",
          [] (EmulatedLoader& l) { l.setBehaviour (Step::packet, Behaviour::late, 1, 5); },
          1,
          { 242, 260 } },
        { "challenge silent",
          [] (EmulatedLoader& l) { l.setBehaviour (Step::challenge, Behaviour::late, 1); },
          4,
          { 251, 261 } },
        { "query unanswered",
          [] (EmulatedLoader& l) { l.setBehaviour (Step::query, Behaviour::late); },
          4,
          { 240, 260 } },
    };
    for (const bool ownerResets : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << (ownerResets ? ", the owner resets" : ""));
            freshLoader();
            owner.resetsOnEnd = ownerResets;
            c.plan (*loader);
            update->start (writeStandardImage());
            settle();
            // With 0 firings this does nothing, for the cases that have already ended through a
            // reply.
            fireWatchdog (c.watchdogFirings);
            ASSERT_GE (owner.posted.size(), c.endPosts.size());
            EXPECT_EQ (postedTail (owner.posted.size() - c.endPosts.size()), c.endPosts);
            EXPECT_FALSE (update->isRunning());
            const auto sentAtEnd = traffic().size();
            const auto postedAtEnd = owner.posted.size();

            // Late and stray replies, the watchdog and every owner step, in turn and again.
            takeEveryOwnerStep();
            deliverStrayReplies();
            loader->releaseLateReplies();
            settle();
            fireWatchdog (5);
            takeEveryOwnerStep();
            settle();

            EXPECT_EQ (traffic().size(), sentAtEnd);
            EXPECT_EQ (owner.posted.size(), postedAtEnd);
            EXPECT_EQ (results().size(), 1u);
            // Not every end posts an abort, so the check allows none but never two.
            EXPECT_LE (std::count (owner.posted.begin(), owner.posted.end(), MSG_ABORT), 1);
            EXPECT_FALSE (update->isTimerRunning (FirmwareUpdate::watchdogTimer));
            // The loader may restart only after a complete update; a failed one must never get as
            // far as the closing message.
            EXPECT_EQ (loader->isRestarted(), c.endPosts.back() == MSG_TRANSFER_DONE);
        }
    }
}

TEST_F (FirmwareUpdateTest, AResetDropsWhatTheUpdateHadPostedAndQueued)
{
    update->start (writeStandardImage());
    // Advances in small steps instead of settling, to stop as soon as the first packet is due. The
    // assertion fails if nothing moves, so the loop can't spin forever.
    while (update->state() != FwPacket)
        ASSERT_GT (device->pumpReplies() + MessageLoop::dispatchPending(), 0);
    // Packet 0 is acknowledged and its 242 waits for the owner; a stray acknowledgement from the input
    // thread waits in the update's own queue.
    device->pumpReplies();
    device->queueReply (messageOf ({ 0xF0, 0x7E, 0x48, 0x03, 0x7F, 0x00, 0xF7 }));
    // Pumped on the input thread, the reply is only queued; it would be handled at the next
    // dispatch, which the reset comes before.
    device->pumpRepliesOnInputThread();
    const auto postedBefore = owner.posted.size();
    const auto sentBefore = traffic().size();

    update->reset();
    settle();
    // Dispatching after the reset must bring neither the waiting id nor an answer to the queued
    // reply.
    EXPECT_EQ (owner.posted.size(), postedBefore);
    EXPECT_EQ (traffic().size(), sentBefore);
    EXPECT_EQ (update->state(), FwIdle);

    // The next update starts clean.
    freshLoader();
    update->start (writeStandardImage());
    settle();
    // Anything left over from the dropped update would show here as an additional result, a
    // repeated packet or a loader error.
    expectOneCleanSuccess();
}
