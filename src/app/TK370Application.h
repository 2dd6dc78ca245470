#pragma once

#include "controls/DefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: one instance, one main window. */
class TK370Application : public juce::JUCEApplication
{
public:
    TK370Application() = default;

    const juce::String getApplicationName() override { return JUCE_APPLICATION_NAME_STRING; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& title);
        void closeButtonPressed() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    // Built before the window, which it draws, and deleted after it.
    std::unique_ptr<DefaultLookAndFeel> look;
    std::unique_ptr<MainWindow> mainWindow;
};
