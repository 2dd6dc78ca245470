#pragma once

#include "controls/ModalSeam.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The screen shown while the link is open but the editor is not usable yet: the connected picture,
    the hint label and, while the device waits for firmware, the update button. Its owner gives it
    its size and shows or hides the update button.

    The update button asks two confirmations and then, when an update callback is set, hides itself
    and calls it; without a callback it does nothing.
*/
class ConnectedView : public juce::Component, private juce::Button::Listener
{
public:
    ConnectedView();
    ~ConnectedView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** What the update button starts once both confirmations are given. */
    std::function<void()> onUpdate;

    juce::ImageButton& getUpdateButton() noexcept { return updateButton; }
    juce::Label& getHintLabel() noexcept { return hintLabel; }

private:
    void buttonClicked (juce::Button*) override;
    void askUpdateConfirmation (int remaining);
    void startUpdate();

    juce::ImageButton updateButton;
    juce::Label hintLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectedView)
};
