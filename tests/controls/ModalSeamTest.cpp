/*
 * Runs one interface for modal boxes through two implementations: a recorder that takes its
 * answers from the test, and a desktop one that opens JUCE alerts, menus and file dialogs. With
 * the recorder, an answer is either planned before the call or given afterwards by the test. The
 * desktop tests go in a fixed order: get a ready host window, open the box, let messages settle,
 * find the box as the current modal component, then answer it by simulated input. Callbacks append
 * to a vector, so each comparison checks how often and in what order they ran, not just the last
 * value.
 */
#include "controls/DesktopModalSeam.h"

#include "support/InputDriver.h"
#include "support/RecordingModalSeam.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// The parent may be null: only the desktop button test passes a real component. Save is the first
// button, which is why the tests expect true for it and false for Cancel.
ModalSeam::Question saveQuestion (juce::Component* parent)
{
    ModalSeam::Question question;
    question.message = "The current preset has changed,do you want to save?";
    question.firstButton = "Save";
    question.secondButton = "Cancel";
    question.parent = parent;
    return question;
}

// Null both when nothing is modal and when the modal component is not an alert, so a null result
// alone does not prove that no box is open.
juce::AlertWindow* openAlert()
{
    return dynamic_cast<juce::AlertWindow*> (InputDriver::currentModalComponent());
}
} // namespace

TEST (ModalSeamTest, TheCurrentSeamIsTheDesktopsUnlessATestInstalledOne)
{
    // Kept by reference so that the last line can compare addresses: the very same desktop object
    // must come back, not just another one of its type.
    auto& desktop = ModalSeam::current();
    EXPECT_NE (dynamic_cast<DesktopModalSeam*> (&desktop), nullptr);
    {
        RecordingModalSeam outer;
        EXPECT_EQ (&ModalSeam::current(), &outer);
        {
            // Recorders nest like a stack. When the inner one goes out of scope the outer one is
            // current again, not the desktop seam.
            RecordingModalSeam inner;
            EXPECT_EQ (&ModalSeam::current(), &inner);
        }
        EXPECT_EQ (&ModalSeam::current(), &outer);
    }
    EXPECT_EQ (&ModalSeam::current(), &desktop);
}

TEST (ModalSeamTest, TheRecordingSeamAnswersByPlanOrLeavesItPending)
{
    RecordingModalSeam boxes;
    std::vector<bool> answers;
    std::vector<int> choices;
    // One planned answer for two questions: the first ask uses it up, the second finds no plan and
    // stays pending.
    boxes.planQuestionAnswers ({ false });
    boxes.ask (saveQuestion (nullptr), [&answers] (bool save) { answers.push_back (save); });
    EXPECT_EQ (answers, (std::vector<bool> { false })) << "planned: answered inside the call";
    boxes.ask (saveQuestion (nullptr), [&answers] (bool save) { answers.push_back (save); });
    EXPECT_TRUE (boxes.hasPendingQuestion());
    // Runs the waiting callback before returning, so the next line can compare without delivering
    // any messages.
    boxes.answerQuestion (true);
    EXPECT_EQ (answers, (std::vector<bool> { false, true }));
    EXPECT_FALSE (boxes.hasPendingQuestion());
    // Planned and pending questions are both recorded.
    EXPECT_EQ (boxes.questions.size(), 2u);

    juce::PopupMenu menu;
    menu.addItem (7, "Rename");
    menu.addItem (8, "Delete");
    // No menu choice was planned, so the callback waits until chooseMenuItem. The recorded texts
    // and ids are parallel lists: index 0 is Rename with 7, index 1 is Delete with 8.
    boxes.showMenu (menu, juce::PopupMenu::Options().withMaximumNumColumns (2),
                    [&choices] (int id) { choices.push_back (id); });
    ASSERT_EQ (boxes.menus.size(), 1u);
    EXPECT_EQ (boxes.menus[0].texts, juce::StringArray ("Rename", "Delete"));
    EXPECT_EQ (boxes.menus[0].ids, juce::Array<int> (7, 8));
    EXPECT_EQ (boxes.menus[0].maximumColumns, 2);
    // Chosen by item id, not by position in the menu.
    boxes.chooseMenuItem (8);
    EXPECT_EQ (choices, (std::vector<int> { 8 }));
    // The choice of 8 used up the waiting menu, so there is no callback left for 7. The macro
    // passes only if the call raises a nonfatal test failure containing these words; silently
    // ignoring the call would fail here.
    EXPECT_NONFATAL_FAILURE (boxes.chooseMenuItem (7), "no menu is waiting");
}

