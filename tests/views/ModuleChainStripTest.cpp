/*
 * Checks a strip of nine module cells against the preset that holds their states, effects and
 * slots, against the device's own record of that preset, and against the reports that listeners
 * hear. Tests on the plain fixture mostly build a CollectionView and feed it a preset or a device
 * report; tests on the play fixture put a ChainScrollView into a host window and click and drag in
 * it. After an action, exchange() has to run before the device's record or the sent bytes are
 * looked at. Taking the sent bytes also empties them, so each look covers what came since the one
 * before. Chain arrays are indexed by module and hold slots, not the reverse.
 */
#include "device/dispatch/MIDIListener.h"
#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "support/DevicePresetRecord.h"
#include "support/InputDriver.h"
#include "support/StripListenerStandIn.h"
#include "support/TestHostWindow.h"
#include "support/TransferFixture.h"
#include "views/ChainScrollView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using Report = StripListenerStandIn::Report;
using Positions = CollectionView::Positions;
namespace Record = DevicePresetRecord;

// Module m on slot m. Drag tests start from this chain, so a module's index is also the slot it
// leaves.
constexpr Positions identity { 0, 1, 2, 3, 4, 5, 6, 7, 8 };

// Adds readers for the device's side of a test: its record of the current preset and the control
// changes it was sent. Comparing these with the stored preset shows whether a change got all the
// way through.
class ModuleChainStripTest : public TransferFixture
{
protected:
    void TearDown() override
    {
        // The scale sits in a shared instance that outlives the test. Without this reset, a test
        // that ends at 0.8 would hand that scale to the next one and change its pixel numbers.
        ConstVar::getInstance()->setUiScale (1.0f);
        TransferFixture::TearDown();
    }

    /** The chain positions the device holds for its current preset. */
    Positions deviceChain()
    {
        Positions positions {};
        const auto record = whole().snapshot().currentPreset;
        // The record keeps one 16-bit slot number per module, two bytes apart and in module order:
        // module 3 is read at positionOffset + 6.
        for (int m = 0; m < ModuleIndex::count; ++m)
            positions[(size_t) m] = Record::read16 (record, Record::positionOffset + 2 * m);
        return positions;
    }

    // The device's own on/off value for a module, from a row of 16-bit fields laid out like the
    // positions. It changes only once the exchange has delivered the message, so call exchange()
    // first.
    int deviceState (int module)
    {
        return Record::read16 (whole().snapshot().currentPreset, Record::stateOffset + 2 * module);
    }

    /** The control changes the device received since the last look, as (controller, value). */
    std::vector<std::pair<int, int>> sentSwitches()
    {
        // Status 0xB1 is a MIDI control change on the second channel. Messages of another length
        // or status are dropped here, and since takeSent() has emptied the store, a later call
        // can't find them either.
        std::vector<std::pair<int, int>> switches;
        for (const auto& bytes : takeSent())
            if (bytes.size() == 3 && bytes[0] == 0xB1)
                switches.emplace_back (bytes[1], bytes[2]);
        return switches;
    }

    // A point in the cell's own coordinates. It goes stale as a strip position once the cell
    // moves, so drags convert it to strip coordinates before they press.
    static juce::Point<float> iconCentre (ModuleCell& cell) { return cell.iconArea().getCentre().toFloat(); }
};

// One strip width and UI scale with the cell geometry expected from them, all in whole pixels.
struct LayoutCase
{
    int width;
    float scale;
    int cellWidth, gap, height, y;
};
} // namespace

// A cell's left edge is gap + slot * (gap + cellWidth). The expected widths equal (width - 10
// gaps) / 9 rounded to the nearest pixel: (1000 - 50) / 9 = 105.6 gives 106, and (800 - 40) / 9 =
// 84.4 gives 84.
TEST_F (ModuleChainStripTest, CellsStandOnTheirChainSlots)
{
    // Width 1000 at scale 1: 106 wide at 5 + 111 p; the host's 770 and 616 at both scales.
    const LayoutCase cases[] = {
        { 1000, 1.0f, 106, 5, 130, 3 },
        { 770, 1.0f, 80, 5, 130, 3 },
        { 616, 0.8f, 64, 4, 104, 2 },
        { 800, 0.8f, 84, 4, 104, 2 },
    };
    // No module but the eighth, on slot 7, stands on its own index, so a mix-up of module and slot
    // shows. Module 0 is on slot 2: its cell starts at 5 + 2 * 111 = 227 in the widest case, and
    // chainNameAt (2) has to give its name.
    const Positions chain { 2, 0, 1, 8, 3, 4, 5, 7, 6 };
    for (const auto& c : cases)
    {
        // The scale is set before the strip is made, and each case gets a new strip, so no size
        // from the case before can linger.
        ConstVar::getInstance()->setUiScale (c.scale);
        CollectionView strip;
        strip.setSize (c.width, 140);
        setChain (chain);
        strip.updateFromPreset (&preset());
        for (int m = 0; m < ModuleIndex::count; ++m)
        {
            const int p = chain[(size_t) m];
            EXPECT_EQ (strip.getCell (m)->getBounds(),
                       juce::Rectangle<int> (c.gap + p * (c.gap + c.cellWidth), c.y, c.cellWidth, c.height))
                << moduleNameAt (m) << " at width " << c.width;
            EXPECT_EQ (strip.chainNameAt (p), moduleNameAt (m));
        }
    }
}

