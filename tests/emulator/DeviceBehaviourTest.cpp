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
    const Bytes nibbles { 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0 };
    auto payload = nibbles;
    appendCrcNibbles (payload, calcCrc32 (nibbles, nibbles.size()));

    EXPECT_EQ (only (DeviceCommands::currentStateRequest()), frame (writeKind, 0x13020007, payload));
}

TEST_F (DeviceBehaviourTest, UserIrInfoRequestGetsThatSlot)
{
    whole().state().userIrs[4].name = "Crunch";
    const auto reply = only (DeviceCommands::userIrInfoRequest (4));
    ASSERT_EQ (reply.size(), 87u);
    EXPECT_EQ (reply[13], 4);
    EXPECT_EQ (fromNibbles (Bytes (reply.begin() + 14, reply.begin() + 26), 12), text ("Crunch"));
    EXPECT_TRUE (replyCrcIsValid (reply));
    EXPECT_EQ (readCrcNibbles (reply.data() + 78), whole().userIrChecksum (4));

    EXPECT_TRUE (ask (DeviceCommands::userIrInfoRequest (20)).empty()) << "the device has 20 slots";
}

TEST_F (DeviceBehaviourTest, CloneInfoRequestGetsSlotChecksumAndName)
{
    whole().state().clones[2] = { "Crunch Clone", 0x11223344 };
    const auto reply = only (DeviceCommands::cloneInfoRequest (2));
    ASSERT_EQ (reply.size(), 43u);
    EXPECT_EQ (Bytes (reply.begin() + 17, reply.begin() + 19), (Bytes { 2, 0 }));
    EXPECT_EQ (Bytes (reply.begin() + 21, reply.begin() + 25), (Bytes { 0x44, 0x33, 0x22, 0x11 }));
    EXPECT_EQ (Bytes (reply.begin() + 25, reply.begin() + 38),
               (Bytes { 'C', 'r', 'u', 'n', 'c', 'h', ' ', 'C', 'l', 'o', 'n', 'e', 0 }));
    EXPECT_TRUE (ask (DeviceCommands::cloneInfoRequest (5)).empty());
}

TEST_F (DeviceBehaviourTest, NameEntryRequestGetsTheTableEntry)
{
    EXPECT_EQ (only (DeviceCommands::nameEntryRequest (3)),
               deviceFrame (0x11000008, { 0, 3, 0, 0, 'C', 'o', 'u', 'n', 't', 'r', 'y', 0 }));
    whole().state().styleNames[60] = "Last";
    EXPECT_EQ (only (DeviceCommands::nameEntryRequest (60)),
               deviceFrame (0x11000008, { 3, 0xC, 0, 0, 'L', 'a', 's', 't', 0 }));
    EXPECT_TRUE (ask (DeviceCommands::nameEntryRequest (61)).empty());
}

TEST_F (DeviceBehaviourTest, GlobalStateAndUpdateStateRequests)
{
    const auto reply = only (DeviceCommands::globalStateRequest());
    ASSERT_EQ (reply.size(), 174u);
    EXPECT_TRUE (replyCrcIsValid (reply));
    EXPECT_EQ (fromNibbles (Bytes (reply.begin() + 13, reply.begin() + 165), 152),
               whole().state().globalStateRecord());

    whole().state().updatePending = 1;
    EXPECT_EQ (only (DeviceCommands::updateStateRequest()), deviceFrame (0x12000001, { 1 }));
}

TEST_F (DeviceBehaviourTest, AnswersInTheFullFormToAHeaderlessEditor)
{
    ConstVar::getInstance()->setDeviceVariant (2);
    const auto reply = only (DeviceCommands::updateStateRequest());
    EXPECT_EQ (reply, deviceFrame (0x12000001, { 0 }));
}

TEST_F (DeviceBehaviourTest, EditorWritesChangeTheDeviceState)
{
    auto& state = whole().state();
    const auto& current = state.currentPreset;

    manager().sendMessage (DeviceCommands::selectPreset (1, 5));
    EXPECT_EQ (current, state.banks[1][5]);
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
    manager().sendControlChange (48 + 6, 127);
    manager().sendMessage (DeviceCommands::moduleOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 }));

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

    manager().sendMessage (DeviceCommands::userIrClear (3));
    EXPECT_EQ (state.userIrs[3].name, "");
}