//==============================================================================
TEST (DesktopModalSeamTest, AQuestionIsTrueForItsFirstButtonOnly)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    InputDriver player;
    DesktopModalSeam seam;

    struct Case
    {
        const char* how; // a button's text, or "Escape"
        bool answer;
    };
    // One seam serves all three cases in turn, so each box has to be gone before the next opens.
    // Escape has to give the same answer as the second button.
    for (const auto& c : { Case { "Save", true }, Case { "Cancel", false }, Case { "Escape", false } })
    {
        SCOPED_TRACE (c.how);
        std::vector<bool> answers;
        seam.ask (saveQuestion (&host.getView()), [&answers] (bool first) { answers.push_back (first); });
        // The ask call returns while the box is still open, so messages must run before the alert
        // is looked up.
        player.settle();
        auto* alert = openAlert();
        ASSERT_NE (alert, nullptr);
        // A JUCE alert uses its title as component name, so this means a box without a title.
        EXPECT_EQ (alert->getName(), "");
        EXPECT_EQ (alert->getNumButtons(), 2);
        EXPECT_NE (InputDriver::findInModal ("Save"), nullptr);
        EXPECT_TRUE (answers.empty()) << "nothing before the player answers";

        // Wrapped in a String to compare the characters; == on two char pointers would compare
        // addresses.
        if (juce::String (c.how) == "Escape")
        {
            player.click (*alert, juce::Point<float> (10.0f, 10.0f)); // the box takes the keys
            player.pressKey (juce::KeyPress::escapeKey);
        }
        else
        {
            auto* button = InputDriver::findInModal (c.how);
            ASSERT_NE (button, nullptr);
            player.click (*button);
        }
        // There is no settle before these checks: once the click or key press returns, the box
        // must be closed and the callback must have run exactly once.
        EXPECT_EQ (openAlert(), nullptr);
        EXPECT_EQ (answers, (std::vector<bool> { c.answer }));
    }
}

TEST (DesktopModalSeamTest, ANoticeShowsItsIconAndGoesWithItsButton)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    InputDriver player;
    DesktopModalSeam seam;
    ModalSeam::Notice notice;
    notice.icon = juce::MessageBoxIconType::WarningIcon;
    notice.message = "Input contains illegal characters, illegal characters are automatically ignored.";
    notice.button = "OK";
    // A notice is given no callback here, so its effect can only be seen on the box itself.
    seam.tell (notice);
    player.settle();
    auto* alert = openAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getNumButtons(), 1);
    // Only the existence of the picture is checked; whether the icon looks right is left to
    // whoever opens it.
    EXPECT_TRUE (host.screenshot ("modal-seam-warning").existsAsFile());
    auto* ok = InputDriver::findInModal ("OK");
    ASSERT_NE (ok, nullptr);
    player.click (*ok);
    EXPECT_EQ (openAlert(), nullptr);
}

TEST (DesktopModalSeamTest, AMenuAnswersWithTheChosenIdOrZero)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    InputDriver player;
    DesktopModalSeam seam;
    juce::PopupMenu menu;
    menu.addItem (3, "Rename");
    menu.addItem (4, "Delete");

    std::vector<int> choices;
    // Must come before the options are built, because withMousePosition reads the pointer's place
    // at the moment it is called.
    player.moveTo (host.getView(), juce::Point<float> (300.0f, 200.0f));
    seam.showMenu (menu, juce::PopupMenu::Options().withMousePosition(),
                   [&choices] (int id) { choices.push_back (id); });
    player.settle();
    ASSERT_NE (player.openMenu(), nullptr);
    ASSERT_TRUE (player.clickMenuItem ("Delete"));
    // The answer is the item's id, 4, not its index, 1.
    EXPECT_EQ (choices, (std::vector<int> { 4 }));

    seam.showMenu (menu, juce::PopupMenu::Options().withMousePosition(),
                   [&choices] (int id) { choices.push_back (id); });
    player.settle();
    ASSERT_NE (player.openMenu(), nullptr);
    // JUCE reports a menu closed without a choice as 0, so no real item may use 0 as its id.
    player.pressKey (juce::KeyPress::escapeKey);
    EXPECT_EQ (player.openMenu(), nullptr);
    EXPECT_EQ (choices, (std::vector<int> { 4, 0 }));
}

TEST (DesktopModalSeamTest, DismissingClosesWhatItShowsAsClosingWould)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    InputDriver player;
    DesktopModalSeam seam;
    std::vector<bool> answers;
    seam.ask (saveQuestion (nullptr), [&answers] (bool first) { answers.push_back (first); });
    player.settle();
    // A SafePointer turns null when its component is deleted, so the box can still be asked about
    // after dismissAll. A raw pointer could dangle.
    juce::Component::SafePointer<juce::Component> box (openAlert());
    ASSERT_NE (box, nullptr);

    seam.dismissAll();
    // Closing may take two steps: right after the call the box may still exist but must be hidden,
    // and after settling it must be deleted. The null test comes first so that a deleted box is
    // not dereferenced.
    EXPECT_TRUE (box == nullptr || ! box->isVisible()) << "gone at once";
    EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
    player.settle();
    EXPECT_EQ (box, nullptr);
    // Dismissing answers false, as Cancel and Escape do, and answers once.
    EXPECT_EQ (answers, (std::vector<bool> { false }));

    RecordingModalSeam recorder;
    // Shares the vector with the desktop seam, so the recorder's false lands behind the first one.
    recorder.ask (saveQuestion (nullptr), [&answers] (bool first) { answers.push_back (first); });
    recorder.dismissAll();
    EXPECT_FALSE (recorder.hasPendingQuestion());
    EXPECT_EQ (recorder.dismissals, 1);
    EXPECT_EQ (answers, (std::vector<bool> { false, false }));
}

