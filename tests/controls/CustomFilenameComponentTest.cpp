// The import dialogs' file name box in a real window: where its browse box opens, what it reports to
// its owner when the player browses, types or drops a file, and how it looks.
#include "controls/CustomFilenameComponent.h"
#include "controls/FileChooseLookAndFeel.h"

#include "foundation/ConstVar.h"
#include "foundation/Resources.h"
#include "support/ApplicationLook.h"
#include "support/InputDriver.h"
#include "support/RecordingModalSeam.h"
#include "support/ScreenCase.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** The owner: keeps the files it was told of. */
struct BoxOwner : juce::FilenameComponentListener
{
    void filenameComponentChanged (juce::FilenameComponent* box) override
    {
        told.push_back (box->getCurrentFile());
    }
    std::vector<juce::File> told;
};

// A null pointer removes the key, which is a different state from storing an empty string. The
// store is saved before this function's settings object goes away, so that settings opened later
// can read the change.
void storeBrowseFolder (const juce::String* value)
{
    auto settings = openSettings();
    auto& store = *settings->getUserSettings();
    if (value == nullptr)
        store.removeValue (CustomFilenameComponent::browseFolderKey);
    else
        store.setValue (CustomFilenameComponent::browseFolderKey, *value);
    store.saveIfNeeded();
}

juce::File documents()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

// Looks at direct children only and returns the first button, or null if there is none. The box
// gives no access to its inner parts, so the tests find them by type.
juce::Button* browseButtonOf (juce::FilenameComponent& box)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            return button;
    return nullptr;
}

juce::ComboBox* pathBoxOf (juce::FilenameComponent& box)
{
    for (auto* child : box.getChildren())
        if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
            return combo;
    return nullptr;
}

/** The box as the IR dialog has it, at its place in a window at scale 1.0. */
class FileBoxTest : public ::testing::Test
{
protected:
    // The box keeps plain pointers to its look and its listener, and the destructor takes both
    // back. The owner is declared after the box and so is destroyed before it; without
    // removeListener the box would be left with a dangling pointer.
    FileBoxTest()
    {
        box.setLookAndFeel (&look);
        box.addListener (&owner);
    }
    ~FileBoxTest() override
    {
        box.removeListener (&owner);
        box.setLookAndFeel (nullptr);
        // The stored folder outlives the fixture, so it is removed here to keep it from steering
        // the next test.
        storeBrowseFolder (nullptr);
        folder.deleteRecursively();
    }
    // The fatal assertions return from the function they stand in, which a constructor does not
    // allow, so the checked preparation is done here. The files need only exist: their contents
    // are a few letters of text, not real audio.
    void SetUp() override
    {
        ASSERT_TRUE (host.isReady());
        host.add (box, { 30, 65, 366, 25 });
        ASSERT_TRUE (wav.replaceWithText ("RIFF"));
        ASSERT_TRUE (text.replaceWithText ("notes"));
    }

    /** A file dropped where the player lets go of it: the desktop hands the drop to the window. */
    bool drop (const juce::File& file)
    {
        // There is no peer while the box is not in a window on the desktop.
        auto* peer = box.getPeer();
        if (peer == nullptr)
            return false;
        // The peer looks for the drop target in its own component's coordinates, so the centre of
        // the box is converted to them first.
        const auto spot = peer->getComponent().getLocalPoint (&box, box.getLocalBounds().getCentre());
        juce::ComponentPeer::DragInfo info;
        info.files.add (file.getFullPathName());
        info.position = spot;
        peer->handleDragMove (info);
        const bool taken = peer->handleDragDrop (info);
        // JUCE hands the drop to the target in a posted message, so the owner hears of it only
        // once the queue has run. The returned flag says that a target took the drag, not that the
        // file was accepted.
        player.settle();
        return taken;
    }

    // Members are destroyed in reverse order, so the window, the seam and the look stand before
    // the box and outlive it.
    TestHostWindow host;
    InputDriver player;
    RecordingModalSeam boxes;
    FileChooseLookAndFeel look;
    CustomFilenameComponent box { "*.wav", "Choose a .wav file to open it" };
    BoxOwner owner;
    // Must come before the two files, whose initialisers use it.
    juce::File folder = TestPaths::makeScratchFolder ("file-box");
    juce::File wav = folder.getChildFile ("Oak Room.wav");
    juce::File text = folder.getChildFile ("notes.txt");
};

struct LocationCase
{
    const char* name;
    // The enumerators index the array of values in the test below, so the two must keep the same
    // order.
    enum
    {
        absent,
        empty,
        folder,
        file,
        deletedFolder,
        relative
    } stored;
    bool opensThere; // else in the documents folder
};
} // namespace

