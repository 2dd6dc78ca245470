#include "support/DesktopMenus.h"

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
