// The drum panel in a real window at its place in the main screen's header, against the emulated
// device through the real link: what the player's clicks and drags send, and what the device's own
// drum changes do to the panel (and never send back).
#include "views/DrumView.h"
#include "foundation/ResLoader.h"
#include "foundation/SharedKeys.h"
#include "support/ApplicationLook.h"
#include "support/ExpectedFrames.h"
#include "support/InputDriver.h"
#include "support/MessageLoop.h"
#include "support/RecordingModalSeam.h"
#include "support/ScreenCase.h"
#include "support/TestHostWindow.h"
#include "support/TransferFixture.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** The frame the panel sends for a value: a write of the command with the value's two bytes, least
    significant first, each as its nibble pair. */
Bytes drumFrame (juce::uint32 command, int value)
{
    // 99 is 0x63, so low is 0x63 and high is 0, and the payload nibbles are 6, 3, 0, 0. 250 is
    // 0xFA and gives F, A, 0, 0.
    const int low = value & 0xFF, high = (value >> 8) & 0xFF;
    return ExpectedFrames::frame (ExpectedFrames::writeKind, command,
                                  { low >> 4, low & 0xF, high >> 4, high & 0xF });
}

// Where the tests place the panel, scaled by s. Each number is scaled and cut to a whole pixel by
// itself, so at 0.8 the place is 188, 10, 384, 27 (13 gives 10.4 and 34 gives 27.2).
juce::Rectangle<int> headerPlace (float s)
{
    const auto at = [s] (int pixels) { return (int) ((float) pixels * s); };
    return { at (235), at (13), at (480), at (34) };
}

// Compares by pixel, not by handle, so two separately loaded copies of one picture count as equal.
// An invalid image equals nothing, not even another invalid one, so a picture that failed to load
// fails the check instead of passing it.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return false;
    return true;
}

// Fixture for all the drum tests. A test sets the device's drum first, then builds the panel, acts
// through the player or the device, and reads the outcome with sent() and modelValue(). The
// application look, if any, is in force before the window and the panel are made.
class DrumPanel : public TransferFixture
{
protected:
    void SetUp() override
    {
        // The base fixture brings up the device, the link and the model, so it comes before
        // everything that uses them.
        TransferFixture::SetUp();
        if (language().has_value())
            look = std::make_unique<ScopedApplicationLook> (*language());
        host = std::make_unique<TestHostWindow> (scale());
        // A failed assertion here leaves SetUp at once, skips the test body and still runs
        // TearDown, with player null.
        ASSERT_TRUE (host->isReady());
        player = std::make_unique<InputDriver>();
    }

    void TearDown() override
    {
        // An open menu would outlive the test, so it is dismissed first and the message loop gets
        // a turn to finish that while the panel and the window still exist.
        juce::PopupMenu::dismissAllActiveMenus();
        if (player != nullptr)
            player->settle();
        // The panel goes before the window it was added to, and the look after both, so nothing is
        // left that could still draw with it.
        view.reset();
        player.reset();
        boxes.reset();
        host.reset();
        look.reset();
        TransferFixture::TearDown();
    }

    // The parameterised suites override these two. SetUp calls them, not a constructor, so the
    // overrides are reached and GetParam() is ready by then. Without a language no look is
    // installed.
    virtual float scale() const { return 1.0f; }
    virtual std::optional<UiLanguage> language() const { return std::nullopt; }

    /** The device's drum as it reports it (the editor's model follows through the link). */
    void deviceDrum (int state, int pattern, int volume, int bpm)
    {
        // All four values are set before the single exchange, so the model has caught up with the
        // whole drum when this returns. Called before buildPanel(), it decides what the panel
        // finds when it is created.
        whole().setDrumState (state);
        whole().setDrumPattern (pattern);
        whole().setDrumVolume (volume);
        whole().setDrumBpm (bpm);
        exchange();
    }

    void buildPanel()
    {
        // The panel is created and placed, the queues run dry, and whatever was sent up to then is
        // thrown away. A later sent() therefore holds only frames caused by the test's own action.
        view = std::make_unique<DrumView>();
        host->add (*view, headerPlace (scale()));
        exchange();
        takeSent();
    }