// One module is stored as on and one as off before the update, so both pictures are covered. The
// part positions are relative to the cell, which is 106 wide at this strip width: 4 + 98 + 4.
TEST_F (ModuleChainStripTest, CellPartsAndPowerPictures)
{
    CollectionView strip;
    strip.setSize (1000, 140);
    setStored (ModuleIndex::AMP, SharedKeys::effectState, "1");
    setStored (ModuleIndex::EQ, SharedKeys::effectState, "0");
    strip.updateFromPreset (&preset());
    auto& amp = *strip.getCell (ModuleIndex::AMP);
    EXPECT_EQ (amp.getPowerButton().getBounds(), juce::Rectangle<int> (4, 0, 98, 30));
    EXPECT_EQ (amp.getEffectBox().getBounds(), juce::Rectangle<int> (4, 100, 98, 24));
    EXPECT_TRUE (amp.getPowerButton().getNormalImage().isValid());
    // Comparing two juce::Image objects compares the pixel data they share, not the pixels. The
    // test therefore holds only while powerImageFor hands out the same image that the button was
    // given.
    EXPECT_EQ (amp.getPowerButton().getNormalImage(), amp.powerImageFor (1));
    EXPECT_EQ (strip.getCell (ModuleIndex::EQ)->getPowerButton().getNormalImage(),
               strip.getCell (ModuleIndex::EQ)->powerImageFor (0));
    EXPECT_NE (amp.powerImageFor (1), amp.powerImageFor (0));
    // FX1 has index 0 and is the selected module until another is chosen, which is why the loop
    // starts at 1.
    EXPECT_TRUE (strip.getCell (ModuleIndex::FX1)->isSelected());
    for (int m = 1; m < ModuleIndex::count; ++m)
        EXPECT_FALSE (strip.getCell (m)->isSelected());

    strip.selectModule (ModuleIndex::DLY);
    for (int m = 0; m < ModuleIndex::count; ++m)
        EXPECT_EQ (strip.getCell (m)->isSelected(), m == ModuleIndex::DLY);
    // Nine is one past the last module index. It selects no cell and also clears the earlier
    // selection, rather than leaving DLY marked.
    strip.selectModule (9);
    for (int m = 0; m < ModuleIndex::count; ++m)
        EXPECT_FALSE (strip.getCell (m)->isSelected());
}

// A chain is used only if it holds each of the slots 0 to 8 once. Otherwise the strip falls back
// to the module order for display, and the preset keeps the numbers it had, so showing a preset
// never rewrites it.
TEST_F (ModuleChainStripTest, PositionsThatAreNotTheNineSlotsShowTheModuleOrderAndStayStored)
{
    // One slot too high, one below zero, and one used twice. In the last, slot 0 is missing as
    // well, although each number on its own is in range.
    const Positions badChains[] = {
        { 0, 1, 2, 3, 4, 5, 6, 7, 12 },
        { -1, 1, 2, 3, 4, 5, 6, 7, 0 },
        { 1, 1, 2, 3, 4, 5, 6, 7, 8 }, // two modules on one slot
    };
    CollectionView strip;
    strip.setSize (1000, 140);
    for (const auto& chain : badChains)
    {
        setChain (chain);
        strip.updateFromPreset (&preset());
        for (int m = 0; m < ModuleIndex::count; ++m)
        {
            EXPECT_EQ (strip.getCell (m)->getX(), 5 + 111 * m);
            EXPECT_EQ (strip.chainNameAt (m), moduleNameAt (m));
        }
        // Compared after the strip has drawn its fallback: a strip that wrote the displayed order
        // back would fail here.
        EXPECT_EQ (storedChain(), chain);
    }
}

