// The global-state dump and the current-state record, decoded from the device's replies.
#include "model/GlobalStateDump.h"

#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "support/EmulatedDevice.h"
#include "support/ModelFixtures.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <gtest/gtest.h>

namespace
{
// Stores the low byte first, and masking makes negative values work: -6 becomes FA FF. The caller
// must make the buffer at least offset + 2 bytes long, as nothing is checked here.
void put16 (Bytes& bytes, int offset, int value)
{
    bytes[(size_t) offset] = (juce::uint8) (value & 0xFF);
    bytes[(size_t) offset + 1] = (juce::uint8) ((value >> 8) & 0xFF);
}

/** The device's reply carrying the dump's bytes as nibbles, followed by a CRC as the device sends it. */
juce::MidiMessage replyWith (juce::uint32 command, const Bytes& record)
{
    // The CRC is computed over the nibbles, not over the record's own bytes, and before its own
    // nibbles are appended.
    auto payload = toNibbles (record, (int) record.size());
    appendCrcNibbles (payload, calcCrc32 (payload, payload.size()));
    return EmulatedDevice::makeReply (command, payload);
}

/** A dump with a distinct value in each field. */
Bytes sampleGlobalState()
{
    // Offsets 18 to 33 and 70 to 75 stay zero, as no field is set there.
    Bytes bytes (76, 0);
    // Lies beyond the first bank, which ends at 98, so it decodes to bank 1 and patch 150 - 99 =
    // 51.
    put16 (bytes, 0, 150);  // patch
    put16 (bytes, 2, 1);    // work mode
    put16 (bytes, 4, 3);    // drum genre
    put16 (bytes, 6, 4);    // drum play style
    put16 (bytes, 8, 5);    // genre address
    put16 (bytes, 10, 126); // drum tempo
    put16 (bytes, 12, 80);  // drum volume
    put16 (bytes, 14, 999); // not used
    put16 (bytes, 16, 6);   // drum pattern
    put16 (bytes, 34, 2);   // input
    put16 (bytes, 36, 33);  // USB monitor volume
    put16 (bytes, 38, 1);   // USB audio left
    put16 (bytes, 40, 0);   // USB audio right
    // Minor comes before major, so the two bytes form the low-byte-first word 0x0105, shown as
    // "1.5".
    bytes[42] = 5;          // firmware minor
    bytes[43] = 1;          // firmware major
    put16 (bytes, 44, -6);  // USB record level
    put16 (bytes, 46, 18);  // tap-tempo block
    // Fills offsets 48 to 65 with 10 to 18, one word per module, ending right before the no-cab
    // fields.
    for (int m = 0; m < 9; ++m)
        put16 (bytes, 48 + 2 * m, 10 + m);
    put16 (bytes, 66, 1); // no-cab left
    put16 (bytes, 68, 0); // no-cab right
    return bytes;
}

struct GlobalStateTest : ::testing::Test
{
    // Members are built in this order and destroyed in reverse, so the catalogue is there before
    // the manager and outlives it.
    ScopedCatalogue catalogue { ModelFixtures::smallCatalogue() };
    ScopedPresetManager manager { ModelFixtures::templateFile (ModelFixtures::smallTemplatePreset()) };

    // Returns the stored text, and an empty string for a missing property, so a field that was
    // never written cannot pass for "0".
    juce::String global (const juce::String& key) { return manager->globalParam.tree[key].toString(); }
    juce::String drum (const juce::String& key) { return manager->drum.tree[key].toString(); }
};
} // namespace

