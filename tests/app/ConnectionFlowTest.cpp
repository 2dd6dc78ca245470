/*
 * Drives the main component against an emulated device, from the probe reply through the global
 * state request and the sync to the main view, and through the ways this path can break: bad or
 * missing replies, unsuitable firmware, a factory reset, a lost device and a close in
 * mid-delivery. The tests build their own EditorWorld, plant faults or silence before the step
 * that meets them, then plug, tick and pump so that messages are delivered. A reply planted as
 * late stays with the device until releaseHeld, which lets a test look at a sync that stands
 * still. Time-outs are played by calling timerCallback directly instead of waiting.
 */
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
#include "support/ModelFixtures.h"
#include "support/RecordingModalSeam.h"
#include "support/TransferStageCodes.h"
#include "update/VersionsManager.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <gtest/gtest.h>

#include <functional>

using namespace TransferStageCodes;

namespace
{
constexpr int progressDone = MSG_PROGRESS_DONE;
constexpr int progressCancelled = MSG_PROGRESS_CANCELLED;

PresetManager& model()
{
    return *PresetManager::getInstance();
}

/** Everything the sync copies and the device's notices change, compared with the device. */
void expectModelEqualsDevice (const DeviceState& device)
{
    // A failed ASSERT leaves this helper at once, so the first differing preset is reported and
    // the comparisons after it are skipped; the calling test itself goes on.
    for (int bank = 0; bank < DeviceState::bankCount; ++bank)
        for (int slot = 0; slot < DeviceState::slotsPerBank; ++slot)
            ASSERT_EQ (ModelFixtures::recordOf (*model().getPreset (bank, slot)),
                       device.banks[(size_t) bank][(size_t) slot])
                << "bank " << bank << " slot " << slot;
    EXPECT_EQ (ModelFixtures::recordOf (*model().getCurrentPreset()), device.currentPreset)
        << "the current preset";

    auto& globals = model().globalParam;
    EXPECT_EQ (globals.getIntValue (SharedKeys::gBank), device.currentBank);
    EXPECT_EQ (globals.getIntValue (SharedKeys::gPatch), device.currentSlot);
    EXPECT_EQ (globals.getIntValue (SharedKeys::gWorkMode), device.globals.workMode);
    EXPECT_EQ (model().drum.getIntValue (SharedKeys::drumVolume), device.globals.drumVolume);
    EXPECT_EQ (model().drum.getIntValue (SharedKeys::drumBpm), device.globals.drumBpm);
    EXPECT_EQ (model().drum.getIntValue (SharedKeys::drumState), device.drumState);
    // The model keeps the version as one number, major in the high byte: major 1 and minor 5 give
    // 0x0105.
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
    // The trailer is 8 CRC nibbles and the closing F7. In the 174-byte reply the CRC starts at 174
    // - 9 = 165 and covers the 152 nibbles from byte 13 to 164. The command lies before byte 13
    // and is not covered.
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
    // The cast also gives null when the modal component in front is something other than an alert.
    return dynamic_cast<juce::AlertWindow*> (InputDriver::currentModalComponent());
}

/** Ends the settings' "License" as it was. */
juce::String storedLicense()
{
    return openSettings()->getUserSettings()->getValue (SharedKeys::license);
}

// Lets the sync run up to a step and stops it there by holding back the header of that step's
// preset. The fault's last argument is how many headers pass first: step 60 lets 60 - 21 = 39
// through. It has to be planted before the sync starts, and the sync goes on once the test calls
// releaseHeld and pumps.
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
    // One way of framing the same request: the variant byte the probe reply carries, the exact
    // bytes the device must then receive, and the line the trace must show for them.
    struct HeaderForm
    {
        const char* name;
        int variantByte;
        Bytes request;
        const char* trace;
    };
    // The traced line shows twelve bytes in two groups of eight and four. The request with the
    // header is longer and is cut there; the header-less one has six bytes, and zeros fill the
    // other six places.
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
        // The variant comes with the probe reply, so it must be set before connecting: it decides
        // the form of the first request sent afterwards.
        editor.ports().setProbeReply (1, form.variantByte);
        // The sync waits at its first step until the test lets the device's answer go.
        editor.device().faults().add (CMD_CURRENT_STATE, DeviceFault::late);
        auto& main = editor.main();

        std::string traced;
        {
            // The capture lives in its own block, so it ends with the connection and the text
            // holds nothing from the checks that follow.
            Trace::Capture capture;
            editor.connectAndSync();
            traced = capture.getText();
        }

