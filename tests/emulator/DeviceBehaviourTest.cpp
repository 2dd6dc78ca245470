/*
 * Checks the emulated device from the editor's side of the wire. Requests and writes go out as the
 * editor's own commands, and the tests compare the frames that come back, the device's state, or
 * both. Other tests act on the device itself and look at the notices it sends, or plant a fault
 * for a command and look at the damaged, late or absent answer. The last group uploads slot images
 * packet by packet with the helpers in the middle. Offsets into replies count from the start byte,
 * with the payload beginning at 13.
 */
#include "foundation/ConstVar.h"
#include "support/DeviceFixture.h"
#include "support/DeviceMessages.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/MessageBytes.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

using namespace ExpectedFrames;
namespace Record = DevicePresetRecord;

namespace
{
class DeviceBehaviourTest : public DeviceFixture
{
protected:
    // The base set-up has to run first, as the device is connected on top of it. The tests below
    // therefore begin with a device that is already connected.
    void SetUp() override
    {
        DeviceFixture::SetUp();
        connectDevice();
    }
};
} // namespace

TEST_F (DeviceBehaviourTest, CurrentStateRequestGetsTheRecordAndItsCrc)
{
    whole().state().drumState = 1;
    whole().state().editedWord = 1;
    // Ten bytes written as twenty nibbles, high nibble first. The two ones are the two values set
    // above; the other bytes are expected to be zero.
    const Bytes nibbles { 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0 };
    auto payload = nibbles;
    // The checksum is calculated over the nibbles as sent, not over the ten bytes they stand for,
    // and is appended as nibbles itself.
    appendCrcNibbles (payload, calcCrc32 (nibbles, nibbles.size()));

    EXPECT_EQ (only (DeviceCommands::currentStateRequest()), frame (writeKind, 0x13020007, payload));
}

TEST_F (DeviceBehaviourTest, UserIrInfoRequestGetsThatSlot)
{
    whole().state().userIrs[4].name = "Crunch";
    const auto reply = only (DeviceCommands::userIrInfoRequest (4));
    // The 87 bytes are 13 before the payload, 1 for the slot, 64 nibbles of data, 8 nibbles of
    // checksum and the end byte. That puts the checksum at 14 + 64 = 78, where it is read below.
    ASSERT_EQ (reply.size(), 87u);
    EXPECT_EQ (reply[13], 4);
    // Twelve nibbles make the six characters of "Crunch".
    EXPECT_EQ (fromNibbles (Bytes (reply.begin() + 14, reply.begin() + 26), 12), text ("Crunch"));
    EXPECT_TRUE (replyCrcIsValid (reply));
    EXPECT_EQ (readCrcNibbles (reply.data() + 78), whole().userIrChecksum (4));

    EXPECT_TRUE (ask (DeviceCommands::userIrInfoRequest (20)).empty()) << "the device has 20 slots";
}

TEST_F (DeviceBehaviourTest, CloneInfoRequestGetsSlotChecksumAndName)
{
    // The checksum travels as raw bytes in this reply, not as nibbles, so its four bytes have to
    // stay below 0x80 to be valid SysEx data. It is sent lowest byte first: 0x11223344 arrives as
    // 44 33 22 11.
    whole().state().clones[2] = { "Crunch Clone", 0x11223344 };
    const auto reply = only (DeviceCommands::cloneInfoRequest (2));
    ASSERT_EQ (reply.size(), 43u);
    EXPECT_EQ (Bytes (reply.begin() + 17, reply.begin() + 19), (Bytes { 2, 0 }));
    EXPECT_EQ (Bytes (reply.begin() + 21, reply.begin() + 25), (Bytes { 0x44, 0x33, 0x22, 0x11 }));
    EXPECT_EQ (Bytes (reply.begin() + 25, reply.begin() + 38),
               (Bytes { 'C', 'r', 'u', 'n', 'c', 'h', ' ', 'C', 'l', 'o', 'n', 'e', 0 }));
    // Clone slots run from 0 to 4, so a request for slot 5 gets no answer at all. A data packet
    // for that slot is treated differently: it is answered with status 0.
    EXPECT_TRUE (ask (DeviceCommands::cloneInfoRequest (5)).empty());
}

