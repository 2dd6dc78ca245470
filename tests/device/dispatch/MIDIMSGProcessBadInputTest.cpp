// Damaged and out-of-range device messages: a message too short for the fields its command carries,
// or one whose slot, module or entry number names nothing, changes nothing and reaches no listener;
// longer ones are read at their fields' offsets. Every message arrives through the real link from
// the emulated device.

#include "support/DeviceMessages.h"
#include "support/InboundModelFixture.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
namespace M = DeviceMessages;

// One valid message with the listener call it must cause. The damaged variants are derived from
// it, so minimumPayload must be exact: one byte too high, and the fieldsOnly variant no longer
// ends where the fields end.
struct HandlerCase
{
    const char* name;
    juce::MidiMessage message;
    int minimumPayload;    // payload bytes holding every field the command carries
    const char* operation; // empty: no listener is told, the model shows the change
    std::vector<int> values;
};

// The table is built on the first call and shared afterwards. The parameter range, the test names
// and the test body all use an index into it, so its order must not change between calls.
const std::vector<HandlerCase>& handlerCases()
{
    static const std::vector<HandlerCase> cases {
        { "CtrlAssign", M::ctrlAssign (2, 4), 4, "ctrlExpSettingReceived", { 2, 4 } },
        { "ExpTarget", M::expTarget (1, 3, 0x04000002, 2), 16, "ctrlExpSettingReceived", { 7, 0 } },
        { "ExpMin", M::expMin (0, 12.5f), 8, "ctrlExpSettingReceived", { 9, 12 } },
        { "ExpVolumeMax", M::expVolumeMax (80.0f), 8, "ctrlExpSettingReceived", { 16, 80 } },
        { "ExpSelect", M::expSelect (1), 4, "ctrlExpSettingReceived", { 18, 1 } },
        { "ExpVolume", M::expVolume (30), 4, "ctrlExpSettingReceived", { 17, 30 } },
        { "DrumPattern", M::drumPattern (7), 4, "drumPatternReceived", { 7 } },
        { "DrumBpm", M::drumBpm (150), 4, "drumBpmReceived", { 0 } },
        { "DrumVolume", M::drumVolume (40), 4, "drumVolumeReceived", { 40 } },
        { "DrumState", M::drumState (1), 4, "drumStateReceived", {} },
        { "SelectPreset", M::selectPreset (1, 5), 8, "presetSelectedByDevice", {} },
        { "GlobalValue", M::globalValue (0x20003, 70), 4, "globalSettingReceived", { 114 } },
        { "TapTempo", M::tapTempo (2, 1), 4, "tapTempoSettingReceived", { 2, 1 } },
        { "PresetVolume", M::presetVolume (66), 4, "presetVolumeReceived", { 66 } },
        { "ModuleState", M::moduleState (2, 0), 4, "", {} },
        { "ModuleEffect", M::moduleEffect (4, 0x05000002), 8, "moduleEffectReceived", { 4 } },
        { "ModuleParam", M::moduleParam (2, 0x03000001, 1, 0.123f), 20, "", {} },
        { "PresetName", M::presetName (0, 7, "Lead"), 8, "presetNameReceived", { 7 } },
        { "ModuleOrder", M::moduleOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 }), 36, "moduleOrderReceived", {} },
        { "PresetBpm", M::presetBpm (133), 4, "presetBpmReceived", {} },
        { "PresetAuthor", M::presetAuthor ("Someone"), 1, "presetAuthorReceived", {} },
        { "PresetType", M::presetType (3), 4, "presetTypeReceived", { 3 } },
        { "StyleName", M::styleName (5, "Surf"), 4, "styleNameReceived", {} },
        { "PresetNotes", M::presetNotes ("Notes"), 1, "presetNotesReceived", {} },
        { "ProbeReply", M::probeReply (1, 0), 1, "deviceModeReceived", { 1 } },
        { "UpdateState", M::updateState (1), 1, "updateStateReceived", { 1 } },
        { "SaveReply", M::presetSaved (7), 6, "presetSavedReceived", { 7 } },
        { "FactoryReset", M::factoryResetProgress (40), 4, "factoryResetProgress", { 40 } },
        { "UserIrName", M::userIrName (3, "My IR"), 6, "userIRRenamed", { 3 } },
        { "UserIrClear", M::userIrClear (3), 4, "userIRCleared", { 3 } },
        { "DeviceNotice", M::deviceNotice (5), 1, "deviceNoticeReceived", { 5 } },
    };
    return cases;
}