        EXPECT_EQ (main.getDeviceMode(), 1);
        EXPECT_EQ (receivedWith (editor.ports(), CMD_GLOBAL_STATE), std::vector<Bytes> { form.request });
        int lines = 0;
        // Counts the label's occurrences and compares the text from the label up to and including
        // its newline, so a second request or a trailing extra on the line would both show.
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
        // The sync is now stopped at step 0, its answer held by the device. That is why the
        // window, the sequencer and the connected view can be examined at rest, and why no main
        // view exists yet.
        EXPECT_EQ (editor.received (CMD_CURRENT_STATE), 1) << "step 0 is asked once";
        EXPECT_EQ (main.getMainView(), nullptr);

        // The return value is the number of replies let go; 1 shows that nothing else was waiting.
        // The pump that follows carries the sync through all its remaining steps.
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
        // One request for each download step, 21 to 218: 218 - 21 + 1 = 198. A higher count would
        // mean that a step was repeated.
        EXPECT_EQ (editor.received (storedRequest), 198);
        EXPECT_EQ (editor.host.getWindow()->getPosition(), juce::Point<int> (40, 44));
        expectModelEqualsDevice (editor.device().state());
    }
}

// Follows the device mode through a series of probe replies. The global state is kept unanswered
// throughout, so no sync starts and the count of requests depends on the modes alone.
TEST (ConnectionFlow, ProbeRepliesAskForTheGlobalStateOncePerConnectionAndOtherModesChangeNothing)
{
    EditorWorld editor;
    editor.ports().setSilent (CMD_GLOBAL_STATE, true);
    editor.ports().setProbeReply (5, 0);
    auto& main = editor.main();
    // Sends a probe reply nobody asked for, with the mode as its first data byte and a zero
    // variant, and lets the editor take it in.
    const auto probeReply = [&editor] (int mode)
    {
        editor.ports().send (EmulatedDevice::makeReply (CMD_PROBE, { (juce::uint8) mode, 0 }));
        editor.pump();
    };

    editor.connectAndSync();
    EXPECT_EQ (main.getDeviceMode(), -1) << "mode 5 is no mode";
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 0);

    // One reply and what must hold after it: the mode the editor keeps and the running total of
    // global state requests, not the number added by this step.
    struct Step
    {
        int mode;
        int modeAfter;
        int requestsAfter;
    };
    // The request belongs to the change into mode 1, not to the reply. The repeated 1 adds
    // nothing, 2 and 0x7F leave mode 1 standing, 0 replaces it without a request, and the 1 after
    // it is a change again, which brings the total to 2.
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
    // The plug has already brought a mode 1 reply and with it the third request; this extra reply
    // must leave the total at 3.
    probeReply (1);
    EXPECT_EQ (main.getDeviceMode(), 1);
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 3);
}

// Feeds damaged copies of a good global state reply to the check and to the receiver. The device's
// own answer is silenced, so the editor stays in its waiting state and whatever gets stored can
// come from these copies alone.
TEST (ConnectionFlow, AGlobalStateReplyThatFailsItsChecksIsDropped)
{
    EditorWorld editor;
    editor.ports().setSilent (CMD_GLOBAL_STATE, true);
    editor.connectAndSync();
    auto& main = editor.main();
    ASSERT_TRUE (main.isWaitingForGlobalState());
    const auto good = bytesOf (editor.device().globalStateReply());
    // 13 bytes up to the data, 152 data nibbles, 8 CRC nibbles and F7: 13 + 152 + 8 + 1 = 174. The
    // byte positions used in the cases below rest on this layout.
    ASSERT_EQ (good.size(), 174u);

    // The reply is built by a function, so the check and the receiver get a message of their own,
    // made from an untouched copy of the good bytes.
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
              // 174 - 5 = 169 lies among the CRC nibbles, at 165 to 172: the data are intact and
              // the sum they are compared with is wrong.
              bytes[bytes.size() - 5] ^= 0x01;
              return messageOf (bytes);
          } },
        { "a data nibble flipped",
          [good]
          {
              auto bytes = good;
              // Byte 40 is a data nibble. The CRC is left as it was, so it no longer fits the
              // data.
              bytes[40] ^= 0x01;
              return messageOf (bytes);
          } },
        { "another command, its CRC right",
          [good]
          {
              auto bytes = good;
              // Byte 12 is the last of the four command bytes. The CRC starts at byte 13 and stays
              // right, so the command is the one thing left to refuse.
              bytes[12] = 0x01;
              return withFreshCrc (bytes);
          } },
        { "173 bytes, its CRC right",
          [good]
          {
              auto bytes = good;
              // Takes out byte 164, the last of the 152 data nibbles, and renews the CRC over the
              // 151 that stay. Only the length is wrong now.
              bytes.erase (bytes.begin() + 13 + 151);
              return withFreshCrc (bytes);
          } },
        { "the header only",
          [good]
          {
              // 14 bytes with neither data nor CRC: a check that went straight to the trailer
              // would look for it before the start of the data.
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
        // The dropped reply must not count as the answer. The editor keeps waiting, so the
        // time-out can still ask again.
        EXPECT_TRUE (main.isWaitingForGlobalState());
        EXPECT_EQ (model().firmwareVersion, 0) << "nothing stored";
    }
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 1) << "nothing asks again before the time-out";

    // One nibble more than the record, its CRC right: the record is read from its start.
    auto longer = good;
    // Inserted at byte 165, between the data and the CRC, which is then renewed over 153 nibbles.
    // Its acceptance shows that 152 is a minimum and not an exact length.
    longer.insert (longer.begin() + 13 + 152, 0x00);
    EXPECT_TRUE (MainComponent::isGoodGlobalStateReply (withFreshCrc (longer)));
    EXPECT_TRUE (MainComponent::isGoodGlobalStateReply (messageOf (good)));
}

