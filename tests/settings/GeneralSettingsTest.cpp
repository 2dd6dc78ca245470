// The general settings page in a real window of the settings window's size, against the emulated
// device through the real link: what the player's edits store and send, what the device's own
// changes do to the page (and never send back), the layout at each scale and the page's pictures.
#include "settings/GeneralSettings.h"

#include "controls/DVSwitch.h"
#include "controls/Translation.h"
#include "foundation/ConstVar.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "settings/GeneralSettingContent.h"
#include "support/ApplicationLook.h"
#include "support/ExpectedFrames.h"
#include "support/InputDriver.h"
#include "support/Pixels.h"
#include "support/ScreenCase.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"
#include "support/TransferFixture.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// These codes are unsigned because they go into expected frames; setGlobalValue takes an int, so
// the tests cast them there. The two codes declared as int below are only reported by the device
// and appear in no expected frame.
constexpr juce::uint32 inputCode = 0x20004, recLevelCode = 0x20005, monitorCode = 0x20006;
constexpr juce::uint32 audioLeftCode = 0x20007, audioRightCode = 0x20008, tapTempoCode = 0x20009;
constexpr juce::uint32 noCabLeftCode = 0x2000A, noCabRightCode = 0x2000B;
constexpr int workModeCode = 0x20001, volumeCode = 0x20003;

/** A write of the command with two data bytes, each as its nibble pair. */
Bytes writeFrame (juce::uint32 command, int first, int second)
{
    // The high nibbles are not masked, so both arguments must already lie in 0 to 255; valueFrame
    // masks its bytes for this reason.
    return ExpectedFrames::frame (ExpectedFrames::writeKind, command,
                                  { first >> 4, first & 0xF, second >> 4, second & 0xF });
}

/** A global value as the device takes it: 16 bits, two's complement, least significant first. */
Bytes valueFrame (juce::uint32 command, int value)
{
    // -12 gives the bytes 0xF4 and 0xFF, so the nibbles F 4 F F; 20 gives 0x14 and 0x00, so 1 4 0
    // 0.
    return writeFrame (command, value & 0xFF, (value >> 8) & 0xFF);
}

// One command serves every module: the first byte picks the module and the second carries its
// setting. Module 6 switched on is the nibbles 0 6 0 1.
Bytes tapTempoFrame (int moduleByte, int setting)
{
    return writeFrame (tapTempoCode, moduleByte, setting);
}

/** The settings window's content at its size, holding the page where the window puts it. */
class SettingsFrame : public juce::Component
{
public:
    explicit SettingsFrame (float s)
        : scale (s)
    {
        // setSize calls resized(), which reads scale and lays out the page, so both members must
        // exist by then. At 0.8 the frame is 384 by 360 and the page starts at x = 6, as 6.4 is
        // truncated.
        addAndMakeVisible (page);
        setSize ((int) (480.0f * s), (int) (450.0f * s));
    }

    // The fill is far darker than the brightness the screenshot test looks for, so an area the
    // page leaves uncovered cannot pass as a caption.
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff181817)); }
    // The page keeps the frame's full width although it starts further right, so its right edge is
    // cut off by the frame.
    void resized() override { page.setBounds ((int) (8.0f * scale), 0, getWidth(), getHeight()); }

    float scale;
    GeneralSettings page;
};

/** The settings a device holds before the page opens; every level inside its slider's range. */
struct DeviceSettings
{
    // A level outside its slider's range would be clamped and sent as soon as the page opens,
    // which would break every test that first expects no traffic.
    int input = 3, recLevel = -5, monitor = 2;
    // Left and right differ here and in the pair below, so a page that mixed up the two sides
    // would fail.
    int audioLeft = 0, audioRight = 1;
    int noCabLeft = 0, noCabRight = 1;
    // 2 is neither on nor off: it shows that a box is ticked for the value 1 and not for just any
    // nonzero value.
    int fx1 = 1, fx2 = 0, mod = 0, dly = 2;
};