// The first three variants keep every field and must act like the original message. The last three
// lose at least one field byte and must have no effect.
enum class Variant
{
    asSent,
    fieldsOnly,   // the payload cut to exactly the fields
    longerAndOdd, // seven more bytes: an odd payload length
    oneByteShort, // the last field cut by one byte
    noPayload,    // header, command and F7
    thirteenBytes // header and command, without even the closing F7
};

// Decides which half of the test applies. A new variant that still carries all fields must be
// added here, or the test will expect it to be ignored.
bool isWhole (Variant v)
{
    return v == Variant::asSent || v == Variant::fieldsOnly || v == Variant::longerAndOdd;
}

// Forms the second half of a test name, so the texts may hold only letters, digits and
// underscores, as GoogleTest demands of parameter names.
const char* variantName (Variant v)
{
    switch (v)
    {
    case Variant::asSent:
        return "AsSent";
    case Variant::fieldsOnly:
        return "FieldsOnly";
    case Variant::longerAndOdd:
        return "LongerAndOdd";
    case Variant::oneByteShort:
        return "OneByteShort";
    case Variant::noPayload:
        return "NoPayload";
    case Variant::thirteenBytes:
        return "ThirteenBytes";
    }
    return "";
}

// Leaves out everything before payloadOffset and the closing F7: a message of 18 raw bytes has 18
// - 13 - 1 = 4 payload bytes. It assumes the F7 is there, and would give -1 for the thirteenBytes
// variant.
int payloadSizeOf (const juce::MidiMessage& message)
{
    return message.getRawDataSize() - DeviceMessages::payloadOffset - 1;
}

juce::MidiMessage variantOf (const HandlerCase& c, Variant v)
{
    const auto& m = c.message;
    switch (v)
    {
    case Variant::asSent:
        return m;
    case Variant::fieldsOnly:
        return M::withPayloadLength (m, c.minimumPayload);
    case Variant::longerAndOdd:
        // Counts from the length as sent, not from minimumPayload, so the result is longer than
        // the original even where that already carries a text after its fields.
        return M::withPayloadLength (m, payloadSizeOf (m) + 7);
    case Variant::oneByteShort:
        // Where the minimum is 1, as for ProbeReply, this leaves no payload and equals the
        // noPayload variant.
        return M::withPayloadLength (m, c.minimumPayload - 1);
    case Variant::noPayload:
        return M::withPayloadLength (m, 0);
    case Variant::thirteenBytes:
        // Copies the raw bytes instead of using withPayloadLength, since the noPayload variant
        // built that way still ends in F7 and has 14 bytes.
        return juce::MidiMessage (m.getRawData(), DeviceMessages::payloadOffset);
    }
    return m;
}

// The fixture already brings in GoogleTest's Test class, so only the parameter interface is added.
// The int is an index into handlerCases().
class HandlerInputTest : public InboundModelFixture,
                         public testing::WithParamInterface<std::tuple<int, Variant>>
{
};
} // namespace

