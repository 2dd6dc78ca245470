/*
 * Checks the stores for global and drum settings, then the messages sent when a global setting
 * goes to the device. Values are kept as properties of a tree and read back as integers, with 0
 * for a missing one. Sending looks up the key's command by exact name, cuts the value to 16 bits,
 * puts the low byte first and splits each byte into two nibbles. The send tests run against an
 * emulated device, which has to be connected first.
 */
#include "model/GlobalParam.h"
#include "model/Drum.h"

#include "foundation/SharedKeys.h"
#include "support/LinkFixture.h"
#include "support/MessageBytes.h"
#include "wire/SysExFrame.h"

#include <gtest/gtest.h>

TEST (GlobalParamTest, StartsWithTheSixSettingsOfAFreshDevice)
{
    GlobalParam global;
    EXPECT_EQ (global.getIntValue (SharedKeys::gPatch), 1);
    EXPECT_EQ (global.getIntValue (SharedKeys::gBank), 0);
    EXPECT_EQ (global.getIntValue (SharedKeys::gUsbMonitorVol), 20);
    EXPECT_EQ (global.getIntValue (SharedKeys::gVolume), 0);
    // The 0 read for the volume is the answer for a missing property; no such value is stored in a
    // new object.
    EXPECT_FALSE (global.tree.hasProperty (SharedKeys::gVolume));
    EXPECT_EQ (global.tree.getNumProperties(), 6);
    EXPECT_EQ (global.tree.getType().toString(), "gParam");
    EXPECT_EQ (global.tree.getPropertyName (0).toString(), "gInput");
    EXPECT_EQ (global.tree.getPropertyName (5).toString(), "gPatch");

    // Text is parsed like a leading integer: the space is skipped and reading stops at the "x",
    // which leaves -2.
    global.setValue (SharedKeys::gWorkMode, " -2x");
    EXPECT_EQ (global.getIntValue (SharedKeys::gWorkMode), -2);
}

TEST (GlobalParamTest, ANewDrumIsEmpty)
{
    Drum drum;
    EXPECT_EQ (drum.tree.getType().toString(), "drumParams");
    EXPECT_EQ (drum.tree.getNumProperties(), 0);
    EXPECT_EQ (drum.getIntValue (SharedKeys::drumBpm), 0);
    drum.setValue (SharedKeys::drumBpm, "120");
    EXPECT_EQ (drum.getIntValue (SharedKeys::drumBpm), 120);
}

TEST (GlobalParamTest, AddressRowsMatchKeysExactly)
{
    EXPECT_EQ (GlobalParam::addressIndexOf ("gInput"), 0);
    EXPECT_EQ (GlobalParam::addressIndexOf ("gNoCabRight"), 8);
    EXPECT_EQ (GlobalParam::addressIndexOf ("ginput"), -1);
    // gBank is a stored setting but has no row in the address table, so it cannot be sent.
    EXPECT_EQ (GlobalParam::addressIndexOf ("gBank"), -1);
}

namespace
{
using GlobalSendTest = LinkFixture;
} // namespace

TEST_F (GlobalSendTest, EachSettingIsSentAsA16BitWriteOfItsCommand)
{
    connectDevice();
    // Drops anything that connecting has sent, so that the count of one below covers only the
    // setting's own message.
    device->clearReceived();
    GlobalParam global;

    struct Case
    {
        const char* key;
        juce::uint32 command;
        const char* value;
        Bytes data;
    };
    // Data is the low 16 bits, low byte first. 300 is 0x012C and gives 2C 01; 70000 is 0x11170 and
    // loses its top digit, giving 70 11; -1 becomes FF FF and text without digits becomes 0.
    const Case cases[] = {
        { "gInput", 0x20004, "3", { 3, 0 } },
        { "gUsbAudioLeft", 0x20007, "1", { 1, 0 } },
        { "gUsbAudioRight", 0x20008, "0", { 0, 0 } },
        { "gPatch", 0x20000, "98", { 98, 0 } },
        { "gUsbRecLevel", 0x20005, "-1", { 0xFF, 0xFF } },
        { "gUsbMonitorVol", 0x20006, "300", { 0x2C, 0x01 } },
        { "gVolume", 0x20003, "70000", { 0x70, 0x11 } },
        { "gNoCabLeft", 0x2000A, "1", { 1, 0 } },
        { "gNoCabRight", 0x2000B, "abc", { 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        global.setValue (c.key, c.value);
        global.sendValue (c.key);
        const auto received = device->getReceived();
        device->clearReceived();
        ASSERT_EQ (received.size(), 1u);
        const auto frame = DeviceFrame::parse (received[0]);
        ASSERT_TRUE (frame.has_value());
        EXPECT_EQ (frame->kind, 0x12);
        EXPECT_EQ (frame->command, c.command);
        EXPECT_EQ (frame->body, toNibbles (c.data, 2));
    }

    // The monitor volume 300 in full: header, write, 00 02 00 06, 2C 01 as nibbles.
    global.setValue (SharedKeys::gUsbMonitorVol, "300");
    global.sendValue (SharedKeys::gUsbMonitorVol);
    const auto received = device->getReceived();
    ASSERT_EQ (received.size(), 1u);
    // No CRC follows the data of this write: the four nibbles are directly followed by the closing
    // F7.
    const Bytes expected { 0xF0, 0x21, 0x25, 0x7F, 'V',  'Z',  'L',  '2',  0x12,
                           0x00, 0x02, 0x00, 0x06, 0x02, 0x0C, 0x00, 0x01, 0xF7 };
    EXPECT_EQ (bytesOf (received[0]), expected);
}

TEST_F (GlobalSendTest, AKeyWithoutACommandSendsNothing)
{
    connectDevice();
    device->clearReceived();
    GlobalParam global;
    // The key has a value, so the silence comes from the missing command, not from a missing
    // setting.
    global.setValue (SharedKeys::gWorkMode, "2");
    for (auto* key : { "gWorkMode", "gBank", "gFirmwareVersion", "gTapTempoSetting_DLY", "", "GINPUT" })
        global.sendValue (key);
    EXPECT_TRUE (device->getReceived().empty());
}