// Puts the page in a window between an emulated device and the editor's model. A test normally
// calls deviceHolds, then buildPage, then checks that sent() is empty, and only then acts.
// Comparing page with model and model with device after each step ties all three together.
class GeneralPage : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        // The look is installed before the window and the page exist, so that they are built under
        // it. Tests that name no language run without one.
        if (language().has_value())
            look = std::make_unique<ScopedApplicationLook> (*language());
        host = std::make_unique<TestHostWindow> (scale());
        // A failure here ends SetUp and skips the test body, but TearDown still runs, which is why
        // it checks player for null.
        ASSERT_TRUE (host->isReady());
        player = std::make_unique<InputDriver>();
    }

    void TearDown() override
    {
        // A menu choice that failed can leave its menu open; it is closed and the loop settled
        // while the combo box it belongs to still exists.
        juce::PopupMenu::dismissAllActiveMenus();
        if (player != nullptr)
            player->settle();
        // The page goes first, while the window it was added to, the look it draws with and the
        // base fixture's link are still there.
        frame.reset();
        player.reset();
        host.reset();
        look.reset();
        TransferFixture::TearDown();
    }

    // SetUp calls these two rather than a constructor, so the overrides in the picture tests take
    // effect.
    virtual float scale() const { return 1.0f; }
    virtual std::optional<UiLanguage> language() const { return std::nullopt; }

    /** The device reports each of its settings; the editor's model follows through the link. */
    void deviceHolds (const DeviceSettings& d)
    {
        // The values are set on the emulated device, not in the model, so the model's copy has
        // come through the link like a real report.
        whole().setGlobalValue ((int) inputCode, d.input);
        whole().setGlobalValue ((int) recLevelCode, d.recLevel);
        whole().setGlobalValue ((int) monitorCode, d.monitor);
        whole().setGlobalValue ((int) audioLeftCode, d.audioLeft);
        whole().setGlobalValue ((int) audioRightCode, d.audioRight);
        whole().setGlobalValue ((int) noCabLeftCode, d.noCabLeft);
        whole().setGlobalValue ((int) noCabRightCode, d.noCabRight);
        // The first argument is the device's module number, not the index of the box on the page:
        // boxes 0 to 3 stand for modules 0, 1, 6 and 7.
        whole().setTapTempo (0, d.fx1);
        whole().setTapTempo (1, d.fx2);
        whole().setTapTempo (6, d.mod);
        whole().setTapTempo (7, d.dly);
        // Delivers the reports to the model, then discards what the device has received so far, so
        // the next sent() covers only what follows.
        exchange();
        takeSent();
    }

    void buildPage()
    {
        // The new frame is built before the assignment destroys an old one, so a test that opens
        // the page repeatedly resets frame first; otherwise two pages would exist at once.
        frame = std::make_unique<SettingsFrame> (scale());
        host->add (*frame, frame->getBounds().withPosition (10, 10));
    }

    // Needs buildPage first, and the reference ends with frame.
    GeneralSettingContent& content() { return frame->page.getContent(); }

    /** What the device received since the last look, after the link and the loop have run. */
    std::vector<Bytes> sent()
    {
        // The exchange must come first, since an edit reaches the device only once the link has
        // run. Taking the frames also empties the record, so each call shows just what came after
        // the one before.
        exchange();
        return takeSent();
    }

    // Reads the editor's model, not the device; expectDeviceHoldsModel compares the two.
    int stored (const juce::String& key) { return model().globalParam.getIntValue (key); }
    static juce::String tapKey (const char* module) { return GeneralSettingContent::tapTempoKey (module); }

    /** Types the value into the slider's value box and confirms it. */
    void typeInto (juce::Slider& slider, const juce::String& value)
    {
        // The slider offers no access to its value box, so the first Label among its direct
        // children is taken.
        juce::Label* box = nullptr;
        for (int i = 0; box == nullptr && i < slider.getNumChildComponents(); ++i)
            box = dynamic_cast<juce::Label*> (slider.getChildComponent (i));
        // A failed assertion leaves this helper but not the test that called it, which goes on to
        // its own checks.
        ASSERT_NE (box, nullptr);
        player->click (*box);
        ASSERT_NE (box->getCurrentTextEditor(), nullptr);
        // Selects the editor's whole text, so that the typed value replaces the old one instead of
        // joining it.
        player->pressKey (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        player->type (value);
        // The slider takes the text when the edit is confirmed, and that is also where a value
        // beyond the range is clamped.
        player->pressKey (juce::KeyPress::returnKey);
    }

    void chooseItem (juce::ComboBox& box, const juce::String& item)
    {
        // The click opens the box's menu as a player would; the item is then found by its visible
        // text, so the caller must use the wording of the language in force.
        player->click (box);
        ASSERT_TRUE (player->clickMenuItem (item));
    }

    /** The routing box's item for a stored value: "Dry" 1, "Effect" 2, none (0) for any other value. */
    static int shownItem (int value) { return value == 0 || value == 1 ? value + 1 : 0; }

    /** Every control shows what the model holds for it. */
    void expectPageShowsModel()
    {
        // The model is the yardstick here, so a wrong value held by both page and model passes;
        // the tests add literal values of their own.
        auto& c = content();
        EXPECT_EQ ((int) c.getInputSlider().getValue(), stored (SharedKeys::gInput));
        EXPECT_EQ ((int) c.getUsbRecLevelSlider().getValue(), stored (SharedKeys::gUsbRecLevel));
        EXPECT_EQ ((int) c.getUsbMonitorVolSlider().getValue(), stored (SharedKeys::gUsbMonitorVol));
        EXPECT_EQ (c.getUsbAudioLeftBox().getSelectedId(), shownItem (stored (SharedKeys::gUsbAudioLeft)));
        EXPECT_EQ (c.getUsbAudioRightBox().getSelectedId(), shownItem (stored (SharedKeys::gUsbAudioRight)));
        // Only 1 counts as on, so a stored 2 must show the switch off.
        EXPECT_EQ (c.getNoCabLeftSwitch().getToggleState(), stored (SharedKeys::gNoCabLeft) == 1);
        EXPECT_EQ (c.getNoCabRightSwitch().getToggleState(), stored (SharedKeys::gNoCabRight) == 1);
        // The boxes follow the order of tapTempoModules, which also supplies each key, so index
        // and key cannot drift apart.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (c.getTapTempoSwitch (i).getToggleState(),
                       stored (tapKey (GeneralSettingContent::tapTempoModules[(size_t) i])) == 1)
                << GeneralSettingContent::tapTempoModules[(size_t) i];
    }

    /** The device holds what the model holds. */
    void expectDeviceHoldsModel()
    {
        // Reads the device as it is now, so the link must have run first; the tests call sent()
        // before this.
        const auto g = whole().snapshot().globals;
        EXPECT_EQ (g.input, stored (SharedKeys::gInput));
        EXPECT_EQ (g.usbRecordLevel, stored (SharedKeys::gUsbRecLevel));
        EXPECT_EQ (g.usbMonitorVolume, stored (SharedKeys::gUsbMonitorVol));
        EXPECT_EQ (g.usbAudioLeft, stored (SharedKeys::gUsbAudioLeft));
        EXPECT_EQ (g.usbAudioRight, stored (SharedKeys::gUsbAudioRight));
        EXPECT_EQ (g.noCabLeft, stored (SharedKeys::gNoCabLeft));
        EXPECT_EQ (g.noCabRight, stored (SharedKeys::gNoCabRight));
        // The array is indexed by the device's module number, hence 6 and 7 for MOD and DLY, whose
        // boxes are 2 and 3.
        EXPECT_EQ (g.tapTempo[0], stored (tapKey ("FX1")));
        EXPECT_EQ (g.tapTempo[1], stored (tapKey ("FX2")));
        EXPECT_EQ (g.tapTempo[6], stored (tapKey ("MOD")));
        EXPECT_EQ (g.tapTempo[7], stored (tapKey ("DLY")));
    }

    std::unique_ptr<ScopedApplicationLook> look;
    std::unique_ptr<TestHostWindow> host;
    std::unique_ptr<InputDriver> player;
    std::unique_ptr<SettingsFrame> frame;
};
} // namespace

