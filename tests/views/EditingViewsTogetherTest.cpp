#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSwitch.h"
#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"
#include "support/ApplicationLook.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/InputDriver.h"
#include "support/MainViewStandIn.h"
#include "support/MessageLoop.h"
#include "support/Pixels.h"
#include "support/TestHostWindow.h"
#include "support/TransferFixture.h"
#include "views/ChainScrollView.h"
#include "views/ModuleView.h"
#include "views/NormalView.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"

#include <gtest/gtest.h>

namespace
{
namespace Record = DevicePresetRecord;
using Positions = CollectionView::Positions;
using Refresh = PanelRefreshStandIn::Refresh;

constexpr Positions identity { 0, 1, 2, 3, 4, 5, 6, 7, 8 };

/** What the device received in one step, sorted by kind. */
struct Received
{
    std::vector<std::pair<int, int>> switches; // (controller, value) of the control changes
    std::vector<juce::uint32> effects;         // the effect codes of module effect selects
    std::vector<std::pair<int, float>> params; // (parameter id, value) of parameter writes
    int chainOrders = 0;
    int others = 0;

    bool empty() const
    {
        return switches.empty() && effects.empty() && params.empty() && chainOrders == 0 && others == 0;
    }
};

/** The strip, the effect list and the parameter panel in the test host, wired as the main view
    wires them, against the emulated device, with a player at the mouse and keyboard. */
class EditingViewsTogether : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        setUpLook();
        host = std::make_unique<TestHostWindow> (scale());
        ASSERT_TRUE (host->isReady());
        chain = std::make_unique<ChainScrollView>();
        list = std::make_unique<ModuleView>();
        panel = std::make_unique<NormalView> (nullptr);
        screen = std::make_unique<MainViewStandIn> (chain->getStrip(), *list, *panel);
        host->setStrip (*chain);
        host->setList (*list);
        host->setPanel (*panel);
        setChain (identity);
        screen->showModule ("FX1");
        player = std::make_unique<InputDriver>();
        exchange();
        takeSent();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (player != nullptr)
            player->settle();
        player.reset();
        screen.reset();
        panel.reset();
        list.reset();
        chain.reset();
        host.reset();
        look.reset();
        TransferFixture::TearDown();
    }

    virtual float scale() const { return 1.0f; }
    virtual void setUpLook() {}

    CollectionView& strip() { return chain->getStrip(); }
    ModuleCell& cell (int module) { return *strip().getCell (module); }
    int slotPitch() { return strip().slotX (1) - strip().slotX (0); }

    float storedParam (int module, int id)
    {
        return ValueText::toFloat (stored (module, SharedKeys::paramKey (id).toString()));
    }
    // What the device holds for its current preset.
    Bytes deviceRecord() { return whole().snapshot().currentPreset; }
    Positions deviceChain()
    {
        Positions positions {};
        const auto record = deviceRecord();
        for (int m = 0; m < ModuleIndex::count; ++m)
            positions[(size_t) m] = Record::read16 (record, Record::positionOffset + 2 * m);
        return positions;
    }
    int deviceState (int module) { return Record::read16 (deviceRecord(), Record::stateOffset + 2 * module); }
    juce::uint32 deviceEffect (int module)
    {
        return Record::read32 (deviceRecord(), Record::codeOffset + 4 * module);
    }
    float deviceParam (int module, int id)
    {
        return Record::readFloat (deviceRecord(), Record::paramOffset + 60 * module + 4 * id);
    }

    /** Lets the link run, then what the device received since the last look. */
    Received received (int module = -1)
    {
        exchange();
        Received r;
        for (const auto& bytes : takeSent())
        {
            if (bytes.size() == 3 && bytes[0] == 0xB1)
            {
                r.switches.emplace_back (bytes[1], bytes[2]);
                continue;
            }
            const juce::MidiMessage message (bytes.data(), (int) bytes.size());
            const InboundFrame frame (message);
            const auto command = ExpectedFrames::commandOf (bytes);
            if (command == (juce::uint32) CMD_MODULE_ORDER)
                ++r.chainOrders;
            else if (module >= 0 &&
                     command == (juce::uint32) DeviceCommands::moduleCode (CMD_MODULE_EFFECT, module))
                r.effects.push_back (frame.decodedUint32 (0));
            else if (module >= 0 &&
                     command == (juce::uint32) DeviceCommands::moduleCode (CMD_MODULE_PARAM, module))
                r.params.emplace_back (frame.decodedInt16 (4), frame.decodedFloat (6));
            else
                ++r.others;
        }
        return r;
    }

    /** The list, the panel and the strip's selection all show the module with this effect. */
    void expectShown (int module, int code, const char* step)
    {
        const auto name = moduleNameAt (module);
        SCOPED_TRACE (step);
        EXPECT_EQ (list->getModuleName(), name);
        EXPECT_EQ (list->getChosenEffectCode(), code);
        ASSERT_NE (panel->getShownAlgorithm(), nullptr);
        EXPECT_EQ (panel->getShownAlgorithm()->moduleName, name);
        EXPECT_EQ (panel->getShownAlgorithm()->code, code);
        EXPECT_EQ (screen->getShownModule(), name);
        for (int m = 0; m < ModuleIndex::count; ++m)
            EXPECT_EQ (cell (m).isSelected(), m == module) << moduleNameAt (m);
        auto* entry = DataManager::getInstance()->findAlgorithmByCode (name, code);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (cell (module).effectName, entry->name);
    }

    juce::Point<float> rowSpot (int row)
    {
        auto& box = list->getListBox();
        box.scrollToEnsureRowIsOnscreen (row);
        player->settle();
        return box.getRowPosition (row, true).getCentre().toFloat();
    }

    void search (const juce::String& text)
    {
        player->click (list->getSearchBar().getEditor());
        player->pressKey (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        player->type (text);
        player->pressKey (juce::KeyPress::returnKey);
    }

    /** Drags the module's cell from its icon centre by dx, given in the strip's coordinates. */
    void dragBy (int module, float dx, int steps = 8)
    {
        auto& dragged = cell (module);
        const auto from = dragged.iconArea().getCentre().toFloat();
        const auto start = strip().getLocalPoint (&dragged, from);
        player->press (dragged, from);
        for (int i = 1; i <= steps; ++i)
            player->moveTo (strip(), start + juce::Point<float> (dx * (float) i / (float) steps, 0.0f));
        player->release();
    }

    int effectCodeOf (const juce::String& module, int index)
    {
        return DataManager::getInstance()->getAlgorithms (module)[index]->code;
    }

    std::unique_ptr<ScopedApplicationLook> look;
    std::unique_ptr<TestHostWindow> host;
    std::unique_ptr<ChainScrollView> chain;
    std::unique_ptr<ModuleView> list;
    std::unique_ptr<NormalView> panel;
    std::unique_ptr<MainViewStandIn> screen;
    std::unique_ptr<InputDriver> player;
};
} // namespace

