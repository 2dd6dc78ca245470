#pragma once

#include "controls/ModalSeam.h"

#include <deque>
#include <optional>
#include <vector>

/**
    Stands in for the desktop's boxes and menus while it exists (it installs itself as the current
    ModalSeam): it records what the program asked, showed and offered, and answers by the test's plan.

    A question or menu with a planned answer is answered at once, inside the call that asked it, as
    a box answered before the program returns to the loop. Without a plan it stays pending until the
    test answers it (answerQuestion, chooseMenuItem), after the program's call has returned. Pending
    ones left at the end are dropped unanswered.

        RecordingModalSeam boxes;
        boxes.planQuestionAnswers ({ false });   // "Cancel" for the next question
        ...
        ASSERT_EQ (boxes.questions.size(), 1u);
        boxes.planMenuChoices ({ 13 });          // item 13 of the next menu
        boxes.planFileChoices ({ wavFile });     // the file picked in the next file box
*/
class RecordingModalSeam : public ModalSeam
{
public:
    /** An item with its state and, for a submenu, the items it opens. */
    struct MenuItem
    {
        juce::String text;
        int id = 0;
        bool ticked = false;
        bool enabled = true;
        std::vector<MenuItem> submenu;
    };

    struct ShownMenu
    {
        // The top level's items.
        juce::StringArray texts;
        juce::Array<int> ids;
        /** Every item, submenus included. */
        std::vector<MenuItem> items;
        int maximumColumns = 0;
        int standardItemHeight = 0;
        int minimumWidth = 0;
        juce::Component* targetComponent = nullptr;
        bool atMousePosition = false;      // no target component or area was given
        juce::Component* parent = nullptr; // the component the menu is drawn in; null: the desktop

        /** The item of that text at the top level or in a submenu, the top level first; null when
            there is none. */
        const MenuItem* find (const juce::String& text) const;
    };

    RecordingModalSeam();
    ~RecordingModalSeam() override;

    void ask (const Question& question, Answer answer) override;
    void tell (const Notice& notice) override;
    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   MenuChoice choice) override;
    void chooseFile (const FileChoice& choice, FileChosen chosen) override;
    /** Answers every pending question false, every pending menu 0 and every pending file box
        File(), and counts the call. */
    void dismissAll() override;

    /** Answers for the next questions, in order (true: the first button). */
    void planQuestionAnswers (std::initializer_list<bool> answers);
    /** Item ids for the next menus, in order (0: dismissed). */
    void planMenuChoices (std::initializer_list<int> itemIds);
    /** Files for the next file boxes, in order (File(): closed without a choice). */
    void planFileChoices (std::initializer_list<juce::File> files);

    bool hasPendingQuestion() const noexcept { return ! pendingAnswers.empty(); }
    bool hasPendingMenu() const noexcept { return ! pendingChoices.empty(); }
    bool hasPendingFileChoice() const noexcept { return ! pendingFiles.empty(); }
    /** Answers the oldest pending question; a test failure when there is none. */
    void answerQuestion (bool firstButton);
    /** Chooses in the oldest pending menu; a test failure when there is none. */
    void chooseMenuItem (int itemId);
    /** Picks a file in the oldest pending file box (File(): closes it); a test failure when there
        is none. */
    void answerFileChoice (const juce::File& chosen);

    std::vector<Question> questions;
    std::vector<Notice> notices;
    std::vector<ShownMenu> menus;
    std::vector<FileChoice> fileChoices;
    int dismissals = 0;

private:
    std::deque<bool> plannedAnswers;
    std::deque<int> plannedChoices;
    std::deque<Answer> pendingAnswers;
    std::deque<MenuChoice> pendingChoices;
    std::deque<juce::File> plannedFiles;
    std::deque<FileChosen> pendingFiles;
    ScopedInstall installation;

    JUCE_DECLARE_NON_COPYABLE (RecordingModalSeam)
};