TEST_F (ModuleChainStripTest, CellsShowTheStoredEffectOrTheFirstOne)
{
    auto& catalogue = *DataManager::getInstance();
    auto& amps = catalogue.getAlgorithms ("AMP");
    // Guards the use of amps[3] below, which needs at least four entries.
    ASSERT_GT (amps.size(), 3);
    CollectionView strip;
    strip.setSize (1000, 140);
    // Codes are stored in the preset as decimal text, so the number goes through juce::String and
    // not through a hex format.
    setStored (ModuleIndex::AMP, SharedKeys::effectCode, juce::String (amps[3]->code));
    setStored (ModuleIndex::DLY, SharedKeys::effectCode, "123456789"); // not in the catalogue
    strip.updateFromPreset (&preset());

    auto& amp = *strip.getCell (ModuleIndex::AMP);
    EXPECT_EQ (amp.effectName, amps[3]->name);
    EXPECT_EQ (amp.selectedEffectIndex, amps[3]->index);
    // Item ids are the effect's index plus one, because a juce::ComboBox keeps id 0 for "nothing
    // selected". Index 3 would be id 4.
    EXPECT_EQ (amp.getEffectBox().getSelectedId(), amps[3]->index + 1);
    auto& delay = *strip.getCell (ModuleIndex::DLY);
    // An unknown code falls back to the module's first effect, index 0, so the cell isn't left
    // without a name.
    EXPECT_EQ (delay.effectName, catalogue.getAlgorithms ("DLY")[0]->name);
    EXPECT_EQ (delay.selectedEffectIndex, 0);
    EXPECT_EQ (takeSent().size(), 0u); // showing sends nothing
}

TEST_F (ModuleChainStripTest, UnnamedSlotsAreListedAsUserIrsAndClones)
{
    CollectionView strip;
    // No preset is shown in this test: the boxes already hold their entries once the strip is
    // made.
    auto& cab = strip.getCell (ModuleIndex::CAB)->getEffectBox();
    auto& amp = strip.getCell (ModuleIndex::AMP)->getEffectBox();
    // The shipped catalogue: user IRs at CAB 38 to 57, clones at AMP 16 to 20.
    EXPECT_EQ (cab.getItemText (cab.indexOfItemId (38 + 1)), "User IR 1");
    // The number in the label counts from the first unnamed slot: 57 - 38 + 1 = 20 for the
    // cabinet, and 18 - 16 + 1 = 3 for the amp below.
    EXPECT_EQ (cab.getItemText (cab.indexOfItemId (57 + 1)), "User IR 20");
    EXPECT_EQ (amp.getItemText (amp.indexOfItemId (18 + 1)), "Clone 3");
    EXPECT_EQ (amp.getItemText (amp.indexOfItemId (20 + 1)), "Clone 5");

    // A device-side rename shows once the main screen reloads the list.
    auto* userIr = DataManager::getInstance()->getAlgorithms ("CAB")[38];
    ASSERT_NE (userIr, nullptr);
    // Changes the shared catalogue entry directly. The box has its own item text, so it needs the
    // reload before it can show the new name.
    userIr->name = "Room Mic";
    strip.reloadEffectList (userIr);
    EXPECT_EQ (cab.getItemText (cab.indexOfItemId (38 + 1)), "Room Mic");
    // Reloading does more than refresh the list: the entry passed in also becomes the effect the
    // cell shows, by name and by index.
    EXPECT_EQ (strip.getCell (ModuleIndex::CAB)->effectName, "Room Mic");
    EXPECT_EQ (strip.getCell (ModuleIndex::CAB)->selectedEffectIndex, 38);
}

// Needs neither fixture nor strip, since entryNameOf works from the algorithm alone.
TEST (ModuleCellEntries, NamesOfUnnamedSlots)
{
    struct Case
    {
        int index, code;
        const char* name;
        const char* listed;
    };
    // Index and code agree in the unnamed cases: 0x0A100013 is 19 past the first user IR code and
    // index 57 is 19 past 38, both giving number 20. The last case has a name, which is listed as
    // it is.
    const Case cases[] = {
        { 38, 0x0A100000, "", "User IR 1" }, { 57, 0x0A100013, "", "User IR 20" },
        { 18, 0x0F000002, "", "Clone 3" },   { 16, 0x0F000000, "", "Clone 1" },
        { 5, 0x01000001, "Plate", "Plate" },
    };
    for (const auto& c : cases)
    {
        juce::XmlElement element ("Algorithm");
        element.setAttribute ("Name", c.name);
        // The module is CAB even for the 0x0F codes, so a clone label has to come out without the
        // module being AMP.
        element.setAttribute ("Module", "CAB");
        element.setAttribute ("Index", c.index);
        element.setAttribute ("Code", c.code);
        AlgorithmModel algorithm (element);
        EXPECT_EQ (ModuleCell::entryNameOf (algorithm), c.listed);
    }
}

