#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainView;

/** The capture (nam) import window: a tool window holding the capture import dialog. */
class LoadSCWindow : public juce::DocumentWindow
{
public:
    LoadSCWindow (const juce::String& title, std::unique_ptr<juce::Component> content, MainView& owner);
    ~LoadSCWindow() override;

    MainView* getOwner() const noexcept;

    /** Deletes the window and its content. */
    void closeButtonPressed() override;

private:
    juce::Component::SafePointer<MainView> owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadSCWindow)
};