TEST_F (GeneralPage, OpensShowingTheDevicesSettingsAndSendsNothing)
{
    deviceHolds ({});
    buildPage();
    // Besides collecting frames this runs the loop, so a write that opening the page had merely
    // queued would be caught as well.
    EXPECT_TRUE (sent().empty());
    expectPageShowsModel();

    // Literal values back up the comparison with the model, which would not notice a report lost
    // or altered before it reached the model.
    auto& c = content();
    EXPECT_EQ ((int) c.getInputSlider().getValue(), 3);
    EXPECT_EQ ((int) c.getUsbRecLevelSlider().getValue(), -5);
    EXPECT_EQ ((int) c.getUsbMonitorVolSlider().getValue(), 2);
    EXPECT_EQ (c.getUsbAudioLeftBox().getText(), "Dry");
    EXPECT_EQ (c.getUsbAudioRightBox().getText(), "Effect");
    EXPECT_FALSE (c.getNoCabLeftSwitch().getToggleState());
    EXPECT_TRUE (c.getNoCabRightSwitch().getToggleState());
    // FX1 set; FX2 and MOD clear; DLY holds 2, which is no tick.
    const bool ticks[] = { true, false, false, false };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (c.getTapTempoSwitch (i).getToggleState(), ticks[i]) << i;
    // Opening the page shows the 2 as no tick but leaves the stored value alone.
    EXPECT_EQ (stored (tapKey ("DLY")), 2);
    EXPECT_EQ (c.getInputSlider().getTextValueSuffix(), "dB");
    EXPECT_EQ (c.getTapTempoSwitch (2).getName(), "MOD");
}

