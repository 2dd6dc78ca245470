#pragma once

#include "settings/SettingView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainView;

/** The settings window: a tool window holding the settings pages, showing the one it was asked for. */
class SettingsWindow : public juce::DocumentWindow
{
public:
    SettingsWindow (const juce::String& title, std::unique_ptr<SettingView> content, MainView& owner);
    ~SettingsWindow() override;

    MainView* getOwner() const noexcept;

    /** Page 0 general settings, 1 about, 2 firmware update, 3 help, 4 release notes. */
    void showPage (int page);
    int getShownPage() const noexcept { return pages.getCurrentPage(); }

    SettingView& getSettingView() noexcept { return pages; }

    /** Deletes the window and its content. */
    void closeButtonPressed() override;

private:
    juce::Component::SafePointer<MainView> owner;
    SettingView& pages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