TEST_F (DeviceBehaviourTest, NameEntryRequestGetsTheTableEntry)
{
    EXPECT_EQ (only (DeviceCommands::nameEntryRequest (3)),
               deviceFrame (0x11000008, { 0, 3, 0, 0, 'C', 'o', 'u', 'n', 't', 'r', 'y', 0 }));
    // The last entry of the table. Its index is sent as two nibbles, so 60, which is 0x3C, appears
    // as 3 and 0xC, and 61 is the first index without an answer.
    whole().state().styleNames[60] = "Last";
    EXPECT_EQ (only (DeviceCommands::nameEntryRequest (60)),
               deviceFrame (0x11000008, { 3, 0xC, 0, 0, 'L', 'a', 's', 't', 0 }));
    EXPECT_TRUE (ask (DeviceCommands::nameEntryRequest (61)).empty());
}

TEST_F (DeviceBehaviourTest, GlobalStateAndUpdateStateRequests)
{
    const auto reply = only (DeviceCommands::globalStateRequest());
    // The size is 13 bytes before the payload, 152 nibbles for a record of 76 bytes, 8 nibbles of
    // checksum and the end byte: 174 in all.
    ASSERT_EQ (reply.size(), 174u);
    EXPECT_TRUE (replyCrcIsValid (reply));
    EXPECT_EQ (fromNibbles (Bytes (reply.begin() + 13, reply.begin() + 165), 152),
               whole().state().globalStateRecord());

    whole().state().updatePending = 1;
    EXPECT_EQ (only (DeviceCommands::updateStateRequest()), deviceFrame (0x12000001, { 1 }));
}

TEST_F (DeviceBehaviourTest, AnswersInTheFullFormToAHeaderlessEditor)
{
    // The variant lives in a singleton that outlasts this call, and it is set before the request
    // is built. The expected reply uses the same full frame as the other tests, so the variant
    // must not alter the form of the device's answer.
    ConstVar::getInstance()->setDeviceVariant (2);
    const auto reply = only (DeviceCommands::updateStateRequest());
    EXPECT_EQ (reply, deviceFrame (0x12000001, { 0 }));
}

TEST_F (DeviceBehaviourTest, EditorWritesChangeTheDeviceState)
{
    auto& state = whole().state();
    // A reference, so the checks further down see the record as the writes leave it.
    const auto& current = state.currentPreset;

    manager().sendMessage (DeviceCommands::selectPreset (1, 5));
    EXPECT_EQ (current, state.banks[1][5]);
    // Patch numbers run on across the banks, 99 slots to a bank: bank 1, slot 5 is 99 + 5 = 104.
    EXPECT_EQ (state.currentPatchNumber(), 104);

    manager().sendMessage (DeviceCommands::moduleParam (2, 0x03000001, 5, 0.25f));
    manager().sendMessage (DeviceCommands::moduleEffect (4, 0x05000003));
    manager().sendMessage (DeviceCommands::ctrlAssign (2, 6));
    manager().sendMessage (DeviceCommands::expTarget (1, 3, 0x04000001, 2));
    manager().sendMessage (DeviceCommands::expVolumeMin (12.5f));
    manager().sendMessage (DeviceCommands::presetName (5, "Lead"));
    manager().sendMessage (DeviceCommands::presetAuthor ("Ann"));
    manager().sendMessage (DeviceCommands::presetNotes ("Quiet"));
    manager().sendMessage (DeviceCommands::presetBpm (133));
    // Switching a module is a control change and not a SysEx frame. The controller is 48 plus the
    // module's index, so this is 54 for module 6, whose state word is expected to be 0 after the
    // value 127.
    manager().sendControlChange (48 + 6, 127);
    manager().sendMessage (DeviceCommands::moduleOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 }));

    // The offsets are written out as sums to show the record's layout: 60 bytes of parameters and
    // 4 bytes of effect code to a module, and 2 bytes to a word. Number 2 of the CTRL words is
    // therefore at 4.
    EXPECT_EQ (Record::readFloat (current, Record::paramOffset + 60 * 2 + 4 * 5), 0.25f);
    EXPECT_EQ (Record::read32 (current, Record::codeOffset + 4 * 4), 0x05000003u);
    EXPECT_EQ (Record::read16 (current, Record::ctrlOffset + 4), 6);
    EXPECT_EQ (Record::read16 (current, Record::expModuleOffset + 2), 3);
    EXPECT_EQ (Record::read32 (current, Record::expCodeOffset + 4), 0x04000001u);
    EXPECT_EQ (Record::read16 (current, Record::expIndexOffset + 2), 2);
    EXPECT_EQ (Record::readFloat (current, Record::expVolumeMinOffset), 12.5f);
    EXPECT_EQ (Record::readText (current, Record::nameOffset, 12), "Lead");
    EXPECT_EQ (Record::readText (current, Record::authorOffset, 20), "Ann");
    EXPECT_EQ (Record::readText (current, Record::notesOffset, 50), "Quiet");
    EXPECT_EQ (Record::read16 (current, Record::bpmOffset), 133);
    EXPECT_EQ (Record::read16 (current, Record::stateOffset + 2 * 6), 0);
    EXPECT_EQ (Record::read16 (current, Record::positionOffset), 8);
    EXPECT_EQ (state.editedWord, 1);
    EXPECT_TRUE (device->getPendingReplyCount() == 0) << "writes are not answered";

    manager().sendMessage (DeviceCommands::globalValue (0x20003, 77));
    manager().sendMessage (DeviceCommands::tapTempo (7, 1));
    manager().sendMessage (DeviceCommands::drumVolume (33));
    manager().sendMessage (DeviceCommands::styleName (15, "Jazz"));
    manager().sendMessage (DeviceCommands::userIrName (3, "Room"));
    manager().sendMessage (DeviceCommands::cloneName (1, "Crunch Clone"));
    EXPECT_EQ (state.globals.volume, 77);
    EXPECT_EQ (state.globals.tapTempo[7], 1);
    EXPECT_EQ (state.globals.drumVolume, 33);
    EXPECT_EQ (state.styleNames[15], "Jazz");
    EXPECT_EQ (state.userIrs[3].name, "Room");
    EXPECT_EQ (state.clones[1].name, "Crunch Clone");

    // The slot was named "Room" just above, so the empty name shows that the clear took effect.
    manager().sendMessage (DeviceCommands::userIrClear (3));
    EXPECT_EQ (state.userIrs[3].name, "");
}

