/*
 * Checks the messages a simulated device sends, byte for byte, and the fixed-size records that
 * some of them carry. Short messages are built, turned into raw bytes and compared with payloads
 * written out by hand. Longer replies are unpacked from nibbles and checked against their source
 * record and their CRC. The DeviceRecords tests skip the wire and read the state and preset
 * records directly at their byte offsets. A payload starts at byte 13 of a frame, after F0, the
 * header and four command bytes, which is why that index recurs.
 */
#include "support/DeviceMessages.h"
#include "support/DevicePresetRecord.h"
#include "support/DeviceState.h"
#include "support/ExpectedFrames.h"
#include "support/MessageBytes.h"
#include "wire/SysExFrame.h"

#include <gtest/gtest.h>

#include <set>

using namespace ExpectedFrames;

namespace
{
struct LayoutCase
{
    // Printed when a row fails, since the loop over the table gives no other clue to which one it
    // was.
    const char* name;
    juce::MidiMessage message;
    Bytes expected;
};

// The rows mix several encodings, so check which one a field uses before adding a case. Settings
// such as a volume go out as little-endian bytes split into nibbles, high nibble first: 300 is
// 0x012C, so the bytes 2C 01 become 2, C, 0, 1. Floats take the same path through their IEEE bits:
// 0.5f is 0x3F000000, giving six zeros, then 3, F. Names are plain characters followed by zeros.
std::vector<LayoutCase> layoutCases()
{
    namespace M = DeviceMessages;
    // Transfer messages split counts into 7-bit halves, high half first: 1564 = 12 * 128 + 28
    // gives 0C 1C, and packet 130 gives 1, 2. The clone row uses whole bytes, low byte first, so
    // 0x01020304 becomes 4, 3, 2, 1. An index can also sit in the command instead of the payload:
    // module 4 yields 0x10050001, with the index plus one in the second byte, and the maximum of
    // expression entry 2 is 0x1008, which fits 0x1000 + 3 * 2 + 2.
    return {
        { "ctrl c13 none", M::ctrlAssign (2, 0xFFFF), deviceFrame (0x2, { 0x0F, 0x0F, 0x0F, 0x0F }) },
        { "exp target 1 none", M::expTarget (1, 0xFFFF, 0x0A100003, 4),
          deviceFrame (0x1003, { 0xF, 0xF, 0xF, 0xF, 0, 3, 0, 0, 1, 0, 0, 0xA, 0, 4, 0, 0 }) },
        { "exp min 0 0.5", M::expMin (0, 0.5f), deviceFrame (0x1001, { 0, 0, 0, 0, 0, 0, 3, 0xF }) },
        { "exp max 2", M::expMax (2, 0.5f), deviceFrame (0x1008, { 0, 0, 0, 0, 0, 0, 3, 0xF }) },
        { "exp volume max", M::expVolumeMax (0.5f), deviceFrame (0x100A, { 0, 0, 0, 0, 0, 0, 3, 0xF }) },
        { "exp select", M::expSelect (2), deviceFrame (0x100D, { 0, 2, 0, 0 }) },
        { "exp volume", M::expVolume (300), deviceFrame (0x100E, { 2, 0xC, 0, 1 }) },
        { "drum bpm 180", M::drumBpm (180), deviceFrame (0x10203, { 0xB, 4, 0, 0 }) },
        { "drum state", M::drumState (1), deviceFrame (0x10205, { 0, 1, 0, 0 }) },
        { "select bank 1 slot 5", M::selectPreset (1, 5), deviceFrame (0x20000, { 0, 1, 0, 0, 0, 5, 0, 0 }) },
        { "no-cab right", M::globalValue (0x2000B, 3), deviceFrame (0x2000B, { 0, 3, 0, 0 }) },
        { "tap tempo DLY", M::tapTempo (7, 1), deviceFrame (0x20009, { 0, 7, 0, 1 }) },
        { "module state FX1", M::moduleState (0, 1), deviceFrame (0x10010000, { 0, 1, 0, 0 }) },
        { "module effect CAB", M::moduleEffect (4, 0x05000002),
          deviceFrame (0x10050001, { 0, 2, 0, 0, 0, 0, 0, 5 }) },
        { "AMP param 5 = 0.5", M::moduleParam (2, 0x03000001, 5, 0.5f),
          deviceFrame (0x10030002, { 0, 1, 0, 0, 0, 0, 0, 3, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0xF }) },
        { "preset name stored at 12", M::presetName (0, 12, "Lead"),
          deviceFrame (0x11000000, { 0, 0, 0, 0, 0, 0xC, 0, 0, 'L', 'e', 'a', 'd', 0, 0, 0, 0, 0, 0, 0 }) },
        { "preset patch only", M::presetName (1, 3, ""),
          deviceFrame (0x11000000, { 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) },
        { "module order", M::moduleOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 }),
          deviceFrame (0x11000001, { 0, 8, 0, 0, 0, 7, 0, 0, 0, 6, 0, 0, 0, 5, 0, 0, 0, 4,
                                     0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0 }) },
        { "preset bpm", M::presetBpm (120), deviceFrame (0x11000002, { 7, 8, 0, 0 }) },
        { "preset volume", M::presetVolume (90), deviceFrame (0x11000003, { 5, 0xA, 0, 0 }) },
        { "preset author", M::presetAuthor ("Ann"),
          deviceFrame (0x11000004, { 'A', 'n', 'n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) },
        { "preset type", M::presetType (9), deviceFrame (0x11000005, { 0, 9, 0, 0 }) },
        { "style name 15", M::styleName (15, "Jazz"),
          deviceFrame (0x11000006, { 0, 0xF, 0, 0, 'J', 'a', 'z', 'z', 0, 0, 0, 0, 0, 0 }) },
        { "probe reply", M::probeReply (1, 2), deviceFrame (0x12000000, { 1, 2 }) },
        { "probe reply of 15 bytes", M::probeReplyShort (0), deviceFrame (0x12000000, { 0 }) },
        { "update pending", M::updateState (1), deviceFrame (0x12000001, { 1 }) },
        { "saved into 7", M::presetSaved (7), deviceFrame (0x12000002, { 0, 0, 0, 0, 0, 7 }) },
        { "factory reset 50 %", M::factoryResetProgress (50), deviceFrame (0x12000003, { 3, 2, 0, 0 }) },
        { "user IR 3 renamed", M::userIrName (3, "Room"),
          deviceFrame (0x12001000,
                       { 0, 3, 0, 0, 0, 0, 'R', 'o', 'o', 'm', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }) },
        { "user IR 3 cleared", M::userIrClear (3), deviceFrame (0x12001001, { 0, 3, 0, 0 }) },
        { "device notice", M::deviceNotice (9), deviceFrame (0x13000001, { 9 }) },
        { "name entry 15", M::nameEntry (15, "Jazz"),
          deviceFrame (0x11000008, { 0, 0xF, 0, 0, 'J', 'a', 'z', 'z', 0 }) },
        { "clone 2 info", M::cloneInfo (2, 0x01020304, "Amp"),
          deviceFrame (0x12001012, { 0, 0, 0, 0, 2, 0, 0, 0, 4, 3, 2, 1, 'A', 'm', 'p',
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   0 }) },
        { "stored header slot 12", M::xferHeader (1, 0, 12, 1564, 64),
          deviceFrame (0x13010001, { 0, 12, 0x0C, 0x1C, 0, 0x40 }) },
        { "current tail", M::xferTail (2, 1, 3, 25), deviceFrame (0x13020005, { 1, 3, 0, 0x19 }) },
        { "header ack refused", M::xferHeaderAck (1, 0, 12, false), deviceFrame (0x13010002, { 0, 12, 0 }) },
        { "data ack 130", M::xferDataAck (1, 0, 12, 130, true),
          deviceFrame (0x13010004, { 0, 12, 1, 2, 1 }) },
        { "tail ack", M::xferTailAck (1, 0, 12, 25, true), deviceFrame (0x13010006, { 0, 12, 0, 0x19, 1 }) },
    };
}
} // namespace

TEST (DeviceMessages, EachMessageHasItsWireLayout)
{
    // A mismatch is an EXPECT and not an ASSERT, so one wrong layout does not hide the rows after
    // it.
    for (const auto& c : layoutCases())
        EXPECT_EQ (bytesOf (c.message), c.expected) << c.name;
}

TEST (DeviceMessages, ProgramChangeGoesOutOnTheDevicesChannel)
{
    // The low nibble of the status byte is the zero-based channel, so C1 is a program change on
    // MIDI channel 2.
    EXPECT_EQ (bytesOf (DeviceMessages::programChange (4)), (Bytes { 0xC1, 0x04 }));
}

TEST (DeviceMessages, UserIrInfoCarriesSlotNameNibblesAndTheCrcOfBoth)
{
    const auto reply = bytesOf (DeviceMessages::userIrInfo (4, "Crunch"));
    // 87 is 13 bytes before the payload, 1 slot byte, 64 name nibbles, 8 CRC nibbles and F7. The
    // size is asserted because the lines below index into the reply.
    ASSERT_EQ (reply.size(), 87u);
    EXPECT_EQ (reply[13], 4);
    const auto name = fromNibbles (Bytes (reply.begin() + 14, reply.begin() + 78), 64);
    // Compares the six characters and their terminator; the rest of the 32-byte name field is not
    // looked at.
    EXPECT_EQ (Bytes (name.begin(), name.begin() + 7), (Bytes { 'C', 'r', 'u', 'n', 'c', 'h', 0 }));
    EXPECT_TRUE (replyCrcIsValid (reply));
    // The CRC nibbles start at 14 + 64 = 78, right behind the name.
    EXPECT_EQ (DeviceMessages::userIrInfoCrc (4, "Crunch"), readCrcNibbles (reply.data() + 78));
    // The same name under two slots has to give two CRCs, which shows that the slot is covered as
    // well.
    EXPECT_NE (DeviceMessages::userIrInfoCrc (4, ""), DeviceMessages::userIrInfoCrc (5, ""));
}

TEST (DeviceMessages, StateRecordsTravelAsNibblesWithTheirCrc)
{
    const DeviceState state;
    // The lengths follow from the record sizes, as each record byte takes two nibbles: 13 + 2 * 76
    // + 8 + 1 = 174 for the global state and 13 + 2 * 10 + 8 + 1 = 42 for the current state.
    const struct
    {
        juce::MidiMessage message;
        Bytes record;
        size_t length;
    } cases[] = { { DeviceMessages::globalState (state.globalStateRecord()), state.globalStateRecord(), 174 },
                  { DeviceMessages::currentState (state.currentStateRecord()), state.currentStateRecord(),
                    42 } };
    for (const auto& c : cases)
    {
        const auto reply = bytesOf (c.message);
        ASSERT_EQ (reply.size(), c.length);
        // Cuts off the 13 bytes before the payload and the 9 after the record, which are the 8 CRC
        // nibbles and F7. The count passed is in nibbles, hence twice the record size.
        EXPECT_EQ (fromNibbles (Bytes (reply.begin() + 13, reply.end() - 9), (int) c.record.size() * 2),
                   c.record);
        EXPECT_TRUE (replyCrcIsValid (reply));
    }
}

TEST (DeviceMessages, TransferNibblesAreTheRecordThenItsCrc)
{
    const auto record = DevicePresetRecord::makeStored (0, 1);
    const auto stream = DeviceMessages::transferNibbles (record);
    // A preset record has 778 bytes, so 1556 nibbles, and the CRC adds 8 more.
    ASSERT_EQ (stream.size(), 1564u);
    EXPECT_EQ (fromNibbles (Bytes (stream.begin(), stream.begin() + 1556), 1556), record);
    // The CRC runs over the nibbles as sent, not over the packed record bytes.
    const auto crc = calcCrc32 (stream, 1556);
    // The shift falls from 28 to 0 in steps of 4, so index 1556 holds the top nibble and index
    // 1563 the lowest.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (stream[1556 + (size_t) i], (crc >> (28 - 4 * i)) & 0xF) << "most significant nibble first";
}

TEST (DeviceMessages, MalformedVariants)
{
    // 120 is 0x78, so the intact payload is 7, 8, 0, 0; the variants below are all derived from
    // this frame.
    const auto good = DeviceMessages::presetBpm (120); // 18 bytes
    // A shorter length cuts the payload and a longer one pads it with zeros, while F7 stays at the
    // end in both cases.
    EXPECT_EQ (bytesOf (DeviceMessages::withPayloadLength (good, 1)), deviceFrame (0x11000002, { 7 }));
    EXPECT_EQ (bytesOf (DeviceMessages::withPayloadLength (good, 6)),
               deviceFrame (0x11000002, { 7, 8, 0, 0, 0, 0 }));
    // The given length includes the closing F7: 11 original bytes are kept, which ends the frame
    // in the middle of the command.
    EXPECT_EQ (bytesOf (DeviceMessages::truncated (good, 12)),
               (Bytes { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x12, 0x11, 0x00, 0xF7 }));
    // Byte 8 is the last header byte, which is 0x12 in the normal frames here.
    EXPECT_EQ (bytesOf (DeviceMessages::withKind (good, 0x11))[8], 0x11);
    // Leaves out the 8 header bytes between F0 and the command, so 18 bytes shrink to 10.
    EXPECT_EQ (bytesOf (DeviceMessages::headerless (good)),
               (Bytes { 0xF0, 0x11, 0, 0, 2, 7, 8, 0, 0, 0xF7 }));
    EXPECT_EQ (bytesOf (DeviceMessages::withByte (good, 13, 0x0F))[13], 0x0F);
}

TEST (DeviceRecords, GlobalStateFieldsLieAtTheirOffsets)
{
    DeviceState state;
    // Bank 1 and slot 51 give the combined number 1 * 99 + 51 = 150 that is expected at offset 0.
    state.currentBank = 1;
    state.currentSlot = 51;
    const auto record = state.globalStateRecord();
    ASSERT_EQ (record.size(), 76u);
    // Reads a 16-bit field, low byte first.
    auto at = [&record] (int offset) { return record[(size_t) offset] | (record[(size_t) offset + 1] << 8); };
    const auto& g = state.globals;
    const std::pair<int, int> fields[] = { { 0, 150 },
                                           { 2, g.workMode },
                                           { 4, g.drumGenre },
                                           { 6, g.drumPlayStyle },
                                           { 8, g.drumGenreAddress },
                                           { 10, g.drumBpm },
                                           { 12, g.drumVolume },
                                           { 16, g.drumPattern },
                                           { 34, g.input },
                                           { 36, g.usbMonitorVolume },
                                           { 38, g.usbAudioLeft },
                                           { 40, g.usbAudioRight },
                                           { 42, 0x0105 },
                                           { 44, g.usbRecordLevel },
                                           { 46, 18 },
                                           { 48 + 2 * 7, g.tapTempo[7] },
                                           { 66, g.noCabLeft },
                                           { 68, g.noCabRight } };
    // Collects the expected values to prove the test itself: if many fields shared a value, a
    // field read from the wrong offset could still match. Of the 18 entries, at least 16 must
    // differ.
    std::set<int> values;
    for (const auto& [offset, value] : fields)
    {
        EXPECT_EQ (at (offset), value) << "offset " << offset;
        values.insert (value);
    }
    EXPECT_GE (values.size(), 16u) << "the defaults should tell the fields apart";
    // These offsets belong to no known field and have to stay zero.
    for (int unused : { 14, 18, 32, 70, 74 })
        EXPECT_EQ (at (unused), 0) << "offset " << unused;
}

TEST (DeviceRecords, CurrentStateHoldsDrumStateAndEditedWord)
{
    DeviceState state;
    state.drumState = 1;
    state.editedWord = 0x0101;
    // The drum state lies in byte 0 and the edited word in bytes 6 and 7 of the 10-byte record.
    EXPECT_EQ (state.currentStateRecord(), (Bytes { 1, 0, 0, 0, 0, 0, 1, 1, 0, 0 }));
}

TEST (DeviceRecords, DefaultPresetsAreDistinctAndPlausible)
{
    namespace R = DevicePresetRecord;
    const DeviceState state;
    std::set<Bytes> distinct;
    for (int bank = 0; bank < 2; ++bank)
        for (int slot = 0; slot < 99; ++slot)
        {
            const auto& record = state.banks[(size_t) bank][(size_t) slot];
            ASSERT_EQ (record.size(), 778u);
            // Numbers run on across the banks: bank 0 holds 0 to 98 and bank 1 holds 99 to 197.
            EXPECT_EQ (R::patchNumber (record), bank * 99 + slot);
            EXPECT_EQ (record[776], 0);
            EXPECT_EQ (record[777], 0);
            distinct.insert (record);
        }
    EXPECT_EQ (distinct.size(), 198u);
    // A fresh device starts with the contents of bank 0, slot 0 as its current preset.
    EXPECT_EQ (state.currentPreset, state.banks[0][0]);

    const auto& sample = state.banks[1][51];
    EXPECT_EQ (R::readText (sample, R::nameOffset, 12), "Preset 1-51");
    // Codes are 4 bytes each, so this is the one at index 2, the same module index that the AMP
    // row of the layout table uses.
    EXPECT_EQ (R::read32 (sample, R::codeOffset + 4 * 2), 0x03000001u);
    // read16 returns a signed value, so a stored 0xFFFF, the "none" of the layout table, comes
    // back as -1.
    EXPECT_EQ (R::read16 (sample, R::ctrlOffset), -1);
    EXPECT_EQ (R::read16 (sample, R::expModuleOffset + 4), -1);
    // The type cycles through 11 values by slot; 51 % 11 is 7.
    EXPECT_EQ (R::read16 (sample, R::typeOffset), 51 % 11);
}