TEST_F (FileBoxTest, TheBrowseBoxOpensAtTheStoredFolderOrElseInTheDocumentsFolder)
{
    // Made and then deleted, which leaves a well-formed absolute path with nothing behind it.
    const auto gone = folder.getChildFile ("gone");
    ASSERT_TRUE (gone.createDirectory());
    ASSERT_TRUE (gone.deleteRecursively());
    for (const auto& c : { LocationCase { "absent", LocationCase::absent, false },
                           LocationCase { "empty", LocationCase::empty, false },
                           LocationCase { "folder", LocationCase::folder, true },
                           LocationCase { "file", LocationCase::file, true },
                           LocationCase { "deleted folder", LocationCase::deletedFolder, false },
                           LocationCase { "relative", LocationCase::relative, false } })
    {
        SCOPED_TRACE (c.name);
        // In the order of the enumerators. The first two are both empty strings; what sets them
        // apart is that for "absent" the key is removed instead of written.
        const juce::String values[] = {
            {}, "", folder.getFullPathName(), wav.getFullPathName(), gone.getFullPathName(), "Music"
        };
        const auto& value = values[(int) c.stored];
        // A stored file counts as a place to open because it exists, and the box returns the file
        // itself, not its parent folder. The relative "Music" is turned down, and the conditional
        // below then builds no juce::File from it, since that class expects absolute paths.
        storeBrowseFolder (c.stored == LocationCase::absent ? nullptr : &value);
        // Read at each browse: a folder stored since (by the firmware page) is the next one.
        EXPECT_EQ (box.getLocationToBrowse(), c.opensThere ? juce::File (value) : documents());
    }
}

TEST_F (FileBoxTest, TheBrowseButtonAsksTheSeamAndAPickedFileIsToldOnce)
{
    const auto stored = folder.getFullPathName();
    storeBrowseFolder (&stored);
    auto* browse = browseButtonOf (box);
    ASSERT_NE (browse, nullptr);
    EXPECT_EQ (box.getCurrentFileText(), "");
    EXPECT_EQ (pathBoxOf (box)->getTextWhenNothingSelected(), "Choose a .wav file to open it");

    // The seam records the request and holds it open instead of showing a real chooser, so the
    // test can look at the moment between asking and answering.
    player.click (*browse);
    ASSERT_EQ (boxes.fileChoices.size(), 1u);
    const auto& asked = boxes.fileChoices[0];
    EXPECT_EQ (asked.title, "Choose a new file");
    EXPECT_EQ (asked.initialLocation, folder);
    EXPECT_EQ (asked.wildcard, "*.wav");
    EXPECT_EQ (asked.flags,
               juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    ASSERT_TRUE (boxes.hasPendingFileChoice());
    EXPECT_TRUE (owner.told.empty()) << "nothing before the player picks";
    boxes.answerFileChoice (wav);
    player.settle();
    EXPECT_EQ (owner.told, (std::vector<juce::File> { wav }));
    EXPECT_EQ (box.getCurrentFile(), wav);
    EXPECT_EQ (box.getRecentlyUsedFilenames(), juce::StringArray (wav.getFullPathName()));

    // The counts are running totals that include the first pick. Choosing the same file again
    // leaves 1, an empty file stands for a closed chooser and also leaves 1, and a different file
    // makes it 2.
    struct Pick
    {
        const char* what;
        juce::File chosen;
        size_t toldAfter;
    };
    for (const auto& pick : { Pick { "the same file again", wav, 1u }, Pick { "the box closed", {}, 1u },
                              Pick { "another file", text, 2u } })
    {
        SCOPED_TRACE (pick.what);
        // The answer is planned before the click, so no separate answerFileChoice is needed in
        // this loop.
        boxes.planFileChoices ({ pick.chosen });
        player.click (*browse);
        EXPECT_EQ (owner.told.size(), pick.toldAfter);
    }
    // The text file is accepted although the wildcard asked for was "*.wav": the filter belongs to
    // the chooser, and the box does not check the answer against it.
    EXPECT_EQ (box.getCurrentFile(), text);
    // One request from the first click and three from the loop: a pick that changes nothing still
    // asks.
    EXPECT_EQ (boxes.fileChoices.size(), 4u);
}

TEST_F (FileBoxTest, ATypedPathIsToldWhenConfirmedAndOnlyWhenItChanged)
{
    auto* path = pathBoxOf (box);
    ASSERT_NE (path, nullptr);
    player.click (*path);
    player.type (wav.getFullPathName());
    EXPECT_TRUE (owner.told.empty()) << "not before Return";
    player.pressKey (juce::KeyPress::returnKey);
    EXPECT_EQ (owner.told, (std::vector<juce::File> { wav }));

    // Confirming without typing sets the path the box already holds, which is no change and so is
    // not reported.
    player.click (*path);
    player.pressKey (juce::KeyPress::returnKey);
    EXPECT_EQ (owner.told.size(), 1u) << "the same path again";
}

TEST_F (FileBoxTest, ADroppedFileOfAnyExtensionIsToldAndAFolderOrMissingFileIsNot)
{
    EXPECT_TRUE (box.isInterestedInFileDrag ({ text.getFullPathName() }));
    EXPECT_TRUE (drop (text));
    EXPECT_EQ (owner.told, (std::vector<juce::File> { text })) << "the owner checks the extension";
    EXPECT_EQ (box.getCurrentFile(), text);
    // The newest file is put at the front of the recent list.
    EXPECT_EQ (box.getRecentlyUsedFilenames()[0], text.getFullPathName());

    // Three drops that must not be reported: a folder, a path with no file behind it, and the file
    // that is already current. The count stays at 1 and the current file is kept.
    drop (folder);
    drop (folder.getChildFile ("missing.wav"));
    drop (text);
    EXPECT_EQ (owner.told.size(), 1u);
    EXPECT_EQ (box.getCurrentFile(), text);

    // A new file is still reported after the refused drops, so they left nothing stuck.
    drop (wav);
    EXPECT_EQ (owner.told, (std::vector<juce::File> { text, wav }));
}

// The chooser answers later, when the box that asked may have been destroyed. The answer then has
// to find out that its box is gone instead of calling into freed memory.
TEST_F (FileBoxTest, ABoxGoneBeforeTheAnswerIsLeftAlone)
{
    auto shortLived = std::make_unique<CustomFilenameComponent> ("*.wav", "Choose a .wav file to open it");
    // Called directly, since this box is in no window and cannot be clicked.
    shortLived->browse();
    ASSERT_TRUE (boxes.hasPendingFileChoice());
    shortLived.reset();
    boxes.answerFileChoice (wav);
    player.settle();
    // There is nothing left to inspect; getting here without a crash is the result.
    SUCCEED();
}

//==============================================================================
namespace
{
class FileBoxScreens : public ::testing::TestWithParam<ScreenCase>
{
};

/** The IR dialog's area around the box, in its dark panel tone. */
struct Panel : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff202226)); }
};
} // namespace