TEST_F (GlobalStateTest, TheReplyIsDecodedIntoGlobalParametersAndDrum)
{
    ASSERT_TRUE (manager->parseGlobalState (replyWith (CMD_GLOBAL_STATE, sampleGlobalState())));

    EXPECT_EQ (global (SharedKeys::gBank), "1");
    EXPECT_EQ (global (SharedKeys::gPatch), "51");
    EXPECT_EQ (global (SharedKeys::gWorkMode), "1");
    EXPECT_EQ (drum (SharedKeys::drumGenre), "3");
    EXPECT_EQ (drum (SharedKeys::drumPlayStyle), "4");
    EXPECT_EQ (drum (SharedKeys::drumGenreAddr), "5");
    EXPECT_EQ (drum (SharedKeys::drumBpm), "126");
    EXPECT_EQ (drum (SharedKeys::drumVolume), "80");
    EXPECT_EQ (drum (SharedKeys::drumPlayStyleEx), "6");
    // The drum's running state is not part of this dump; it arrives with the current-state record
    // tested below.
    EXPECT_FALSE (manager->drum.tree.hasProperty (SharedKeys::drumState));
    EXPECT_EQ (global (SharedKeys::gInput), "2");
    EXPECT_EQ (global (SharedKeys::gUsbMonitorVol), "33");
    EXPECT_EQ (global (SharedKeys::gUsbAudioLeft), "1");
    EXPECT_EQ (global (SharedKeys::gUsbAudioRight), "0");
    EXPECT_EQ (global (SharedKeys::gFirmwareVersion), "1.5");
    EXPECT_EQ (manager->firmwareVersion, 0x0105);
    EXPECT_EQ (global (SharedKeys::gUsbRecLevel), "-6");
    // Settings are assigned by module position: FX1 is 0 and gets 10, DLY is 7 and gets 17, RVB is
    // 8 and gets 18.
    EXPECT_EQ (global ("gTapTempoSetting_FX1"), "10");
    EXPECT_EQ (global ("gTapTempoSetting_DLY"), "17");
    EXPECT_EQ (global ("gTapTempoSetting_RVB"), "18");
    EXPECT_EQ (global (SharedKeys::gNoCabLeft), "1");
    EXPECT_EQ (global (SharedKeys::gNoCabRight), "0");
}

TEST_F (GlobalStateTest, TapTempoSettingsAreReadOnlyForABlockOf18Or24Bytes)
{
    // The order matters. The two accepted lengths come first and store 10 to 18, so the zeros
    // expected for the others show that a refused block resets the settings instead of leaving the
    // old ones.
    for (int length : { 18, 24, 20, 0, -18 })
    {
        SCOPED_TRACE (length);
        auto bytes = sampleGlobalState();
        put16 (bytes, 46, length);
        const auto dump = GlobalStateDump::fromBytes (bytes.data(), bytes.size());
        ASSERT_TRUE (dump.has_value());
        manager->applyGlobalState (*dump);
        const bool read = length == 18 || length == 24;
        for (int m = 0; m < 9; ++m)
            EXPECT_EQ (global (SharedKeys::withSuffix (SharedKeys::gTapTempoSetting, moduleNameAt (m))),
                       juce::String (read ? 10 + m : 0));
    }
}

TEST_F (GlobalStateTest, AShortReplyIsRefusedAndChangesNothing)
{
    const auto reply = replyWith (CMD_GLOBAL_STATE, sampleGlobalState());
    // A ValueTree is a handle to shared data, so a plain assignment would follow later changes and
    // the comparison below would prove nothing.
    const auto before = manager->globalParam.tree.createCopy();

    // 13 bytes of frame start and 152 nibble bytes are needed; a cut reply has fewer.
    EXPECT_FALSE (GlobalStateDump::fromReply (reply.getRawData(), 13 + 151).has_value());
    // 152 is two nibbles for each of the 76 bytes. The CRC nibbles behind them are not needed for
    // the dump to be accepted.
    EXPECT_TRUE (GlobalStateDump::fromReply (reply.getRawData(), 13 + 152).has_value());
    EXPECT_FALSE (GlobalStateDump::fromReply (nullptr, 500).has_value());
    EXPECT_FALSE (GlobalStateDump::fromBytes (sampleGlobalState().data(), 75).has_value());

    // getSysExData starts after the F0, so the rest of the frame start counts 12 bytes here
    // instead of 13. With 100 nibbles left, the message is too short for the dump.
    const auto cut = juce::MidiMessage::createSysExMessage (reply.getSysExData(), 12 + 100);
    EXPECT_FALSE (manager->parseGlobalState (cut));
    EXPECT_TRUE (manager->globalParam.tree.isEquivalentTo (before));
    EXPECT_EQ (manager->firmwareVersion, 0);
    EXPECT_EQ (manager->drum.tree.getNumProperties(), 0);
}

