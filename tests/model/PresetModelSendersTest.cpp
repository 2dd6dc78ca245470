// What the device receives when the current preset's senders run, through the real link.
#include "model/PresetModel.h"

#include "foundation/SharedKeys.h"
#include "model/DeviceSender.h"
#include "model/GlobalParam.h"
#include "support/LinkFixture.h"
#include "support/MessageBytes.h"
#include "support/ModelFixtures.h"
#include "support/XmlElements.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <gtest/gtest.h>

namespace
{
// Runs each test against a connected device double with an emptied record, and a preset built from
// the small template. The preset is given no pointer to the link. Its senders find it through the
// installed DeviceSender, which the last test shows going away with the manager.
struct PresetSendersTest : LinkFixture
{
    void SetUp() override
    {
        LinkFixture::SetUp();
        connectDevice();
        // Connecting makes the device receive traffic of its own, such as the probe. Without this
        // clearing, takeOnlyMessage would count those messages along with the one under test.
        device->clearReceived();
        auto element = parseElement (ModelFixtures::smallTemplatePreset());
        preset = std::make_unique<PresetModel> (*element);
    }

    void TearDown() override
    {
        // The preset goes before the base fixture takes the link apart, the reverse of the order
        // in SetUp.
        preset.reset();
        LinkFixture::TearDown();
    }

    /** The one message the device received since the last call. */
    juce::MidiMessage takeOnlyMessage()
    {
        // A copy, because the record is cleared on the next line and the messages are still needed
        // after that.
        const auto received = device->getReceived();
        device->clearReceived();
        EXPECT_EQ (received.size(), 1u);
        // ASSERT cannot be used in a function that returns a value, so a missing message is
        // reported above and an empty one is handed back. The caller's comparison then fails
        // instead of front() reading an empty list.
        return received.empty() ? juce::MidiMessage() : received.front();
    }

    /** Expects one write frame of the command carrying exactly these data bytes. */
    void expectWrite (juce::uint32 command, const Bytes& data)
    {
        // The ASSERT below leaves this helper but not the test that called it, so later
        // expectations in that test still run.
        const auto frame = DeviceFrame::parse (takeOnlyMessage());
        ASSERT_TRUE (frame.has_value());
        EXPECT_TRUE (frame->hasHeader);
        EXPECT_EQ (frame->kind, 0x12);
        EXPECT_EQ (frame->command, command) << std::hex << frame->command;
        // The body travels as nibbles, high one first: the data byte 0x85 becomes 0x08 0x05. Eight
        // data bytes therefore fill sixteen body bytes.
        EXPECT_EQ (frame->body, toNibbles (data, (int) data.size()));
    }

    std::unique_ptr<PresetModel> preset;
};
} // namespace

TEST_F (PresetSendersTest, ModuleStateGoesAsControlChangeWithOnSentAsZero)
{
    // The kind is a base plus the module's index, so one integer names both the sort of change and
    // the module. The index also picks the controller: CAB is 4, and 48 + 4 is 0x34. The value is
    // inverted, on as 0x00 and off as 0x7F.
    preset->sendModuleChange (ModuleChangeKind::switchState + ModuleIndex::CAB, { 1 });
    EXPECT_EQ (bytesOf (takeOnlyMessage()), (Bytes { 0xB1, 0x34, 0x00 }));
    EXPECT_TRUE (preset->modified);

    preset->sendModuleChange (ModuleChangeKind::switchState + ModuleIndex::CAB, { 0 });
    EXPECT_EQ (bytesOf (takeOnlyMessage()), (Bytes { 0xB1, 0x34, 0x7F }));
    // Empty data counts as off, the same as a zero byte.
    preset->sendModuleChange (ModuleChangeKind::switchState + ModuleIndex::CAB, {});
    EXPECT_EQ (bytesOf (takeOnlyMessage()), (Bytes { 0xB1, 0x34, 0x7F }));

    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        preset->sendModuleChange (ModuleChangeKind::switchState + m, { 1 });
        EXPECT_EQ (bytesOf (takeOnlyMessage()), (Bytes { 0xB1, (juce::uint8) (48 + m), 0x00 })) << m;
    }
}

