#pragma once

#include "app/ToolDialogWindow.h"
#include "views/EXP1Settings.h"

#include <memory>

class MainView;

/** The EXP pedal settings: a tool window holding an EXP1Settings page. */
class CtrlAndEXPsWindow : public ToolDialogWindow
{
public:
    CtrlAndEXPsWindow (const juce::String& title, std::unique_ptr<EXP1Settings> content, MainView& owner);
    ~CtrlAndEXPsWindow() override;

    EXP1Settings& getSettings() const;
    MainView* getOwner() const noexcept;

    /** The owner re-registers with the current preset, which the page may have followed to a new
        one; then the window deletes itself and its content. */
    void closeButtonPressed() override;

private:
    juce::Component::SafePointer<MainView> owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CtrlAndEXPsWindow)
};