TEST_F (GeneralPage, EachEditIsStoredSentAndHeldByTheDevice)
{
    // One player action with the exact frames it must cause, and the model key with the value it
    // must end on.
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::vector<Bytes> frames;
        juce::String key;
        int stored;
    };
    // Builds the page before the reference is bound, because content() needs a frame. The cases
    // below capture c, so the same page must stay open for the whole test.
    auto& c = [this]() -> GeneralSettingContent&
    {
        deviceHolds ({});
        buildPage();
        return content();
    }();
    ASSERT_TRUE (sent().empty());

    // The cases run in this order on one page, each starting from what the last one left. Typing
    // 15 for the monitor volume is clamped to 6, and the next case relies on that when it types 6
    // and expects no frame. A tap-tempo click turns 0 into 1 and anything else into 0, so DLY,
    // showing no tick while holding 2, sends 0 and stays unticked.
    const Case cases[] = {
        { "input typed as -12",
          [&] { typeInto (c.getInputSlider(), "-12"); },
          { valueFrame (inputCode, -12) },
          SharedKeys::gInput,
          -12 },
        { "recording level typed as 20",
          [&] { typeInto (c.getUsbRecLevelSlider(), "20"); },
          { valueFrame (recLevelCode, 20) },
          SharedKeys::gUsbRecLevel,
          20 },
        { "monitor volume typed past its top",
          [&] { typeInto (c.getUsbMonitorVolSlider(), "15"); },
          { valueFrame (monitorCode, 6) },
          SharedKeys::gUsbMonitorVol,
          6 },
        { "monitor volume typed as the value it shows",
          [&] { typeInto (c.getUsbMonitorVolSlider(), "6"); },
          {},
          SharedKeys::gUsbMonitorVol,
          6 },
        { "USB audio left from Dry to Effect",
          [&] { chooseItem (c.getUsbAudioLeftBox(), "Effect"); },
          { valueFrame (audioLeftCode, 1) },
          SharedKeys::gUsbAudioLeft,
          1 },
        { "USB audio right from Effect to Dry",
          [&] { chooseItem (c.getUsbAudioRightBox(), "Dry"); },
          { valueFrame (audioRightCode, 0) },
          SharedKeys::gUsbAudioRight,
          0 },
        { "no cab left switched on",
          [&] { player->click (c.getNoCabLeftSwitch()); },
          { valueFrame (noCabLeftCode, 1) },
          SharedKeys::gNoCabLeft,
          1 },
        { "no cab right switched off",
          [&] { player->click (c.getNoCabRightSwitch()); },
          { valueFrame (noCabRightCode, 0) },
          SharedKeys::gNoCabRight,
          0 },
        { "MOD box while its key holds 0",
          [&] { player->click (c.getTapTempoSwitch (2)); },
          { tapTempoFrame (6, 1) },
          tapKey ("MOD"),
          1 },
        { "FX1 box while its key holds 1",
          [&] { player->click (c.getTapTempoSwitch (0)); },
          { tapTempoFrame (0, 0) },
          tapKey ("FX1"),
          0 },
        { "FX2 box while its key holds 0",
          [&] { player->click (c.getTapTempoSwitch (1)); },
          { tapTempoFrame (1, 1) },
          tapKey ("FX2"),
          1 },
        { "DLY box while its key holds 2: cleared, the box stays empty",
          [&] { player->click (c.getTapTempoSwitch (3)); },
          { tapTempoFrame (7, 0) },
          tapKey ("DLY"),
          0 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        k.act();
        // The whole list is compared, so a second frame for one edit fails as surely as a missing
        // one. This call also carries the write to the device, so it must precede the device check
        // below.
        EXPECT_EQ (sent(), k.frames);
        EXPECT_EQ (stored (k.key), k.stored);
        expectPageShowsModel();
        expectDeviceHoldsModel();
    }
    EXPECT_FALSE (c.getTapTempoSwitch (3).getToggleState());
    // The routing is kept as the value 1, not as the combo box's item id, which is 2 for "Effect".
    EXPECT_EQ (model().globalParam.tree[SharedKeys::gUsbAudioLeft].toString(), "1");
    EXPECT_EQ (model().globalParam.tree[tapKey ("MOD")].toString(), "1");
}