    int modelValue (const juce::String& key) { return model().drum.getIntValue (key); }

    /** What the device received since the last look, after the link and the loop have run. */
    std::vector<Bytes> sent()
    {
        // The exchange has to come first: clicks and slider moves may be answered on a later turn
        // of the message loop. Taking the frames also empties the record, so each call reports
        // only what is new.
        exchange();
        return takeSent();
    }

    // Checks the picture the play button really holds, independently of the view's own
    // showsStopImage().
    bool showsImage (const char* fileName)
    {
        return sameImage (view->getPlayButton().getNormalImage(),
                          ResLoader::getInstance()->getImage (fileName));
    }

    /** A drag of a slider's thumb far past one end of its track. */
    void dragToEnd (juce::Slider& slider, bool right)
    {
        // The drag starts on the thumb, wherever the current value puts it. The sliders are at
        // most 100 pixels wide, so 400 pixels passes the end of the track from any starting value
        // and the slider stops at its limit.
        const auto thumbX = (float) slider.getPositionOfValue (slider.getValue());
        const auto y = (float) slider.getHeight() * 0.5f;
        player->drag (slider, { thumbX, y }, { right ? thumbX + 400.0f : thumbX - 400.0f, y });
    }

    std::unique_ptr<ScopedApplicationLook> look;
    std::unique_ptr<TestHostWindow> host;
    // Set only by tests that plan or inspect the pattern menu. While it is null, a click on the
    // pattern button opens the desktop's real menu.
    std::unique_ptr<RecordingModalSeam> boxes;
    std::unique_ptr<InputDriver> player;
    std::unique_ptr<DrumView> view;
};

// The command codes, cast to the type drumFrame() takes.
constexpr auto stateCode = (juce::uint32) CMD_DRUM_STATE;
constexpr auto patternCode = (juce::uint32) CMD_DRUM_PATTERN;
constexpr auto volumeCode = (juce::uint32) CMD_DRUM_VOLUME;
constexpr auto bpmCode = (juce::uint32) CMD_DRUM_BPM;
} // namespace

