#pragma once

#include "app/MainComponent.h"
#include "device/link/MIDIUSBFsm.h"
#include "support/DeviceBehaviour.h"
#include "support/InputDriver.h"
#include "support/StartupWorld.h"
#include "support/TestHostWindow.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** The main component, recording every command message it handles before it handles it. */
class RecordingMainComponent : public MainComponent
{
public:
    using MainComponent::MainComponent;

    void handleCommandMessage (int commandId) override;

    int count (int commandId) const;

    std::vector<int> commands;
    /** Called with each id once the component has handled it. */
    std::function<void (int commandId)> afterCommand;
};

/**
    The editor as the player meets it: the real main component in a real window on the test desktop,
    against the whole emulated device (DeviceBehaviour on the StartupWorld's device), its start-up
    check held until the test reports it.

    The catalogue, the preset manager and the version catalogue are made afresh for the world and
    deleted after it. The settings get the chosen language (stored after the first-run tips, so the
    look takes it) or, without one, the chosen "License" (none: a first run). The link's tick is the
    test's: MIDIManager's timer stays stopped once the check has reported.

        EditorWorld editor;
        editor.reportCheck();
        editor.plug();
        editor.pump();              // the probe, the global state, the whole sync
        ASSERT_NE (editor.main().getMainView(), nullptr);
*/
class EditorWorld
{
public:
    struct Options
    {
        float scale = 1.0f;
        std::optional<UiLanguage> language;
        /** Stored under "License" when no language is chosen; none removes the key. */
        std::optional<juce::String> license;
    };

    EditorWorld();
    explicit EditorWorld (Options options);
    ~EditorWorld();

    RecordingMainComponent& main() noexcept { return *component; }
    DeviceBehaviour& device() noexcept { return *behaviour; }
    EmulatedDevice& ports() noexcept { return *world.device; }
    MIDIUSBFsm& link();

    /** The check reports: the link may search (its tick stays the test's). */
    void reportCheck();
    /** Fires the link's tick, as its timer would. */
    void tick (int count = 1);
    /** Plugs the device and ticks once: the link opens it and sends the probe. */
    void plug();
    /** Delivers the device's replies and runs the message loop, over and over, until a few rounds
        in a row bring neither a reply, nor a message to the device, nor a command message. Held
        replies stay held. Returns the replies delivered. */
    int pump (int maxRounds = 1000000);
    /** The same with every delivery on a thread standing for the MIDI input thread. */
    int pumpOnInputThread (int maxRounds = 1000000);
    /** reportCheck, plug and pump: with a willing device, the whole sync up to the editor. */
    void connectAndSync();
    /** Unplugs the device and ticks until the link searches again. */
    void unplugUntilSearching();
    /** After a restart took the device off its ports: ticks until the link has let it go and
        searches again, brings the device back, and pumps the probe and what follows. */
    void letDeviceComeBack();
    /** Ticks until the link's back-off has run out and it searches again (at most 40 ticks). */
    void tickUntilSearching();
    /** Runs the message loop until every progress window has ended (cancelled ones end at the
        framework's next 100 ms refresh); false when one is still open after the time given. */
    bool waitForProgressWindowsToEnd (int timeoutMs = 5000);

    /** Frames the device received with that command. */
    int received (juce::uint32 command) const { return world.device->countReceived (command); }

    StartupWorld world;

private:
    struct FreshModels
    {
        FreshModels();
        ~FreshModels();
    };

    static void storeSettings (const Options& options);
    /** pump's rounds, each delivering the device's replies as `deliverReplies` does. */
    int pumpWith (const std::function<int()>& deliverReplies, int maxRounds);

public:
    FreshModels models;
    TestHostWindow host;
    InputDriver player;
    std::unique_ptr<DeviceBehaviour> behaviour;
    HeldStartupCheck* check = nullptr;

private:
    std::unique_ptr<RecordingMainComponent> component;

    JUCE_DECLARE_NON_COPYABLE (EditorWorld)
};