TEST_F (GeneralPage, DeviceReportsRefreshTheControlsAndAreNeverSentBack)
{
    deviceHolds ({});
    buildPage();
    ASSERT_TRUE (sent().empty());

    // A change made on the device's side, and the test of the control that must follow it.
    struct Case
    {
        const char* what;
        std::function<void (DeviceBehaviour&)> report;
        std::function<bool (GeneralSettingContent&)> shows;
    };
    // The cases share one page and build on each other: recording a 5 after "Dry" must empty the
    // routing box, and the AMP case passes because DLY's tick from two cases earlier is still
    // there.
    const Case cases[] = {
        { "input 17", [] (DeviceBehaviour& d) { d.setGlobalValue ((int) inputCode, 17); },
          [] (GeneralSettingContent& c) { return (int) c.getInputSlider().getValue() == 17; } },
        { "input -20", [] (DeviceBehaviour& d) { d.setGlobalValue ((int) inputCode, -20); },
          [] (GeneralSettingContent& c) { return (int) c.getInputSlider().getValue() == -20; } },
        { "recording level 9", [] (DeviceBehaviour& d) { d.setGlobalValue ((int) recLevelCode, 9); },
          [] (GeneralSettingContent& c) { return (int) c.getUsbRecLevelSlider().getValue() == 9; } },
        { "monitor -7", [] (DeviceBehaviour& d) { d.setGlobalValue ((int) monitorCode, -7); },
          [] (GeneralSettingContent& c) { return (int) c.getUsbMonitorVolSlider().getValue() == -7; } },
        { "USB audio left effect", [] (DeviceBehaviour& d) { d.setGlobalValue ((int) audioLeftCode, 1); },
          [] (GeneralSettingContent& c) { return c.getUsbAudioLeftBox().getText() == "Effect"; } },
        { "USB audio right dry", [] (DeviceBehaviour& d) { d.setGlobalValue ((int) audioRightCode, 0); },
          [] (GeneralSettingContent& c) { return c.getUsbAudioRightBox().getText() == "Dry"; } },
        { "USB audio right 5: no item",
          [] (DeviceBehaviour& d) { d.setGlobalValue ((int) audioRightCode, 5); },
          [] (GeneralSettingContent& c) {
              // Both are checked: no item is selected, and no text of the previous choice is left
              // behind.
              return c.getUsbAudioRightBox().getSelectedId() == 0 &&
                     c.getUsbAudioRightBox().getText().isEmpty();
          } },
        { "no cab left on", [] (DeviceBehaviour& d) { d.setGlobalValue ((int) noCabLeftCode, 1); },
          [] (GeneralSettingContent& c) { return c.getNoCabLeftSwitch().getToggleState(); } },
        { "no cab right 2: off", [] (DeviceBehaviour& d) { d.setGlobalValue ((int) noCabRightCode, 2); },
          [] (GeneralSettingContent& c) { return ! c.getNoCabRightSwitch().getToggleState(); } },
        { "DLY tap tempo on", [] (DeviceBehaviour& d) { d.setTapTempo (7, 1); },
          [] (GeneralSettingContent& c) { return c.getTapTempoSwitch (3).getToggleState(); } },
        { "FX1 tap tempo off", [] (DeviceBehaviour& d) { d.setTapTempo (0, 0); },
          [] (GeneralSettingContent& c) { return ! c.getTapTempoSwitch (0).getToggleState(); } },
        // A module without a box changes none of them.
        { "AMP tap tempo on", [] (DeviceBehaviour& d) { d.setTapTempo (2, 1); },
          [] (GeneralSettingContent& c) { return c.getTapTempoSwitch (3).getToggleState(); } },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        k.report (whole());
        // This call brings the report to the page and at the same time shows that the refreshed
        // control sent nothing back, so it must come before the look at the control.
        EXPECT_TRUE (sent().empty());
        EXPECT_TRUE (k.shows (content()));
        expectPageShowsModel();
        expectDeviceHoldsModel();
    }
}

TEST_F (GeneralPage, ALevelOutsideItsSliderIsShownClampedThenStoredAndSent)
{
    struct Case
    {
        const char* what;
        int code;
        juce::String key;
        // The value the device reports, outside the slider's range, and the nearest end of that
        // range, which the page must show, store and send.
        int reported, shown;
        std::function<juce::Slider&(GeneralSettingContent&)> slider;
    };
    const Case cases[] = {
        { "monitor 10", (int) monitorCode, SharedKeys::gUsbMonitorVol, 10, 6,
          [] (GeneralSettingContent& c) -> juce::Slider& { return c.getUsbMonitorVolSlider(); } },
        { "input -30", (int) inputCode, SharedKeys::gInput, -30, -20,
          [] (GeneralSettingContent& c) -> juce::Slider& { return c.getInputSlider(); } },
        { "recording level 25", (int) recLevelCode, SharedKeys::gUsbRecLevel, 25, 20,
          [] (GeneralSettingContent& c) -> juce::Slider& { return c.getUsbRecLevelSlider(); } },
    };

    // Each level is tried by both routes: as a report to an open page, and as a value already in
    // the model when the page opens.
    for (const bool whileOpen : { true, false })
        for (const auto& k : cases)
        {
            SCOPED_TRACE (juce::String (k.what) +
                          (whileOpen ? ", reported while open" : ", held before opening"));
            // Puts every setting back in range, undoing the previous round.
            deviceHolds ({});
            if (whileOpen)
            {
                buildPage();
                ASSERT_TRUE (sent().empty());
            }
            whole().setGlobalValue (k.code, k.reported);
            if (! whileOpen)
            {
                exchange();
                takeSent();
                // With no page open the model keeps the value as reported, 10 for the monitor, so
                // the clamping is the page's doing and not the link's.
                EXPECT_EQ (stored (k.key), k.reported);
                buildPage();
            }
            // Exactly one correction goes out: -30 is answered with -20, the bytes 0xEC and 0xFF.
            EXPECT_EQ (sent(), std::vector<Bytes> { valueFrame ((juce::uint32) k.code, k.shown) });
            EXPECT_EQ ((int) k.slider (content()).getValue(), k.shown);
            EXPECT_EQ (stored (k.key), k.shown);
            expectDeviceHoldsModel();
            // A page left open would clamp the next report at once, and a round that wants the raw
            // value in the model before opening would fail.
            frame.reset();
        }
}

