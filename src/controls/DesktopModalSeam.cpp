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
}

void DesktopModalSeam::tell (const Notice& notice)
{
    juce::AlertWindow::showMessageBoxAsync (notice.icon, notice.title, notice.message, notice.button,
                                            notice.parent, nullptr);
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
