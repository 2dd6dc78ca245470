#pragma once

#include "app/ConnectedView.h"
#include "app/DemoVersionTip.h"
#include "app/DisconnectedView.h"
#include "app/GetPresetsThread.h"
#include "app/MainView.h"
#include "app/StartupCheck.h"
#include "controls/DefaultLookAndFeel.h"
#include "device/dispatch/MIDIListener.h"
#include "device/transfers/FirmwareUpdate.h"
#include "device/transfers/RequestPreset.h"
#include "views/ProgressThread.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/**
    The main window's content and the conductor of the program: it owns the application look, the
    start-up check, the firmware loader driver, the connect-time sync sequencer and the screens, and
    switches the screens as the device comes and goes.

    Nothing talks to the device until the start-up check has reported: only that report registers
    this component with the dispatcher and starts the link's 200 ms tick.

    A device in normal mode is asked for its global state; a good reply starts the connect-time sync
    under the "Updating..." window, whose end shows the main view (made once) and, the first time
    on this computer, the tips over it. A global-state request unanswered within the sync's step
    time-out is asked again, three times at most; then the link is closed with "Request error!".
    Losing the link ends every window and shows the disconnected screen.

    Device events arrive on the link's or the MIDI input thread and only post command messages or
    change screens under the message-thread lock; the rest runs on the message thread.
*/
class MainComponent : public juce::Component, public MIDIListener, public juce::Timer
{
public:
    using ConnectedView = ::ConnectedView;

    /** With the program's own start-up check. */
    MainComponent();
    /** With the given start-up check (tests give one that reports when they say). */
    explicit MainComponent (std::unique_ptr<StartupCheck> check);
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    /** The visible screen gets the width and the height width x 680 / 1000 - 44. */
    void layoutViews();

    /** The start-up check's report, on its thread: the device search starts. */
    void onUpdateCheckFinished (int status);
    /** The connected screen's update button, once both confirmations are given. */
    void onUpdateButton();

    void startPresetSync();
    void stopPresetSync();

    /** Sends the global-state request (traced) and waits for its reply, asking again on time-out. */
    void requestGlobalState();
    /** The reply's CRC-32, over bytes 13 to size - 10, equals the one in the 8 nibbles before F7. */
    static bool checkGlobalStateCrc (const juce::MidiMessage& reply);
    /** F0, the command 13 00 00 00, at least 174 bytes and a good CRC. */
    static bool isGoodGlobalStateReply (const juce::MidiMessage& reply);
    /** Whether the device firmware suits this program; warns and posts 258 when it does not. */
    bool checkSoftwareCompatibility();
    /** For a device in normal mode before the sync: offers a newer firmware when the catalogue has
        one. True when the sync may go on now (the compatibility check passed, no offer shown). While
        the offer is shown it returns false; every answer that lets the sync go on runs the
        compatibility check then and starts the sync, and an update that goes ahead restarts the
        device into its update mode instead. */
    bool checkFirmwareVersion();

    // Device events.
    void deviceConnected() override;
    void deviceDisconnected() override;
    void deviceModeReceived (int mode) override;
    void updateStateReceived (int pending) override;
    void globalStateReceived (const juce::MidiMessage& message) override;
    void factoryResetProgress (int percent) override;
    void linkInterrupted() override;

    /** The global-state request went unanswered for a step time-out: asked again, or given up. */
    void timerCallback() override;

    FirmwareUpdate* getFirmwareUpdate() const noexcept;
    RequestPreset* getSyncSequencer() const noexcept { return syncSequencer.get(); }
    DisconnectedView& getDisconnectedView() noexcept { return *disconnectedView; }
    ConnectedView& getConnectedView() noexcept { return *connectedView; }
    DefaultLookAndFeel& getLook() noexcept { return *appLookAndFeel; }
    /** Null until the first sync has ended. */
    MainView* getMainView() const noexcept { return mainView.get(); }
    DemoVersionTip& getTipsOverlay() noexcept { return *tipsOverlay; }
    /** The open sync or factory-reset window, or null. */
    GetPresetsThread* getSyncWindow() const noexcept { return syncWindow; }
    int getDeviceMode() const noexcept { return deviceMode; }
    /** The open "Updating..." window of a firmware update, or null. */
    ProgressThread* getFirmwareWindow() const noexcept { return firmwareWindow; }
    /** False while a firmware transfer runs. */
    bool isUpdateIdle() const noexcept { return updateIdle; }
    bool hasUpdateCheckReported() const noexcept { return checkReported; }
    bool isWaitingForGlobalState() const noexcept { return globalStateAwaited; }
    /** Requests sent again for the global state now awaited. */
    int getGlobalStateRetries() const noexcept { return globalStateRetries; }