TEST_F (DrumPanel, EachControlSendsItsFrameAndStoresTheValue)
{
    // One action on a fresh panel: the device's drum before it, the action, and what must hold
    // afterwards. An empty frames list means that nothing may be sent.
    struct Case
    {
        const char* what;
        int state, pattern, volume, bpm; // the device's drum before
        int menuChoice;                  // the pattern menu's answer, when the action opens it
        std::function<void()> act;
        std::vector<Bytes> frames;
        juce::String key;
        int stored;
        const char* image;       // the play button's picture afterwards
        const char* patternText; // the pattern button's text afterwards
        // Set for slider drags, where the number of frames depends on the values passed on the
        // way, so only the last one is compared.
        bool dragged = false;
    };
    // These lambdas look up the view when they are called, not now: at this point no panel exists,
    // and each case gets a new one.
    const auto clickPlay = [this] { player->click (view->getPlayButton()); };
    const auto clickPattern = [this] { player->click (view->getPatternButton()); };
    // Menu answers are one more than the pattern number, since 0 means that no item was chosen.
    // Answer 100 therefore selects pattern 99, and answer 6 selects pattern 5, which the device
    // already has, so that case expects no frame.
    const Case cases[] = {
        { "play while stopped",
          0,
          5,
          60,
          120,
          0,
          clickPlay,
          { drumFrame (stateCode, 1) },
          SharedKeys::drumState,
          1,
          "home_btn_drum_stop.png",
          "E-Pop" },
        { "stop while playing",
          1,
          5,
          60,
          120,
          0,
          clickPlay,
          { drumFrame (stateCode, 0) },
          SharedKeys::drumState,
          0,
          "home_btn_drum_play.png",
          "E-Pop" },
        { "9/8, the last item",
          0,
          5,
          60,
          120,
          100,
          clickPattern,
          { drumFrame (patternCode, 99) },
          SharedKeys::drumPlayStyleEx,
          99,
          "home_btn_drum_play.png",
          "9/8" },
        { "the pattern already selected",
          0,
          5,
          60,
          120,
          6,
          clickPattern,
          {},
          SharedKeys::drumPlayStyleEx,
          5,
          "home_btn_drum_play.png",
          "E-Pop" },
        { "BPM dragged to the top",
          0,
          5,
          60,
          120,
          0,
          [this] { dragToEnd (view->getBpmSlider(), true); },
          { drumFrame (bpmCode, 250) },
          SharedKeys::drumBpm,
          250,
          "home_btn_drum_play.png",
          "E-Pop",
          true },
        { "VOL dragged to the bottom",
          1,
          5,
          60,
          120,
          0,
          [this] { dragToEnd (view->getVolumeSlider(), false); },
          { drumFrame (volumeCode, 0) },
          SharedKeys::drumVolume,
          0,
          "home_btn_drum_stop.png",
          "E-Pop",
          true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The previous case's panel is gone by now, so setting all four values here wipes out what
        // that case changed, and the new panel starts from this drum.
        deviceDrum (c.state, c.pattern, c.volume, c.bpm);
        boxes = std::make_unique<RecordingModalSeam>();
        boxes->planMenuChoices ({ c.menuChoice });
        buildPanel();
        // The case that picks the pattern already selected sends nothing, yet must still turn this
        // text back into "E-Pop".
        if (c.menuChoice != 0)
            view->getPatternButton().setButtonText ("stale"); // the choice must refresh it

        c.act();
        // In a drag case everything but the last frame is then cut away. The test for an empty
        // list protects the end() - 1 below, which needs at least one element.
        auto frames = sent();
        // A drag sends each value it passes; the last one is the one that counts.
        if (c.dragged && ! frames.empty())
            frames.erase (frames.begin(), frames.end() - 1);
        EXPECT_EQ (frames, c.frames);
        EXPECT_EQ (modelValue (c.key), c.stored);
        EXPECT_TRUE (showsImage (c.image));
        EXPECT_EQ (view->getPatternButton().getButtonText(), juce::String (c.patternText));

        // The device holds what the panel sent.
        const auto device = whole().snapshot();
        // All four values are compared in every case, not only the one acted on, so an action that
        // changed another value on one side only would show up here.
        EXPECT_EQ (device.drumState, modelValue (SharedKeys::drumState));
        EXPECT_EQ (device.globals.drumPattern, modelValue (SharedKeys::drumPlayStyleEx));
        EXPECT_EQ (device.globals.drumBpm, modelValue (SharedKeys::drumBpm));
        EXPECT_EQ (device.globals.drumVolume, modelValue (SharedKeys::drumVolume));

        // The panel is destroyed before the seam that answers its menus, and both before the next
        // case sets the device's drum.
        view.reset();
        boxes.reset();
    }
}

TEST_F (DrumPanel, ThePatternMenuListsEveryPatternAtTheMouse)
{
    // With the seam in place and no answer planned, the menu is recorded and stays unanswered
    // until the end of the test.
    boxes = std::make_unique<RecordingModalSeam>();
    deviceDrum (0, 5, 60, 120);
    buildPanel();
    player->click (view->getPatternButton());
    ASSERT_EQ (boxes->menus.size(), 1u);
    const auto& menu = boxes->menus.front();
    EXPECT_TRUE (menu.atMousePosition);
    ASSERT_EQ (menu.ids.size(), DrumView::patternCount);
    for (int i = 0; i < DrumView::patternCount; ++i)
    {
        // Item ids start at 1 because a popup menu reports 0 when it is dismissed; pattern i has
        // the id i + 1.
        EXPECT_EQ (menu.ids[i], i + 1);
        EXPECT_EQ (menu.texts[i], DrumView::patternName (i));
    }
    // The loop compares the menu with the view's own table, so a wrong table would pass it. These
    // literals pin some names, including the odd space in the first and the trailing one in the
    // second.
    EXPECT_EQ (menu.texts[0], "D& B");
    EXPECT_EQ (menu.texts[1], "Electro1 ");
    // Two patterns share one text, so a pattern must be identified by its id and not by its name.
    EXPECT_EQ (menu.texts[49], menu.texts[62]); // "Pop 1" twice
    EXPECT_EQ (menu.texts[99], "9/8");
    // Answers the recorded menu with 0, a dismissal, so it is not left open when the test ends.
    boxes->chooseMenuItem (0);
}

TEST_F (DrumPanel, DeviceReportsMoveTheControlsAndAreNeverSentBack)
{
    // One panel lives through all the cases below, unlike in the first test.
    deviceDrum (0, 5, 60, 120);
    buildPanel();

    struct Case
    {
        const char* what;
        std::function<void (DeviceBehaviour&)> report;
        // What the sliders show, which differs from the device's value when that lies outside
        // their range.
        int volumeShown, bpmShown;
        const char* patternShown;
        bool stopImage;
    };
    // The cases build on each other and their order matters: the volume of 42 set by the first is
    // still expected until volume 150 arrives, and the pattern stays "9/8" until pattern 120 falls
    // back to the first name.
    const Case cases[] = {
        { "volume 42", [] (DeviceBehaviour& d) { d.setDrumVolume (42); }, 42, 120, "E-Pop", false },
        { "tempo 180", [] (DeviceBehaviour& d) { d.setDrumBpm (180); }, 42, 180, "E-Pop", false },
        { "pattern 99", [] (DeviceBehaviour& d) { d.setDrumPattern (99); }, 42, 180, "9/8", false },
        { "playing", [] (DeviceBehaviour& d) { d.setDrumState (1); }, 42, 180, "9/8", true },
        // Outside the sliders' ranges: the slider clamps what it shows, the device keeps its value.
        { "tempo 300", [] (DeviceBehaviour& d) { d.setDrumBpm (300); }, 42, 250, "9/8", true },
        { "tempo 12", [] (DeviceBehaviour& d) { d.setDrumBpm (12); }, 42, 40, "9/8", true },
        { "volume 150", [] (DeviceBehaviour& d) { d.setDrumVolume (150); }, 99, 40, "9/8", true },
        { "pattern 120", [] (DeviceBehaviour& d) { d.setDrumPattern (120); }, 99, 40, "D& B", true },
        { "stopped", [] (DeviceBehaviour& d) { d.setDrumState (0); }, 99, 40, "D& B", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.report (whole());
        // Taken before the exchange, so it holds the device's values as they were before the panel
        // could react. With a tempo of 300 the slider shows 250, while the model and the device
        // must both still have 300 at the end.
        const auto reported = whole().snapshot();
        // A frame here would mean that moving a control for a report was taken for a move by the
        // player. The call also delivers the report, so it must come before the checks of the
        // controls.
        EXPECT_TRUE (sent().empty());
        EXPECT_EQ ((int) view->getVolumeSlider().getValue(), c.volumeShown);
        EXPECT_EQ ((int) view->getBpmSlider().getValue(), c.bpmShown);
        EXPECT_EQ (view->getPatternButton().getButtonText(), juce::String (c.patternShown));
        EXPECT_EQ (view->showsStopImage(), c.stopImage);
        EXPECT_TRUE (showsImage (c.stopImage ? "home_btn_drum_stop.png" : "home_btn_drum_play.png"));
        // The model holds the device's own figures, and the device keeps them.
        EXPECT_EQ (modelValue (SharedKeys::drumBpm), reported.globals.drumBpm);
        EXPECT_EQ (modelValue (SharedKeys::drumVolume), reported.globals.drumVolume);
        EXPECT_EQ (whole().snapshot().globals.drumBpm, reported.globals.drumBpm);
        EXPECT_EQ (whole().snapshot().globals.drumVolume, reported.globals.drumVolume);
    }

    // The player's own move from a clamped value is sent.
    player->drag (view->getVolumeSlider(), { (float) view->getVolumeSlider().getPositionOfValue (99), 7.0f },
                  { (float) view->getVolumeSlider().getPositionOfValue (80), 7.0f });
    const auto frames = sent();
    ASSERT_FALSE (frames.empty());
    // The expected value is read from the slider instead of being fixed at 80: the track is
    // shorter than 100 pixels but covers 100 values, so a drag need not end exactly on the value
    // aimed at.
    EXPECT_EQ (frames.back(), drumFrame (volumeCode, (int) view->getVolumeSlider().getValue()));
    // The device held 150 until now, and the player's move replaces it.
    EXPECT_EQ (whole().snapshot().globals.drumVolume, (int) view->getVolumeSlider().getValue());
}

TEST_F (DrumPanel, AReportThatOvertakesTheSlidersNotificationIsNotOverwritten)
{
    deviceDrum (0, 5, 60, 120);
    buildPanel();

    // The device reports 42; its report reaches the slider, whose notification waits in the queue,
    // while the device's next report (50) arrives and is written into the model.
    whole().setDrumVolume (42);
    device->pumpReplies();
    // Queued, not called directly, so that the second report arrives while sent() below runs the
    // message loop, in the middle of the handling of the first one.
    juce::MessageManager::callAsync (
        [this]
        {
            whole().setDrumVolume (50);
            device->pumpReplies();
        });
    // If the late notification for 42 were treated as a player's move, 42 would be sent here and
    // would overwrite the 50 on the device.
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ ((int) view->getVolumeSlider().getValue(), 50);
    EXPECT_EQ (whole().snapshot().globals.drumVolume, 50);
    EXPECT_EQ (modelValue (SharedKeys::drumVolume), 50);
}

TEST_F (DrumPanel, APatternOutsideTheListShowsTheFirstNameThenNothingAfterADismissedMenu)
{
    // Pattern 120 has no name in the list. The panel shows the first name instead, but the model
    // keeps 120.
    deviceDrum (0, 120, 60, 120);
    boxes = std::make_unique<RecordingModalSeam>();
    buildPanel();
    EXPECT_EQ (view->getPatternButton().getButtonText(), "D& B");

    // Posting the command reaches the view on a later turn, hence the exchange. It refreshes the
    // button as a report would, and the text is again the first name.
    view->postCommandMessage (DrumView::patternCommand);
    exchange();
    EXPECT_EQ (view->getPatternButton().getButtonText(), "D& B");

    // 0 is a dismissed menu. The button's text is then looked up again and comes out empty for
    // 120, unlike the first name shown before, and neither the model nor the device changes.
    boxes->planMenuChoices ({ 0 });
    player->click (view->getPatternButton());
    EXPECT_EQ (view->getPatternButton().getButtonText(), "");
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (modelValue (SharedKeys::drumPlayStyleEx), 120);

    // An answer the menu never offered changes nothing either.
    boxes->planMenuChoices ({ 150 });
    // By the usual rule answer 150 would mean pattern 149, which must be neither stored nor sent.
    player->click (view->getPatternButton());
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (modelValue (SharedKeys::drumPlayStyleEx), 120);
}

TEST_F (DrumPanel, APlayerStartsTheDrumPicksAPatternAndSetsTheTempo)
{
    deviceDrum (0, 5, 60, 120);
    buildPanel();
    EXPECT_FALSE (view->showsStopImage());

    player->click (view->getPlayButton());
    // Every sent() empties the record, so each step of this session is checked for exactly one
    // frame of its own.
    EXPECT_EQ (sent(), std::vector<Bytes> { drumFrame (stateCode, 1) });
    EXPECT_TRUE (view->showsStopImage());

    // The desktop's own menu, at the mouse.
    player->click (view->getPatternButton());
    // No seam is installed in this test, so a real menu window must be open.
    ASSERT_NE (player->openMenu(), nullptr);
    EXPECT_TRUE (player->menuItemTexts().contains ("Break"));
    ASSERT_TRUE (player->clickMenuItem ("Break"));
    EXPECT_EQ (sent(), std::vector<Bytes> { drumFrame (patternCode, 6) });
    EXPECT_EQ (view->getPatternButton().getButtonText(), "Break");

    // The tempo typed into its value box.
    auto& bpm = view->getBpmSlider();
    // The value box is a Label among the slider's children and its position is not relied on:
    // child 0 is tried first, and the loop looks further only while no Label has been found.
    auto* box = dynamic_cast<juce::Label*> (bpm.getChildComponent (0));
    for (int i = 0; box == nullptr && i < bpm.getNumChildComponents(); ++i)
        box = dynamic_cast<juce::Label*> (bpm.getChildComponent (i));
    ASSERT_NE (box, nullptr);
    player->click (*box);
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    // Selects the old tempo in the editor, so the typed 96 replaces it instead of being added to
    // it. Return then commits the text, and one frame is sent for the whole entry.
    player->pressKey (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    player->type ("96");
    player->pressKey (juce::KeyPress::returnKey);
    EXPECT_EQ (sent(), std::vector<Bytes> { drumFrame (bpmCode, 96) });

    // The volume was not touched and must still be 60 beside the three changed values.
    const auto device = whole().snapshot();
    EXPECT_EQ (device.drumState, 1);
    EXPECT_EQ (device.globals.drumPattern, 6);
    EXPECT_EQ (device.globals.drumBpm, 96);
    EXPECT_EQ (device.globals.drumVolume, 60);

    player->click (view->getPlayButton());
    EXPECT_EQ (sent(), std::vector<Bytes> { drumFrame (stateCode, 0) });
    EXPECT_EQ (whole().snapshot().drumState, 0);
    EXPECT_FALSE (view->showsStopImage());
}

namespace
{
// Combines the drum fixture with a scale as the parameter; SetUp sizes the window by it and
// buildPanel() the panel.
class DrumPanelAtScale : public DrumPanel, public ::testing::WithParamInterface<float>
{
protected:
    float scale() const override { return GetParam(); }
};
} // namespace

TEST_P (DrumPanelAtScale, ControlsSitWhereTheLayoutPutsThem)
{
    deviceDrum (1, 5, 60, 120);
    buildPanel();
    const float s = GetParam();
    // Rounds down number by number, as headerPlace() does. At 0.8 the play button is at x 355 and
    // 20 wide, so it ends at 375, whereas scaling its right edge of 470 would give 376.
    const auto at = [s] (int pixels) { return (int) ((float) pixels * s); };
    const auto box = [&] (int x, int y, int w, int h)
    { return juce::Rectangle<int> (at (x), at (y), at (w), at (h)); };
    // The panel's bounds are relative to the window's view, those of the controls to the panel.
    EXPECT_EQ (view->getBounds(), headerPlace (s));
    EXPECT_EQ (view->getVolumeSlider().getBounds(), box (105, 10, 100, 15));
    EXPECT_EQ (view->getBpmSlider().getBounds(), box (235, 10, 100, 15));
    EXPECT_EQ (view->getPatternButton().getBounds(), box (340, 5, 100, 26));
    EXPECT_EQ (view->getPlayButton().getBounds(), box (444, 5, 26, 26));
    for (auto* slider : { &view->getVolumeSlider(), &view->getBpmSlider() })
    {
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxRight);
        EXPECT_EQ (slider->getTextBoxWidth(), at (30));
        EXPECT_EQ (slider->getTextBoxHeight(), at (15));
        EXPECT_TRUE (slider->isTextBoxEditable());
    }
    // These limits are the same at each scale, and they are the ones that reported values are
    // clamped to in the test of device reports.
    EXPECT_EQ (view->getVolumeSlider().getRange(), juce::Range<double> (0.0, 99.0));
    EXPECT_EQ (view->getBpmSlider().getRange(), juce::Range<double> (40.0, 250.0));
}

INSTANTIATE_TEST_SUITE_P (Scales, DrumPanelAtScale, ::testing::Values (1.0f, 0.8f));

namespace
{
class DrumPanelScreenshot : public DrumPanel, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    float scale() const override { return GetParam().scale; }
    std::optional<UiLanguage> language() const override { return GetParam().language; }
};
} // namespace

TEST_P (DrumPanelScreenshot, PlayingAndStopped)
{
    // The drum starts stopped, so the first picture shows the play image and the click below leads
    // to the second one.
    deviceDrum (0, 44, 72, 128);
    buildPanel();
    // The case's name is part of the file name, so the pictures of different languages and scales
    // do not replace each other.
    const auto stem = "drum-panel-" + caseName (GetParam());
    // Only the existence of the file is checked; what the picture looks like is left to whoever
    // opens it.
    EXPECT_TRUE (host->screenshot (stem + "-stopped").existsAsFile());
    player->click (view->getPlayButton());
    EXPECT_TRUE (view->showsStopImage());
    EXPECT_TRUE (host->screenshot (stem + "-playing").existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, DrumPanelScreenshot, everyScreenCase(), screenCaseTestName);