TEST_F (DeviceBehaviourTest, SaveStoresTheCurrentPresetAndConfirmsIt)
{
    auto& state = whole().state();
    // The new name goes into the current preset alone. The save is what copies it to bank 0, slot
    // 7, gives the stored record that number, and sets the edited word back to 0.
    manager().sendMessage (DeviceCommands::presetName (7, "Mine"));
    EXPECT_EQ (only (DeviceCommands::savePreset (7)), deviceFrame (0x12000002, { 0, 0, 0, 0, 0, 7 }));
    EXPECT_EQ (Record::readText (state.banks[0][7], Record::nameOffset, 12), "Mine");
    EXPECT_EQ (Record::patchNumber (state.banks[0][7]), 7);
    EXPECT_EQ (state.currentPatchNumber(), 7);
    EXPECT_EQ (state.editedWord, 0);

    // A refused save is still answered: the second payload byte is 1 where it was 0 for success,
    // and the last one names the slot.
    whole().faults().add (CMD_SAVE_PRESET, DeviceFault::refuse);
    // A copy and not a reference, since the comparison below has to see the slot as it was before
    // the refused save.
    const auto before = state.banks[0][8];
    EXPECT_EQ (only (DeviceCommands::savePreset (8)), deviceFrame (0x12000002, { 0, 1, 0, 0, 0, 8 }));
    EXPECT_EQ (state.banks[0][8], before);
}

