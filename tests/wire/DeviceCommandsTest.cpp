/*
 * Checks, byte for byte, the MIDI messages that the DeviceCommands builders make. One table pairs
 * builder calls with frames that ExpectedFrames puts together from a kind, a 32-bit code and a
 * payload, and bytesOf turns each built message into bytes to compare. The frame's form depends on
 * the device variant held in the shared ConstVar instance, so the fixture drops that instance
 * around its tests, and the header-less test sets the variant before building. Text filtering and
 * the code arithmetic have tests of their own.
 */
#include "wire/DeviceCommands.h"
#include "foundation/ConstVar.h"
#include "support/ExpectedFrames.h"
#include "support/MessageBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
Bytes concat (std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

Bytes zeros (int count)
{
    return Bytes ((size_t) count, 0);
}

constexpr int R = ExpectedFrames::requestKind;
constexpr int W = ExpectedFrames::writeKind;

struct CommandCase
{
    const char* what;
    std::function<juce::MidiMessage()> build;
    Bytes expected;
};

struct CommandsTest : ::testing::Test
{
    // After a delete the next getInstance starts afresh, so the variant 2 that one test sets
    // cannot alter the frames of another.
    void SetUp() override { ConstVar::deleteInstance(); }
    void TearDown() override { ConstVar::deleteInstance(); }
};
} // namespace

using namespace DeviceCommands;
using ExpectedFrames::frame;

