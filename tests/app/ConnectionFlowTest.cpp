#include "app/MainComponent.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"
#include "model/PresetDump.h"
#include "model/PresetManager.h"
#include "support/EditorWorld.h"
#include "support/LinkFixture.h"
#include "support/MessageBytes.h"
#include "support/MessageLoop.h"
#include "support/RecordingModalSeam.h"
#include "support/TransferStageCodes.h"
#include "update/VersionsManager.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <gtest/gtest.h>

using namespace TransferStageCodes;

namespace
{
constexpr int progressDone = GetPresetsThread::MSG_PROGRESS_DONE;
constexpr int progressCancelled = GetPresetsThread::MSG_PROGRESS_CANCELLED;

PresetManager& model()
{
    return *PresetManager::getInstance();
}

/** The record the preset encodes to, numbered by its own place: equal to the device's record of
    that place when the model holds it. */
Bytes recordOf (PresetModel& preset)
{
    auto record = PresetDump::fromPreset (preset).toBytes();
    const int patch = preset.getIntValue (SharedKeys::ppBank) * ConstVar::presetsPerBank +
                      preset.getIntValue (SharedKeys::ppID);
    record[0] = (juce::uint8) (patch & 0xFF);
    record[1] = (juce::uint8) ((patch >> 8) & 0xFF);
    return record;
}

/** Everything the sync copies and the device's notices change, compared with the device. */
void expectModelEqualsDevice (const DeviceState& device)
{
    for (int bank = 0; bank < DeviceState::bankCount; ++bank)
        for (int slot = 0; slot < DeviceState::slotsPerBank; ++slot)
            ASSERT_EQ (recordOf (*model().getPreset (bank, slot)), device.banks[(size_t) bank][(size_t) slot])
                << "bank " << bank << " slot " << slot;
    EXPECT_EQ (recordOf (*model().getCurrentPreset()), device.currentPreset) << "the current preset";
    auto& globals = model().globalParam;
    EXPECT_EQ (globals.getIntValue (SharedKeys::gBank), device.currentBank);
    EXPECT_EQ (globals.getIntValue (SharedKeys::gPatch), device.currentSlot);
    EXPECT_EQ (globals.getIntValue (SharedKeys::gWorkMode), device.globals.workMode);
    EXPECT_EQ (model().drum.getIntValue (SharedKeys::drumVolume), device.globals.drumVolume);
    EXPECT_EQ (model().drum.getIntValue (SharedKeys::drumBpm), device.globals.drumBpm);
    EXPECT_EQ (model().drum.getIntValue (SharedKeys::drumState), device.drumState);
    EXPECT_EQ (model().firmwareVersion, (device.globals.firmwareMajor << 8) | device.globals.firmwareMinor);
}

/** The frames the device received with the command, as bytes. */
std::vector<Bytes> receivedWith (EmulatedDevice& device, juce::uint32 command)
{
    std::vector<Bytes> frames;
    for (const auto& message : device.getReceived())
        if (auto frame = DeviceFrame::parse (message); frame.has_value() && frame->command == command)
            frames.push_back (bytesOf (message));
    return frames;
}

/** The reply with its CRC rewritten over its data as they now stand. */
juce::MidiMessage withFreshCrc (Bytes bytes)
{
    constexpr int crcTrailer = 9;
    const auto crcAt = bytes.size() - crcTrailer;
    const auto crc = calcCrc32 (bytes.data() + 13, crcAt - 13);
    Bytes tail;
    appendCrcNibbles (tail, crc);
    std::copy (tail.begin(), tail.end(), bytes.begin() + (long) crcAt);
    return messageOf (bytes);
}

/** The alert the player sees in front, or null. */
juce::AlertWindow* frontAlert()
{
    return dynamic_cast<juce::AlertWindow*> (InputDriver::currentModalComponent());
}

/** Ends the settings' "License" as it was. */
juce::String storedLicense()
{
    return openSettings()->getUserSettings()->getValue (SharedKeys::license);
}

void holdSyncAtStep (DeviceBehaviour& device, int step)
{
    // Steps 21 to 218 each download a stored preset, whose header comes first.
    ASSERT_GE (step, RequestPreset::firstBank1Step);
    ASSERT_LT (step, RequestPreset::currentPresetStep);
    device.faults().add (storedHeader, DeviceFault::late, 1, step - RequestPreset::firstBank1Step);
}
} // namespace