TEST_F (DeviceBehaviourTest, NoticesChangeTheStateAndTellTheEditor)
{
    auto& state = whole().state();
    const auto& current = state.currentPreset;

    whole().selectPreset (1, 5);
    EXPECT_EQ (current, state.banks[1][5]);
    // What delivered() returns is new since its last call, so a check covers the notices of the
    // lines just above it. In this one the bank is in the second payload byte and the slot in the
    // sixth.
    EXPECT_EQ (delivered(), (std::vector<Bytes> { deviceFrame (0x20000, { 0, 1, 0, 0, 0, 5, 0, 0 }) }));

    whole().setModuleParam (2, 5, 0.5f);
    const auto code = Record::read32 (current, Record::codeOffset + 8);
    EXPECT_EQ (Record::readFloat (current, Record::paramOffset + 120 + 20), 0.5f);
    EXPECT_EQ (delivered(),
               (std::vector<Bytes> { bytesOf (DeviceMessages::moduleParam (2, code, 5, 0.5f)) }));

    whole().setCtrlAssign (2, 0xFFFF);
    whole().setDrumBpm (180);
    whole().setGlobalValue (0x2000A, 4);
    whole().setStyleName (20, "Surf");
    // Words are read back as signed, so the 0xFFFF written above comes out as -1.
    EXPECT_EQ (Record::read16 (current, Record::ctrlOffset + 4), -1);
    EXPECT_EQ (state.globals.drumBpm, 180);
    EXPECT_EQ (state.globals.noCabLeft, 4);
    EXPECT_EQ (state.styleNames[20], "Surf");
    // Four changes, one notice for each. The count proves that none of the setters is silent or
    // sends twice.
    EXPECT_EQ (delivered().size(), 4u);

    whole().storeCurrentPreset (9, "Stored");
    EXPECT_EQ (Record::readText (state.banks[0][9], Record::nameOffset, 12), "Stored");
    EXPECT_EQ (state.currentPatchNumber(), 9);
    EXPECT_EQ (delivered(), (std::vector<Bytes> { bytesOf (DeviceMessages::presetName (0, 9, "Stored")) }));

    whole().renameUserIr (2, "Hall");
    EXPECT_EQ (state.userIrs[2].name, "Hall");
    EXPECT_EQ (delivered(), (std::vector<Bytes> { bytesOf (DeviceMessages::userIrName (2, "Hall")) }));
}

TEST_F (DeviceBehaviourTest, LateRepliesWaitUntilReleased)
{
    whole().faults().add (CMD_CURRENT_STATE, DeviceFault::late);
    EXPECT_TRUE (ask (DeviceCommands::currentStateRequest()).empty());
    EXPECT_EQ (whole().getHeldCount(), 1);
    // Releasing queues the held reply for delivery, and the return value is the number released.
    // The request afterwards is answered at once, because a fault added without a count applies a
    // single time.
    EXPECT_EQ (whole().releaseHeld(), 1);
    EXPECT_EQ (delivered().size(), 1u);
    EXPECT_EQ (ask (DeviceCommands::currentStateRequest()).size(), 1u) << "used up after once";
}

TEST_F (DeviceBehaviourTest, FaultsChangeWhatTheEditorReceives)
{
    // Taken before any fault is planted, as the measure for the damaged replies. The state does
    // not change during the test, so the same bytes are expected again at the end.
    const auto good = bytesOf (whole().currentStateReply());
    struct Case
    {
        DeviceFault fault;
        std::function<void (const std::vector<Bytes>&)> check;
    };
    const Case cases[] = {
        { DeviceFault::silent, [] (const auto& got) { EXPECT_TRUE (got.empty()); } },
        { DeviceFault::refuse, [] (const auto& got) { EXPECT_TRUE (got.empty()) << "no negative form"; } },
        { DeviceFault::duplicate,
          [&] (const auto& got) {
              EXPECT_EQ (got, (std::vector<Bytes> { good, good }));
          } },
        { DeviceFault::corruptCrc,
          [&] (const auto& got)
          {
              ASSERT_EQ (got.size(), 1u);
              EXPECT_FALSE (replyCrcIsValid (got[0]));
              // All but the last two bytes must match. The damage is thus confined to the last
              // checksum nibble, with the end byte behind it.
              EXPECT_EQ (Bytes (got[0].begin(), got[0].end() - 2), Bytes (good.begin(), good.end() - 2));
          } },
        { DeviceFault::corruptData,
          [&] (const auto& got)
          {
              ASSERT_EQ (got.size(), 1u);
              EXPECT_FALSE (replyCrcIsValid (got[0]));
              // Here the first payload byte is damaged, while the last nine bytes, the checksum
              // and the end byte, stay as they were. The checksum no longer fits the data, which
              // is how the editor can tell.
              EXPECT_NE (got[0][13], good[13]);
              EXPECT_EQ (Bytes (got[0].end() - 9, got[0].end()), Bytes (good.end() - 9, good.end()));
          } },
        { DeviceFault::truncate,
          [&] (const auto& got)
          {
              ASSERT_EQ (got.size(), 1u);
              // The whole reply has 14 bytes of framing and 28 of payload: 20 nibbles of data and
              // 8 of checksum. Cut short, it keeps the framing and half of the payload.
              EXPECT_EQ (got[0].size(), 14u + 14u);
          } },
    };
    for (const auto& c : cases)
    {
        whole().faults().add (CMD_CURRENT_STATE, c.fault);
        const auto got = repliesTo (DeviceCommands::currentStateRequest());
        // Names the fault by its number in a failure message, since the checks themselves are
        // shared code that does not say which case is running.
        SCOPED_TRACE ((int) c.fault);
        c.check (got);
    }
    // One application for each of the six cases. None is left over, so the reply after the loop is
    // whole again.
    EXPECT_EQ (whole().faults().applied (CMD_CURRENT_STATE), 6);
    EXPECT_EQ (only (DeviceCommands::currentStateRequest()), good);
}

