#pragma once

#include "controls/DesktopModalSeam.h"
#include "support/RecordingModalSeam.h"

#include <functional>

/** Boxes recorded as the recording seam does; menus the desktop's own, for the player to click. */
class DesktopMenus : public RecordingModalSeam
{
public:
    /** Runs once, just after the next notice is recorded: while its box would be showing, before
        the message loop runs again. */
    std::function<void()> onNextNotice;

    void tell (const Notice& notice) override;
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   MenuChoice choice) override;
    void dismissAll() override;

private:
    DesktopModalSeam desktop;
};
