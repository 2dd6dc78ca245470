#pragma once

#include "app/TK370Application.h"
#include "emulated/EmulatedEditorWorld.h"
#include "emulated/ScenarioPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The application object of strovane_emulated: the editor's main window (its main component with
    the real update check) against the emulated device, driven by the command line's scenario.
    Unlike the editor it allows any number of instances and takes no single-instance lock, so it
    runs beside an editor and beside itself.
*/
class EmulatedEditorApplication : public juce::JUCEApplication
{
public:
    EmulatedEditorApplication() = default;
    ~EmulatedEditorApplication() override;

    const juce::String getApplicationName() override { return "strovane_emulated"; }
    const juce::String getApplicationVersion() override { return "1.1.1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    /** Deletes the main window, then asks the message loop to end. */
    void systemRequestedQuit() override;
    /** As in the editor: the link closes the device's ports. */
    void suspended() override;
    void resumed() override {}

    static juce::String windowTitle() { return "Strovane V1.1.1 (emulated device)"; }

private:
    /** The update service's address in this run's settings: a closed port on this computer, so
        that the start-up check fails at once and reports. */
    static void pointTheUpdateCheckAtAClosedPort();

    std::unique_ptr<EmulatedEditorWorld> world;
    std::unique_ptr<TK370Application::MainWindow> mainWindow;
    std::unique_ptr<ScenarioPlayer> player;
};