namespace
{
constexpr juce::uint32 irData = 0x12001002;
constexpr juce::uint32 cloneData = 0x12001013;

/** A slot data packet: slot, index, the 28 nibbles from `from` of the stream (0x0F past its end),
    their sum (adjusted by `sumAdjust`). */
juce::MidiMessage slotPacket (juce::uint32 command, int slot, int index, int sumAdjust = 0,
                              const Bytes& stream = {})
{
    Bytes body;
    appendFrameStart (body, MsgKind::write, command);
    // SysEx data bytes have seven bits, so the index is split at bit 7: 130 is sent as 1 and 2.
    body.insert (body.end(),
                 { (juce::uint8) slot, (juce::uint8) (index >> 7), (juce::uint8) (index & 0x7F) });
    int sum = 0;
    for (int i = 0; i < 28; ++i)
    {
        const auto at = (size_t) index * 28 + (size_t) i;
        // Without a stream the nibbles count 0 to 15 and then 0 to 11. Their sum is 120 + 66 =
        // 186, or 0xBA, which is sent as 0x0B and 0x0A.
        const auto nibble = stream.empty()       ? (juce::uint8) (i % 16)
                            : at < stream.size() ? stream[at]
                                                 : (juce::uint8) 0x0F;
        body.push_back (nibble);
        sum += nibble;
    }
    // Just the low eight bits are sent. Twenty-eight nibbles of 15 add up to 420, which becomes
    // 164. An adjustment of 1 gives a well-formed packet whose sum is wrong.
    sum = (sum + sumAdjust) & 0xFF;
    body.insert (body.end(), { (juce::uint8) (sum >> 4), (juce::uint8) (sum & 0x0F) });
    return wrapSysEx (body);
}

// The acknowledgement repeats the slot and the split index, so the editor can match it to its
// packet. Status 1 means taken and 0 means refused.
Bytes irAck (int slot, int index, int status)
{
    return deviceFrame (irData, { slot, index >> 7, index & 0x7F, status });
}
} // namespace

TEST_F (DeviceBehaviourTest, SlotDataPacketsAreAcknowledged)
{
    const auto ack = only (slotPacket (irData, 3, 0));
    EXPECT_EQ (ack, irAck (3, 0, 1));
    EXPECT_EQ (ack.size(), 18u) << "shorter than a slot's info";
    EXPECT_EQ (only (slotPacket (irData, 3, 1, 1)), irAck (3, 1, 0)) << "wrong sum";
    EXPECT_EQ (only (slotPacket (0x12001013, 4, 0, 0)), deviceFrame (0x12001013, { 4, 0, 0, 1 }));
    EXPECT_EQ (only (slotPacket (0x12001013, 5, 0, 0)), deviceFrame (0x12001013, { 5, 0, 0, 0 }))
        << "no clone slot 5";
    // The packet with the wrong sum is answered but not counted, which leaves one accepted packet
    // in this slot.
    EXPECT_EQ (whole().state().userIrs[3].packetsAccepted, 1);
    EXPECT_EQ (whole().state().clones[4].packetsAccepted, 1);
}