TEST_F (GlobalStateTest, APatchNumberOutsideBothBanksLeavesTheSelection)
{
    // 198 is the first number past the second bank, which covers 99 to 197.
    for (int patch : { 198, 500, -1 })
    {
        SCOPED_TRACE (patch);
        auto bytes = sampleGlobalState();
        put16 (bytes, 0, patch);
        manager->applyGlobalState (*GlobalStateDump::fromBytes (bytes.data(), bytes.size()));
        // Patch 1 and bank 0 are the values of a new object. The work mode still changes, so only
        // the selection is skipped, not the whole dump.
        EXPECT_EQ (global (SharedKeys::gPatch), "1");
        EXPECT_EQ (global (SharedKeys::gBank), "0");
        EXPECT_EQ (global (SharedKeys::gWorkMode), "1");
    }
    auto bytes = sampleGlobalState();
    put16 (bytes, 0, 98);
    manager->applyGlobalState (*GlobalStateDump::fromBytes (bytes.data(), bytes.size()));
    EXPECT_EQ (global (SharedKeys::gPatch), "98");
    EXPECT_EQ (global (SharedKeys::gBank), "0");
}

TEST_F (GlobalStateTest, TheCurrentStateGivesDrumStateAndTheEditedWord)
{
    auto* current = manager->getCurrentPreset();
    Bytes record (10, 0);
    put16 (record, 0, 1);
    // Only the high byte is set, which shows that the whole word is tested for being non-zero and
    // not just its low byte.
    put16 (record, 6, 0x0100);
    ASSERT_TRUE (manager->parseDrumState (replyWith (CMD_CURRENT_STATE, record)));
    EXPECT_EQ (drum (SharedKeys::drumState), "1");
    EXPECT_EQ (manager->deviceModified, 0x0100);
    EXPECT_TRUE (current->modified);

    // The drum state is read without a sign and gives 65535, unlike the USB record level, where
    // the same kind of word gives -6.
    put16 (record, 0, 0xFFFF);
    put16 (record, 6, 0);
    // The words at offsets 2 and 8 are non-zero while the edited word is 0, so taking the flag
    // from a neighbouring field would fail the check below.
    put16 (record, 2, 7);
    put16 (record, 8, 7);
    ASSERT_TRUE (manager->parseDrumState (replyWith (CMD_CURRENT_STATE, record)));
    EXPECT_EQ (drum (SharedKeys::drumState), "65535");
    EXPECT_EQ (manager->deviceModified, 0);
    EXPECT_FALSE (current->modified);

    // A decoded record given directly leaves the stored word alone.
    put16 (record, 6, 1);
    // Only parseDrumState updates deviceModified; this call sets the preset's flag from the
    // record, so the two may differ afterwards.
    manager->applyDrumState (*DrumStateDump::fromBytes (record.data(), record.size()));
    EXPECT_TRUE (current->modified);
    EXPECT_EQ (manager->deviceModified, 0);
}

TEST_F (GlobalStateTest, AShortCurrentStateReplyIsRefused)
{
    const auto reply = replyWith (CMD_CURRENT_STATE, Bytes (10, 1));
    // Ten bytes need 20 nibbles after the 13 bytes of frame start, so 19 is one too few.
    EXPECT_FALSE (DrumStateDump::fromReply (reply.getRawData(), 13 + 19).has_value());
    EXPECT_TRUE (DrumStateDump::fromReply (reply.getRawData(), 13 + 20).has_value());
    EXPECT_FALSE (DrumStateDump::fromBytes (Bytes (9, 1).data(), 9).has_value());

    const auto cut = juce::MidiMessage::createSysExMessage (reply.getSysExData(), 12 + 10);
    // A non-zero marker, so that a refused reply that wrongly cleared or overwrote the word would
    // be noticed.
    manager->deviceModified = 5;
    EXPECT_FALSE (manager->parseDrumState (cut));
    EXPECT_EQ (manager->deviceModified, 5);
    EXPECT_FALSE (manager->drum.tree.hasProperty (SharedKeys::drumState));
}
