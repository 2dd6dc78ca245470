// The settings window as a player uses it, on the test desktop against the emulated device: real
// menus, real boxes, the player's mouse and keys.
#include "app/MainView.h"
#include "app/SettingsWindow.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "settings/GeneralSettingContent.h"
#include "settings/UpdateFirmwareContent.h"
#include "support/EditorWorld.h"
#include "support/FirmwareImageBuilder.h"
#include "support/InputDriver.h"
#include "support/LoaderSecrets.h"
#include "support/MessageBytes.h"
#include "support/ModalSteps.h"
#include "support/TestPaths.h"
#include "support/UserSettings.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"

#include <gtest/gtest.h>

namespace
{
/** The commands of the frames the device received, in order, from the n-th on. */
std::vector<juce::uint32> commandsReceived (const EmulatedDevice& device, size_t from = 0)
{
    // The start index counts raw messages, not commands, so it must come from the size of the same
    // log. Messages that don't parse as frames are skipped, and an index at or past the end gives
    // an empty list.
    std::vector<juce::uint32> commands;
    const auto& received = device.getReceived();
    for (size_t i = from; i < received.size(); ++i)
        if (const auto frame = DeviceFrame::parse (received[i]))
            commands.push_back (frame->command);
    return commands;
}

/** The editor, synced with a device at firmware 1.3 whose loader takes an update to 1.4. */
struct SettingsWorld
{
    SettingsWorld()
    {
        // The members are built before this body runs, so the editor already exists but has not
        // synced yet. The device's globals therefore have to be set here, before connectAndSync
        // reads them. The stored firmware path is emptied so that the one found later comes from
        // this test.
        UserSettings::store (SharedKeys::firmwareDir, {});
        auto& globals = editor.device().state().globals;
        globals.firmwareMajor = 1;
        globals.firmwareMinor = 3;
        // Values the page's controls can show, so that opening it sends nothing by itself.
        globals.input = 0;
        globals.usbRecordLevel = 0;
        globals.usbMonitorVolume = 0;
        globals.usbAudioLeft = 0;
        globals.usbAudioRight = 0;
        globals.noCabLeft = 0;
        globals.noCabRight = 1;
        globals.tapTempo = { 0, 1, 0, 0, 0, 0, 1, 0, 0 };
        editor.device().acceptFirmware (secrets.secrets, 1, 4);
    }

    ~SettingsWorld()
    {
        // The setting and the manager's pending firmware outlive this object, so they are reset
        // for the tests that follow. The editor member still exists while this body runs.
        UserSettings::store (SharedKeys::firmwareDir, {});
        PresetManager::getInstance()->clearPendingFirmware();
        folder.deleteRecursively();
    }

    /** Opens the header's settings menu and picks the entry; returns once the window has closed. */
    void openFromMenu (const juce::String& entry)
    {
        // Have the ModalSteps ready before calling: the click on the entry doesn't return while
        // the window is open, so nothing after it could operate the window. A failed check here
        // leaves just this function, which the caller notices when allRan is false.
        auto* button = editor.main().getMainView()->getButton ("set");
        ASSERT_NE (button, nullptr);
        editor.player.click (*button);
        ASSERT_NE (editor.player.openMenu(), nullptr);
        ASSERT_TRUE (editor.player.clickMenuItem (entry));
    }

    LoaderSecrets secrets;
    juce::File folder = TestPaths::makeScratchFolder ("settings-player");
    // A language chosen before: the first-run tips stay away from the header.
    EditorWorld editor { EditorWorld::Options { 1.0f, UiLanguage::english, std::nullopt } };
};

SettingsWindow* settingsWindowOf (juce::Component& window)
{
    // Uses EXPECT because ASSERT can't be used in a function that returns a value. The caller gets
    // null for another kind of window and has to check it before going on.
    auto* settings = dynamic_cast<SettingsWindow*> (&window);
    EXPECT_NE (settings, nullptr) << "the settings window";
    return settings;
}
} // namespace