TEST_F (DeviceBehaviourTest, SaveStoresTheCurrentPresetAndConfirmsIt)
{
    auto& state = whole().state();
    manager().sendMessage (DeviceCommands::presetName (7, "Mine"));
    EXPECT_EQ (only (DeviceCommands::savePreset (7)), deviceFrame (0x12000002, { 0, 0, 0, 0, 0, 7 }));
    EXPECT_EQ (Record::readText (state.banks[0][7], Record::nameOffset, 12), "Mine");
    EXPECT_EQ (Record::patchNumber (state.banks[0][7]), 7);
    EXPECT_EQ (state.currentPatchNumber(), 7);
    EXPECT_EQ (state.editedWord, 0);

    whole().faults().add (CMD_SAVE_PRESET, DeviceFault::refuse);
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
    EXPECT_EQ (Record::read16 (current, Record::ctrlOffset + 4), -1);
    EXPECT_EQ (state.globals.drumBpm, 180);
    EXPECT_EQ (state.globals.noCabLeft, 4);
    EXPECT_EQ (state.styleNames[20], "Surf");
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
    EXPECT_EQ (whole().releaseHeld(), 1);
    EXPECT_EQ (delivered().size(), 1u);
    EXPECT_EQ (ask (DeviceCommands::currentStateRequest()).size(), 1u) << "used up after once";
}

TEST_F (DeviceBehaviourTest, FaultsChangeWhatTheEditorReceives)
{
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
              EXPECT_EQ (Bytes (got[0].begin(), got[0].end() - 2), Bytes (good.begin(), good.end() - 2));
          } },
        { DeviceFault::corruptData,
          [&] (const auto& got)
          {
              ASSERT_EQ (got.size(), 1u);
              EXPECT_FALSE (replyCrcIsValid (got[0]));
              EXPECT_NE (got[0][13], good[13]);
              EXPECT_EQ (Bytes (got[0].end() - 9, got[0].end()), Bytes (good.end() - 9, good.end()));
          } },
        { DeviceFault::truncate,
          [&] (const auto& got)
          {
              ASSERT_EQ (got.size(), 1u);
              EXPECT_EQ (got[0].size(), 14u + 14u);
          } },
    };
    for (const auto& c : cases)
    {
        whole().faults().add (CMD_CURRENT_STATE, c.fault);
        const auto got = repliesTo (DeviceCommands::currentStateRequest());
        SCOPED_TRACE ((int) c.fault);
        c.check (got);
    }
    EXPECT_EQ (whole().faults().applied (CMD_CURRENT_STATE), 6);
    EXPECT_EQ (only (DeviceCommands::currentStateRequest()), good);
}

TEST_F (DeviceBehaviourTest, SlotDataPacketsAreAcknowledged)
{
    auto packet = [] (juce::uint32 command, int slot, int index, int sumAdjust)
    {
        Bytes body;
        appendFrameStart (body, MsgKind::write, command);
        body.insert (body.end(),
                     { (juce::uint8) slot, (juce::uint8) (index >> 7), (juce::uint8) (index & 0x7F) });
        int sum = 0;
        for (int i = 0; i < 28; ++i)
        {
            body.push_back ((juce::uint8) (i % 16));
            sum += i % 16;
        }
        sum = (sum + sumAdjust) & 0xFF;
        body.insert (body.end(), { (juce::uint8) (sum >> 4), (juce::uint8) (sum & 0x0F) });
        return wrapSysEx (body);
    };

    const auto ack = only (packet (0x12001002, 3, 130, 0));
    EXPECT_EQ (ack, deviceFrame (0x12001002, { 3, 1, 2, 1 }));
    EXPECT_EQ (ack.size(), 18u) << "shorter than a slot's info";
    EXPECT_EQ (only (packet (0x12001002, 3, 131, 1)), deviceFrame (0x12001002, { 3, 1, 3, 0 }))
        << "wrong sum";
    EXPECT_EQ (only (packet (0x12001013, 4, 0, 0)), deviceFrame (0x12001013, { 4, 0, 0, 1 }));
    EXPECT_EQ (only (packet (0x12001013, 5, 0, 0)), deviceFrame (0x12001013, { 5, 0, 0, 0 }))
        << "no clone slot 5";
    EXPECT_EQ (whole().state().userIrs[3].packetsAccepted, 1);
    EXPECT_EQ (whole().state().clones[4].packetsAccepted, 1);
}

TEST_F (DeviceBehaviourTest, EveryGlobalValueRowReachesItsSetting)
{
    const struct
    {
        int code;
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
    int value = 200;
    for (const auto& row : rows)
    {
        whole().setGlobalValue (row.code, ++value);
        EXPECT_EQ (whole().state().globals.*row.field, value) << std::hex << row.code;
        EXPECT_EQ (delivered(), (std::vector<Bytes> { deviceFrame (
                                    (juce::uint32) row.code, { (value >> 4) & 0xF, value & 0xF, 0, 0 }) }));
        manager().sendMessage (DeviceCommands::globalValue (row.code, value + 50));
        EXPECT_EQ (whole().state().globals.*row.field, value + 50) << "from the editor";
    }
}