//==============================================================================
TEST (ConnectionFlow, ANormalModeDeviceIsAskedForItsGlobalStateOnceThenSyncedUnderTheProgressWindow)
{
    struct HeaderForm
    {
        const char* name;
        int variantByte;
        Bytes request;
        const char* trace;
    };
    const HeaderForm forms[] = {
        { "with the device header",
          0,
          { 0xF0, 0x21, 0x25, 0x7F, 0x56, 0x5A, 0x4C, 0x32, 0x11, 0x13, 0x00, 0x00, 0x00, 0xF7 },
          "请求全局:f021257f565a4c32 11130000 \n" },
        { "header-less", 2, { 0xF0, 0x13, 0x00, 0x00, 0x00, 0xF7 }, "请求全局:f013000000f70000 00000000 \n" },
    };
    for (const auto& form : forms)
    {
        SCOPED_TRACE (form.name);
        EditorWorld editor;
        editor.ports().setProbeReply (1, form.variantByte);
        // The sync waits at its first step until the test lets the device's answer go.
        editor.device().faults().add (CMD_CURRENT_STATE, DeviceFault::late);
        auto& main = editor.main();

        std::string traced;
        {
            Trace::Capture capture;
            editor.connectAndSync();
            traced = capture.getText();
        }

        EXPECT_EQ (main.getDeviceMode(), 1);
        EXPECT_EQ (receivedWith (editor.ports(), CMD_GLOBAL_STATE), std::vector<Bytes> { form.request });
        int lines = 0;
        for (size_t at = traced.find ("请求全局:"); at != std::string::npos;
             at = traced.find ("请求全局:", at + 1))
        {
            ++lines;
            EXPECT_EQ (traced.substr (at, traced.find ('\n', at) + 1 - at), form.trace);
        }
        EXPECT_EQ (lines, 1);
        EXPECT_EQ (model().firmwareVersion, 0x0105) << "the global state is stored";

        // The sync runs under its window, over the connected screen.
        auto* window = main.getSyncWindow();
        ASSERT_NE (window, nullptr);
        ASSERT_NE (window->getAlertWindow(), nullptr);
        EXPECT_TRUE (window->getAlertWindow()->isCurrentlyModal());
        EXPECT_EQ (window->getAlertWindow()->getName(), "Updating...");
        EXPECT_EQ (frontAlert(), window->getAlertWindow());
        EXPECT_TRUE (main.getConnectedView().isShowing());
        ASSERT_NE (main.getSyncSequencer(), nullptr);
        EXPECT_TRUE (main.getSyncSequencer()->isRunning());
        EXPECT_EQ (editor.received (CMD_CURRENT_STATE), 1) << "step 0 is asked once";
        EXPECT_EQ (main.getMainView(), nullptr);

        EXPECT_EQ (editor.device().releaseHeld(), 1);
        editor.pump();

        EXPECT_EQ (main.getSyncWindow(), nullptr);
        EXPECT_EQ (main.getSyncSequencer(), nullptr);
        ASSERT_NE (main.getMainView(), nullptr);
        EXPECT_TRUE (main.getMainView()->isShowing());
        EXPECT_EQ (main.getMainView()->getBounds(), juce::Rectangle<int> (0, 0, 1000, 636));
        EXPECT_FALSE (main.getConnectedView().isVisible());
        EXPECT_FALSE (main.getDisconnectedView().isVisible());
        EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
        EXPECT_EQ (main.count (MSG_TRANSFER_DONE), 1);
        EXPECT_EQ (main.count (progressDone), 1);
        EXPECT_EQ (editor.received (CMD_CURRENT_STATE), 1);
        EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 1);
        EXPECT_EQ (editor.received (CMD_UPDATE_STATE), 1) << "the first sync's end asks once";
        EXPECT_EQ (editor.received (storedRequest), 198);
        EXPECT_EQ (editor.host.getWindow()->getPosition(), juce::Point<int> (40, 44));
        expectModelEqualsDevice (editor.device().state());
    }
}