TEST_F (GeneralPage, WorkModeAndVolumeReportsChangeNothing)
{
    deviceHolds ({});
    buildPage();
    ASSERT_TRUE (sent().empty());
    // The model moves on without the page, so a refresh of any control would show.
    auto& globals = model().globalParam;
    // Writing to the model directly does not refresh the page, so its controls now lag behind on
    // purpose; each value differs from the one shown.
    globals.setValue (SharedKeys::gInput, "11");
    globals.setValue (SharedKeys::gUsbAudioLeft, "1");
    globals.setValue (SharedKeys::gNoCabLeft, "1");
    globals.setValue (tapKey ("FX2"), "1");

    whole().setGlobalValue (workModeCode, 0);
    whole().setGlobalValue (volumeCode, 44);
    // Posted commands arrive only when the message loop runs, which happens in the sent() call
    // below. None of these three may refresh a control.
    content().postCommandMessage (112);
    content().postCommandMessage (114);
    content().postCommandMessage (500);
    EXPECT_TRUE (sent().empty());
    // Proves that the volume report did arrive, so the unchanged controls below are not merely the
    // result of a lost report.
    EXPECT_EQ (stored (SharedKeys::gVolume), 44);
    auto& c = content();
    // Still the values from before the model moved on: 3 and not 11, item 1 and not 2, and both
    // switches off.
    EXPECT_EQ ((int) c.getInputSlider().getValue(), 3);
    EXPECT_EQ (c.getUsbAudioLeftBox().getSelectedId(), 1);
    EXPECT_FALSE (c.getNoCabLeftSwitch().getToggleState());
    EXPECT_FALSE (c.getTapTempoSwitch (1).getToggleState());
}

TEST_F (GeneralPage, AStoredRoutingOfFiveShowsNoItemAndAChoiceStillSends)
{
    deviceHolds ({});
    whole().setGlobalValue ((int) audioLeftCode, 5);
    exchange();
    takeSent();
    buildPage();
    auto& box = content().getUsbAudioLeftBox();
    EXPECT_EQ (box.getSelectedId(), 0);
    EXPECT_TRUE (box.getText().isEmpty());
    EXPECT_TRUE (sent().empty());
    // Showing no item must not write anything back: the 5 stays in the model until the player
    // chooses.
    EXPECT_EQ (stored (SharedKeys::gUsbAudioLeft), 5);

    // With nothing selected, choosing "Dry" is a change from id 0 to id 1, so it is sent although
    // "Dry" is the first item.
    chooseItem (box, "Dry");
    EXPECT_EQ (sent(), std::vector<Bytes> { valueFrame (audioLeftCode, 0) });
    EXPECT_EQ (whole().snapshot().globals.usbAudioLeft, 0);
}

TEST_F (GeneralPage, ClosingThePageEndsItsListening)
{
    deviceHolds ({});
    buildPage();
    frame.reset();
    // A level beyond the slider's top is used because an open page would have to answer it; an
    // in-range level would cause no frame either way.
    whole().setGlobalValue ((int) monitorCode, 10);
    whole().setTapTempo (6, 1);
    EXPECT_TRUE (sent().empty()); // a page still listening would clamp and send 6
    // The model goes on following the device without the page, and the value stays unclamped.
    EXPECT_EQ (stored (SharedKeys::gUsbMonitorVol), 10);
}

//==============================================================================
namespace
{
/** Sets the stored layout scale for its life and puts 1.0 back afterwards. */
struct ScopedStoredScale
{
    // The scale lives in a shared instance and outlasts the test, so it must be put back for the
    // tests that follow.
    explicit ScopedStoredScale (float s) { ConstVar::getInstance()->setUiScale (s); }
    ~ScopedStoredScale()
    {
        ConstVar::getInstance()->getUiScale(); // replaces a value below 0.3, which setUiScale keeps
        ConstVar::getInstance()->setUiScale (1.0f);
    }
};

juce::Rectangle<int> scaledBox (float e, int x, int y, int w, int h)
{
    // Position and size are each scaled and truncated on their own, as the page does: at 1.5, the
    // box 130, 35, 250, 16 becomes 195, 52, 375, 24. Scaling the right edge instead could differ
    // by a pixel.
    const auto at = [e] (int v) { return (int) ((float) v * e); };
    return { at (x), at (y), at (w), at (h) };
}
} // namespace

