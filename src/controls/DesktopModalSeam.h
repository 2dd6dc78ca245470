#pragma once

#include "controls/ModalSeam.h"

/** The real boxes and menus: the framework's asynchronous alert windows and pop-up menus, drawn in
    the parent's look (the desktop's default look without a parent). */
class DesktopModalSeam : public ModalSeam
{
public:
    DesktopModalSeam();
    ~DesktopModalSeam() override;

    void ask (const Question& question, Answer answer) override;
    void tell (const Notice& notice) override;
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   MenuChoice choice) override;
    void dismissAll() override;

private:
    void keepShown();

    juce::Array<juce::Component::SafePointer<juce::Component>> shownBoxes;

    JUCE_DECLARE_NON_COPYABLE (DesktopModalSeam)
};