// Plays the global state time-out four times without an answer: three expiries repeat the request,
// the fourth gives up and closes the link. Afterwards the same device is found again and answers.
TEST (ConnectionFlow, AGlobalStateLeftUnansweredIsAskedAgainThreeTimesThenTheLinkClosesWithRequestError)
{
    // Declared before the editor and so destroyed after it: the recorder is still there while the
    // editor is taken down. The tests that record notices keep this order.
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
        // Stands for one expiry of the 5000 ms timer checked above, so the test does not wait in
        // real time.
        main.timerCallback();
        editor.pump();
        EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 1 + retry);
        EXPECT_EQ (main.getGlobalStateRetries(), retry);
        EXPECT_TRUE (boxes.notices.empty());
    }

    main.timerCallback();
    editor.pump();
    // The total is the first request and three repeats, 1 + 3 = 4.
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
    // The device must be able to answer before the tick that finds it, or the fifth request would
    // run into the time-out as well.
    editor.ports().setSilent (CMD_GLOBAL_STATE, false);
    editor.tick();
    editor.pump();
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 5);
    EXPECT_NE (main.getMainView(), nullptr) << "the answered request syncs";
    EXPECT_EQ (boxes.notices.size(), 1u);
}

// Three requests with three fates: the first answer has a bad CRC and is dropped, the second is
// held back, the third is good and starts the sync. When the second is let go at last, the editor
// no longer waits for a global state and must ignore it, although its contents are in order.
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

// Runs the first sync with three states of the stored licence text and checks where the tips are
// put. For the two cases that place them it then resizes, skips, resizes again and reconnects, to
// show that a removed overlay stays removed.
TEST (ConnectionFlow, TheFirstSyncPlacesTheTipsByTheFirstRunMarkerAndNothingBringsThemBackOnceRemoved)
{
    // The tips may have either of two parents. A test of visibility alone would not tell them
    // apart, so the parent is what the cases compare.
    enum class Place
    {
        overMainComponent,
        overMainView,
        notPlaced
    };
    struct Case
    {
        const char* what;
        std::optional<juce::String> license;
        Place place;
    };
    const Case cases[] = {
        { "no marker", std::nullopt, Place::overMainComponent },
        { "another text", juce::String ("0000"), Place::overMainView },
        { "the marker", juce::String ("010100"), Place::notPlaced },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorWorld::Options options;
        options.license = c.license;
        EditorWorld editor (options);
        editor.connectAndSync();
        auto& main = editor.main();
        auto* view = main.getMainView();
        ASSERT_NE (view, nullptr);
        auto& tips = main.getTipsOverlay();
        // Whatever was stored before, the marker is there after the sync, so a later run would
        // fall under the third case.
        EXPECT_EQ (storedLicense(), "010100");

        switch (c.place)
        {
        case Place::overMainComponent:
            EXPECT_EQ (tips.getParentComponent(), &main);
            break;
        case Place::overMainView:
            EXPECT_EQ (tips.getParentComponent(), view);
            break;
        case Place::notPlaced:
            EXPECT_EQ (tips.getParentComponent(), nullptr);
            // Goes on with the next case of the loop, not just out of the switch: without placed
            // tips there is nothing to resize or skip.
            continue;
        }
        EXPECT_TRUE (tips.isShowing());
        EXPECT_EQ (tips.getBounds(), juce::Rectangle<int> (0, 0, view->getWidth(), view->getHeight()));
        EXPECT_EQ (InputDriver::componentAt (*view), &tips) << "the tips cover the main view";

        // The window follows its corner: the tips keep the main view's size.
        main.setSize (800, 544);
        main.layoutViews();
        EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (0, 0, 800, 500));
        EXPECT_EQ (tips.getBounds(), juce::Rectangle<int> (0, 0, 800, 500));

        // The player presses Skip; resizing the window afterwards does not bring them back.
        editor.player.click (tips.getSkipButton());
        EXPECT_EQ (tips.getParentComponent(), nullptr);
        // Layout and repaint are both run again, since either could put the overlay back if it
        // went by the size alone and not by the skip.
        main.setSize (1000, 636);
        main.layoutViews();
        main.repaint();
        editor.player.settle();
        EXPECT_EQ (tips.getParentComponent(), nullptr);
        EXPECT_FALSE (tips.isShowing());
        for (const auto spot : { view->getLocalBounds().getCentre(),
                                 view->getLocalBounds().getTopLeft() + juce::Point<int> (10, 10) })
            EXPECT_EQ (InputDriver::componentAt (*view, spot.toFloat())
                           ->findParentComponentOfClass<DemoVersionTip>(),
                       nullptr);

        // Nor does a second sync in the same run.
        editor.unplugUntilSearching();
        editor.plug();
        editor.pump();
        EXPECT_TRUE (view->isShowing());
        EXPECT_EQ (tips.getParentComponent(), nullptr);
    }
}