TEST_F (GeneralPage, ContentAndControlsFollowTheWidthAndScale)
{
    struct Case
    {
        float storedScale, usedScale;
        int pageWidth, pageHeight;
    };
    // Each page size is 480 by 450 times the scale in use, so 0.8 gives 384 by 360 and 1.5 gives
    // 720 by 675.
    const Case cases[] = {
        { 1.0f, 1.0f, 480, 450 },
        { 0.8f, 0.8f, 384, 360 },
        { 0.2f, 1.0f, 480, 450 }, // too small to be meant: laid out at 1.0
        { 1.5f, 1.5f, 720, 675 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.storedScale);
        // Set before the page is built and declared ahead of it, so the page is gone before the
        // scale is put back.
        ScopedStoredScale scale (k.storedScale);
        GeneralSettings page;
        page.setBounds (0, 0, k.pageWidth, k.pageHeight);

        EXPECT_EQ (page.getViewport().getBounds(), page.getLocalBounds());
        EXPECT_EQ (page.getViewport().getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId),
                   juce::Colour (0xff89811a));
        auto& c = page.getContent();
        // The width left for the content comes from the page, less the scroll bar and ten unscaled
        // pixels, while its height comes from the stored scale alone: 325 at 0.8 and 610 at 1.5.
        const auto width = k.pageWidth - page.getViewport().getScrollBarThickness() - 10;
        EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, width, (int) (407.0f * k.usedScale)));

        // Controls scale with the content's width against a design width of 404, not with the
        // stored scale. The division is done in double and then narrowed, because a slightly
        // different factor could move a truncated edge by a pixel.
        const auto e = (float) ((double) width / 404.0);
        EXPECT_EQ (c.getInputSlider().getBounds(), scaledBox (e, 130, 35, 250, 16));
        EXPECT_EQ (c.getNoCabLeftSwitch().getBounds(), scaledBox (e, 140, 60, 60, 22));
        EXPECT_EQ (c.getNoCabRightSwitch().getBounds(), scaledBox (e, 330, 60, 60, 22));
        EXPECT_EQ (c.getUsbRecLevelSlider().getBounds(), scaledBox (e, 130, 120, 250, 16));
        EXPECT_EQ (c.getUsbMonitorVolSlider().getBounds(), scaledBox (e, 130, 148, 250, 16));
        EXPECT_EQ (c.getUsbAudioLeftBox().getBounds(), scaledBox (e, 140, 173, 60, 25));
        EXPECT_EQ (c.getUsbAudioRightBox().getBounds(), scaledBox (e, 330, 173, 60, 25));
        const int boxX[] = { 30, 100, 170, 240 };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (c.getTapTempoSwitch (i).getBounds(), scaledBox (e, boxX[i], 249, 16, 16)) << i;

        // The value boxes keep their size at every scale.
        EXPECT_EQ (c.getInputSlider().getTextBoxWidth(), 40);
        EXPECT_EQ (c.getInputSlider().getTextBoxHeight(), 16);
        EXPECT_EQ (c.getInputSlider().getTextBoxPosition(), juce::Slider::TextBoxRight);
    }
}

TEST_F (GeneralPage, ALayoutRereadsTheTapTempoTicks)
{
    GeneralSettings page;
    page.setBounds (0, 0, 480, 450);
    auto& box = page.getContent().getTapTempoSwitch (3);
    EXPECT_FALSE (box.getToggleState());
    // The model changes without a report from the device, so the tick stays as it was until the
    // layout runs.
    model().globalParam.setValue (GeneralSettingContent::tapTempoKey ("DLY"), "1");
    EXPECT_FALSE (box.getToggleState());
    // The width has to differ: JUCE calls resized() only when a component's size really changes.
    page.setBounds (0, 0, 400, 450);
    EXPECT_TRUE (box.getToggleState());
}

TEST (GeneralPageSwitches, OutputSwitchesDrawTheirPicturesAndNothingWhenOneIsMissing)
{
    // The rendered image is transparent where nothing was drawn, so any alpha at all counts as
    // drawing.
    const auto visible = [] (juce::Colour c) { return c.getAlpha() > 0; };
    const auto draw = [] (const juce::String& on, const juce::String& off, bool state)
    {
        DVSwitch control (on, off);
        control.style = settingsOutputSwitch;
        control.setBounds (0, 0, 60, 22);
        control.setToggleState (state, juce::dontSendNotification);
        return render (control);
    };
    const juce::String onPicture ("Switch/switch_on_horitical.png"),
        offPicture ("Switch/switch_off_horitical.png");

    const auto on = draw (onPicture, offPicture, true);
    const auto off = draw (onPicture, offPicture, false);
    EXPECT_TRUE (anyPixelIn (on, on.getBounds(), visible));
    EXPECT_TRUE (anyPixelIn (off, off.getBounds(), visible));
    // Without this, a switch that drew the same picture in both states would pass the two checks
    // above.
    EXPECT_FALSE (samePixels (on, off));

    // A missing picture leaves the switch empty in that state only.
    const auto missingOn = draw ("Switch/no_such_picture.png", offPicture, true);
    // The missing picture is not replaced by that of the other state; the next check shows that
    // the off state still draws as usual.
    EXPECT_FALSE (anyPixelIn (missingOn, missingOn.getBounds(), visible));
    EXPECT_TRUE (samePixels (draw ("Switch/no_such_picture.png", offPicture, false), off));

    // The tap-tempo boxes draw the shared compiled-in check box, whatever files they are named after.
    DVSwitch box ("Switch/no_such_picture.png", "Switch/none_either.png");
    // Both names lead to no file, so whatever appears can only come from the check-box style.
    box.style = settingsCheckBox;
    box.setBounds (0, 0, 16, 16);
    const auto empty = render (box);
    EXPECT_TRUE (anyPixelIn (empty, empty.getBounds(), visible));
}