TEST_F (CommandsTest, OutboundMessagesByteForByte)
{
    // MIDI data bytes must stay below 0x80, so many payloads send integers low byte first, each
    // byte as two nibbles, high one first: 300 is 0x012C, sent as 2, 0x0C, 0, 1. Floats go the
    // same way from their IEEE bits: 1.0f is 0x3F800000, sent as 0, 0, 0, 0, 8, 0, 3, 0x0F. Info
    // requests and preset transfers carry plain bytes, with wider numbers as two 7-bit halves,
    // high first: 1564 is 12 * 128 + 28, sent as 0x0C, 0x1C.
    const CommandCase cases[] = {
        { "footswitch c13 to none", [] { return ctrlAssign (2, 0xFFFF); },
          frame (W, 0x00000002, { 0x0F, 0x0F, 0x0F, 0x0F }) },
        { "pedal target 1", [] { return expTarget (1, 3, 0x01020304, 5); },
          frame (W, 0x00001003, { 0, 3, 0, 0, 0, 4, 0, 3, 0, 2, 0, 1, 0, 5, 0, 0 }) },
        { "pedal minimum 2", [] { return expMin (2, 1.0f); },
          frame (W, 0x00001007, { 0, 0, 0, 0, 8, 0, 3, 0x0F }) },
        { "pedal maximum 0", [] { return expMax (0, -1.0f); },
          frame (W, 0x00001002, { 0, 0, 0, 0, 8, 0, 0x0B, 0x0F }) },
        { "pedal volume maximum", [] { return expVolumeMax (0.5f); },
          frame (W, 0x0000100A, { 0, 0, 0, 0, 0, 0, 3, 0x0F }) },
        { "pedal volume", [] { return expVolume (1); }, frame (W, 0x0000100E, { 0, 1, 0, 0 }) },
        { "drum volume", [] { return drumVolume (100); }, frame (W, 0x00010204, { 6, 4, 0, 0 }) },
        { "drum state", [] { return drumState (1); }, frame (W, 0x00010205, { 0, 1, 0, 0 }) },
        { "select preset", [] { return selectPreset (1, 12); },
          frame (W, 0x00020000, { 0, 1, 0, 0, 0, 0x0C, 0, 0 }) },
        { "global value", [] { return globalValue (0x2000B, 300); },
          frame (W, 0x0002000B, { 2, 0x0C, 0, 1 }) },
        { "tap tempo", [] { return tapTempo (7, 1); }, frame (W, 0x00020009, { 0, 7, 0, 1 }) },
        { "module effect AMP", [] { return moduleEffect (2, 0x0A100001); },
          frame (W, 0x10030001, { 0, 1, 0, 0, 1, 0, 0, 0x0A }) },
        { "module parameter RVB", [] { return moduleParam (8, 0x12345678, 3, -1.0f); },
          frame (W, 0x10090002, { 7, 8, 5, 6, 3, 4, 1, 2, 0, 3, 0, 0, 0, 0, 0, 0, 8, 0, 0x0B, 0x0F }) },
        { "preset name, patch 12, four letters", [] { return presetName (12, "Abcd"); },
          frame (W, 0x11000000,
                 concat ({ { 0, 0, 0, 0, 0, 0x0C, 0, 0 }, { 'A', 'b', 'c', 'd' }, zeros (7), { 0 } })) },
        { "module order",
          [] {
              // Nine 16-bit values of four nibbles each make 36 payload bytes. Descending values
              // would expose a builder that wrote positions instead.
              return moduleOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
          },
          frame (W, 0x11000001, { 0, 8, 0, 0, 0, 7, 0, 0, 0, 6, 0, 0, 0, 5, 0, 0, 0, 4,
                                  0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0 }) },
        { "preset BPM", [] { return presetBpm (120); }, frame (W, 0x11000002, { 7, 8, 0, 0 }) },
        { "preset volume", [] { return presetVolume (50); }, frame (W, 0x11000003, { 3, 2, 0, 0 }) },
        { "preset author", [] { return presetAuthor ("Me"); },
          frame (W, 0x11000004, concat ({ { 'M', 'e' }, zeros (18) })) },
        { "preset type", [] { return presetType (11); }, frame (W, 0x11000005, { 0, 0x0B, 0, 0 }) },
        { "style name", [] { return styleName (300, "Lo-Fi"); },
          frame (W, 0x11000006, concat ({ { 2, 0x0C, 0, 1 }, { 'L', 'o', '-', 'F', 'i' }, zeros (5) })) },
        { "preset notes", [] { return presetNotes ("Hi"); },
          frame (W, 0x11000007, concat ({ { 'H', 'i' }, zeros (48) })) },
        { "name entry request", [] { return nameEntryRequest (60); },
          frame (R, 0x11000008, { 3, 0x0C, 0, 0 }) },
        { "probe", [] { return probe(); }, frame (R, 0x12000000, {}) },
        { "update state request", [] { return updateStateRequest(); }, frame (R, 0x12000001, {}) },
        { "save preset", [] { return savePreset (5); }, frame (W, 0x12000002, { 0, 0, 0, 0, 0, 5, 0, 0 }) },
        { "user IR name", [] { return userIrName (3, "Room"); },
          frame (W, 0x12001000, concat ({ { 0, 3, 0, 0 }, { 'R', 'o', 'o', 'm' }, zeros (12), { 0 } })) },
        { "user IR clear, slot 3", [] { return userIrClear (3); }, frame (W, 0x12001001, { 0, 3, 0, 0 }) },
        { "user IR info request", [] { return userIrInfoRequest (19); }, frame (R, 0x12001002, { 19 }) },
        { "clone info request", [] { return cloneInfoRequest (4); }, frame (R, 0x12001012, { 4 }) },
        { "clone clear", [] { return cloneClear (1); }, frame (W, 0x12001014, { 0, 1, 0, 0 }) },
        { "clone name", [] { return cloneName (2, "X"); },
          frame (W, 0x12001015, concat ({ { 0, 2, 0, 0 }, { 'X' }, zeros (15), { 0 } })) },
        { "restart", [] { return restart(); }, frame (W, 0x12002000, {}) },
        { "global state request", [] { return globalStateRequest(); }, frame (R, 0x13000000, {}) },
        { "current state request", [] { return currentStateRequest(); }, frame (R, 0x13020007, {}) },
        { "preset request, current", [] { return xferRequest (XFER_CURRENT, 0, 0); },
          frame (R, 0x13020000, { 0, 0 }) },
        { "preset header", [] { return xferHeader (XFER_STORED, 0, 5, 1564, 128); },
          frame (W, 0x13010001, { 0, 5, 0x0C, 0x1C, 1, 0 }) },
        { "preset header ack", [] { return xferHeaderAck (XFER_STORED, 1, 98, true); },
          frame (W, 0x13010002, { 1, 98, 1 }) },
        { "preset data",
          [] {
              // 129 is 1 * 128 + 1, so it goes out as 1, 1. The three data bytes follow as given,
              // with no split into nibbles.
              return xferData (XFER_CURRENT, 0, 0, 129, { 1, 2, 0x0F });
          },
          frame (W, 0x13020003, { 0, 0, 1, 1, 1, 2, 0x0F }) },
        { "preset data ack", [] { return xferDataAck (XFER_STORED, 0, 5, 130, false); },
          frame (W, 0x13010004, { 0, 5, 1, 2, 0 }) },
        { "preset tail", [] { return xferTail (XFER_STORED, 1, 7, 13); },
          frame (W, 0x13010005, { 1, 7, 0, 13 }) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bytesOf (c.build()), c.expected) << c.what;
}

TEST_F (CommandsTest, HeaderLessFormLeavesOutTheHeaderOfHandBuiltFrames)
{
    // Must come before the builders run, as they pick the form while building. The expected bytes
    // are then 0xF0, the four code bytes with the highest first, the payload and 0xF7.
    ConstVar::getInstance()->setDeviceVariant (2);
    EXPECT_EQ (
        bytesOf (presetName (12, "Abcd")),
        concat (
            { { 0xF0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0, 0, 'A', 'b', 'c', 'd' }, zeros (8), { 0xF7 } }));
    EXPECT_EQ (bytesOf (userIrInfoRequest (3)), (Bytes { 0xF0, 0x12, 0, 0x10, 2, 3, 0xF7 }));
    EXPECT_EQ (bytesOf (xferHeaderAck (XFER_STORED, 0, 1, false)),
               (Bytes { 0xF0, 0x13, 1, 0, 2, 0, 1, 0, 0xF7 }));
    // One more zero stands between the slot's four nibbles and 0xF7 here; the payload given to
    // frame for the same call in the table does not list it.
    EXPECT_EQ (bytesOf (userIrClear (3)), (Bytes { 0xF0, 0x12, 0, 0x10, 1, 0, 3, 0, 0, 0xF7 }));
}

TEST_F (CommandsTest, RawTextKeepsPrintableAsciiWithinItsField)
{
    // Twelve characters with a non-ASCII one: the field holds the first eleven printable ones.
    const auto message = presetName (1, juce::String::fromUTF8 ("Ab\xc3\xa4"
                                                                "cdefghijkl"));
    // Dropping the accented letter leaves twelve, and the limit of eleven cuts the l. Filtering
    // has to come before the cut: the other way round only ten letters would remain, ending in j.
    // The literal is in two pieces because the hex escape would otherwise swallow the c, d, e and
    // f that follow it.
    const auto bytes = bytesOf (message);
    // The name starts after 13 framing bytes and the 8 nibbles that precede it in the payload. The
    // two bytes left off the end are the closing zero and 0xF7.
    const Bytes name (bytes.begin() + 21, bytes.end() - 2);
    EXPECT_EQ (name, (Bytes { 'A', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k' }));
    EXPECT_EQ (bytes[bytes.size() - 2], 0);
    EXPECT_EQ (message.getRawDataSize(), 14 + 8 + 11 + 1);
}

TEST (CommandCodesTest, FamiliesAndHelpers)
{
    EXPECT_EQ (moduleCode (CMD_MODULE_STATE, 0), 0x10010000);
    // The module index is added to the upper half of the code: index 8 turns 0x1001 into 0x1009,
    // and the lower half still tells state, effect and parameter apart.
    EXPECT_EQ (moduleCode (CMD_MODULE_PARAM, 8), 0x10090002);
    EXPECT_EQ (presetXferCode (XFER_CURRENT, 7), CMD_CURRENT_STATE);
    EXPECT_EQ (presetXferCode (XFER_STORED, XFER_TAIL_ACK), 0x13010006);
    // Each pedal takes three codes in a row from 0x1000, for target, minimum and maximum. Pedal
    // 2's target is 0x1000 + 2 * 3 = 0x1006, and pedal 1's maximum is 0x1000 + 3 + 2 = 0x1005.
    EXPECT_EQ (expTargetCode (2), 0x1006);
    EXPECT_EQ (expMaxCode (1), 0x1005);
    EXPECT_EQ (ctrlAssignCode (5), 5);

    for (int code : { 0x20001, 0x20003, 0x20008, 0x2000A, 0x2000B })
        EXPECT_TRUE (isGlobalValueCode (code)) << std::hex << code;
    // The accepted codes form no single range: 0x20002 and 0x20009 lie between them. 0x20000 and
    // 0x20009 are the codes of selectPreset and tapTempo, which have builders of their own.
    for (int code : { 0x20000, 0x20002, 0x20009, 0x2000C })
        EXPECT_FALSE (isGlobalValueCode (code)) << std::hex << code;
}