TEST_P (HandlerInputTest, WholeFieldsAreReadAndAShortMessageChangesNothing)
{
    const auto& c = handlerCases()[(size_t) std::get<0> (GetParam())];
    const auto variant = std::get<1> (GetParam());
    const auto message = variantOf (c, variant);
    // Makes sure that the variant really is damaged before its lack of effect is taken as a
    // result. The 13-byte form is checked by raw size because payloadSizeOf counts on a closing
    // F7.
    if (variant == Variant::thirteenBytes)
        ASSERT_EQ (message.getRawDataSize(), 13);
    else if (! isWhole (variant))
        ASSERT_LT (payloadSizeOf (message), c.minimumPayload);

    // The snapshots enclose the delivery, so a change to the model is found even when no listener
    // is told of it.
    const auto before = ModelSnapshot::take();
    deviceSends (message);
    const auto changes = ModelSnapshot::differences (before, ModelSnapshot::take());
    EXPECT_EQ (state(), LinkState::Idle);

    if (! isWhole (variant))
    {
        // Both checks are needed: a decoder could write part of a short message into the model
        // without a call, or make a call without writing.
        EXPECT_TRUE (recorder.getCalls().empty()) << testing::PrintToString (recorder.getOperations());
        EXPECT_EQ (changes, "");
        return;
    }
    // ModuleState and ModuleParam end here. Their values must differ from what the fixture's model
    // holds, or a correct decoder would leave no difference to find.
    if (std::string (c.operation).empty())
    {
        EXPECT_TRUE (recorder.getCalls().empty());
        EXPECT_NE (changes, "");
        return;
    }
    const auto calls = recorder.getCalls();
    ASSERT_EQ (calls.size(), 1u) << testing::PrintToString (recorder.getOperations());
    EXPECT_EQ (calls[0].operation, c.operation);
    EXPECT_EQ (calls[0].values, c.values);
}

// Combines 31 cases with six variants into 186 tests. A row added to the table is picked up
// through size(), while a new Variant must also be listed here.
INSTANTIATE_TEST_SUITE_P (EveryHandler, HandlerInputTest,
                          testing::Combine (testing::Range (0, (int) handlerCases().size()),
                                            testing::Values (Variant::asSent, Variant::fieldsOnly,
                                                             Variant::longerAndOdd, Variant::oneByteShort,
                                                             Variant::noPayload, Variant::thirteenBytes)),
                          [] (const testing::TestParamInfo<HandlerInputTest::ParamType>& info)
                          {
                              // Joins the two names, as in "CtrlAssignOneByteShort", so a failure
                              // tells both the command and the damage. The case names must stay
                              // unique for the test names to be unique.
                              return std::string (handlerCases()[(size_t) std::get<0> (info.param)].name) +
                                     variantName (std::get<1> (info.param));
                          });

namespace
{
// The same fixture without a parameter, so that TEST_F can be used for the tests below.
class DeviceNumberTest : public InboundModelFixture
{
};
} // namespace