//==============================================================================
namespace
{
// Runs the same fixture once for each screen case; the overrides give the base SetUp the case's
// scale and language before the window is made.
class GeneralPagePictures : public GeneralPage, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    float scale() const override { return GetParam().scale; }
    std::optional<UiLanguage> language() const override { return GetParam().language; }
};
} // namespace

TEST_P (GeneralPagePictures, Screenshot)
{
    const auto chinese = GetParam().language == UiLanguage::chinese;
    DeviceSettings settings;
    // With the right side's default of 1, both routing boxes show "Effect" and both no-cab
    // switches are on, while FX1 and MOD are ticked.
    settings.audioLeft = 1;
    settings.noCabLeft = 1;
    settings.mod = 1;
    deviceHolds (settings);
    buildPage();
    player->settle();
    EXPECT_TRUE (sent().empty());

    auto& c = content();
    EXPECT_EQ (c.getUsbAudioLeftBox().getText(),
               chinese ? juce::String::fromUTF8 ("效果") : juce::String ("Effect"));
    EXPECT_EQ (c.getUsbAudioRightBox().getText(),
               chinese ? juce::String::fromUTF8 ("效果") : juce::String ("Effect"));

    // The narrow routing boxes show their item whole, without an ellipsis.
    for (auto* box : { &c.getUsbAudioLeftBox(), &c.getUsbAudioRightBox() })
        for (auto* child : box->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
            {
                // The width left for text once the label's border is taken off.
                const auto room = label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth();
                // A label squeezes its text down to its minimum horizontal scale before it
                // shortens it, so the squeezed width is what must fit: text 50 wide at a minimum
                // of 0.7 needs 35.
                EXPECT_LE (label->getFont().getStringWidthFloat (box->getText()) *
                               label->getMinimumHorizontalScale(),
                           (float) room);
            }

    const auto picture = render (*frame);
    // The name holds just the language and the scale to one decimal, as in
    // settings-general-cn-1.5, so two cases alike in both would overwrite each other's picture.
    const auto name = juce::String ("settings-general-") + (chinese ? "cn" : "en") + "-" +
                      juce::String (GetParam().scale, 1);
    const auto file = TestPaths::testOutputFolder().getChildFile (name + ".png");
    // JUCE's file stream appends to an existing file, so an earlier run's picture has to go first.
    file.deleteFile();
    {
        // The inner block closes the stream, so the file is complete before the checks go on.
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, stream));
    }

    // The language's background covers the content: captions left of each slider and switch, and
    // each tap-tempo box's module name beside it.
    const auto bright = [] (juce::Colour colour) { return colour.getBrightness() > 0.5f; };
    // The same truncated offset that SettingsFrame gives the page; it is added after scaling,
    // because it follows the window's scale and not the content's.
    const auto pageX = (int) (8.0f * GetParam().scale);
    const auto e = (float) c.getWidth() / 404.0f;
    const auto inFrame = [&] (int x, int y, int w, int h)
    { return scaledBox (e, x, y, w, h).translated (pageX, 0); };
    // Each area runs from x = 20 to 120 in design units and so ends before the slider at 130,
    // whose own bright pixels must not count as a caption.
    for (const int y : { 35, 120, 148 })
        EXPECT_TRUE (anyPixelIn (picture, inFrame (20, y, 100, 16), bright))
            << "caption of the slider at " << y;
    // The area ends ten units short of the switch or box: for x = 140 it covers 50 to 130.
    for (const int y : { 60, 173 })
        for (const int x : { 140, 330 })
            EXPECT_TRUE (anyPixelIn (picture, inFrame (x - 90, y, 80, 22), bright))
                << "caption left of " << x;
    // The box is 16 wide, so the area starts 4 past it and ends 10 before the next box, 70 further
    // on.
    for (const int x : { 30, 100, 170, 240 })
        EXPECT_TRUE (anyPixelIn (picture, inFrame (x + 20, 249, 40, 16), bright))
            << "name beside the box at " << x;

    // The Chinese picture is a picture of its own.
    const auto other = juce::ImageCache::getFromFile (
        juce::File (getResourcePath() + "Background/" +
                    (chinese ? "setting_bg_genaral.png" : "setting_bg_genaral_cn.png")));
    // The name goes through the translation, so this is the picture for the language in force,
    // while the one above is named outright for the other language. Equal pixels would mean that
    // one stands in for both.
    const auto own = juce::ImageCache::getFromFile (juce::File (
        getResourcePath() + "Background/" + Translation::fileName (GeneralSettingContent::backgroundName)));
    ASSERT_TRUE (own.isValid());
    ASSERT_TRUE (other.isValid());
    // Compares the proportions without rounding: the picture must be 404 to 407, like the
    // content's design size, or it would be distorted and its captions would miss their controls.
    // A picture of 808 by 814 passes, with 328856 on both sides.
    EXPECT_EQ (own.getWidth() * 407, own.getHeight() * 404);
    EXPECT_FALSE (samePixels (own, other));
}

INSTANTIATE_TEST_SUITE_P (Languages, GeneralPagePictures, everyScreenCase(), screenCaseTestName);
