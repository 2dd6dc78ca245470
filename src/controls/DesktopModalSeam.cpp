#include "controls/DesktopModalSeam.h"

#include <utility>

DesktopModalSeam::DesktopModalSeam() = default;
DesktopModalSeam::~DesktopModalSeam() = default;

void DesktopModalSeam::ask (const Question& question, Answer answer)
{
    // The OK/Cancel box maps the first button to 1 for both the framework's and the native boxes.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, question.title, question.message,
                                        question.firstButton, question.secondButton, question.parent,
                                        juce::ModalCallbackFunction::create (
                                            [answer = std::move (answer)] (int result) mutable
                                            {
                                                if (auto once = std::exchange (answer, nullptr))
                                                    once (result == 1);
                                            }));
    keepShown();
}

void DesktopModalSeam::tell (const Notice& notice)
{
    juce::AlertWindow::showMessageBoxAsync (notice.icon, notice.title, notice.message, notice.button,
                                            notice.parent, nullptr);
    keepShown();
}

void DesktopModalSeam::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                 MenuChoice choice)
{
    juce::PopupMenu shown (menu);
    shown.showMenuAsync (options,
                         [choice = std::move (choice)] (int result) mutable
                         {
                             if (auto once = std::exchange (choice, nullptr))
                                 once (result);
                         });
}

void DesktopModalSeam::chooseFile (const FileChoice& choice, FileChosen chosen)
{
    auto open = std::make_unique<OpenChooser>();
    open->box = std::make_unique<juce::FileChooser> (choice.title, choice.initialLocation, choice.wildcard);
    open->chosen = std::move (chosen);
    auto& box = *open->box;
    openChoosers.push_back (std::move (open));
    box.launchAsync (choice.flags,
                     [this] (const juce::FileChooser& finished) { chooserFinished (finished); });
}

std::unique_ptr<DesktopModalSeam::OpenChooser> DesktopModalSeam::takeChooser (const juce::FileChooser& box)
{
    for (auto it = openChoosers.begin(); it != openChoosers.end(); ++it)
        if ((*it)->box.get() == &box)
        {
            auto taken = std::move (*it);
            openChoosers.erase (it);
            return taken;
        }
    return nullptr;
}

namespace
{
/** The chooser is still inside its own callback: it goes on a later message. */
void deleteLater (std::unique_ptr<juce::FileChooser> box)
{
    std::shared_ptr<juce::FileChooser> held (std::move (box));
    juce::MessageManager::callAsync ([held] {});
}
} // namespace

void DesktopModalSeam::chooserFinished (const juce::FileChooser& box)
{
    auto finished = takeChooser (box);
    if (finished == nullptr)
        return;
    const auto result = box.getResult();
    deleteLater (std::move (finished->box));
    if (finished->chosen != nullptr)
        finished->chosen (result);
}

void DesktopModalSeam::keepShown()
{
    // The framework's box goes modal inside the call that shows it, on the message thread.
    shownBoxes.removeIf ([] (const auto& box) { return box == nullptr; });
    if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
        shownBoxes.addIfNotAlreadyThere (box);
}

void DesktopModalSeam::dismissAll()
{
    juce::PopupMenu::dismissAllActiveMenus();
    for (auto& box : shownBoxes)
    {
        if (box == nullptr)
            continue;
        // Hidden now: the framework deletes it with its answer on a later message, if one comes.
        box->exitModalState (0);
        box->setVisible (false);
    }
    shownBoxes.clear();

    // Deleting a chooser closes its box without an answer: the answer follows on a later message.
    for (auto& open : std::exchange (openChoosers, {}))
    {
        open->box.reset();
        if (open->chosen != nullptr)
            juce::MessageManager::callAsync ([chosen = std::move (open->chosen)] { chosen (juce::File()); });
    }
}