//==============================================================================
namespace
{
// The desktop test compares the title with the dialog's name, so the two texts must stay equal.
ModalSeam::FileChoice wavChoice (const juce::File& folder)
{
    ModalSeam::FileChoice choice;
    choice.title = "Choose a new file";
    choice.initialLocation = folder;
    choice.wildcard = "*.wav";
    return choice;
}
} // namespace

TEST (ModalSeamTest, TheRecordingSeamAnswersAFileBoxByPlanOrLeavesItPending)
{
    RecordingModalSeam boxes;
    // Used only as values to compare; the test creates neither path.
    const juce::File folder ("/tmp"), picked ("/tmp/Oak Room.wav");
    std::vector<juce::File> answers;
    const auto keep = [&answers] (const juce::File& file) { answers.push_back (file); };

    boxes.planFileChoices ({ picked });
    boxes.chooseFile (wavChoice (folder), keep);
    EXPECT_EQ (answers, (std::vector<juce::File> { picked })) << "planned: answered inside the call";
    boxes.chooseFile (wavChoice (folder), keep);
    ASSERT_TRUE (boxes.hasPendingFileChoice());
    // Two boxes now wait at once. answerFileChoice settles one with the picked file and dismissAll
    // ends the other with an empty File, which gives planned, answered, dismissed in that order.
    boxes.chooseFile (wavChoice (folder), keep);
    boxes.answerFileChoice (picked);
    boxes.dismissAll();
    EXPECT_EQ (answers, (std::vector<juce::File> { picked, picked, juce::File() }));
    EXPECT_FALSE (boxes.hasPendingFileChoice());
    ASSERT_EQ (boxes.fileChoices.size(), 3u);
    EXPECT_EQ (boxes.fileChoices[0].wildcard, "*.wav");
    EXPECT_EQ (boxes.fileChoices[0].initialLocation, folder);
    EXPECT_NONFATAL_FAILURE (boxes.answerFileChoice (picked), "no file box is waiting");
}

TEST (DesktopModalSeamTest, AFileBoxAnswersWithThePickedFileOrNoneWhenDismissed)
{
    // A native dialog is not a JUCE component, so the lookups and clicks below could not reach it.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own file box is not the framework's";
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    InputDriver player;
    DesktopModalSeam seam;
    const auto folder = TestPaths::makeScratchFolder ("seam-file-box");
    const auto wav = folder.getChildFile ("oak.wav");
    // The file has to exist in the folder, but only its path is compared, so a few characters are
    // enough content.
    ASSERT_TRUE (wav.replaceWithText ("RIFF"));
    std::vector<juce::File> answers;
    const auto keep = [&answers] (const juce::File& file) { answers.push_back (file); };

    seam.chooseFile (wavChoice (folder), keep);
    player.settle();
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (InputDriver::currentModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Choose a new file");
    juce::TextEditor* name = nullptr;
    // A std::function, because a lambda cannot call itself by name. It walks the whole tree depth
    // first and each hit overwrites the last, so name ends as the last text editor showing.
    std::function<void (juce::Component&)> findEditor = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child);
                editor != nullptr && editor->isShowing())
                name = editor;
            findEditor (*child);
        }
    };
    findEditor (*dialog);
    ASSERT_NE (name, nullptr) << "the file name field";
    player.click (*name);
    player.type ("oak.wav");
    // Looked up through TRANS because JUCE translates its own button texts too.
    auto* open = InputDriver::findInModal (TRANS ("Open"));
    ASSERT_NE (open, nullptr);
    player.click (*open);
    // The answer may come during the click or only once messages run, but it may not be a
    // different file. After settling it must have come exactly once.
    EXPECT_TRUE (answers.empty() || answers == (std::vector<juce::File> { wav }));
    player.settle();
    EXPECT_EQ (answers, (std::vector<juce::File> { wav }));
    EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);

    seam.chooseFile (wavChoice (folder), keep);
    player.settle();
    ASSERT_NE (dynamic_cast<juce::FileChooserDialogBox*> (InputDriver::currentModalComponent()), nullptr);
    seam.dismissAll();
    EXPECT_EQ (InputDriver::currentModalComponent(), nullptr) << "gone at once";
    player.settle();
    EXPECT_EQ (answers, (std::vector<juce::File> { wav, juce::File() }));
    folder.deleteRecursively();
}
