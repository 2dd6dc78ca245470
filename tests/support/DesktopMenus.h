#pragma once

#include "controls/DesktopModalSeam.h"
#include "support/RecordingModalSeam.h"

/** Boxes recorded as the recording seam does; menus the desktop's own, for the player to click. */
class DesktopMenus : public RecordingModalSeam
{
public:
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   MenuChoice choice) override;
    void dismissAll() override;

private:
    DesktopModalSeam desktop;
};
