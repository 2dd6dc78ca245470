#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The one way the program's modal boxes and pop-up menus are shown, so that a test can answer them.

    Everything is asynchronous: a call returns at once and its answer arrives later through the
    callback, at most once, on the message thread. The same goes for the boxes that choose a file. A caller
   that may be deleted meanwhile guards its callback itself (a Component::SafePointer). The process-wide
   current seam is the desktop's (DesktopModalSeam) unless a test has installed another with ScopedInstall.
*/
class ModalSeam
{
public:
    virtual ~ModalSeam();

    /** A question with two buttons and no icon. */
    struct Question
    {
        juce::String message;
        juce::String title;
        juce::String firstButton;
        juce::String secondButton;
        juce::Component* parent = nullptr; // the box is placed over it; null: over the screen
    };

    /** A box with one button that needs no answer. */
    struct Notice
    {
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        juce::String message;
        juce::String title;
        juce::String button;
        juce::Component* parent = nullptr;
    };

    /** A box for choosing one file: to open one by default, to save with saveMode in the flags. */
    struct FileChoice
    {
        juce::String title;
        juce::File initialLocation; // the folder shown, or a file in it
        juce::String wildcard;      // "*.wav"; empty: every file
        int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    };

    /** True only for the first button; the second button and closing the box give false. */
    using Answer = std::function<void (bool firstButton)>;
    /** The chosen item's id; 0 when the menu was dismissed without a choice. */
    using MenuChoice = std::function<void (int itemId)>;
    /** The chosen file; File() when the box was closed without a choice. */
    using FileChosen = std::function<void (const juce::File& chosen)>;

    virtual void ask (const Question& question, Answer answer) = 0;
    virtual void tell (const Notice& notice) = 0;
    virtual void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                           MenuChoice choice) = 0;
    virtual void chooseFile (const FileChoice& choice, FileChosen chosen) = 0;
    /** Closes every box and menu this seam is showing, as closing them would: questions answer
        false, menus 0, file boxes File() (the answers may come later, on the message thread). For
        the program's end, which cannot wait for a player. */
    virtual void dismissAll() = 0;

    /** The seam installed last and still installed; the desktop's when there is none. */
    static ModalSeam& current();

    /** Makes a seam the current one for the life of the object; the one before comes back after. */
    class ScopedInstall
    {
    public:
        explicit ScopedInstall (ModalSeam& seam);
        ~ScopedInstall();

    private:
        ModalSeam* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedInstall)
    };
};
