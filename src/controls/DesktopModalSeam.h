#pragma once

#include "controls/ModalSeam.h"

#include <memory>
#include <vector>

/** The real boxes and menus: the framework's asynchronous alert windows and pop-up menus, drawn in
    the parent's look (the desktop's default look without a parent), and the framework's file
    chooser (the platform's own box where the desktop has one). */
class DesktopModalSeam : public ModalSeam
{
public:
    DesktopModalSeam();
    ~DesktopModalSeam() override;

    void ask (const Question& question, Answer answer) override;
    void tell (const Notice& notice) override;
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   MenuChoice choice) override;
    void chooseFile (const FileChoice& choice, FileChosen chosen) override;
    void dismissAll() override;

private:
    struct OpenChooser
    {
        std::unique_ptr<juce::FileChooser> box;
        FileChosen chosen;
    };

    void keepShown();
    void chooserFinished (const juce::FileChooser& box);
    std::unique_ptr<OpenChooser> takeChooser (const juce::FileChooser& box);

    juce::Array<juce::Component::SafePointer<juce::Component>> shownBoxes;
    std::vector<std::unique_ptr<OpenChooser>> openChoosers;

    JUCE_DECLARE_NON_COPYABLE (DesktopModalSeam)
};
