/*
 * Records questions, notices, menus and file boxes in public lists and plays the user's part in
 * answering them. Each kind that expects an answer has two queues: planned answers, used up by new
 * requests, and pending callbacks, used up by the answer methods. A request takes the oldest plan
 * if there is one and otherwise parks its callback. Entries are recorded before any callback runs,
 * and queues are popped before the callback is called, so a callback may open further boxes. There
 * is no locking, so use it from one thread.
 */
#include "support/RecordingModalSeam.h"

#include <gtest/gtest.h>

#include <utility>

// The installation member is declared last: the queues exist before it is built, and it is
// destroyed before they are.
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
        // The callback outlives this call, so whatever it captured must still be valid when the
        // test answers.
        pendingAnswers.push_back (std::move (answer));
        return;
    }
    const bool planned = plannedAnswers.front();
    // Popped before answering, so a question asked from inside the answer gets the next plan: with
    // { false, true } the outer one gets false and the nested one true.
    plannedAnswers.pop_front();
    if (answer != nullptr)
        answer (planned);
}

void RecordingModalSeam::tell (const Notice& notice)
{
    notices.push_back (notice);
}

namespace
{
// Copies the menu into plain items, because the PopupMenu is only borrowed for the call. The
// iterator stays on one level; submenus are followed by recursion, which keeps the nesting.
std::vector<RecordingModalSeam::MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<RecordingModalSeam::MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator iterator (menu); iterator.next();)
    {
        const auto& item = iterator.getItem();
        RecordingModalSeam::MenuItem recorded;
        recorded.text = item.text;
        recorded.id = item.itemID;
        recorded.ticked = item.isTicked;
        recorded.enabled = item.isEnabled;
        if (item.subMenu != nullptr)
            recorded.submenu = itemsOf (*item.subMenu);
        items.push_back (std::move (recorded));
    }
    return items;
}

// Searches this whole level before descending, so a top-level "Delete" wins over one in an earlier
// submenu. The result points into the given items and is valid only as long as they are.
const RecordingModalSeam::MenuItem* findIn (const std::vector<RecordingModalSeam::MenuItem>& items,
                                            const juce::String& text)
{
    for (const auto& item : items)
        if (item.text == text)
            return &item;
    for (const auto& item : items)
        if (auto* found = findIn (item.submenu, text))
            return found;
    return nullptr;
}
} // namespace

const RecordingModalSeam::MenuItem* RecordingModalSeam::ShownMenu::find (const juce::String& text) const
{
    return findIn (items, text);
}

void RecordingModalSeam::showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                   MenuChoice choice)
{
    ShownMenu shown;
    shown.items = itemsOf (menu);
    // Top level only, so texts, ids and items share their indexes.
    for (const auto& item : shown.items)
    {
        shown.texts.add (item.text);
        shown.ids.add (item.id);
    }
    shown.maximumColumns = options.getMaximumNumColumns();
    shown.standardItemHeight = options.getStandardItemHeight();
    shown.minimumWidth = options.getMinimumWidth();
    shown.targetComponent = options.getTargetComponent();
    // Options without a target hold an area of no size, which JUCE uses as a plain position.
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

void RecordingModalSeam::chooseFile (const FileChoice& choice, FileChosen chosen)
{
    fileChoices.push_back (choice);
    if (plannedFiles.empty())
    {
        pendingFiles.push_back (std::move (chosen));
        return;
    }
    // A copy, since a reference to the front would dangle after the pop.
    const auto planned = plannedFiles.front();
    plannedFiles.pop_front();
    if (chosen != nullptr)
        chosen (planned);
}

void RecordingModalSeam::planFileChoices (std::initializer_list<juce::File> files)
{
    plannedFiles.insert (plannedFiles.end(), files);
}

void RecordingModalSeam::answerFileChoice (const juce::File& file)
{
    if (pendingFiles.empty())
    {
        ADD_FAILURE() << "no file box is waiting for a choice";
        return;
    }
    // Taken off the queue first: the callback may open another file box, which would otherwise
    // change the queue while its front is in use.
    auto chosen = std::move (pendingFiles.front());
    pendingFiles.pop_front();
    if (chosen != nullptr)
        chosen (file);
}

// Appends to earlier plans and serves future questions only; one already pending still needs
// answerQuestion.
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

// Loops until each queue is empty instead of counting beforehand, so an unplanned question raised
// by a dismissed one is dismissed too. Two pending questions and a menu receive false, false and
// 0, while dismissals grows by 1.
void RecordingModalSeam::dismissAll()
{
    ++dismissals;
    while (hasPendingQuestion())
        answerQuestion (false);
    while (hasPendingMenu())
        chooseMenuItem (0);
    while (hasPendingFileChoice())
        answerFileChoice (juce::File());
}