TEST_F (DeviceBehaviourTest, UserIrAndClonePacketsAreTakenInOrderOnly)
{
    struct Kind
    {
        juce::uint32 command;
        int packetCount;
    };
    for (const auto& kind : { Kind { irData, 295 }, Kind { cloneData, 588 } })
    {
        SCOPED_TRACE (kind.packetCount);
        // Slot 4, in the order sent: index, then the status the device answers.
        const std::pair<int, int> steps[] = {
            { 1, 0 },             // before packet 0: no upload to add to
            { 0, 1 },             // packet 0 starts one
            { 2, 0 },             // one skipped
            { 1, 1 },   { 1, 1 }, // the last one taken, again (its answer was lost)
            { 0, 1 },             // packet 0 starts over
            { 2, 0 },   { 1, 1 }, { 2, 1 }, { kind.packetCount, 0 }, // past the last packet
            { 130, 0 },
        };
        for (const auto& [index, status] : steps)
            EXPECT_EQ (only (slotPacket (kind.command, 4, index)),
                       deviceFrame (kind.command, { 4, index >> 7, index & 0x7F, status }))
                << index;
    }
    // Six of the eleven steps have status 1, and the repeated packet counts among them. The next
    // packet is 3 because the second start went on through 0, 1 and 2.
    EXPECT_EQ (whole().state().userIrs[4].packetsAccepted, 6);
    EXPECT_EQ (whole().state().userIrs[4].nextPacket, 3);
    EXPECT_TRUE (whole().state().userIrs[4].image.empty()) << "not whole yet";
    EXPECT_EQ (whole().state().clones[4].packetsAccepted, 6);
    EXPECT_EQ (whole().state().clones[4].nextPacket, 3);
    EXPECT_TRUE (whole().state().clones[4].image.empty()) << "not whole yet";
}

TEST_F (DeviceBehaviourTest, WholeUserIrUploadRebuildsTheImageAndNamesTheSlot)
{
    // An image is 32 bytes for the name, padded with zeros, and 4096 bytes of data. As nibbles
    // that is 8256, which takes 295 packets of 28. The last one carries 24 nibbles of the image
    // and 4 of filler, which must not end up in the stored image.
    Bytes image (4128, 0);
    const char name[] = "Plate Short";
    std::copy (std::begin (name), std::end (name) - 1, image.begin());
    // The data differs from one packet to the next, so a packet stored in its neighbour's place
    // would show in the comparison.
    for (size_t i = 32; i < image.size(); ++i)
        image[i] = (juce::uint8) (i * 7);
    const auto stream = toNibbles (image, (int) image.size());

    for (int index = 0; index < 295; ++index)
        ASSERT_EQ (only (slotPacket (irData, 11, index, 0, stream)), irAck (11, index, 1)) << index;
    const auto& slot = whole().state().userIrs[11];
    EXPECT_EQ (slot.image, image);
    EXPECT_EQ (slot.name, "Plate Short");
    EXPECT_EQ (slot.uploadsCompleted, 1);

    // The last packet again (its answer lost) is taken, and is not another upload.
    EXPECT_EQ (only (slotPacket (irData, 11, 294, 0, stream)), irAck (11, 294, 1));
    EXPECT_EQ (slot.uploadsCompleted, 1);

    // The name was not sent separately: the slot takes it from the start of the uploaded image,
    // and the info reply then carries it as 22 nibbles for 11 characters.
    const auto info = only (DeviceCommands::userIrInfoRequest (11));
    EXPECT_EQ (fromNibbles (Bytes (info.begin() + 14, info.begin() + 36), 22), text ("Plate Short"));
}