TEST (ConnectionFlow, ProbeRepliesAskForTheGlobalStateOncePerConnectionAndOtherModesChangeNothing)
{
    EditorWorld editor;
    editor.ports().setSilent (CMD_GLOBAL_STATE, true);
    editor.ports().setProbeReply (5, 0);
    auto& main = editor.main();
    const auto probeReply = [&editor] (int mode)
    {
        editor.ports().send (EmulatedDevice::makeReply (CMD_PROBE, { (juce::uint8) mode, 0 }));
        editor.pump();
    };

    editor.connectAndSync();
    EXPECT_EQ (main.getDeviceMode(), -1) << "mode 5 is no mode";
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 0);

    struct Step
    {
        int mode;
        int modeAfter;
        int requestsAfter;
    };
    for (const auto step : { Step { 1, 1, 1 }, Step { 1, 1, 1 }, Step { 2, 1, 1 }, Step { 0x7F, 1, 1 },
                             Step { 0, 0, 1 }, Step { 1, 1, 2 } })
    {
        SCOPED_TRACE ("mode " + juce::String (step.mode));
        probeReply (step.mode);
        EXPECT_EQ (main.getDeviceMode(), step.modeAfter);
        EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), step.requestsAfter);
    }
    EXPECT_FALSE (main.getConnectedView().getUpdateButton().isVisible());

    // A reconnection forgets the mode: its mode 1 asks again, once.
    editor.ports().setProbeReply (1, 0);
    editor.unplugUntilSearching();
    EXPECT_EQ (main.getDeviceMode(), -1);
    editor.plug();
    editor.pump();
    probeReply (1);
    EXPECT_EQ (main.getDeviceMode(), 1);
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 3);
}

TEST (ConnectionFlow, AGlobalStateReplyThatFailsItsChecksIsDropped)
{
    EditorWorld editor;
    editor.ports().setSilent (CMD_GLOBAL_STATE, true);
    editor.connectAndSync();
    auto& main = editor.main();
    ASSERT_TRUE (main.isWaitingForGlobalState());
    const auto good = bytesOf (editor.device().globalStateReply());
    ASSERT_EQ (good.size(), 174u);

    struct Case
    {
        const char* what;
        std::function<juce::MidiMessage()> reply;
    };
    const Case dropped[] = {
        { "a CRC nibble flipped",
          [good]
          {
              auto bytes = good;
              bytes[bytes.size() - 5] ^= 0x01;
              return messageOf (bytes);
          } },
        { "a data nibble flipped",
          [good]
          {
              auto bytes = good;
              bytes[40] ^= 0x01;
              return messageOf (bytes);
          } },
        { "another command, its CRC right",
          [good]
          {
              auto bytes = good;
              bytes[12] = 0x01;
              return withFreshCrc (bytes);
          } },
        { "173 bytes, its CRC right",
          [good]
          {
              auto bytes = good;
              bytes.erase (bytes.begin() + 13 + 151);
              return withFreshCrc (bytes);
          } },
        { "the header only",
          [good]
          {
              Bytes bytes (good.begin(), good.begin() + 13);
              bytes.push_back (0xF7);
              return messageOf (bytes);
          } },
    };
    for (const auto& c : dropped)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (MainComponent::isGoodGlobalStateReply (c.reply()));
        // As the dispatcher hands it over, whatever its command.
        main.globalStateReceived (c.reply());
        editor.pump();
        EXPECT_EQ (main.count (MainComponent::MSG_GLOBAL_STATE_RECEIVED), 0);
        EXPECT_EQ (main.getSyncWindow(), nullptr);
        EXPECT_TRUE (main.isWaitingForGlobalState());
        EXPECT_EQ (model().firmwareVersion, 0) << "nothing stored";
    }
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 1) << "nothing asks again before the time-out";

    // One nibble more than the record, its CRC right: the record is read from its start.
    auto longer = good;
    longer.insert (longer.begin() + 13 + 152, 0x00);
    EXPECT_TRUE (MainComponent::isGoodGlobalStateReply (withFreshCrc (longer)));
    EXPECT_TRUE (MainComponent::isGoodGlobalStateReply (messageOf (good)));
}