TEST_F (PresetSendersTest, EffectChoiceIsAWriteOfTheModulesEffectCommand)
{
    const Bytes code { 0x05, 0x00, 0x00, 0x05 }; // 0x05000005, little-endian
    preset->sendModuleChange (ModuleChangeKind::effectSelect + ModuleIndex::CAB, code);
    // After the header and the kind 0x12 come the four command bytes 0x10050001, high byte first
    // and not split. Then come the four code bytes as eight nibbles, so 0x05 becomes 0x00 0x05.
    const Bytes expected { 0xF0, 0x21, 0x25, 0x7F, 'V',  'Z',  'L',  '2',  0x12, 0x10, 0x05,
                           0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0xF7 };
    EXPECT_EQ (bytesOf (takeOnlyMessage()), expected);

    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        preset->sendModuleChange (ModuleChangeKind::effectSelect + m, code);
        // The module number in the command counts from one and sits in bits 16 and up: index 0
        // gives 0x10010001, and CAB at index 4 gives 0x10050001.
        expectWrite ((juce::uint32) (0x10000001 | ((m + 1) << 16)), code);
    }
}

TEST_F (PresetSendersTest, ParameterValueAlwaysCarriesTenBytesPaddedWithZeros)
{
    // Four bytes, two bytes and a four-byte float make up the ten, so this block is sent as it
    // stands.
    Bytes data;
    DeviceCommands::appendLe32 (data, 301);
    DeviceCommands::appendLe16 (data, 5);
    DeviceCommands::appendFloat (data, 0.5f);
    preset->sendModuleChange (ModuleChangeKind::paramValue + ModuleIndex::AMP, data);
    expectWrite (0x10030002, data);

    // The bare base means module 0, hence 0x1001 in the command. Four bytes are given, and six
    // zeros fill the block.
    preset->sendModuleChange (ModuleChangeKind::paramValue, { 1, 2, 3, 4 });
    expectWrite (0x10010002, { 1, 2, 3, 4, 0, 0, 0, 0, 0, 0 });

    preset->sendModuleChange (ModuleChangeKind::paramValue + ModuleIndex::RVB, data);
    expectWrite (0x10090002, data);
}