TEST_P (FileBoxScreens, EmptyChosenAndItsRecentList)
{
    const auto& c = GetParam();
    // Set up before the boxes are built, because TRANS looks up their hint text in the language in
    // force at that moment.
    ScopedApplicationLook application (c.language);
    TestHostWindow host (c.scale);
    ASSERT_TRUE (host.isReady());
    InputDriver player;
    const auto s = c.scale;
    // Each edge and length is scaled and cut on its own. At a scale of 0.8, for example, a width
    // of 366 becomes 292.8 and then 292.
    const auto scaled = [s] (int x, int y, int w, int h)
    { return juce::Rectangle<int> ((int) (x * s), (int) (y * s), (int) (w * s), (int) (h * s)); };

    Panel panel;
    host.add (panel, host.getView().getLocalBounds());
    FileChooseLookAndFeel look;
    CustomFilenameComponent empty ("*.wav", TRANS ("Choose a .wav file to open it"));
    CustomFilenameComponent chosen ("*.wav", TRANS ("Choose a .wav file to open it"));
    for (auto* box : { &empty, &chosen })
        box->setLookAndFeel (&look);
    panel.addAndMakeVisible (empty);
    panel.addAndMakeVisible (chosen);
    empty.setBounds (scaled (30, 65, 366, 25));
    chosen.setBounds (scaled (30, 125, 366, 25));
    // In the player's own folders (this test process's private home), as a player's path reads.
    const auto folder = documents().getChildFile ("Impulses");
    const auto oak = folder.getChildFile ("Oak Room.wav");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (oak.replaceWithText ("RIFF"));
    // The list is set first and the current file is then added to it, which puts the file in front
    // of the folder. The menu check further down relies on this order.
    chosen.setRecentlyUsedFilenames ({ documents().getFullPathName() });
    chosen.setCurrentFile (oak, true, juce::dontSendNotification);
    player.settle();
    EXPECT_EQ (empty.getCurrentFileText(), "");
    host.screenshot ("filebox-" + caseName (c));

    // The recent list drops down from the chosen box's arrow.
    auto* path = pathBoxOf (chosen);
    ASSERT_NE (path, nullptr);
    // Eight pixels in from the right edge, at half height, is on the arrow; a click further left
    // would land in the editable text.
    player.click (*path,
                  juce::Point<float> ((float) path->getWidth() - 8.0f, (float) path->getHeight() / 2.0f));
    ASSERT_NE (player.openMenu(), nullptr);
    EXPECT_EQ (player.menuItemTexts(),
               juce::StringArray (oak.getFullPathName(), documents().getFullPathName()));
    host.screenshotWithOverhang ("filebox-recent-" + caseName (c));
    // Closes the menu before the boxes it belongs to lose their look and are destroyed.
    player.pressKey (juce::KeyPress::escapeKey);

    for (auto* box : { &empty, &chosen })
        box->setLookAndFeel (nullptr);
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, FileBoxScreens, everyScreenCase(), screenCaseTestName);
