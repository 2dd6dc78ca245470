#pragma once

#include "app/StartupCheck.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The application object: one instance per machine, one main window for the whole run. */
class TK370Application : public juce::JUCEApplication, private juce::Timer
{
public:
    TK370Application() = default;
    ~TK370Application() override;

    const juce::String getApplicationName() override { return "Strovane"; }
    const juce::String getApplicationVersion() override { return "1.1.1"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String& commandLine) override;
    /** Only starts the 50 ms timer: the window is normally gone already. */
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    /** Deletes the main window, then asks the message loop to end. */
    void systemRequestedQuit() override;
    /** The system is about to sleep: the link closes the device's ports. */
    void suspended() override;
    void resumed() override {}

    class MainWindow : public juce::DocumentWindow
    {
    public:
        static constexpr int titleBarHeight = 44;
        static constexpr int minimumWidth = 800;
        static constexpr int minimumHeight = 544;

        /** With the program's own start-up check. */
        explicit MainWindow (const juce::String& title);
        /** With the given start-up check. */
        MainWindow (const juce::String& title, std::unique_ptr<StartupCheck> check);
        ~MainWindow() override;

        void closeButtonPressed() override;

    private:
        std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

    /** The main window, or null before initialise and after it was deleted. */
    MainWindow* getMainWindow() const noexcept { return mainWindow.get(); }

    /** Deletes a main window still there; the timer keeps running. */
    void timerCallback() override;

private:
    std::unique_ptr<MainWindow> mainWindow;
};
