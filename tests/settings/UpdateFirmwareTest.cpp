// The firmware page of the settings window in a real window, as the player uses it: where its file
// box starts, which choices show the update button, the "Wrong file path" notices, the two
// confirmations before the chosen file becomes the pending firmware, its layout and how it looks.
#include "settings/UpdateFirmware.h"

#include "controls/Translation.h"
#include "foundation/ConstVar.h"
#include "foundation/Resources.h"
#include "model/PresetManager.h"
#include "settings/SettingView.h"
#include "settings/UpdateConfirmation.h"
#include "support/ApplicationLook.h"
#include "support/InputDriver.h"
#include "support/RecordingModalSeam.h"
#include "support/ScreenCase.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
constexpr const char* firmwareKey = UpdateFirmwareContent::firmwareFolderKey;
constexpr const char* browseKey = CustomFilenameComponent::browseFolderKey;

// No value removes the key, while an empty string is stored as such; the page's start is tested
// with both.
void store (const char* key, const std::optional<juce::String>& value)
{
    auto settings = openSettings();
    auto& values = *settings->getUserSettings();
    if (value.has_value())
        values.setValue (key, *value);
    else
        values.removeValue (key);
    values.saveIfNeeded();
}

// The default "<absent>" tells a key that isn't there from one that holds an empty text.
juce::String stored (const char* key)
{
    auto settings = openSettings();
    return settings->getUserSettings()->getValue (key, "<absent>");
}

juce::String documents()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
}

// Finds the button by its type among the direct children and takes the first one. The result is
// null if there is none, so callers check it before clicking.
juce::Button* browseButtonOf (juce::FilenameComponent& box)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            return button;
    return nullptr;
}

/** The settings window's content area holding the page where the window puts it: at x = int(8 s),
    as wide as the area, clipped at its right edge. */
struct PageFrame : juce::Component
{
    explicit PageFrame (float scaleToUse)
        : scale (scaleToUse)
    {
        addAndMakeVisible (page);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (SettingView::backgroundColour)); }
    // The page is moved in but not made narrower: at 0.8 it starts at 6 and is 384 wide, so its
    // last 6 pixels fall outside the frame.
    void resized() override { page.setBounds ((int) (8.0f * scale), 0, getWidth(), getHeight()); }

    const float scale;
    UpdateFirmware page;
};

/** The page in a window of the settings window's size (480 x 450 at scale 1), the boxes answered by
    the test, a scratch folder of files to choose and the settings keys cleared around it. */
class FirmwarePageWorld
{
public:
    // The keys and the pending firmware are cleared before the test as well as after it, because a
    // run that was broken off may have left them set.
    explicit FirmwarePageWorld (float scale, UiLanguage language = UiLanguage::english)
        : look (language)
        , host (scale)
    {
        store (firmwareKey, std::nullopt);
        store (browseKey, std::nullopt);
        PresetManager::getInstance()->clearPendingFirmware();
    }

    // The page goes first, so that it is no longer there to use the settings or the folder while
    // they are being cleared.
    ~FirmwarePageWorld()
    {
        frame.reset();
        store (firmwareKey, std::nullopt);
        store (browseKey, std::nullopt);
        PresetManager::getInstance()->clearPendingFirmware();
        folder.deleteRecursively();
    }

    /** The page built as the window builds it, shown in the window. */
    void open()
    {
        // The old page is destroyed before the new one is built. The assignment alone would do it
        // the other way round, and two pages would exist for a moment.
        frame.reset();
        frame = std::make_unique<PageFrame> (host.getScale());
        host.add (*frame, windowArea());
        // The lambda changes a counter of this object, which lives longer than the page because
        // frame is the last member declared.
        page().setFirmwareUpdateCallback ([this] { ++callbacks; });
        player.settle();
    }

    /** The window without the page, as when it closes. */
    void close() { frame.reset(); }

    juce::Rectangle<int> windowArea() const
    {
        const auto s = host.getScale();
        return { 0, 0, (int) (480.0f * s), (int) (450.0f * s) };
    }

    UpdateFirmware& page() { return frame->page; }
    UpdateFirmwareContent& content() { return page().getContent(); }