// Covers the two odd arguments of reloadEffectList: null, which has to return quietly, and an
// algorithm whose module has no cell, which lands on FX1.
TEST_F (ModuleChainStripTest, ReloadingAForeignModuleRefillsFx1AndNullDoesNothing)
{
    CollectionView strip;
    strip.reloadEffectList (nullptr);
    juce::XmlElement element ("Algorithm");
    element.setAttribute ("Name", "Stray");
    element.setAttribute ("Module", "XYZ");
    element.setAttribute ("Index", 2);
    AlgorithmModel stray (element);
    strip.reloadEffectList (&stray);
    // The cell takes the stray's name and index, but the box is filled from FX1's own catalogue
    // list. The item count below proves that the stray isn't added as an extra entry.
    EXPECT_EQ (strip.getCell (ModuleIndex::FX1)->effectName, "Stray");
    EXPECT_EQ (strip.getCell (ModuleIndex::FX1)->selectedEffectIndex, 2);
    EXPECT_EQ (strip.getCell (ModuleIndex::FX1)->getEffectBox().getNumItems(),
               DataManager::getInstance()->getAlgorithms ("FX1").size());
}

// Follows a state from the device to the picture: the device changes it, exchange() delivers it,
// refresh() brings it to the strip, and the cell swaps its image.
TEST_F (ModuleChainStripTest, StateReportsReachTheCellsPicture)
{
    CollectionView strip;
    strip.setSize (1000, 140);
    StripListenerStandIn screen (strip);
    auto& amp = *strip.getCell (ModuleIndex::AMP);
    // Going 0, 1, 0 makes the picture change in both directions, so a cell stuck on either image
    // fails.
    for (const int state : { 0, 1, 0 })
    {
        whole().setModuleState (ModuleIndex::AMP, state);
        exchange();
        screen.refresh();
        EXPECT_EQ (amp.getState(), state);
        EXPECT_EQ (amp.getPowerButton().getNormalImage(), amp.powerImageFor (state));
    }
    // A state that came from the device must not be sent back to it, or the two sides could answer
    // each other.
    EXPECT_EQ (takeSent().size(), 0u);

    // Reports by module name: an unknown name changes nothing.
    MIDIListener& asListener = strip;
    asListener.moduleStateReceived ("XYZ", 1);
    asListener.moduleStateReceived ("", 1);
    for (int m = 0; m < ModuleIndex::count; ++m)
        EXPECT_EQ (strip.getCell (m)->getPowerButton().getNormalImage(),
                   strip.getCell (m)->powerImageFor (strip.getCell (m)->getState()));
    EXPECT_EQ (amp.getState(), 0);
    // A nonzero state other than 1 still counts as on: 5 is kept as 1, so powerImageFor gets an
    // index it has a picture for.
    asListener.moduleStateReceived ("AMP", 5);
    EXPECT_EQ (amp.getState(), 1);
}

// The cell belongs to no strip and its name has no module index. The listener is called directly,
// because no click could produce such a report, and neither call may lead to a message.
TEST_F (ModuleChainStripTest, AModuleOutsideTheNineSendsNothing)
{
    CollectionView strip;
    StripListenerStandIn screen (strip);
    ModuleCell stray ("XYZ");
    stray.setState (1);
    screen.moduleSwitched (stray);
    screen.moduleEffectChanged (stray);
    exchange();
    EXPECT_EQ (takeSent().size(), 0u);
}

TEST_F (ModuleChainStripTest, AnEmptyCatalogueChangesNothing)
{
    // The old catalogue goes before the new one is made. Assignment alone would build the new
    // object first and destroy the old one after it, so the two scopes would overlap.
    catalogue.reset();
    catalogue = std::make_unique<ScopedCatalogue> ("<Algorithms/>");
    CollectionView strip;
    strip.setSize (1000, 140);
    strip.updateFromPreset (&preset());
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        EXPECT_EQ (strip.getCell (m)->effectName, "");
        EXPECT_EQ (strip.getCell (m)->getEffectBox().getNumItems(), 0);
        // The slots don't depend on the catalogue: the cells still stand at 5, 116, 227 and so on.
        EXPECT_EQ (strip.getCell (m)->getX(), 5 + 111 * m);
    }
}

//==============================================================================
// The player in the host window.