TEST_F (DeviceBehaviourTest, WholeCloneUploadRebuildsTheImageAndItsInfoReplyNamesIt)
{
    // The clone image has 32 bytes of name, 4744 bytes that form() returns, and zeros up to 8224.
    // Its 16448 nibbles need 588 packets, the last holding 12 nibbles of the image and 16 of
    // filler.
    Bytes image (8224, 0);
    const char name[] = "Tweed Lead";
    std::copy (std::begin (name), std::end (name) - 1, image.begin());
    for (size_t i = 32; i < 32 + 4744; ++i)
        image[i] = (juce::uint8) (i * 13);
    const auto stream = toNibbles (image, (int) image.size());
    // Kept by value before the upload, as the slot's own field is replaced when the image is
    // complete.
    const auto checksumBefore = whole().state().clones[2].checksum;

    for (int index = 0; index < 588; ++index)
        ASSERT_EQ (only (slotPacket (cloneData, 2, index, 0, stream)),
                   deviceFrame (cloneData, { 2, index >> 7, index & 0x7F, 1 }))
            << index;
    const auto& slot = whole().state().clones[2];
    EXPECT_EQ (slot.image, image);
    EXPECT_EQ (slot.form(), Bytes (image.begin() + 32, image.begin() + 32 + 4744));
    EXPECT_EQ (slot.name, "Tweed Lead");
    EXPECT_EQ (slot.uploadsCompleted, 1);
    EXPECT_NE (slot.checksum, checksumBefore) << "the device's own checksum of what it stored";
    // The info reply sends these four bytes raw, so the top bit of each has to be clear.
    EXPECT_EQ (slot.checksum & 0x80808080u, 0u) << "raw bytes below 0x80";

    // The last packet again (its answer lost) is taken, and is not another upload.
    EXPECT_EQ (only (slotPacket (cloneData, 2, 587, 0, stream)), deviceFrame (cloneData, { 2, 4, 75, 1 }));
    EXPECT_EQ (slot.uploadsCompleted, 1);

    EXPECT_EQ (only (DeviceCommands::cloneInfoRequest (2)), bytesOf (whole().cloneInfoReply (2)));
    EXPECT_EQ (bytesOf (whole().cloneInfoReply (2)),
               bytesOf (DeviceMessages::cloneInfo (2, slot.checksum, "Tweed Lead")));
}

TEST_F (DeviceBehaviourTest, SlotPacketAcknowledgementFaults)
{
    // Another index: the packet before, or packet 1 for packet 0; the packet itself is taken.
    whole().faults().add (irData, DeviceFault::otherIndex, 2);
    EXPECT_EQ (only (slotPacket (irData, 2, 0)), irAck (2, 1, 1));
    EXPECT_EQ (only (slotPacket (irData, 2, 1)), irAck (2, 0, 1));
    EXPECT_EQ (whole().state().userIrs[2].nextPacket, 2);
    whole().faults().add (cloneData, DeviceFault::otherIndex);
    EXPECT_EQ (only (slotPacket (cloneData, 1, 0)), deviceFrame (cloneData, { 1, 0, 1, 1 }));
    EXPECT_EQ (whole().state().clones[1].nextPacket, 1);

    // Pulled out instead of answering.
    whole().faults().add (irData, DeviceFault::unplug);
    EXPECT_TRUE (ask (slotPacket (irData, 2, 2)).empty());
    EXPECT_FALSE (device->isPlugged());
}

TEST_F (DeviceBehaviourTest, EveryGlobalValueRowReachesItsSetting)
{
    const struct
    {
        int code;
        // A pointer to a member, so that one loop can check different fields of the settings by
        // their code.
        int DeviceGlobals::*field;
    } rows[] = { { 0x20001, &DeviceGlobals::workMode },
                 { 0x20003, &DeviceGlobals::volume },
                 { 0x20004, &DeviceGlobals::input },
                 { 0x20005, &DeviceGlobals::usbRecordLevel },
                 { 0x20006, &DeviceGlobals::usbMonitorVolume },
                 { 0x20007, &DeviceGlobals::usbAudioLeft },
                 { 0x20008, &DeviceGlobals::usbAudioRight },
                 { 0x2000A, &DeviceGlobals::noCabLeft },
                 { 0x2000B, &DeviceGlobals::noCabRight } };
    // The values run from 201 to 209, a new one for each row, so a code that reached another row's
    // field would not go unnoticed. The notice carries the value as two nibbles: 201 is 0xC9 and
    // appears as 12 and 9.
    int value = 200;
    for (const auto& row : rows)
    {
        whole().setGlobalValue (row.code, ++value);
        EXPECT_EQ (whole().state().globals.*row.field, value) << std::hex << row.code;
        EXPECT_EQ (delivered(), (std::vector<Bytes> { deviceFrame (
                                    (juce::uint32) row.code, { (value >> 4) & 0xF, value & 0xF, 0, 0 }) }));
        // The opposite direction uses a value 50 higher, so the check cannot pass on what the
        // device set a moment before. The last row sends 259, which no longer fits into one byte.
        manager().sendMessage (DeviceCommands::globalValue (row.code, value + 50));
        EXPECT_EQ (whole().state().globals.*row.field, value + 50) << "from the editor";
    }
}