    /** A file of the scratch folder (its folders made), with some text in it. */
    juce::File file (const juce::String& relativePath)
    {
        // An existing file of that name gets its contents replaced, so the same path can be asked
        // for repeatedly.
        auto made = folder.getChildFile (relativePath);
        EXPECT_TRUE (made.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (made.replaceWithText ("FRMW"));
        return made;
    }

    juce::File subFolder (const juce::String& relativePath)
    {
        auto made = folder.getChildFile (relativePath);
        EXPECT_TRUE (made.createDirectory().wasOk());
        return made;
    }

    /** The player's way: click into the path, select it all, type, Return. */
    void typeText (const juce::String& text)
    {
        // The box's editable path is its first child; the check stops the test here if that order
        // changes.
        auto* combo = content().getFileBox().getChildComponent (0);
        ASSERT_NE (combo, nullptr);
        player.click (*combo);
        // Selecting everything makes the typed text replace the old path instead of being inserted
        // into it.
        player.pressKey ('a', juce::ModifierKeys::ctrlModifier);
        // Typing an empty text would leave the selected path standing, so it is deleted with a key
        // press.
        if (text.isEmpty())
            player.pressKey (juce::KeyPress::backspaceKey);
        else
            player.type (text);
        player.pressKey (juce::KeyPress::returnKey);
        // The box reports its change by way of the message loop, so callers may check the outcome
        // only after this.
        player.settle();
    }

    void choose (const juce::File& chosen) { typeText (chosen.getFullPathName()); }

    void pressUpdate()
    {
        // The click goes to a place in the window, so the button has to be really on show there to
        // receive it.
        ASSERT_TRUE (content().getUpdateButton().isShowing());
        player.click (content().getUpdateButton());
    }

    // Asks for the button's own visibility flag, which is what the page switches; pressUpdate()
    // also needs its parents to be visible.
    bool buttonShown() { return content().getUpdateButton().isVisible(); }

    // The language is installed first and removed last, so the window and the page live entirely
    // within it.
    ScopedApplicationLook look;
    TestHostWindow host;
    RecordingModalSeam boxes;
    InputDriver player;
    juce::File folder = TestPaths::makeScratchFolder ("firmware-page");
    int callbacks = 0;

private:
    std::unique_ptr<PageFrame> frame;
};

class FirmwarePage : public ::testing::Test, public FirmwarePageWorld
{
public:
    FirmwarePage()
        : FirmwarePageWorld (1.0f)
    {
    }
    // The window is checked here and not in the constructor, because a fatal assertion can't be
    // used in a constructor.
    void SetUp() override { ASSERT_TRUE (host.isReady()); }