// These messages are complete, and only a number in them is out of range. Valid slots end at 98
// and modules at 8, so 99 and 9 are the first numbers refused. 16-bit fields are signed: 0xFFFE is
// -2. The value -1 is not listed for footswitch targets and pedal modules, because there it is
// accepted and means no target.
TEST_F (DeviceNumberTest, NumbersThatNameNoSlotModuleOrEntryAreIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const std::pair<const char*, juce::MidiMessage> messages[] = {
        { "footswitch target 9", M::ctrlAssign (0, 9) },
        { "footswitch target -2", M::ctrlAssign (1, 0xFFFE) },
        { "footswitch target 0x7FFF", M::ctrlAssign (5, 0x7FFF) },
        { "pedal module 9", M::expTarget (0, 9, 0x04000001, 1) },
        { "pedal module -2", M::expTarget (2, 0xFFFE, 0x04000001, 1) },
        { "pedal range NaN", M::expMin (0, nan) },
        { "pedal range infinite", M::expMax (1, infinity) },
        { "pedal range beyond an integer", M::expVolumeMin (1.0e9f) },
        { "selected slot 99", M::selectPreset (0, 99) },
        { "selected slot -1", M::selectPreset (1, 0xFFFF) },
        { "selected slot 500", M::selectPreset (0, 500) },
        { "tap tempo module 9", M::tapTempo (9, 1) },
        { "tap tempo module 255", M::tapTempo (0xFF, 2) },
        { "chain position 9", M::moduleOrder ({ 0, 1, 2, 3, 4, 5, 6, 7, 9 }) },
        { "chain position -1", M::moduleOrder ({ 0xFFFF, 1, 2, 3, 4, 5, 6, 7, 8 }) },
        { "style index 60", M::presetType (60) },
        { "style index -1", M::presetType (0xFFFF) },
        { "named slot 99", M::presetName (0, 99, "Beyond") },
        { "reported slot 150", M::presetName (1, 150, "Beyond") },
        { "named slot -1", M::presetName (0, 0xFFFF, "Below") },
        { "user IR slot 20", M::userIrName (20, "Beyond") },
        { "user IR slot -1", M::userIrName (0xFFFF, "Below") },
        { "cleared user IR slot 20", M::userIrClear (20) },
        { "saved slot 99", M::presetSaved (99) },
        { "saved slot 255", M::presetSaved (255) },
    };
    for (const auto& [what, message] : messages)
    {
        SCOPED_TRACE (what);
        // Calls and snapshot start afresh for each message, so one that is wrongly accepted does
        // not make the following ones fail too.
        recorder.clear();
        const auto before = ModelSnapshot::take();
        deviceSends (message);
        EXPECT_TRUE (recorder.getCalls().empty()) << testing::PrintToString (recorder.getOperations());
        EXPECT_EQ (ModelSnapshot::differences (before, ModelSnapshot::take()), "");
    }
}

// Checks only that the link survives. Random bytes can form valid fields, so the model may change
// and listeners may be called on the way.
TEST_F (DeviceNumberTest, MessagesOfAnyShapeForEveryDecoderLeaveTheLinkWorking)
{
    // Every decoded command, with payloads from none to long ones of arbitrary bytes.
    std::vector<juce::uint32> commands;
    for (juce::uint32 c = 0; c <= 5; ++c)
        commands.push_back (c);
    for (juce::uint32 c = 0x1000; c <= 0x100E; ++c)
        commands.push_back (c);
    for (juce::uint32 c : { 0x10201u, 0x10203u, 0x10204u, 0x10205u })
        commands.push_back (c);
    for (juce::uint32 c = 0x20000; c <= 0x2000B; ++c)
        commands.push_back (c);
    // Builds 27 commands with m in the third byte and k in the lowest: m = 2 and k = 1 give
    // 0x10020001.
    for (juce::uint32 m = 1; m <= 9; ++m)
        for (juce::uint32 k = 0; k <= 2; ++k)
            commands.push_back (0x10000000u | (m << 16) | k);
    for (juce::uint32 c = 0x11000000; c <= 0x11000007; ++c)
        commands.push_back (c);
    for (juce::uint32 c :
         { 0x12000000u, 0x12000001u, 0x12000002u, 0x12000003u, 0x12001000u, 0x12001001u, 0x13000001u })
        commands.push_back (c);

    // The fixed seed makes each run send the same bytes, so a failure can be repeated.
    juce::Random random (20240611);
    for (auto command : commands)
        for (int length : { 1, 2, 3, 5, 9, 17, 21, 40, 301 })
        {
            Bytes payload ((size_t) length);
            for (auto& byte : payload)
                byte = (juce::uint8) random.nextInt (0x80);
            deviceSends (M::frame (command, payload));
        }
    EXPECT_EQ (state(), LinkState::Idle);

    // The editor still hears the device.
    recorder.clear();
    // A known message after the random ones shows that decoding and delivery still work, which the
    // link state alone would not prove. The recorder was cleared first, so this has to be the one
    // call it holds.
    whole().reportFactoryReset (100);
    exchange();
    EXPECT_EQ (recorder.getOperations(), (std::vector<std::string> { "factoryResetProgress" }));
}