TEST (ConnectionFlow, AGlobalStateLeftUnansweredIsAskedAgainThreeTimesThenTheLinkClosesWithRequestError)
{
    RecordingModalSeam boxes;
    EditorWorld editor;
    editor.ports().setSilent (CMD_GLOBAL_STATE, true);
    editor.connectAndSync();
    auto& main = editor.main();
    ASSERT_EQ (editor.received (CMD_GLOBAL_STATE), 1);
    EXPECT_TRUE (main.isTimerRunning());
    EXPECT_EQ (main.getTimerInterval(), 5000);

    for (int retry = 1; retry <= 3; ++retry)
    {
        main.timerCallback();
        editor.pump();
        EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 1 + retry);
        EXPECT_EQ (main.getGlobalStateRetries(), retry);
        EXPECT_TRUE (boxes.notices.empty());
    }

    main.timerCallback();
    editor.pump();
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 4) << "no fifth request";
    ASSERT_EQ (boxes.notices.size(), 1u);
    EXPECT_EQ (boxes.notices[0].message, "Request error!");
    EXPECT_EQ (boxes.notices[0].title, "");
    EXPECT_EQ (boxes.notices[0].button, "OK");
    EXPECT_EQ (boxes.notices[0].icon, juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (boxes.notices[0].parent, &main);
    EXPECT_EQ (editor.link().getState(), LinkState::BackOff) << "the link is closed";
    EXPECT_TRUE (main.getDisconnectedView().isShowing());
    EXPECT_FALSE (main.isTimerRunning());
    EXPECT_FALSE (main.isWaitingForGlobalState());

    // The search starts again; the device, still there, is asked afresh.
    main.timerCallback();
    editor.tickUntilSearching();
    editor.ports().setSilent (CMD_GLOBAL_STATE, false);
    editor.tick();
    editor.pump();
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 5);
    EXPECT_NE (main.getMainView(), nullptr) << "the answered request syncs";
    EXPECT_EQ (boxes.notices.size(), 1u);
}

TEST (ConnectionFlow, ABadReplyIsAskedForAgainAtTheTimeOutAndALateCopyStartsNoSecondSync)
{
    EditorWorld editor;
    auto& faults = editor.device().faults();
    faults.add (CMD_GLOBAL_STATE, DeviceFault::corruptCrc);
    editor.connectAndSync();
    auto& main = editor.main();
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 1);
    EXPECT_EQ (main.getSyncWindow(), nullptr) << "the bad reply is dropped";
    EXPECT_TRUE (main.getConnectedView().isShowing());

    // The second answer comes late, after the third request's own answer.
    faults.add (CMD_GLOBAL_STATE, DeviceFault::late);
    main.timerCallback();
    editor.pump();
    EXPECT_EQ (main.getSyncWindow(), nullptr);
    main.timerCallback();
    editor.pump();
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 3);
    ASSERT_NE (main.getMainView(), nullptr) << "the good answer synced";
    EXPECT_EQ (main.count (MainComponent::MSG_GLOBAL_STATE_RECEIVED), 1);

    EXPECT_EQ (editor.device().releaseHeld(), 1);
    editor.pump();
    EXPECT_EQ (main.count (MainComponent::MSG_GLOBAL_STATE_RECEIVED), 1) << "the late copy is dropped";
    EXPECT_EQ (main.getSyncWindow(), nullptr);
    EXPECT_EQ (editor.received (CMD_CURRENT_STATE), 1) << "one sync";
}