    // The number is the total since the test began, not the count of new notices; the details
    // checked are those of the latest.
    void expectToldWrongPath (size_t notices)
    {
        // This must be fatal: with no notices, back() on the empty list would be undefined.
        ASSERT_EQ (boxes.notices.size(), notices);
        const auto& told = boxes.notices.back();
        EXPECT_EQ (told.message, TRANS ("Wrong file path"));
        EXPECT_EQ (told.icon, juce::MessageBoxIconType::NoIcon);
        EXPECT_TRUE (told.title.isEmpty());
        EXPECT_EQ (told.button, TRANS ("OK"));
        EXPECT_EQ (told.parent, &content());
    }
};

TEST (FirmwareFileName, TheExtensionIsThatOfTheFileItselfInSmallLetters)
{
    // Only the part after the last dot of the last path segment counts. A backslash is an ordinary
    // character here, so "fw.bin\notes" is a single file name whose extension is not "bin", while
    // "back\slash.bin" does end in it. A dot in a folder's name has no effect on the file's.
    const struct
    {
        const char* path;
        bool firmware;
    } cases[] = {
        { "/home/player/fw.bin", true },
        { "/home/player/v1.2/fw.bin", true },
        { "/home/player/.bin", true },
        { "/home/player/back\\slash.bin", true },
        { "/home/player/fw.BIN", false },
        { "/home/player/fw.Bin", false },
        { "/home/player/fw.bin.txt", false },
        { "/home/player/fw.bin.d/firmware", false },
        { "/home/player/v1.bin/firmware", false },
        { "/home/player/fw", false },
        { "/home/player/fw.", false },
        { "/home/player/fw.bin\\notes", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UpdateFirmwareContent::hasFirmwareExtension (juce::File (c.path)), c.firmware) << c.path;
}

TEST_F (FirmwarePage, StartsWhereTheLastChoiceWasOrInTheDocumentsFolder)
{
    const auto firmware = file ("fw.bin");
    const auto updates = subFolder ("updates");
    // The file is made and then deleted, which leaves its folder "old" in place. The start
    // expected for it is the documents folder all the same, not that surviving folder.
    auto deleted = file ("old/gone.bin");
    ASSERT_TRUE (deleted.deleteFile());

    const struct
    {
        const char* name;
        std::optional<juce::String> firmwareDir;
        juce::String start;
    } cases[] = {
        { "nothing stored", std::nullopt, documents() },
        { "an empty value", juce::String(), documents() },
        { "a firmware file", firmware.getFullPathName(), firmware.getFullPathName() },
        { "a folder", updates.getFullPathName(), updates.getFullPathName() },
        { "a file deleted since", deleted.getFullPathName(), documents() },
        { "the deleted file's folder, also deleted", folder.getChildFile ("old/none").getFullPathName(),
          documents() },
        { "a relative path that exists from the working folder", juce::String ("."), documents() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The stored value is read while the page is being built, so it must be in place before
        // open().
        store (firmwareKey, c.firmwareDir);
        // A different value is put under the browse key so that the check below can see the page
        // overwrite it with its own start.
        store (browseKey, "/somewhere/else");
        // The list is emptied for each case, so entry 0 below belongs to this page.
        boxes.fileChoices.clear();
        open();

        auto& box = content().getFileBox();
        EXPECT_EQ (box.getRecentlyUsedFilenames(), juce::StringArray { c.start });
        EXPECT_EQ (stored (browseKey), c.start);
        EXPECT_EQ (stored (firmwareKey), c.firmwareDir.value_or ("<absent>")) << "only read";
        EXPECT_FALSE (buttonShown());
        EXPECT_TRUE (boxes.notices.empty());

        // The browse box opens there, for firmware files.
        auto* browse = browseButtonOf (box);
        ASSERT_NE (browse, nullptr);
        player.click (*browse);
        ASSERT_EQ (boxes.fileChoices.size(), 1u);
        EXPECT_EQ (boxes.fileChoices[0].initialLocation.getFullPathName(), c.start);
        EXPECT_EQ (boxes.fileChoices[0].wildcard, "*.bin");
        // An empty answer ends the file choice as if cancelled, so none is left pending when the
        // page closes.
        boxes.answerFileChoice ({});
        close();
    }
}

TEST_F (FirmwarePage, TheButtonAppearsForAFirmwareFileOnlyAndThenStays)
{
    struct Choice
    {
        juce::File chosen;
        bool shownAfter;
    };
    const auto firmware = file ("fw.bin");
    const auto notes = file ("notes.txt");
    const auto updates = subFolder ("updates");
    // Each case begins with a new page and so with the button hidden. The last one shows that once
    // a firmware file has been chosen, later choices of other kinds don't hide it again.
    const struct
    {
        const char* name;
        std::vector<Choice> choices;
    } cases[] = {
        { "a firmware file", { { firmware, true } } },
        { "capitals", { { file ("FW.BIN"), false }, { file ("fw2.Bin"), false } } },
        { "a folder", { { updates, false } } },
        { "a folder named like a firmware file", { { subFolder ("updates.bin"), false } } },
        { "a file without extension in a dotted folder", { { file ("release.bin/firmware"), false } } },
        { "a firmware file in a dotted folder", { { file ("v1.2/fw.bin"), true } } },
        { "a text file, a folder and capitals after the firmware file",
          { { firmware, true }, { notes, true }, { updates, true }, { file ("FW3.BIN"), true } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        open();
        for (const auto& choice : c.choices)
        {
            SCOPED_TRACE (choice.chosen.getFullPathName());
            choose (choice.chosen);
            EXPECT_EQ (buttonShown(), choice.shownAfter);
            // Any path that exists is remembered, including a text file or a folder; the extension
            // decides only about the button.
            EXPECT_EQ (stored (firmwareKey), choice.chosen.getFullPathName())
                << "the path itself, not its folder";
            EXPECT_EQ (content().getFileBox().getRecentlyUsedFilenames(),
                       juce::StringArray { choice.chosen.getFullPathName() });
        }
        EXPECT_TRUE (boxes.notices.empty());
        // Choosing a file leaves no firmware pending; that takes the update button and both
        // confirmations.
        EXPECT_FALSE (PresetManager::getInstance()->firmwareFileChosen);
        close();
    }
}

TEST_F (FirmwarePage, AWrongPathIsToldWhenChosenOrPressedAndStoresNothing)
{
    const auto firmware = file ("fw.bin");
    const auto missing = folder.getChildFile ("missing.bin");

    SCOPED_TRACE ("choosing a missing file");
    open();
    // The constructor cleared the key and opening the page only reads it, so this is "<absent>",
    // and it has to remain so after the wrong choice.
    const auto start = stored (firmwareKey);
    choose (missing);
    expectToldWrongPath (1);
    EXPECT_EQ (stored (firmwareKey), start);
    EXPECT_FALSE (buttonShown());

    SCOPED_TRACE ("choosing an emptied path");
    choose (firmware);
    ASSERT_TRUE (buttonShown());
    // An empty path resolved against the working folder would name that folder, which exists. The
    // page therefore has to treat the empty text as wrong on its own account.
    typeText ({});
    expectToldWrongPath (2);
    EXPECT_EQ (stored (firmwareKey), firmware.getFullPathName()) << "the working folder is not taken for it";
    EXPECT_TRUE (content().getFileBox().getCurrentFileText().isEmpty());
    // The button stays from the valid choice before, which is what makes the next step possible:
    // pressing it with no path in the box.
    EXPECT_TRUE (buttonShown());

    SCOPED_TRACE ("pressing with the path empty");
    pressUpdate();
    expectToldWrongPath (3);
    EXPECT_TRUE (boxes.questions.empty());

    SCOPED_TRACE ("pressing after the chosen file was deleted");
    // The two answers are planned but must not be used up here, as the notice comes in place of
    // the questions. They serve the last step, where both questions are asked.
    boxes.planQuestionAnswers ({ true, true });
    choose (firmware);
    // The path was good when chosen, so the notice that follows shows that the file is looked for
    // again at the press.
    ASSERT_TRUE (firmware.deleteFile());
    pressUpdate();
    expectToldWrongPath (4);
    EXPECT_TRUE (boxes.questions.empty());
    EXPECT_FALSE (PresetManager::getInstance()->firmwareFileChosen);
    EXPECT_EQ (callbacks, 0);

    SCOPED_TRACE ("the same file chosen again once it is back");
    ASSERT_TRUE (firmware.replaceWithText ("FRMW"));
    // The box still holds the path of the firmware file, and entering the same path again would be
    // no change. Going through another path makes the next choice count as a new one.
    choose (missing);
    choose (firmware);
    pressUpdate();
    EXPECT_EQ (boxes.questions.size(), 2u);
    EXPECT_EQ (PresetManager::getInstance()->firmwareFilePath, firmware.getFullPathName());
    EXPECT_EQ (callbacks, 1);
}

TEST_F (FirmwarePage, BothConfirmationsRecordTheFileAndCallBackOnceAndCancelChangesNothing)
{
    const auto firmware = file ("fw.bin");
    const auto notes = file ("notes.txt");
    const auto earlier = file ("earlier.bin");
    const struct
    {
        const char* name;
        std::vector<bool> answers;
        bool withCallback;
        bool textFileLast;
        bool recorded;
    } cases[] = {
        { "both confirmed", { true, true }, true, false, true },
        { "the first cancelled", { false }, true, false, false },
        { "the second cancelled", { true, false }, true, false, false },
        { "both confirmed without a callback", { true, true }, false, false, true },
        { "a text file chosen after the firmware file", { true, true }, true, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // What an earlier opening of the window left pending stays unless both are confirmed.
        PresetManager::getInstance()->setPendingFirmware (earlier);
        boxes.questions.clear();
        callbacks = 0;
        open();
        // open() installs the counting callback, so it has to be taken away afterwards; the page
        // must then record the file without calling anything.
        if (! c.withCallback)
            page().setFirmwareUpdateCallback (nullptr);
        choose (firmware);
        // The file recorded is the one in the box at the moment of the press. The button remains
        // from the firmware file, so in the last case it is the text file that becomes pending.
        const auto pressed = c.textFileLast ? notes : firmware;
        if (c.textFileLast)
            choose (notes);

        pressUpdate();
        for (size_t i = 0; i < c.answers.size(); ++i)
        {
            ASSERT_EQ (boxes.questions.size(), i + 1);
            // The questions count down: the first one asked is number 2, the second number 1.
            const auto expected = UpdateConfirmation::question (2 - (int) i);
            const auto& asked = boxes.questions[i];
            EXPECT_EQ (asked.title, expected.title);
            EXPECT_EQ (asked.message, expected.message);
            EXPECT_EQ (asked.firstButton, TRANS ("Continue"));
            EXPECT_EQ (asked.secondButton, TRANS ("Cancel"));
            EXPECT_EQ (asked.parent, &content());
            // Checked before each answer, so a first "Continue" alone is shown to leave the
            // earlier file in place.
            EXPECT_EQ (PresetManager::getInstance()->firmwareFilePath, earlier.getFullPathName())
                << "nothing is recorded before the answer";
            boxes.answerQuestion (c.answers[i]);
            player.settle();
        }
        // After a cancelled first question the count stays at one: the second is not asked.
        EXPECT_EQ (boxes.questions.size(), c.answers.size());
        EXPECT_FALSE (boxes.hasPendingQuestion());

        const auto& manager = *PresetManager::getInstance();
        // True in every case, since the earlier file was already pending; the path on the next
        // line tells the cases apart.
        EXPECT_TRUE (manager.firmwareFileChosen);
        EXPECT_EQ (manager.firmwareFilePath, (c.recorded ? pressed : earlier).getFullPathName());
        // The conditional applies to both conditions together, so 1 is expected only when the file
        // was recorded and a callback was set.
        EXPECT_EQ (callbacks, c.recorded && c.withCallback ? 1 : 0);
        EXPECT_TRUE (boxes.notices.empty());
        close();
    }
}

TEST_F (FirmwarePage, AnAnswerAfterThePageHasGoneDoesNothing)
{
    open();
    choose (file ("fw.bin"));
    pressUpdate();
    // The first confirmation brings up the second question, which is left open while the page is
    // destroyed.
    boxes.answerQuestion (true);
    ASSERT_TRUE (boxes.hasPendingQuestion());
    close();
    // The answer arrives with its page gone. It must neither touch the destroyed page nor record
    // the file, and no third question may follow.
    boxes.answerQuestion (true);
    player.settle();
    EXPECT_EQ (boxes.questions.size(), 2u);
    EXPECT_FALSE (PresetManager::getInstance()->firmwareFileChosen);
    EXPECT_EQ (callbacks, 0);
}

TEST_F (FirmwarePage, AStoredScaleBelowAThirdLaysOutAsScaleOne)
{
    // The low scale is in force only while open() builds and lays out the page. It is put back
    // before the checks, so a failing one can't leave it to later tests.
    ConstVar::getInstance()->setUiScale (0.2f);
    open();
    ConstVar::getInstance()->setUiScale (1.0f);
    EXPECT_EQ (content().getBounds(), juce::Rectangle<int> (0, 0, 462, 430));
    EXPECT_EQ (content().getFileBox().getBounds(), juce::Rectangle<int> (31, 57, 380, 30));
    EXPECT_EQ (content().getUpdateButton().getBounds(), juce::Rectangle<int> (365, 93, 47, 22));
}

// Each rectangle is relative to its own parent: the page to the frame, the content to the
// viewport, and the box and the button to the content.
struct LayoutCase
{
    float scale;
    juce::Rectangle<int> page, content, fileBox, button;
};

class FirmwarePageLayout : public ::testing::TestWithParam<LayoutCase>, public FirmwarePageWorld
{
public:
    // The framework sets the parameter before it constructs the test, so GetParam() can already be
    // used here.
    FirmwarePageLayout()
        : FirmwarePageWorld (GetParam().scale)
    {
    }
};

TEST_P (FirmwarePageLayout, TheBoxAndTheButtonStandWhereThePictureLeavesThemRoom)
{
    ASSERT_TRUE (host.isReady());
    open();
    const auto& c = GetParam();
    EXPECT_EQ (page().getBounds(), c.page);
    EXPECT_EQ (page().getViewport().getBounds(), page().getLocalBounds());
    EXPECT_EQ (page().getViewport().getScrollBarThickness(), 8);
    EXPECT_EQ (content().getBounds(), c.content);
    EXPECT_EQ (content().getFileBox().getBounds(), c.fileBox);
    EXPECT_EQ (content().getUpdateButton().getBounds(), c.button);
    EXPECT_FALSE (page().getViewport().getVerticalScrollBar().isVisible()) << "the content fits the window";

    // Once shown, the button keeps its place.
    choose (file ("fw.bin"));
    // Showing the button must not depend on a new layout: its bounds were set while it was still
    // hidden.
    EXPECT_TRUE (content().getUpdateButton().isShowing());
    EXPECT_EQ (content().getUpdateButton().getBounds(), c.button);
}

// The content is 18 pixels narrower than the page at both scales (480 - 18 = 462, 384 - 18 = 366),
// while its height scales (430 * 0.8 = 344). So the box's x is not simply 31 * 0.8; it fits the
// centred place less a scaled 10: (462 - 380) / 2 - 10 = 31 and (366 - 304) / 2 - 8 = 23. The
// names must be unique and without dots, so a further scale needs a name of its own in the lambda.
INSTANTIATE_TEST_SUITE_P (
    Scales, FirmwarePageLayout,
    ::testing::Values (
        LayoutCase { 1.0f, { 8, 0, 480, 450 }, { 0, 0, 462, 430 }, { 31, 57, 380, 30 }, { 365, 93, 47, 22 } },
        LayoutCase {
            0.8f, { 6, 0, 384, 360 }, { 0, 0, 366, 344 }, { 23, 45, 304, 24 }, { 288, 74, 37, 17 } }),
    [] (const auto& info) { return info.param.scale < 1.0f ? "Scale08" : "Scale10"; });

class FirmwarePageScreens : public ::testing::TestWithParam<ScreenCase>, public FirmwarePageWorld
{
public:
    FirmwarePageScreens()
        : FirmwarePageWorld (GetParam().scale, GetParam().language)
    {
    }

    /** The window's area as the player sees it, to build/test-output/settings-<page>-<en|cn>-<scale>.png. */
    juce::File shoot (const juce::String& pageName)
    {
        // Pending messages are handled first, so the snapshot shows the page in its final state.
        player.settle();
        const auto& c = GetParam();
        auto file = TestPaths::testOutputFolder().getChildFile (
            "settings-" + pageName + "-" + (c.language == UiLanguage::chinese ? "cn" : "en") + "-" +
            juce::String (c.scale, 1) + ".png");
        // The stream would otherwise write after the end of a picture left from an earlier run.
        file.deleteFile();
        // The snapshot is cut to the settings window's area, which drops whatever else the host
        // window shows and the part of the page beyond the right edge.
        const auto picture = host.snapshot().getClippedImage (windowArea());
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
        return file;
    }
};

TEST_P (FirmwarePageScreens, ThePageBeforeAndAfterAFirmwareFileIsChosen)
{
    ASSERT_TRUE (host.isReady());
    // A picture that can't be loaded comes back as an invalid image, not as an error, so this is
    // checked before the size. The file name goes through the translation, and so the language
    // under test picks the picture.
    const auto background = juce::ImageCache::getFromFile (
        juce::File (getResourcePath() + "Background/" + Translation::fileName ("update_firmware.png")));
    ASSERT_TRUE (background.isValid());
    EXPECT_EQ (background.getBounds(), juce::Rectangle<int> (0, 0, 808, 861));
    EXPECT_EQ (Translation::fileName ("update_firmware.png"),
               GetParam().language == UiLanguage::chinese ? "update_firmware_cn.png" : "update_firmware.png");

    open();
    EXPECT_TRUE (shoot ("firmware").existsAsFile());

    choose (file ("fw.bin"));
    ASSERT_TRUE (buttonShown());
    EXPECT_TRUE (shoot ("firmware-chosen").existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, FirmwarePageScreens, everyScreenCase(), screenCaseTestName);
} // namespace