TEST (SettingsWindowPlayer, SetsTheInputAndUsbAudioThenUpdatesTheFirmwareAndGetsTheEditorBackAtTheNewVersion)
{
    SettingsWorld world;
    auto& editor = world.editor;
    ASSERT_TRUE (editor.host.isReady());
    const FirmwareImageBuilder builder;
    const auto file = builder.writeTo (world.folder.getChildFile ("strovane-1.4.bin"));
    editor.connectAndSync();
    ASSERT_NE (editor.main().getMainView(), nullptr);
    auto& device = editor.device();
    // Both counts are taken after the sync, so the later checks see just the restarts and the
    // messages caused by the settings window.
    const auto before = device.getRestarts();
    const auto receivedBefore = editor.ports().getReceived().size();

    // Global settings: the input level dragged up, "Effect" picked for USB audio left.
    int inputLevel = 0;
    {
        // The step is queued before the menu opens and runs while the window is up. The block ends
        // this object's life before the firmware part creates its own.
        ModalSteps steps;
        steps.then (
            [&] (juce::Component& window)
            {
                auto* settings = settingsWindowOf (window);
                ASSERT_NE (settings, nullptr);
                ASSERT_EQ (settings->getShownPage(), SettingView::generalPageIndex);
                auto& page = settings->getSettingView().getGeneralPage().getContent();
                auto& slider = page.getInputSlider();
                ASSERT_TRUE (slider.isShowing());
                // The text box's width is cut off the right, so the drag stays on the track. A
                // slider 300 wide with a 50 wide box leaves 0 to 250, and the drag goes from 125
                // to 230.
                const auto track =
                    slider.getLocalBounds().withTrimmedRight (slider.getTextBoxWidth()).toFloat();
                editor.player.drag (slider, track.getCentre(),
                                    { track.getRight() - 20.0f, track.getCentreY() });
                editor.pump();
                inputLevel = (int) slider.getValue();
                EXPECT_GT (inputLevel, 0);
                EXPECT_EQ (device.state().globals.input, inputLevel);

                editor.player.click (page.getUsbAudioLeftBox());
                ASSERT_TRUE (editor.player.clickMenuItem ("Effect"));
                editor.pump();
                EXPECT_EQ (device.state().globals.usbAudioLeft, 1);
                EXPECT_EQ (page.getUsbAudioLeftBox().getText(), "Effect");
                // Closing the window is what lets openFromMenu return, so this must stay the last
                // action of the step.
                editor.player.click (*settings->getCloseButton());
            });
        world.openFromMenu ("Global Settings");
        EXPECT_TRUE (steps.allRan());
    }
    const auto settingsWrites = commandsReceived (editor.ports(), receivedBefore);
    // The drag may send several writes, so the total is open, but the order is not. Three moves
    // would give 0x20004 three times and then 0x20007; the loop below stops before that last
    // entry.
    ASSERT_GE (settingsWrites.size(), 2u);
    EXPECT_EQ (settingsWrites.back(), 0x20007u) << "USB audio left, last";
    for (size_t i = 0; i + 1 < settingsWrites.size(); ++i)
        EXPECT_EQ (settingsWrites[i], 0x20004u) << "the input level, while dragged";
    EXPECT_EQ (PresetManager::getInstance()->globalParam.getIntValue (SharedKeys::gInput), inputLevel);

    // Firmware update: the file's path typed, the button pressed, both questions confirmed.
    const auto receivedBeforeUpdate = editor.ports().getReceived().size();
    ModalSteps steps;
    steps.then (
        [&] (juce::Component& window)
        {
            auto* settings = settingsWindowOf (window);
            ASSERT_NE (settings, nullptr);
            ASSERT_EQ (settings->getShownPage(), SettingView::firmwarePageIndex);
            auto& page = settings->getSettingView().getFirmwarePage().getContent();
            // The box's first child is its text field. Clicking there, and not on the box's arrow,
            // gives it the keyboard focus for typing.
            auto* path = page.getFileBox().getChildComponent (0);
            ASSERT_NE (path, nullptr);
            editor.player.click (*path);
            // Selects whatever text is there, so the typed path replaces it instead of being added
            // to it. Return then commits the path before the update button is pressed.
            editor.player.pressKey ('a', juce::ModifierKeys::ctrlModifier);
            editor.player.type (file.getFullPathName());
            editor.player.pressKey (juce::KeyPress::returnKey);
            editor.player.settle();
            ASSERT_TRUE (page.getUpdateButton().isShowing());
            editor.player.click (page.getUpdateButton());
            // Each question is a box of its own, so the Continue button is looked up again in each
            // round. The button from the first round must not be reused.
            for (int confirmation = 0; confirmation < 2; ++confirmation)
            {
                SCOPED_TRACE ("confirmation " + juce::String (confirmation + 1));
                auto* proceed = InputDriver::findInModal ("Continue");
                ASSERT_NE (proceed, nullptr);
                editor.player.click (*proceed);
            }
            // The restart request closes the window.
            editor.player.settle();
        });
    world.openFromMenu ("Firmware Update");
    EXPECT_TRUE (steps.allRan());
    editor.pump();

    EXPECT_EQ (ModalSteps::modalWindow(), nullptr) << "the window went with the restart";
    // The restart command is the single frame sent: the firmware itself goes out after the device
    // has come back in its loader.
    EXPECT_EQ (commandsReceived (editor.ports(), receivedBeforeUpdate),
               (std::vector<juce::uint32> { CMD_RESTART }));
    EXPECT_TRUE (device.isWaitingForFirmware());
    ASSERT_NE (editor.main().getMainView(), nullptr);
    EXPECT_FALSE (editor.main().getMainView()->isShowing()) << "the link closed";
    EXPECT_EQ (UserSettings::read (SharedKeys::firmwareDir), file.getFullPathName());

    // The first return brings the device up in its loader, which takes the packets and restarts.
    // The second, further down, brings it up with the new firmware, and the editor syncs again.
    editor.letDeviceComeBack();
    auto& loader = *device.loader();
    EXPECT_TRUE (loader.tookEveryPacketOnceInOrder());
    EXPECT_TRUE (loader.isHandshakeAccepted());
    EXPECT_TRUE (loader.isRestarted());
    EXPECT_TRUE (loader.getErrors().empty());

    editor.letDeviceComeBack();
    ASSERT_TRUE (editor.waitForProgressWindowsToEnd());
    ASSERT_NE (editor.main().getMainView(), nullptr);
    EXPECT_TRUE (editor.main().getMainView()->isShowing());
    // The version holds the major number in the high byte and the minor in the low one: 1.4 is
    // 0x0104, where the 1.3 set at the start would be 0x0103.
    EXPECT_EQ (PresetManager::getInstance()->firmwareVersion, 0x0104);
    // Two restarts are expected, one into the loader on request and one out of it after the
    // update.
    EXPECT_EQ (device.getRestarts(), before + 2);
    EXPECT_EQ (InputDriver::currentModalComponent(), nullptr) << "nothing left to answer";
}