// Here the tips go without a Skip: the device is lost while they are showing. They must not return
// with the main view after the next sync.
TEST (ConnectionFlow, ADisconnectionHidesTheTipsAndTheNextSyncDoesNotShowThemAgain)
{
    EditorWorld editor;
    editor.connectAndSync();
    auto& main = editor.main();
    auto& tips = main.getTipsOverlay();
    ASSERT_TRUE (tips.isShowing());

    editor.unplugUntilSearching();
    // isVisible is the component's own flag, while isShowing also depends on its parents. Testing
    // the flag proves that the tips were hidden themselves and not just covered by the hiding of a
    // parent.
    EXPECT_FALSE (tips.isVisible());
    EXPECT_FALSE (main.getMainView()->isVisible());
    EXPECT_TRUE (main.getDisconnectedView().isShowing());

    editor.plug();
    editor.pump();
    EXPECT_TRUE (main.getMainView()->isShowing());
    EXPECT_FALSE (tips.isVisible());
}

// Opens a tool window on the main view and lets one of five events happen. The three transfer
// errors need a running sync, the reset and the unplugging start from an idle main view.
TEST (ConnectionFlow, TheToolWindowsCloseWhenTheSyncFailsTheDeviceResetsOrGoesAway)
{
    struct Case
    {
        const char* what;
        /** The main view is there, hidden, under a second sync held part-way. */
        bool duringASecondSync;
        std::function<void (EditorWorld&)> happen;
    };
    // postCommandMessage only queues the command, so the component receives it in the pump that
    // follows and not inside this call.
    const auto posted = [] (int command)
    { return [command] (EditorWorld& editor) { editor.main().postCommandMessage (command); }; };
    const Case cases[] = {
        { "260 request error", true, posted (MSG_TRANSFER_ERROR) },
        { "261 request timeout", true, posted (MSG_TRANSFER_TIMEOUT) },
        { "262 device not found", true, posted (MSG_DEVICE_NOT_FOUND) },
        { "285 a factory reset starts", false,
          [] (EditorWorld& editor) { editor.device().reportFactoryReset (0); } },
        { "the device is unplugged", false,
          [] (EditorWorld& editor)
          {
              editor.ports().unplug();
              editor.tick();
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingModalSeam boxes;
        EditorWorld editor;
        editor.connectAndSync();
        auto& main = editor.main();
        auto* view = main.getMainView();
        ASSERT_NE (view, nullptr);
        // A main view exists only after a completed sync, so the first one must finish. The device
        // is then lost and found again with a fault planted in between: 39 headers of the second
        // sync pass and the one for step 60 is held.
        if (c.duringASecondSync)
        {
            editor.unplugUntilSearching();
            ASSERT_TRUE (editor.waitForProgressWindowsToEnd());
            holdSyncAtStep (editor.device(), 60);
            editor.plug();
            editor.pump();
            ASSERT_NE (main.getSyncWindow(), nullptr);
            ASSERT_EQ (main.getMainView(), view);
        }

        // A plain tool window on the desktop, as the view's menus open them.
        auto* tool =
            new juce::DocumentWindow ("Tool", juce::Colours::darkgrey, juce::DocumentWindow::closeButton);
        // Becomes null when the window is deleted, so the test can ask whether it is gone without
        // touching a dangling pointer.
        juce::Component::SafePointer<juce::Component> toolWindow (tool);
        tool->setSize (300, 200);
        tool->setVisible (true);
        view->addToolWindow (tool);
        ASSERT_EQ (view->getToolWindowCount(), 1);

        c.happen (editor);
        editor.pump();
        EXPECT_EQ (toolWindow.getComponent(), nullptr) << "the tool window was closed";
        EXPECT_EQ (view->getToolWindowCount(), 0);
        // Deleting null does nothing. If the window was wrongly left open, this removes it so that
        // it does not live on into the next case.
        delete toolWindow.getComponent();
        editor.device().releaseHeld();
        editor.pump();
    }
}

// Posts each transfer error into a sync held at step 60. All three must end the sync and its
// window as cancelled and show one notice; they differ in whether the link survives.
TEST (ConnectionFlow, TheSyncsErrorsCloseItsWindowWithOneCancelAndSayWhatWentWrong)
{
    struct Case
    {
        int command;
        const char* message;
        // True for the time-out alone: there the link goes to BackOff and the disconnected view
        // comes up, while the other two leave the link Idle and the connected view in place.
        bool linkCloses;
    };
    const Case cases[] = {
        { MSG_TRANSFER_ERROR, "Request error!", false },
        { MSG_TRANSFER_TIMEOUT, "Request timeout!", true },
        { MSG_DEVICE_NOT_FOUND, "Device not found!", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        RecordingModalSeam boxes;
        EditorWorld editor;
        holdSyncAtStep (editor.device(), 60);
        editor.connectAndSync();
        auto& main = editor.main();
        ASSERT_NE (main.getSyncWindow(), nullptr);
        ASSERT_NE (main.getSyncSequencer(), nullptr);

        // The sequencer did not raise this error itself. It is still waiting for the held header,
        // so the handler is what has to remove it together with the window.
        main.postCommandMessage (c.command);
        editor.pump();
        EXPECT_EQ (main.getSyncWindow(), nullptr);
        EXPECT_EQ (main.getSyncSequencer(), nullptr);
        EXPECT_TRUE (editor.waitForProgressWindowsToEnd());
        EXPECT_EQ (main.count (progressCancelled), 1);
        EXPECT_EQ (main.count (progressDone), 0);
        ASSERT_EQ (boxes.notices.size(), 1u);
        EXPECT_EQ (boxes.notices[0].message, c.message);
        EXPECT_EQ (boxes.notices[0].icon, juce::MessageBoxIconType::NoIcon);
        EXPECT_EQ (boxes.notices[0].button, "OK");
        EXPECT_EQ (main.getMainView(), nullptr);
        if (c.linkCloses)
        {
            EXPECT_EQ (editor.link().getState(), LinkState::BackOff);
            EXPECT_TRUE (main.getDisconnectedView().isShowing());
            EXPECT_EQ (boxes.dismissals, 1) << "the closing dismissed the boxes before the notice";
        }
        else
        {
            EXPECT_EQ (editor.link().getState(), LinkState::Idle);
            EXPECT_TRUE (main.getConnectedView().isShowing());
        }

        // What the device answers late belongs to no sync.
        const auto heard = editor.ports().getReceived().size();
        editor.device().releaseHeld();
        editor.pump();
        EXPECT_EQ (editor.ports().getReceived().size(), heard);
        EXPECT_EQ (main.getMainView(), nullptr);
    }
}

// Lets the time-out arise in the sequencer itself instead of posting its command, and uses the
// real alert box, so the order of closing the link and showing the notice is put to the test.
TEST (ConnectionFlow, AStepTheDeviceNeverAnswersEndsInRequestTimeoutShownOverTheSearchingEditor)
{
    EditorWorld editor;
    editor.device().faults().add (CMD_CURRENT_STATE, DeviceFault::silent, FaultPlan::always);
    editor.connectAndSync();
    auto& main = editor.main();
    ASSERT_NE (main.getSyncWindow(), nullptr);

    // The sequencer's step time-out, four times.
    for (int expiry = 0; expiry < 4 && main.getSyncSequencer() != nullptr; ++expiry)
    {
        main.getSyncSequencer()->timerCallback (RequestPreset::timerId);
        editor.pump();
    }
    EXPECT_EQ (main.count (MSG_TRANSFER_TIMEOUT), 1);
    // Four requests for step 0 are the first one and three repeats, the same limit as for the
    // global state.
    EXPECT_EQ (editor.received (CMD_CURRENT_STATE), 4);
    EXPECT_EQ (main.getSyncWindow(), nullptr);
    EXPECT_EQ (editor.link().getState(), LinkState::BackOff);
    EXPECT_TRUE (editor.waitForProgressWindowsToEnd());

    // The closing dismissed every modal box: the notice came after it and stays for the player.
    auto* alert = frontAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->isShowing());
    EXPECT_TRUE (alert->getDescription().endsWith ("Request timeout!")) << alert->getDescription();
    EXPECT_TRUE (main.getDisconnectedView().isShowing());

    // The link searches again and finds the device.
    editor.device().faults().clearAll();
    editor.tickUntilSearching();
    editor.tick();
    editor.pump();
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 2);
    // The notice is still in front although the device has been found and asked meanwhile: it
    // waits for the player, and the search does not wait for it.
    ASSERT_NE (InputDriver::findInModal ("OK"), nullptr);
    editor.player.click (*InputDriver::findInModal ("OK"));
    editor.pump();
    EXPECT_NE (main.getMainView(), nullptr);
}

// Gives the version catalogue an entry for this program that lists one firmware, 1.3, while the
// device reports major 1 and minor 5. The check follows the global state, so the entry must be in
// place before connecting.
TEST (ConnectionFlow, ADeviceFirmwareThatDoesNotSuitTheProgramIsRefusedWithAWarning)
{
    RecordingModalSeam boxes;
    EditorWorld editor;
    auto record = std::make_unique<SoftwareInfo>();
    record->version = VersionsManager::compatibilityVersion;
    record->firmwareVersions = { "1.3" };
    VersionsManager::getInstance()->addSoftware (std::move (record));

    editor.connectAndSync();
    auto& main = editor.main();
    ASSERT_EQ (boxes.notices.size(), 1u);
    EXPECT_EQ (boxes.notices[0].message, "The Strovane software version is not compatible with your device.");
    EXPECT_EQ (boxes.notices[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (boxes.notices[0].title, "");
    EXPECT_EQ (boxes.notices[0].button, "OK");
    EXPECT_EQ (main.count (progressCancelled), 1);
    EXPECT_EQ (main.getSyncWindow(), nullptr);
    // The refusal comes before step 0: not a single sync request goes out, and the connected view
    // stays.
    EXPECT_EQ (editor.received (CMD_CURRENT_STATE), 0) << "no sync";
    EXPECT_TRUE (main.getConnectedView().isShowing());
    EXPECT_EQ (main.getMainView(), nullptr);
}

// Takes a synced editor through a factory reset reported by the device. Figure 0 opens the window
// and prepares a sequencer, figure 100 ends the window, asks for the global state again and runs a
// complete sync; other figures have no effect.
TEST (ConnectionFlow, AFactoryResetReopensTheWindowAndEndsWithAFullSyncWithoutTheVersionChecks)
{
    RecordingModalSeam boxes;
    EditorWorld editor;
    editor.connectAndSync();
    auto& main = editor.main();
    auto* view = main.getMainView();
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (editor.received (CMD_UPDATE_STATE), 1);

    // From now on the catalogue refuses the device's firmware: a check would stop the sync.
    auto record = std::make_unique<SoftwareInfo>();
    // Added after the first sync on purpose, which had to pass its own check. The entry lists 1.3
    // and not the device's firmware, so a second check would put up a notice, and none may appear.
    record->version = VersionsManager::compatibilityVersion;
    record->firmwareVersions = { "1.3" };
    VersionsManager::getInstance()->addSoftware (std::move (record));

    // Covers both ends of the range between the two meaningful figures, and values beyond 100, so
    // neither a "less than 100" nor an "at least 100" rule would pass.
    for (int figure : { 1, 50, 99, 101, 127 })
    {
        editor.device().reportFactoryReset (figure);
        editor.pump();
    }
    EXPECT_EQ (main.count (MainComponent::MSG_FACTORY_RESET_STARTED), 0) << "other figures change nothing";
    EXPECT_EQ (main.count (MainComponent::MSG_FACTORY_RESET_DONE), 0);
    EXPECT_EQ (main.getSyncWindow(), nullptr);

    // Set beforehand so that the check below shows the reset clearing the flag, and not a flag
    // that was never set.
    model().getCurrentPreset()->setModified (true);
    editor.device().reportFactoryReset (0);
    editor.pump();
    auto* window = main.getSyncWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getAlertWindow()->getName(), "Factory Reseting");
    EXPECT_TRUE (window->getAlertWindow()->isCurrentlyModal());
    EXPECT_FALSE (model().getCurrentPreset()->modified);
    ASSERT_NE (main.getSyncSequencer(), nullptr);
    EXPECT_FALSE (main.getSyncSequencer()->isRunning()) << "made ready, not started";

    // The device comes back from its reset with other contents.
    auto& state = editor.device().state();
    // Two stored presets trade places, and byte 0 of each record is then set to the slot it now
    // lies in, 4 and 9. Without a real change in the device, a skipped download would go unnoticed
    // in the final comparison.
    std::swap (state.banks[0][4], state.banks[0][9]);
    state.banks[0][4][0] = 4;
    state.banks[0][9][0] = 9;
    state.globals.workMode = 0;

    editor.device().reportFactoryReset (100);
    editor.pump();
    // The first sync, the reset window and the second sync end as finished once each: 1 + 1 + 1 =
    // 3.
    EXPECT_EQ (main.count (progressDone), 3) << "the reset window and the second sync ended as finished";
    EXPECT_EQ (main.count (MainComponent::MSG_GLOBAL_STATE_RECEIVED), 2);
    EXPECT_EQ (editor.received (CMD_GLOBAL_STATE), 2);
    EXPECT_EQ (editor.received (CMD_CURRENT_STATE), 2) << "a full second sync";
    // Both syncs download all stored presets, 2 x 198 = 396 requests, so the second is no
    // shortened one.
    EXPECT_EQ (editor.received (storedRequest), 2 * 198);
    EXPECT_TRUE (boxes.notices.empty()) << "no version check";
    EXPECT_EQ (main.getSyncWindow(), nullptr);
    EXPECT_EQ (main.getMainView(), view) << "the same main view";
    EXPECT_TRUE (view->isShowing());
    // The first sync's end, then with the main view there the reset window's end and both ends
    // of the second sync.
    EXPECT_EQ (editor.received (CMD_UPDATE_STATE), 4);
    expectModelEqualsDevice (state);
}

// Pulls the device away while a sync is held at step 60, once during the first sync and once
// during a later one with the main view already made. Window, sequencer and an open question must
// all go, with a single cancel.
TEST (ConnectionFlow, LosingTheDeviceDuringASyncEndsItsWindowWithOneCancelAndShowsTheDisconnectedScreen)
{
    for (const bool withMainView : { false, true })
    {
        SCOPED_TRACE (withMainView ? "the second sync" : "the first sync");
        EditorWorld editor;
        auto& main = editor.main();
        if (withMainView)
        {
            editor.connectAndSync();
            ASSERT_NE (main.getMainView(), nullptr);
            editor.unplugUntilSearching();
            ASSERT_TRUE (editor.waitForProgressWindowsToEnd());
            // The first sync has already recorded its own end. Clearing the list makes the counts
            // of done and cancelled below speak of the second sync alone.
            main.commands.clear();
        }
        else
        {
            editor.reportCheck();
        }
        holdSyncAtStep (editor.device(), 60);
        editor.plug();
        editor.pump();
        ASSERT_NE (main.getSyncWindow(), nullptr);
        // One live thread also shows that the window of an earlier sync has left none behind.
        EXPECT_EQ (GetPresetsThread::getLiveCount(), 1);

        // A question the player has not answered yet.
        std::optional<bool> answer;
        ModalSeam::current().ask ({ "Keep going?", "", "Yes", "No", &main },
                                  [&answer] (bool yes) { answer = yes; });
        editor.player.settle();

        const auto heard = editor.ports().getReceived().size();
        editor.ports().unplug();
        editor.tick();
        EXPECT_EQ (editor.link().getState(), LinkState::BackOff);
        // The pointers are cleared within the tick itself. The window's thread may take longer to
        // finish, so its end is awaited further down, before the cancels are counted.
        EXPECT_EQ (main.getSyncWindow(), nullptr);
        EXPECT_EQ (main.getSyncSequencer(), nullptr);
        EXPECT_EQ (main.getDeviceMode(), -1);
        EXPECT_TRUE (main.getDisconnectedView().isVisible());
        EXPECT_EQ (main.getDisconnectedView().getBounds(), main.getLocalBounds());
        EXPECT_FALSE (main.getConnectedView().isVisible());
        if (withMainView)
            EXPECT_FALSE (main.getMainView()->isVisible());

        EXPECT_TRUE (editor.waitForProgressWindowsToEnd());
        EXPECT_EQ (main.count (progressCancelled), 1) << "the window ended as cancelled, once";
        EXPECT_EQ (main.count (progressDone), 0);
        EXPECT_EQ (answer, std::optional<bool> (false)) << "the question was dismissed";
        EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
        EXPECT_TRUE (main.getDisconnectedView().isShowing());
        EXPECT_EQ (InputDriver::componentAt (main), &main.getDisconnectedView());

        editor.device().releaseHeld();
        editor.pump();
        // Equal counts before and after the held reply is let go mean that no part of the ended
        // sync took it as a cue for the next request.
        EXPECT_EQ (editor.ports().getReceived().size(), heard) << "nothing asks the device any more";
    }
}

// Closes the link from inside one of its own deliveries, while a sync is running. The close must
// still take full effect, and the interruption and disconnection must be announced once each, on
// whichever thread the delivery ran.
TEST (ConnectionFlow, ACloseThatReachesTheBusyLinkLeavesItClosedOnce)
{
    /** Asks the link to close while it is delivering the device's selection. */
    struct CloseOnSelection : public MIDIListener
    {
        // Called back during the delivery of the device's message, so the request reaches the link
        // while it is still busy with that message.
        void presetSelectedByDevice() override { MIDIManager::getInstance()->requestClose(); }
    };
    for (const bool onInputThread : { false, true })
    {
        SCOPED_TRACE (onInputThread ? "delivered on the input thread" : "delivered on the message thread");
        EditorWorld editor;
        holdSyncAtStep (editor.device(), 60);
        editor.connectAndSync();
        auto& main = editor.main();
        ASSERT_NE (main.getSyncWindow(), nullptr);

        CloseOnSelection closer;
        RecordingMessageListener events;
        // Both listeners are local objects registered with things that live longer than this
        // block, so they have to be removed again before it ends.
        MIDIMSGProcess::getInstance()->addListener (&closer);
        editor.link().addMessageListener (&events);

        editor.device().selectPreset (1, 7);
        if (onInputThread)
            editor.pumpOnInputThread();
        else
            editor.pump();
        // The close may complete after the delivery has returned. Waiting for the window and
        // pumping once more lets the late messages arrive before anything is counted.
        EXPECT_TRUE (editor.waitForProgressWindowsToEnd());
        editor.pump();

        EXPECT_EQ (events.countEvents (ConnectionEvent::Interrupted), 1);
        EXPECT_EQ (events.countEvents (ConnectionEvent::Disconnected), 1);
        EXPECT_EQ (editor.link().getState(), LinkState::BackOff);
        EXPECT_EQ (main.getSyncWindow(), nullptr);
        EXPECT_EQ (main.getSyncSequencer(), nullptr);
        EXPECT_EQ (main.count (progressCancelled), 1);
        EXPECT_EQ (main.getDeviceMode(), -1);
        EXPECT_TRUE (main.getDisconnectedView().isShowing());
        EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);

        // Back in the search, the device is found and synced again.
        editor.tickUntilSearching();
        EXPECT_EQ (events.countEvents (ConnectionEvent::Disconnected), 1);
        editor.link().removeMessageListener (&events);
        // Has to happen before the device is found again, so that the closer cannot end the new
        // connection too.
        MIDIMSGProcess::getInstance()->removeListener (&closer);
        editor.device().releaseHeld();
        editor.tick();
        editor.pump();
        EXPECT_NE (main.getMainView(), nullptr);
    }
}

// Stops one sync at three points and changes the device at each of them. A value the sync has
// already copied must reach the model through the device's notices, one it has yet to copy through
// the sync, and neither may undo the other.
TEST (ConnectionFlow, WhatThePlayerChangesOnTheDeviceDuringTheSyncIsInTheModelAtItsEnd)
{
    EditorWorld editor;
    auto& device = editor.device();
    auto& faults = device.faults();
    faults.add (CMD_CURRENT_STATE, DeviceFault::late);
    editor.connectAndSync();
    auto& main = editor.main();
    ASSERT_NE (main.getSyncWindow(), nullptr);

    // Plays the changes while the sync stands still, delivers their notices, then lets the one
    // held reply go and pumps on. The fault for the next stop must be planted before this call, or
    // the sync would run through to its end.
    const auto playThenGoOn = [&] (const std::function<void()>& changes)
    {
        changes();
        editor.pump();
        EXPECT_EQ (device.releaseHeld(), 1);
        editor.pump();
    };

    // At the first step, after the global state was taken.
    faults.add (storedHeader, DeviceFault::late, 1, 30);
    playThenGoOn (
        [&]
        {
            device.setGlobalValue (CMD_GLOBAL_VALUE, 0);
            device.setDrumVolume (42);
        });
    // Among the bank downloads.
    faults.add (CMD_CLONE_INFO, DeviceFault::late);
    playThenGoOn (
        [&]
        {
            device.selectPreset (1, 7);
            device.setDrumBpm (140);
        });
    // After the current preset's download.
    playThenGoOn (
        [&]
        {
            // The sync has already fetched the current preset by now, so these module changes can
            // reach the model only through the notices.
            device.setModuleState (ModuleIndex::AMP, 0);
            device.setModuleParam (ModuleIndex::FX1, 1, 33.0f);
            device.setDrumState (1);
        });

    ASSERT_NE (main.getMainView(), nullptr);
    EXPECT_EQ (main.getSyncWindow(), nullptr);
    // Compares every preset and the global and drum values at once, so a change lost at one of the
    // three stops or written over later shows up here.
    expectModelEqualsDevice (device.state());
}
