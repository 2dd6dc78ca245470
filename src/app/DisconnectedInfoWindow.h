#pragma once

#include "app/DisconnectedInfoView.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DisconnectedView;

/** The firmware notes window: a fixed 550 x 387 window with the program's title bar and a close
    button, holding a DisconnectedInfoView. It belongs to nobody: closing deletes it. */
class DisconnectedInfoWindow : public juce::DocumentWindow
{
public:
    static constexpr int width = 550;
    static constexpr int height = 387;

    explicit DisconnectedInfoWindow (DisconnectedView& opener);
    ~DisconnectedInfoWindow() override;

    void closeButtonPressed() override;

    DisconnectedInfoView& getView() noexcept { return view; }
    DisconnectedView* getOpener() const noexcept { return opener.getComponent(); }

private:
    DisconnectedInfoView view;
    juce::Component::SafePointer<DisconnectedView> opener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisconnectedInfoWindow)
};
