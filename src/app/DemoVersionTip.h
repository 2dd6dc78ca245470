#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The first-run tips: a picture over the main screen with a "Skip" button that takes it away.

    Skip only removes the overlay from its parent; its owner keeps it (and deletes it), so nothing
    brings it back in this run unless the owner adds it again.
*/
class DemoVersionTip : public juce::Component, public juce::Button::Listener
{
public:
    DemoVersionTip();
    ~DemoVersionTip() override;

    static constexpr int skipWidth = 60, skipHeight = 30;
    /** The Skip button's distance from the bottom edge to its top. */
    static constexpr int skipFromBottom = 70;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::TextButton& getSkipButton() noexcept { return skipButton; }

    /** The install-folder picture it draws, by the translated name of "tips.png". */
    static juce::String pictureFile();

private:
    juce::TextButton skipButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DemoVersionTip)
};