    static constexpr int MSG_REQUEST_GLOBAL_STATE = 246;
    static constexpr int MSG_CHOOSE_FIRMWARE = 247;
    static constexpr int MSG_ASK_UPDATE_STATE = 263;
    static constexpr int MSG_SHOW_UPDATE_SCREEN = 264;
    static constexpr int MSG_START_PENDING_FIRMWARE = 265;
    static constexpr int MSG_SHOW_CONNECTED = 266;
    static constexpr int MSG_FACTORY_RESET_STARTED = 285;
    static constexpr int MSG_FACTORY_RESET_DONE = 286;
    static constexpr int MSG_GLOBAL_STATE_RECEIVED = 289;
    static constexpr int syncSteps = 285;
    static constexpr int maxGlobalStateRetries = 3;
    static constexpr int globalStateTimeOutMs = RequestPreset::timerPeriodMs;
    /** The size of the update screen (264). */
    static constexpr int updateScreenWidth = 1000, updateScreenHeight = 680;
    /** Written to standard output when the device waits for a pending file. */
    static constexpr const char* updateWithFileLine = "MSG_CALL_UPDATE_FIRMWARE_WITH_FILE";
    /** Where the main window goes once the editor is usable. */
    static constexpr int mainWindowX = 40, mainWindowY = 44;

private:
    void showConnectedScreen();
    void showDisconnectedScreen();
    void handleSyncCommand (int commandId);
    void handleFirmwareCommand (int commandId);
    /** 247, 263, 264 and 265; false for other ids. */
    bool handleUpdateModeCommand (int commandId);
    void handleRunningUpdateCommand (int commandId);
    void handleIdleUpdateCommand (int commandId);

    // The firmware update.
    void offerFirmware (const juce::String& version, const juce::String& fileURL);
    void offerUpdateNow();
    void chooseFirmwareFile (std::function<void (const juce::File&)> chosen);
    void takeOfferedFile (const juce::File& file);
    void confirmFirmwareUpdate (const juce::File& file, int remaining);
    void restartIntoUpdateMode (const juce::File& file);
    /** After an offer's answer: the compatibility check, then the sync when it passes. */
    void continueSyncAfterOffer();
    /** True while the connection that showed an offer is still the one open in normal mode. */
    bool offerStands (juce::uint32 generation) const noexcept;
    void chooseFirmwareAndStart();
    void startFirmware (const juce::File& file);
    void startPendingFirmware();
    void showUpdateScreen();
    void askUpdateState();
    void openFirmwareWindow();
    /** Ends the open firmware window as cancelled (it tells 258), and no transfer runs any more. */
    void closeFirmwareWindow();
    /** Every end of a transfer: the loader stops, the window goes, no file waits. */
    void endFirmwareTransfer();
    void showUpdateButtonInUpdateMode();
    /** A refusal by this program (no handshake settings, ...): logged, and the player is told. */
    void reportOwnLoaderError();
    static juce::File firmwareStartLocation();

    void sendGlobalStateRequest();
    void openSyncWindow (const juce::String& title);
    /** Deletes the open sync window, telling this component 258 first when asked to. */
    void closeSyncWindow (bool postCancelled);
    void startSync();
    void showProgress();
    void endSync();
    void showEditor();
    void placeTipsOverlay();
    void endSyncWithError (int commandId);
    void giveUpGlobalState();
    void startFactoryReset();
    void finishFactoryReset();
    void closeToolWindows();

    /** The steps both a lost and an interrupted link take first: the disconnected screen. */
    void leaveDeviceScreens();
    void stopWaitingForGlobalState();
    void dismissEveryModal();
    void handleDisconnection();
    void handleInterruption();
    /** The close asked again once the link has finished the action it was busy with. */
    void closeWhenLinkIsFree();

    /** A notice without icon, its text and "OK" translated, over this component. */
    void tell (const juce::String& text, juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon);
    /** Asks the link to close and tells the text once the closing has dismissed every modal box. */
    void closeLinkThenTell (const juce::String& text);
    void tellNoticeAfterClose();

    /** Runs the screen work on the message thread or under its lock (the link may tell from another). */
    template <typename Work>
    void withScreens (Work&& work);

    bool factoryResetDone = false;
    std::unique_ptr<DefaultLookAndFeel> appLookAndFeel;
    std::unique_ptr<MainView> mainView;
    std::unique_ptr<DisconnectedView> disconnectedView;
    GetPresetsThread* syncWindow = nullptr;
    std::unique_ptr<RequestPreset> syncSequencer;
    juce::Component::SafePointer<FirmwareUpdate> firmwareUpdate;
    ProgressThread* firmwareWindow = nullptr;
    bool updateIdle = true;
    /** Moves on whenever the device screens are left: an offer's late answer belongs to a link gone. */
    juce::uint32 connectionGeneration = 0;
    std::atomic<bool> connectedShown { false };
    std::atomic<int> deviceMode { -1 };
    std::unique_ptr<ConnectedView> connectedView;
    std::unique_ptr<DemoVersionTip> tipsOverlay;
    std::atomic<bool> checkReported { false };
    /** A global-state request is out and no good reply has come: a reply is taken only then. */
    std::atomic<bool> globalStateAwaited { false };
    int globalStateRetries = 0;
    /** The text to show once a close this component asked for has run its course. */
    juce::String noticeAfterClose;
    std::unique_ptr<StartupCheck> updateCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