//==============================================================================
TEST_F (EditingViewsTogether, PlayerEditsAPresetThroughStripListAndPanel)
{
    setStored (ModuleIndex::DLY, SharedKeys::effectState, "1");
    setStored (ModuleIndex::DLY, SharedKeys::effectCode, juce::String (effectCodeOf ("DLY", 0)));
    screen->showModule ("FX1");
    const int ampCode = stored (ModuleIndex::AMP, SharedKeys::effectCode).getIntValue();

    // The AMP icon: the list and the panel show the AMP's effect; the device hears nothing.
    player->click (cell (ModuleIndex::AMP), cell (ModuleIndex::AMP).iconArea().getCentre().toFloat());
    expectShown (ModuleIndex::AMP, ampCode, "AMP icon clicked");
    EXPECT_TRUE (received().empty());

    // FX1 two slots right: one order per slot passed; the release on its icon shows FX1.
    dragBy (ModuleIndex::FX1, (float) (2 * slotPitch()));
    EXPECT_EQ (storedChain(), (Positions { 2, 0, 1, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (received().chainOrders, 2);
    EXPECT_EQ (deviceChain(), storedChain());
    EXPECT_EQ (strip().chainNameAt (2), "FX1");
    expectShown (ModuleIndex::FX1, stored (ModuleIndex::FX1, SharedKeys::effectCode).getIntValue(),
                 "FX1 dragged");

    // DLY's power off: 127 on its controller, stored and held by the device; DLY shown.
    player->click (cell (ModuleIndex::DLY).getPowerButton());
    auto sent = received (ModuleIndex::DLY);
    EXPECT_EQ (sent.switches, (std::vector<std::pair<int, int>> { { 48 + ModuleIndex::DLY, 127 } }));
    EXPECT_EQ (sent.others, 0);
    EXPECT_EQ (stored (ModuleIndex::DLY, SharedKeys::effectState), "0");
    EXPECT_EQ (deviceState (ModuleIndex::DLY), 0);
    EXPECT_EQ (cell (ModuleIndex::DLY).getPowerButton().getNormalImage(),
               cell (ModuleIndex::DLY).powerImageFor (0));
    expectShown (ModuleIndex::DLY, effectCodeOf ("DLY", 0), "DLY switched off");

    // A search for "ANALOG", applied on Return: one row; nothing chosen, nothing sent.
    search ("ANALOG");
    ASSERT_EQ (list->getNumRows(), 1);
    EXPECT_EQ (list->getRowText (0), "Analog Delay");
    EXPECT_TRUE (received().empty());

    // Its row clicked: the effect goes to the device, the preset, the strip's cell and the panel;
    // the main view shows the list afresh, unfiltered.
    player->click (list->getListBox(), rowSpot (0));
    const int analog = effectCodeOf ("DLY", 1);
    sent = received (ModuleIndex::DLY);
    EXPECT_EQ (sent.effects, (std::vector<juce::uint32> { (juce::uint32) analog }));
    EXPECT_EQ (sent.others, 0);
    EXPECT_EQ (deviceEffect (ModuleIndex::DLY), (juce::uint32) analog);
    EXPECT_EQ (stored (ModuleIndex::DLY, SharedKeys::effectCode), juce::String (analog));
    expectShown (ModuleIndex::DLY, analog, "Analog Delay clicked");
    EXPECT_EQ (list->getSearchBar().getText(), "");
    EXPECT_EQ (list->getListBox().getSelectedRow(), 1);

    // The down arrow steps to the next row once timer 3 fires: Tape Echo.
    ASSERT_TRUE (list->getListBox().hasKeyboardFocus (true));
    player->pressKey (juce::KeyPress::downKey);
    EXPECT_TRUE (received().empty()) << "the step waits for the timer";
    list->timerCallback (ModuleView::keyStepTimer);
    const int tapeEcho = effectCodeOf ("DLY", 2);
    sent = received (ModuleIndex::DLY);
    EXPECT_EQ (sent.effects, (std::vector<juce::uint32> { (juce::uint32) tapeEcho }));
    EXPECT_EQ (deviceEffect (ModuleIndex::DLY), (juce::uint32) tapeEcho);
    expectShown (ModuleIndex::DLY, tapeEcho, "down arrow");
    auto& shown = *panel->getShownAlgorithm();
    ASSERT_EQ (shown.knobs.size(), 4);
    ASSERT_EQ (shown.switches.size(), 1);
    ASSERT_EQ (shown.comboBoxes.size(), 1);

    // Feedback (0 to 100) dragged to its right end, then two wheel notches down.
    auto& feedback = *shown.knobs[1];
    ASSERT_EQ (feedback.getParamId(), 1);
    const auto track = feedback.getTrackBounds().toFloat();
    player->drag (feedback, { track.getX() + 2.0f, track.getCentreY() },
                  { track.getRight() + 20.0f, track.getCentreY() });
    sent = received (ModuleIndex::DLY);
    ASSERT_FALSE (sent.params.empty());
    EXPECT_EQ (sent.params.back(), std::make_pair (1, 100.0f));
    EXPECT_EQ (storedParam (ModuleIndex::DLY, 1), 100.0f);
    EXPECT_EQ (deviceParam (ModuleIndex::DLY, 1), 100.0f);
    player->turnWheel (feedback, -2);
    sent = received (ModuleIndex::DLY);
    EXPECT_EQ (sent.params, (std::vector<std::pair<int, float>> { { 1, 99.0f }, { 1, 98.0f } }));
    EXPECT_EQ (storedParam (ModuleIndex::DLY, 1), 98.0f);
    EXPECT_EQ (deviceParam (ModuleIndex::DLY, 1), 98.0f);

    // The Sync switch on: 1.0.
    auto& sync = *shown.switches[0];
    ASSERT_EQ (sync.getParamId(), 5);
    player->click (sync);
    sent = received (ModuleIndex::DLY);
    EXPECT_EQ (sent.params, (std::vector<std::pair<int, float>> { { 5, 1.0f } }));
    EXPECT_EQ (storedParam (ModuleIndex::DLY, 5), 1.0f);
    EXPECT_EQ (deviceParam (ModuleIndex::DLY, 5), 1.0f);

    // "Head 3" of the Heads drop-down: item 2.
    auto& heads = *shown.comboBoxes[0];
    player->click (heads, heads.getBoxBounds().getCentre().toFloat());
    ASSERT_TRUE (player->clickMenuItem ("Head 3"));
    sent = received (ModuleIndex::DLY);
    EXPECT_EQ (sent.params, (std::vector<std::pair<int, float>> { { 4, 2.0f } }));
    EXPECT_EQ (storedParam (ModuleIndex::DLY, 4), 2.0f);
    EXPECT_EQ (deviceParam (ModuleIndex::DLY, 4), 2.0f);
    EXPECT_EQ (heads.getShownItemName(), "Head 3");

    // The panel's edits left the other views as they were.
    expectShown (ModuleIndex::DLY, tapeEcho, "after the panel's edits");
    EXPECT_EQ (deviceChain(), storedChain());
    EXPECT_TRUE (preset().modified);
}

//==============================================================================
// The device's reports, picked up by the main view's timer: all three views follow, nothing goes back.
TEST_F (EditingViewsTogether, DeviceReportsReachTheStripTheListAndThePanel)
{
    setStored (ModuleIndex::DLY, SharedKeys::effectCode, juce::String (effectCodeOf ("DLY", 0)));
    screen->showModule ("DLY");
    exchange();
    takeSent();
    model().clearChangeNotices();

    // The shown module's effect changed on the device, then its values: the new algorithm's controls
    // with the device's values.
    const int tapeEcho = effectCodeOf ("DLY", 2);
    whole().setModuleEffect (ModuleIndex::DLY, (juce::uint32) tapeEcho);
    whole().setModuleParam (ModuleIndex::DLY, 0, 600.0f); // Time
    whole().setModuleParam (ModuleIndex::DLY, 1, 77.0f);  // Feedback
    whole().setModuleParam (ModuleIndex::DLY, 4, 1.0f);   // Heads: "Head 2"
    exchange();
    EXPECT_EQ (screen->tick(), Refresh::algorithm);
    expectShown (ModuleIndex::DLY, tapeEcho, "effect changed on the device");
    auto* shown = panel->getShownAlgorithm();
    ASSERT_EQ (shown->knobs.size(), 4);
    EXPECT_EQ (shown->knobs[0]->getValue(), 600.0);
    EXPECT_EQ (shown->knobs[1]->getValue(), 77.0);
    EXPECT_EQ (shown->comboBoxes[0]->getShownItemName(), "Head 2");
    EXPECT_EQ (stored (ModuleIndex::DLY, SharedKeys::effectCode), juce::String (tapeEcho));
    EXPECT_TRUE (received().empty());

    // Parameter reports alone: the controls move, the algorithm stays, nothing goes back.
    whole().setModuleParam (ModuleIndex::DLY, 1, 12.0f);
    whole().setModuleParam (ModuleIndex::DLY, 4, 2.0f);
    exchange();
    EXPECT_EQ (screen->tick(), Refresh::parameters);
    EXPECT_EQ (panel->getShownAlgorithm(), shown);
    EXPECT_EQ (shown->knobs[1]->getValue(), 12.0);
    EXPECT_EQ (shown->comboBoxes[0]->getShownItemName(), "Head 3");
    MessageLoop::dispatchPending();
    EXPECT_TRUE (received().empty());
    EXPECT_EQ (screen->tick(), Refresh::none);

    // Another module's effect: the editor turns to that module.
    const int hall = effectCodeOf ("RVB", 2);
    whole().setModuleEffect (ModuleIndex::RVB, (juce::uint32) hall);
    exchange();
    EXPECT_EQ (screen->tick(), Refresh::algorithm);
    expectShown (ModuleIndex::RVB, hall, "another module's effect changed on the device");
    EXPECT_TRUE (received().empty());

    // State reports, of the shown module and of another one: the cells' power pictures change; the
    // other module becomes the shown one.
    struct StateCase
    {
        int module, state;
    };
    for (const auto& c : { StateCase { ModuleIndex::RVB, 0 }, StateCase { ModuleIndex::RVB, 1 },
                           StateCase { ModuleIndex::AMP, 0 }, StateCase { ModuleIndex::AMP, 1 } })
    {
        SCOPED_TRACE (moduleNameAt (c.module) + " " + juce::String (c.state));
        whole().setModuleState (c.module, c.state);
        exchange();
        screen->tick();
        EXPECT_EQ (stored (c.module, SharedKeys::effectState), juce::String (c.state));
        EXPECT_EQ (cell (c.module).getState(), c.state);
        EXPECT_EQ (cell (c.module).getPowerButton().getNormalImage(),
                   cell (c.module).powerImageFor (c.state));
        EXPECT_EQ (screen->getShownModule(), moduleNameAt (c.module));
        EXPECT_TRUE (cell (c.module).isSelected());
    }
    EXPECT_TRUE (received().empty());
}

TEST_F (EditingViewsTogether, AUserIrRenamedOrClearedOnTheDeviceRepaintsTheListTheStripShows)
{
    constexpr int slot = 2;
    constexpr int row = 38 + slot;
    player->click (cell (ModuleIndex::CAB), cell (ModuleIndex::CAB).iconArea().getCentre().toFloat());
    ASSERT_EQ (list->getModuleName(), "CAB");
    auto& box = list->getListBox();
    const auto rowOnScreen = [&]
    {
        rowSpot (row);
        const auto inView = host->getView().getLocalArea (&box, box.getRowPosition (row, true));
        return host->snapshot().getClippedImage (inView).createCopy();
    };
    const auto unnamed = rowOnScreen();
    ASSERT_EQ (list->getRowText (row), "User IR 3");

    whole().renameUserIr (slot, "Plate Room");
    exchange();
    EXPECT_EQ (list->getRowText (row), "Plate Room");
    EXPECT_FALSE (samePixels (rowOnScreen(), unnamed)) << "the row is drawn with its new name";

    // The CAB cell's drop-down lists the new name at once, and keeps its choice.
    auto& cabBox = cell (ModuleIndex::CAB).getEffectBox();
    const int chosenBefore = cabBox.getSelectedId();
    EXPECT_EQ (cabBox.getItemText (cabBox.indexOfItemId (row + 1)), "Plate Room");
    EXPECT_EQ (cabBox.getSelectedId(), chosenBefore);

    whole().clearUserIr (slot);
    exchange();
    EXPECT_EQ (list->getRowText (row), "User IR 3");
    EXPECT_EQ (cabBox.getItemText (cabBox.indexOfItemId (row + 1)), "User IR 3");
    EXPECT_EQ (cabBox.getSelectedId(), chosenBefore);
    EXPECT_TRUE (samePixels (rowOnScreen(), unnamed)) << "cleared, the row looks unnamed again";
    EXPECT_TRUE (received().empty());
}

//==============================================================================
namespace
{
struct ScreenCase
{
    UiLanguage language;
    float scale;
};

/** The three views together as the player sees them, in the application look and its translation. */
class EditingViewsScreens : public EditingViewsTogether, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    // Before the views, which take their texts from the translation when they are made.
    void setUpLook() override { look = std::make_unique<ScopedApplicationLook> (GetParam().language); }
    float scale() const override { return GetParam().scale; }

    juce::File shoot (const juce::String& what)
    {
        return host->screenshot ("views-" + what + "-" +
                                 (GetParam().language == UiLanguage::chinese ? "zh" : "en") + "-" +
                                 juce::String (GetParam().scale, 1));
    }
};
} // namespace

TEST_P (EditingViewsScreens, StripListAndPanelTogether)
{
    // A moved chain, a module off, long and short effect names, a named user IR on the CAB.
    setChain ({ 1, 0, 2, 3, 4, 5, 6, 7, 8 });
    setStored (ModuleIndex::NR, SharedKeys::effectState, "0");
    setStored (ModuleIndex::DLY, SharedKeys::effectState, "1");
    setStored (ModuleIndex::RVB, SharedKeys::effectCode, juce::String (effectCodeOf ("RVB", 1)));
    whole().renameUserIr (1, "Plate Room");
    exchange();
    setStored (ModuleIndex::CAB, SharedKeys::effectCode, juce::String (ConstVar::userIrCodeBase + 1));
    setStored (ModuleIndex::DLY, SharedKeys::effectCode, juce::String (effectCodeOf ("DLY", 2)));
    screen->showModule ("DLY");
    player->settle();
    EXPECT_TRUE (shoot ("dly").existsAsFile());

    // The eight rows of the graphic equaliser, all inside the panel.
    setStored (ModuleIndex::EQ, SharedKeys::effectCode, juce::String (effectCodeOf ("EQ", 0)));
    screen->showModule ("EQ");
    player->settle();
    const auto place = host->boundsOf (TestHostWindow::Place::panel);
    for (auto* knob : panel->getShownAlgorithm()->knobs)
        EXPECT_LE (host->getView().getLocalArea (knob, knob->getLocalBounds()).getBottom(), place.getBottom())
            << knob->getName();
    EXPECT_TRUE (shoot ("eq").existsAsFile());

    // The CAB list with its named user IR chosen, found by a search.
    player->click (cell (ModuleIndex::CAB), cell (ModuleIndex::CAB).iconArea().getCentre().toFloat());
    search ("plate");
    EXPECT_EQ (list->getNumRows(), 1);
    EXPECT_TRUE (shoot ("cab").existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (
    LanguagesAndScales, EditingViewsScreens,
    ::testing::Values (ScreenCase { UiLanguage::english, 1.0f }, ScreenCase { UiLanguage::english, 0.8f },
                       ScreenCase { UiLanguage::chinese, 1.0f }, ScreenCase { UiLanguage::chinese, 0.8f }),
    [] (const auto& info)
    {
        return std::string (info.param.language == UiLanguage::chinese ? "Chinese" : "English") +
               (info.param.scale < 1.0f ? "Scale08" : "Scale10");
    });