TEST_F (PresetSendersTest, ChainOrderSendsNinePositions)
{
    Bytes data;
    // Positions are collected from the last module to the first, so the block differs from the
    // plain module order. Nine 16-bit values make 18 bytes.
    for (int m = 0; m < ModuleIndex::count; ++m)
        DeviceCommands::appendLe16 (data,
                                    preset->getModulePosition (moduleNameAt (ModuleIndex::count - 1 - m)));
    preset->sendModuleChange (ModuleChangeKind::chainOrder, data);
    expectWrite (0x11000001, data);

    preset->sendModuleChange (ModuleChangeKind::chainOrder, { 3 });
    expectWrite (0x11000001, Bytes { 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
}

TEST_F (PresetSendersTest, OtherKindsOnlyMarkThePreset)
{
    for (int kind : { -1, 28, 100 })
    {
        // Cleared before each kind, so that the flag seen afterwards was set by this call and not
        // by the one before.
        preset->setModified (false);
        preset->sendModuleChange (kind, { 1, 2, 3 });
        EXPECT_TRUE (preset->modified) << kind;
    }
    EXPECT_TRUE (device->getReceived().empty());
}

TEST_F (PresetSendersTest, PedalAssignmentIsStoredAndSentOnlyWhenModuleOrIndexChanges)
{
    // ValueTree handles share their data, so what the setter writes into the slot's child can be
    // read back through `existing`.
    auto slot = preset->getChildTree (SharedKeys::ppEXP1);
    juce::ValueTree existing ("ppEXP1_1");
    existing.setProperty (SharedKeys::expMId, "2", nullptr);
    existing.setProperty (SharedKeys::expIndex, "5", nullptr);
    existing.setProperty (SharedKeys::expCode, "301", nullptr);
    slot.appendChild (existing, nullptr);

    // Module 2 and index 5 match what is stored, so the call does nothing, although the code
    // differs. The stored 301 stays, and 999 is dropped. The slot is found despite its lower-case
    // spelling.
    preset->setExpAssignment ("ppexp1_1", 2, 999, 5);
    EXPECT_TRUE (device->getReceived().empty());
    EXPECT_FALSE (preset->modified);
    EXPECT_EQ (existing[SharedKeys::expCode].toString(), "301");

    // The index moves from 5 to 6, which is enough to store and send all three values. The data is
    // a 16-bit module, a 32-bit code and a 16-bit index, eight bytes in all.
    preset->setExpAssignment ("ppexp1_1", 2, 0x03000002, 6);
    const Bytes expected { 0xF0, 0x21, 0x25, 0x7F, 'V',  'Z',  'L',  '2',  0x12,
                           0x00, 0x00, 0x10, 0x03, 0x00, 0x02, 0x00, 0x00, // module 2
                           0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, // code 0x03000002
                           0x00, 0x06, 0x00, 0x00,                         // index 6
                           0xF7 };
    EXPECT_EQ (bytesOf (takeOnlyMessage()), expected);
    EXPECT_TRUE (preset->modified);
    EXPECT_EQ (existing[SharedKeys::expMId].toString(), "2");
    EXPECT_EQ (existing[SharedKeys::expCode].toString(), juce::String (0x03000002));
    EXPECT_EQ (existing[SharedKeys::expIndex].toString(), "6");

    // A slot with nothing stored yet counts as changed. The slot's last digit moves the command by
    // three: 0x1000, 0x1003 and 0x1006.
    preset->setExpAssignment ("ppEXP1_0", 65535, 0, 0);
    expectWrite (0x1000, { 0xFF, 0xFF, 0, 0, 0, 0, 0, 0 });
    preset->setExpAssignment ("ppEXP1_2", 8, 901, 3);
    // 901 is 0x0385, so its low byte 0x85 goes first.
    expectWrite (0x1006, { 8, 0, 0x85, 0x03, 0, 0, 3, 0 });
    EXPECT_EQ (preset->getExpSlotValue ("ppEXP1_2", SharedKeys::expCode), "901");
}

TEST_F (PresetSendersTest, PedalAssignmentToAnUnknownSlotChangesNothing)
{
    preset->setExpAssignment ("ppEXP1_3", 2, 301, 1);
    preset->setExpAssignment ("EXP", 2, 301, 1);
    EXPECT_TRUE (device->getReceived().empty());
    EXPECT_FALSE (preset->modified);
    EXPECT_EQ (preset->getChildTree (SharedKeys::ppEXP1).getNumChildren(), 0);
}

TEST_F (PresetSendersTest, SendsWithTheManagerGoneReachNothingUntilANewManagerConnects)
{
    GlobalParam global;
    // Kept outside the lambda so that the count goes on between runs: the first run sends index 1
    // and the second index 2.
    int pedalIndex = 0;
    const auto sendEveryKind = [&]
    {
        preset->sendModuleChange (ModuleChangeKind::switchState, { 1 });
        preset->sendModuleChange (ModuleChangeKind::chainOrder, { 3 });
        preset->setExpAssignment ("ppEXP1_0", 4, 301, ++pedalIndex); // a new index, so it is sent
        global.sendValue (SharedKeys::gPatch);
    };

    MIDIManager::deleteInstance();
    // Deleting the manager also takes away the installed sender, so the calls below find nobody to
    // hand their data to.
    EXPECT_EQ (DeviceSender::getInstalled(), nullptr);
    sendEveryKind();
    // Sending must not bring the singleton back to life. The lookup used here does not create one,
    // so it cannot hide such a mistake.
    EXPECT_EQ (MIDIManager::getInstanceWithoutCreating(), nullptr);

    tick(); // a new manager finds the device still plugged in and probes it
    ASSERT_EQ (device->pumpReplies(), 1);
    ASSERT_EQ (state(), LinkState::Idle);
    // The probe is the one message received, so the earlier sends were neither delivered nor kept
    // for the new link. Taking it also empties the record for the count below.
    const auto frame = DeviceFrame::parse (takeOnlyMessage());
    ASSERT_TRUE (frame.has_value());
    EXPECT_EQ (frame->command, (juce::uint32) CMD_PROBE);

    sendEveryKind();
    // One message for each of the four calls in sendEveryKind.
    EXPECT_EQ (device->getReceived().size(), 4u);
}
