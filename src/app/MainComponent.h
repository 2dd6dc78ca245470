#pragma once

#include "app/ConnectedView.h"
#include "app/DisconnectedView.h"
#include "app/StartupCheck.h"
#include "controls/DefaultLookAndFeel.h"
#include "device/dispatch/MIDIListener.h"
#include "device/transfers/FirmwareUpdate.h"
#include "device/transfers/RequestPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

/**
    The main window's content and the conductor of the program: it owns the application look, the
    start-up check, the firmware loader driver, the connect-time sync sequencer and the screens, and
    switches the screens as the device comes and goes.

    Nothing talks to the device until the start-up check has reported: only that report registers
    this component with the dispatcher and starts the link's 200 ms tick.
*/
class MainComponent : public juce::Component, public MIDIListener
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

    // Device events.
    void deviceConnected() override;
    void deviceDisconnected() override;

    FirmwareUpdate* getFirmwareUpdate() const noexcept;
    RequestPreset* getSyncSequencer() const noexcept { return syncSequencer.get(); }
    DisconnectedView& getDisconnectedView() noexcept { return *disconnectedView; }
    ConnectedView& getConnectedView() noexcept { return *connectedView; }
    DefaultLookAndFeel& getLook() noexcept { return *appLookAndFeel; }
    int getDeviceMode() const noexcept { return deviceMode; }
    bool hasUpdateCheckReported() const noexcept { return checkReported; }

    static constexpr int MSG_SHOW_CONNECTED = 266;
    static constexpr int syncSteps = 285;

private:
    void showConnectedScreen();
    void showDisconnectedScreen();
    void handleSyncCommand (int commandId);
    void handleFirmwareCommand (int commandId);

    bool factoryResetDone = false;
    std::unique_ptr<DefaultLookAndFeel> appLookAndFeel;
    std::unique_ptr<DisconnectedView> disconnectedView;
    std::unique_ptr<RequestPreset> syncSequencer;
    juce::Component::SafePointer<FirmwareUpdate> firmwareUpdate;
    bool updateIdle = true;
    std::atomic<bool> connectedShown { false };
    std::atomic<int> deviceMode { -1 };
    std::unique_ptr<ConnectedView> connectedView;
    std::atomic<bool> checkReported { false };
    std::unique_ptr<StartupCheck> updateCheck;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
