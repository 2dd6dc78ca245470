/*
 * Shows menus through the desktop seam, records notices as its base class does, and dismisses on
 * both.
 */
#include "support/DesktopMenus.h"

#include <utility>

void DesktopMenus::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                             MenuChoice choice)
{
    desktop.showMenu (menu, options, std::move (choice));
}

void DesktopMenus::dismissAll()
{
    desktop.dismissAll();
    RecordingModalSeam::dismissAll();
}

void DesktopMenus::tell (const Notice& notice)
{
    RecordingModalSeam::tell (notice);
    // Emptied before the call, so act may set a new one.
    if (auto act = std::exchange (onNextNotice, nullptr))
        act();
}
