#include "support/RecordingModalSeam.h"

#include <gtest/gtest.h>

#include <utility>

RecordingModalSeam::RecordingModalSeam()
    : installation (*this)
{
}

RecordingModalSeam::~RecordingModalSeam() = default;

void RecordingModalSeam::ask (const Question& question, Answer answer)
{
    questions.push_back (question);
    if (plannedAnswers.empty())
    {
        pendingAnswers.push_back (std::move (answer));
        return;
    }
    const bool planned = plannedAnswers.front();
    plannedAnswers.pop_front();
    if (answer != nullptr)
        answer (planned);
}

void RecordingModalSeam::tell (const Notice& notice)
{
    notices.push_back (notice);
}

void RecordingModalSeam::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                   MenuChoice choice)
{
    ShownMenu shown;
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        shown.texts.add (item.text);
        shown.ids.add (item.itemID);
    }
    shown.maximumColumns = options.getMaximumNumColumns();
    shown.standardItemHeight = options.getStandardItemHeight();
    shown.atMousePosition =
        options.getTargetComponent() == nullptr && options.getTargetScreenArea().isEmpty();
    shown.parent = options.getParentComponent();
    menus.push_back (shown);

    if (plannedChoices.empty())
    {
        pendingChoices.push_back (std::move (choice));
        return;
    }
    const int planned = plannedChoices.front();
    plannedChoices.pop_front();
    if (choice != nullptr)
        choice (planned);
}

void RecordingModalSeam::planQuestionAnswers (std::initializer_list<bool> answers)
{
    plannedAnswers.insert (plannedAnswers.end(), answers);
}

void RecordingModalSeam::planMenuChoices (std::initializer_list<int> itemIds)
{
    plannedChoices.insert (plannedChoices.end(), itemIds);
}

void RecordingModalSeam::answerQuestion (bool firstButton)
{
    if (pendingAnswers.empty())
    {
        ADD_FAILURE() << "no question is waiting for an answer";
        return;
    }
    auto answer = std::move (pendingAnswers.front());
    pendingAnswers.pop_front();
    if (answer != nullptr)
        answer (firstButton);
}

void RecordingModalSeam::chooseMenuItem (int itemId)
{
    if (pendingChoices.empty())
    {
        ADD_FAILURE() << "no menu is waiting for a choice";
        return;
    }
    auto choice = std::move (pendingChoices.front());
    pendingChoices.pop_front();
    if (choice != nullptr)
        choice (itemId);
}

void RecordingModalSeam::dismissAll()
{
    ++dismissals;
    while (hasPendingQuestion())
        answerQuestion (false);
    while (hasPendingMenu())
        chooseMenuItem (0);
}