namespace
{
// Puts the strip into a window that real mouse events can reach. Its tests start with each module
// on its own slot and with no sent messages waiting.
class ModuleChainStripPlayTest : public ModuleChainStripTest
{
protected:
    void SetUp() override
    {
        ModuleChainStripTest::SetUp();
        host = std::make_unique<TestHostWindow> (hostScale());
        // A failed assertion here leaves the pointers below it null and skips the test body, but
        // TearDown still runs. Resetting a null pointer does nothing, so that path works too.
        ASSERT_TRUE (host->isReady());
        view = std::make_unique<ChainScrollView>();
        screen = std::make_unique<StripListenerStandIn> (view->getStrip());
        setChain (identity);
        host->setStrip (*view);
        screen->refresh();
        player = std::make_unique<InputDriver>();
        // Delivers and then discards whatever setting up has sent, so a test that counts messages
        // starts from none.
        exchange();
        takeSent();
    }

    void TearDown() override
    {
        player.reset();
        screen.reset();
        view.reset();
        host.reset();
        ModuleChainStripTest::TearDown();
    }

    // Called from SetUp and not from a constructor, so a derived fixture's override takes effect.
    virtual float hostScale() const { return 1.0f; }

    CollectionView& strip() { return view->getStrip(); }
    ModuleCell& cell (int module) { return *strip().getCell (module); }

    /** Drags the module's cell from its icon centre by dx in even steps, then lets go. The moves
        are given in the strip's coordinates: the cell's own move with it. */
    void dragBy (int module, float dx, int steps = 8)
    {
        auto& dragged = cell (module);
        const auto from = iconCentre (dragged);
        // Converted once, before the press. The cell moves during the drag, so a conversion made
        // later would include its shift and the pointer would run ahead of the intended path.
        const auto start = strip().getLocalPoint (&dragged, from);
        player->press (dragged, from);
        // Each position is measured from the start, so rounding doesn't add up. A drag of 170 px
        // in 8 steps moves 21.25 px at a time; with too few steps the pointer would jump over
        // slots and fewer order reports would come.
        for (int i = 1; i <= steps; ++i)
            player->moveTo (strip(), start + juce::Point<float> (dx * (float) i / (float) steps, 0.0f));
        player->release();
        exchange();
    }

    // The distance from one slot's left edge to the next, a cell plus a gap: 80 + 5 = 85 at scale
    // 1.
    int slotPitch() { return strip().slotX (1) - strip().slotX (0); }

    std::unique_ptr<TestHostWindow> host;
    std::unique_ptr<ChainScrollView> view;
    std::unique_ptr<StripListenerStandIn> screen;
    std::unique_ptr<InputDriver> player;
};
} // namespace

TEST_F (ModuleChainStripPlayTest, PowerClicksSendOnAsZeroAndOffAsOneTwentySeven)
{
    setStored (ModuleIndex::DLY, SharedKeys::effectState, "1");
    screen->refresh();
    // Each module has its own controller number, counted from 48 by module index: DLY is module 7,
    // so 55.
    const int controller = 48 + ModuleIndex::DLY;
    // The module starts switched on, so the three clicks give off, on, off.
    for (const int expected : { 0, 1, 0 })
    {
        player->click (cell (ModuleIndex::DLY).getPowerButton());
        exchange();
        EXPECT_EQ (stored (ModuleIndex::DLY, SharedKeys::effectState), juce::String (expected));
        EXPECT_EQ (cell (ModuleIndex::DLY).getState(), expected);
        EXPECT_EQ (cell (ModuleIndex::DLY).getPowerButton().getNormalImage(),
                   cell (ModuleIndex::DLY).powerImageFor (expected));
        // The controller value runs against the stored state: 1 is sent as 0, and 0 as 127. The
        // exact vector also rules out a second message for the same click.
        EXPECT_EQ (sentSwitches(),
                   (std::vector<std::pair<int, int>> { { controller, expected == 1 ? 0 : 127 } }));
        EXPECT_EQ (deviceState (ModuleIndex::DLY), expected);
    }
    EXPECT_EQ (screen->count (Report::switched), 3);
    EXPECT_TRUE (preset().modified);
    // Clicking the power button selects the module too, which takes the selection away from FX1.
    EXPECT_TRUE (cell (ModuleIndex::DLY).isSelected());
    EXPECT_FALSE (cell (ModuleIndex::FX1).isSelected());
}

