#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Page 3 of the settings window: the manual link and the support address to copy. */
class HelpSettings : public juce::Component, public juce::Button::Listener
{
public:
    HelpSettings();
    ~HelpSettings() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::ImageButton& getManualButton() noexcept { return manualButton; }
    juce::ImageButton& getCopyButton() noexcept { return copyButton; }

private:
    juce::ImageButton manualButton, copyButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpSettings)
};