TEST_F (ModuleChainStripPlayTest, CabinetIgnoresItsPowerWhileTheAmpHoldsAClone)
{
    setStored (ModuleIndex::CAB, SharedKeys::effectState, "1");
    // The first two codes are the ends of the range of five clones, and 0x0EFFFFFF lies just below
    // it. So the cases test the lower border from both sides and the top clone from within.
    const struct
    {
        juce::int64 ampCode;
        bool ignored;
    } cases[] = { { 0x0F000000, true }, { 0x0F000004, true }, { 0x0EFFFFFF, false }, { 0x03000001, false } };
    for (const auto& c : cases)
    {
        setStored (ModuleIndex::AMP, SharedKeys::effectCode, juce::String (c.ampCode));
        screen->refresh();
        screen->clearReports();
        // Read anew for each case, because a click that counts flips the cabinet: the third case
        // turns it off and the fourth starts from there.
        const int before = cell (ModuleIndex::CAB).getState();
        player->click (cell (ModuleIndex::CAB).getPowerButton());
        exchange();
        const auto sent = sentSwitches();
        if (c.ignored)
        {
            EXPECT_EQ (cell (ModuleIndex::CAB).getState(), before) << c.ampCode;
            EXPECT_TRUE (sent.empty()) << c.ampCode;
            EXPECT_TRUE (screen->reports().empty()) << c.ampCode;
        }
        else
        {
            EXPECT_NE (cell (ModuleIndex::CAB).getState(), before) << c.ampCode;
            EXPECT_EQ (sent.size(), 1u) << c.ampCode;
            EXPECT_EQ (screen->count (Report::switched), 1) << c.ampCode;
        }
    }
}

// A press and release on the icon without movement is a selection and nothing else: no new order,
// nothing sent. The second half shows the opposite, a drag that isn't also taken for a click.
TEST_F (ModuleChainStripPlayTest, IconClickSelectsTheModule)
{
    player->click (cell (ModuleIndex::MOD), iconCentre (cell (ModuleIndex::MOD)));
    EXPECT_EQ (screen->reports(), (std::vector<Report> { Report::selected }));
    EXPECT_EQ (screen->reportedModules()[0], "MOD");
    for (int m = 0; m < ModuleIndex::count; ++m)
        EXPECT_EQ (cell (m).isSelected(), m == ModuleIndex::MOD);
    EXPECT_EQ (storedChain(), identity);
    EXPECT_TRUE (takeSent().empty());

    // Started on the band, ended outside it: one move that puts NR on the next slot, which leaves
    // the pointer past the cell's right side. Only the drag ends.
    screen->clearReports();
    auto& nr = cell (ModuleIndex::NR);
    // Half of an 80 px cell plus 5 is 45, so the whole move is 85 + 45 = 130 px. One slot uses up
    // 85 of them, and the 45 left over reach beyond the cell's edge.
    const auto overshoot = (float) nr.getWidth() / 2.0f + 5.0f;
    dragBy (ModuleIndex::NR, (float) slotPitch() + overshoot, 1);
    EXPECT_EQ (screen->reports(), (std::vector<Report> { Report::orderChanged }));
    EXPECT_FALSE (nr.isSelected());
    EXPECT_TRUE (cell (ModuleIndex::MOD).isSelected());
}

TEST_F (ModuleChainStripPlayTest, DraggingFx1TwoSlotsRightReordersOncePerTargetChange)
{
    dragBy (ModuleIndex::FX1, (float) (2 * slotPitch()));
    // FX1 passes FX2 and AMP, and each of these drops back by one slot: modules 0, 1 and 2 now
    // stand on slots 2, 0 and 1.
    EXPECT_EQ (storedChain(), (Positions { 2, 0, 1, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (strip().chainNameAt (0), "FX2");
    EXPECT_EQ (strip().chainNameAt (1), "AMP");
    EXPECT_EQ (strip().chainNameAt (2), "FX1");
    EXPECT_EQ (screen->count (Report::orderChanged), 2); // slot 1, then slot 2
    // The release is on the dragged cell's icon: it is selected too.
    EXPECT_EQ (screen->count (Report::selected), 1);
    EXPECT_TRUE (cell (ModuleIndex::FX1).isSelected());
    EXPECT_EQ (deviceChain(), storedChain());
    // The device gets one order message for each report, also for the slot that was only passed on
    // the way.
    EXPECT_EQ (whole().device().countReceived (0x11000001), 2);
    // Every cell back on its slot after the release.
    for (int m = 0; m < ModuleIndex::count; ++m)
        EXPECT_EQ (cell (m).getX(), strip().slotX (storedChain()[(size_t) m]));
}

// Runs the same drag with distances around the points where the target changes. A report is
// expected for each slot entered on the way, and a target outside the strip is held to slots 0 to
// 8.
TEST_F (ModuleChainStripPlayTest, DragTargets)
{
    const int pitch = 85; // the 770-pixel strip: cells 80 wide, 5 apart
    const int cellWidth = 80;
    struct Case
    {
        const char* what;
        int module;
        Positions before;
        float dx;
        int expectedSlot;
        int orderReports;
    };
    // DLY starts at 5 + 7 * 85 = 600 and moves by -595 - 5 + 40 = -560, so its left edge would
    // reach 40 and it passes seven slots. A move of 9 * 85 = 765 from slot 0 would mean slot 9,
    // which is held to 8 and gives eight reports, not nine.
    const Case cases[] = {
        { "41 px never reorders", ModuleIndex::FX2, identity, -41.0f, 1, 0 },
        { "42 px do", ModuleIndex::FX2, identity, -42.0f, 0, 1 },
        { "one slot right", ModuleIndex::AMP, identity, (float) pitch + 10.0f, 3, 1 },
        { "into half a cell of the left edge", ModuleIndex::DLY, identity,
          -7.0f * pitch - 5.0f + cellWidth / 2.0f, 0, 7 },
        { "the right end of the last slot", ModuleIndex::FX1, identity, 8.0f * pitch + cellWidth, 8, 8 },
        { "where a tenth slot would start", ModuleIndex::FX1, identity, 9.0f * pitch, 8, 8 },
        { "past the right end of the strip", ModuleIndex::FX2, identity, 9.0f * pitch + 60.0f, 8, 7 },
    };
    for (const auto& c : cases)
    {
        // Each case starts from its own chain, so the result of the drag before has to be
        // overwritten and shown before the reports are cleared.
        setChain (c.before);
        screen->refresh();
        screen->clearReports();
        // With 40 steps even the longest move, 825 px, goes about 21 px at a time. That is far
        // less than a slot, so no slot is skipped and the report counts are exact.
        dragBy (c.module, c.dx, 40);
        EXPECT_EQ (stored (c.module, SharedKeys::x).getIntValue(), c.expectedSlot) << c.what;
        EXPECT_EQ (cell (c.module).getX(), strip().slotX (c.expectedSlot)) << c.what;
        EXPECT_EQ (screen->count (Report::orderChanged), c.orderReports) << c.what;
        EXPECT_TRUE (CollectionView::isPermutationOfSlots (storedChain())) << c.what;
        if (c.orderReports > 0)
            EXPECT_EQ (deviceChain(), storedChain()) << c.what;
    }
}

// Five moves give four reports, since the first one, 20 px, is too short to change the target.
// Coming home has to undo the order step by step and leave neither the preset nor the device with
// a slot from the way out.
TEST_F (ModuleChainStripPlayTest, ThereAndBackInOneDrag)
{
    auto& fx1 = cell (ModuleIndex::FX1);
    const auto from = iconCentre (fx1);
    const float pitch = (float) slotPitch();
    player->press (fx1, from);
    // Positions are in the cell's own coordinates, which move with it: go by the strip instead.
    const auto start = strip().getLocalPoint (&fx1, from);
    // The last move is 45 px from the press: far enough to reorder, within slot 0.
    for (const float dx : { 20.0f, pitch, 2.0f * pitch, pitch + 10.0f, 45.0f })
        player->moveTo (strip(), start + juce::Point<float> (dx, 0.0f));
    player->release();
    exchange();
    // Slots 1, 2, back to 1, back to 0.
    EXPECT_EQ (screen->count (Report::orderChanged), 4);
    EXPECT_EQ (storedChain(), identity);
    EXPECT_EQ (deviceChain(), identity);
    EXPECT_EQ (fx1.getX(), strip().slotX (0));
}

TEST_F (ModuleChainStripPlayTest, ChoosingAnEffectInTheDropDown)
{
    auto& amps = DataManager::getInstance()->getAlgorithms ("AMP");
    auto& box = cell (ModuleIndex::AMP).getEffectBox();
    player->click (box);
    // The box's list opens as a menu, so the entry is picked by its text there. If it isn't found,
    // the test stops, because the checks below would say nothing.
    ASSERT_TRUE (player->clickMenuItem (amps[2]->name));
    exchange();
    EXPECT_EQ (stored (ModuleIndex::AMP, SharedKeys::effectCode), juce::String (amps[2]->code));
    EXPECT_EQ (screen->count (Report::effectChanged), 1);
    // Effect codes are 32-bit fields in module order: AMP is module 2, so its code lies 8 bytes
    // past codeOffset.
    EXPECT_EQ (Record::read32 (whole().snapshot().currentPreset, Record::codeOffset + 4 * ModuleIndex::AMP),
               (juce::uint32) amps[2]->code);
    EXPECT_TRUE (cell (ModuleIndex::AMP).isSelected());
}

TEST_F (ModuleChainStripTest, TheScrollViewMakesTheStripAndAddsEachListenerOnce)
{
    ChainScrollView view;
    EXPECT_EQ (view.getContent(), &view.getStrip());
    view.setSize (770, 140);
    EXPECT_EQ (view.getStrip().getWidth(), 770); // the viewport keeps it at its own top

    StripListenerStandIn screen (view.getStrip()); // adds itself once
    view.addItemSelectListener (&screen);
    // A null listener is ignored. Had it been stored, the report below would call through it.
    view.addItemSelectListener (nullptr);
    setStored (ModuleIndex::EQ, SharedKeys::effectState, "0");
    screen.refresh();
    view.getStrip().getCell (ModuleIndex::EQ)->getPowerButton().triggerClick();
    // triggerClick() only posts the click as a message. It has no effect until the message loop
    // has run.
    dispatch();
    EXPECT_EQ (screen.reports(), (std::vector<Report> { Report::switched }));
}

TEST_F (ModuleChainStripPlayTest, Screenshots)
{
    // The strip as the main view shows it, with a module off, a user IR and a moved chain.
    setChain ({ 1, 0, 2, 3, 4, 5, 6, 7, 8 });
    setStored (ModuleIndex::NR, SharedKeys::effectState, "0");
    setStored (ModuleIndex::AMP, SharedKeys::effectState, "1");
    setStored (ModuleIndex::RVB, SharedKeys::effectState, "1");
    screen->refresh();
    strip().selectModule (ModuleIndex::AMP);
    const auto shot = host->screenshot ("strip-en-1.0");
    EXPECT_TRUE (shot.existsAsFile());

    const auto area = host->boundsOf (TestHostWindow::Place::strip);
    // Clipped to the strip's place, so the strip's own cell coordinates can be used on the image
    // directly.
    const auto image = host->snapshot().getClippedImage (area);
    // Something is drawn in every cell's place.
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        // Looks 5 px below the middle of each cell. The limit only tells a drawn cell from a black
        // one; it says nothing about what is drawn.
        const auto centre = strip().getCell (m)->getBounds().getCentre() + juce::Point<int> (0, 5);
        EXPECT_GT (image.getPixelAt (centre.x, centre.y).getBrightness(), 0.05f) << moduleNameAt (m);
    }
}

namespace
{
// Repeats the play setup at the smaller scale. Only the scale differs, so the helpers work
// unchanged.
class ModuleChainStripSmallPlayTest : public ModuleChainStripPlayTest
{
protected:
    float hostScale() const override { return 0.8f; }
};
} // namespace

TEST_F (ModuleChainStripSmallPlayTest, ScreenshotAndDragAtEightTenths)
{
    setStored (ModuleIndex::DLY, SharedKeys::effectState, "0");
    setStored (ModuleIndex::MOD, SharedKeys::effectState, "1");
    screen->refresh();
    EXPECT_EQ (cell (ModuleIndex::FX1).getBounds(), juce::Rectangle<int> (4, 2, 64, 104));
    EXPECT_TRUE (host->screenshot ("strip-en-0.8").existsAsFile());

    // Two slots right at this scale too.
    dragBy (ModuleIndex::FX1, (float) (2 * slotPitch()));
    EXPECT_EQ (storedChain(), (Positions { 2, 0, 1, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (deviceChain(), storedChain());
}

// The main screen may close the strip's window from a report: the strip and the cell stop telling
// at once, touching none of their own state again (an address-sanitized build checks the touching).
TEST_F (ModuleChainStripTest, AListenerThatDeletesTheStripEndsTheReport)
{
    // A listener that counts switch reports and can run an action from inside one, while the strip
    // is still in the middle of telling.
    struct Listener : ItemSelectListener
    {
        std::function<void()> onSwitched;
        int switched = 0;
        void moduleSelected (ModuleCell&) override {}
        void moduleSwitched (ModuleCell&) override
        {
            ++switched;
            if (onSwitched)
                onSwitched();
        }
        void moduleEffectChanged (ModuleCell&) override {}
        void moduleOrderChanged (CollectionView&) override {}
    };
    auto strip = std::make_unique<CollectionView>();
    Listener earlier, closer;
    strip->addItemSelectListener (&earlier);
    // Added last, so it hears first. That order is what makes the test work: `earlier` is still
    // waiting for its turn when the strip goes away.
    strip->addItemSelectListener (&closer);
    closer.onSwitched = [&] { strip.reset(); };

    strip->getCell (ModuleIndex::FX1)->getPowerButton().triggerClick();
    // The posted click is handled in here, so the strip is destroyed from within its own button's
    // callback.
    exchange();
    EXPECT_EQ (strip, nullptr);
    EXPECT_EQ (closer.switched, 1);
    // Zero shows that the walk over the listeners stopped at the deletion and didn't carry on with
    // the next one.
    EXPECT_EQ (earlier.switched, 0);
}
