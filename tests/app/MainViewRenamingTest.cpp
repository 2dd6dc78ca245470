// The main view renames user IR and clone slots: what the name dialogs report reaches the catalogue,
// the effect list and, through the real link, the emulated device.
#include "app/MainView.h"

#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "support/ExpectedFrames.h"
#include "support/MainViewFixture.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// A code is the base plus the slot number, so irBase + 2 stands for user IR slot 2 and cloneBase +
// 4 for clone slot 4.
constexpr int irBase = ConstVar::userIrCodeBase;
constexpr int cloneBase = ConstVar::cloneCodeBase;

class MainViewRenaming : public MainViewFixture<>
{
protected:
    void prepareDevice (DeviceState& state) override
    {
        // The seeded names differ from each other, so a rename that lands in the wrong slot or the
        // wrong kind of slot shows up.
        state.userIrs[2].name = "Oak Room";
        state.clones[2].name = "Old Amp";
        state.clones[4].name = "Crunch Box";
    }

    static AlgorithmModel* entryOf (const juce::String& module, int code)
    {
        return DataManager::getInstance()->findAlgorithmByCode (module, code);
    }

    ModuleView& list() { return view->getEffectList(); }

    // Searches only the rows of the module shown at the moment, so showModule has to come first.
    // It returns -1 when the list has no such code.
    int rowOf (int code)
    {
        for (int r = 0; r < list().getNumRows(); ++r)
            if (list().getRowCode (r) == code)
                return r;
        return -1;
    }

    /** A stand-in tool window the view is to delete when the rename ends. */
    juce::Component::SafePointer<juce::Component> openToolWindow()
    {
        // The view takes over deleting the window, so no owner is kept here. The SafePointer
        // returned turns null on deletion, which is how the tests see that the window has gone.
        auto* window = new juce::Component();
        view->addToolWindow (window);
        return window;
    }
};
} // namespace

TEST_F (MainViewRenaming, RenamingCloneSlotTwoSendsTheNameFrameAndTheDeviceKeepsTheName)
{
    view->showModule (SharedKeys::AMP);
    // Makes sure the clone is listed before the rename. Without a row, the text comparison further
    // down would have nothing meaningful to look at.
    ASSERT_GE (rowOf (cloneBase + 2), 0);
    const auto window = openToolWindow();

    view->renameSC ("Nine Char", cloneBase + 2);
    settle();

    // F0, the device header (write kind), the command, the slot as nibble pairs, sixteen name bytes
    // and the final zero, F7.
    const Bytes expected { 0xF0, 0x21, 0x25, 0x7F, 0x56, 0x5A, 0x4C, 0x32, 0x12, // header
                           0x12, 0x00, 0x10, 0x15,                               // CMD_CLONE_NAME
                           0x00, 0x02, 0x00, 0x00,                               // slot 2
                           0x4E, 0x69, 0x6E, 0x65, 0x20, 0x43, 0x68, 0x61, 0x72, // "Nine Char"
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,             // the rest of sixteen
                           0x00,                                                 // the end
                           0xF7 };
    // The complete list of sent frames is compared, so the rename may send this one frame and
    // nothing more.
    EXPECT_EQ (takeSent(), (std::vector<Bytes> { expected }));
    EXPECT_EQ (whole().state().clones[2].name, "Nine Char");
    EXPECT_EQ (entryOf (SharedKeys::AMP, cloneBase + 2)->name, "Nine Char");
    EXPECT_EQ (list().getRowText (rowOf (cloneBase + 2)), "Nine Char");
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (view->getToolWindowCount(), 0);
    // Only the slot named changes.
    EXPECT_EQ (whole().state().clones[4].name, "Crunch Box");
}

TEST_F (MainViewRenaming, RenamingAUserIrRenamesTheCabEntryAndTheDeviceSlot)
{
    view->showModule (SharedKeys::CAB);
    // Renaming a slot changes the catalogue entry but must leave the IR name stored in the preset
    // alone, so that name is kept for comparison.
    const auto irNameBefore = view->getCurrentPreset()->getStringValue (SharedKeys::ppIRName);
    const auto window = openToolWindow();

    view->renameIR ("Big Hall", irBase + 2);
    settle();

    // Slot 2 as nibble pairs, the same layout as in the clone frame above.
    Bytes fields { 0x00, 0x02, 0x00, 0x00 };
    for (auto c : ExpectedFrames::text ("Big Hall"))
        fields.push_back (c);
    // "Big Hall" has 8 characters, so 8 zeros fill the sixteen name bytes and one more ends the
    // field: 16 - 8 + 1 = 9.
    fields.insert (fields.end(), 16 - 8 + 1, 0);
    EXPECT_EQ (takeSent(), (std::vector<Bytes> {
                               ExpectedFrames::frame (ExpectedFrames::writeKind, 0x12001000, fields) }));
    EXPECT_EQ (whole().state().userIrs[2].name, "Big Hall");
    EXPECT_EQ (entryOf (SharedKeys::CAB, irBase + 2)->name, "Big Hall");
    EXPECT_EQ (list().getRowText (rowOf (irBase + 2)), "Big Hall");
    EXPECT_EQ (view->getCurrentPreset()->getStringValue (SharedKeys::ppIRName), irNameBefore);
    EXPECT_EQ (window, nullptr);
}

TEST_F (MainViewRenaming, ACodeOfNoDeviceSlotRenamesAndSendsNothingButStillClosesTheWindows)
{
    struct Case
    {
        const char* what;
        bool clone;
        int code;
    };
    // The cases sit just outside each range: twenty IR slots end at irBase + 19 and five clone
    // slots at cloneBase + 4. The int limits matter because a slot worked out as code minus a
    // positive base would overflow at the lowest int.
    const Case cases[] = {
        { "user IR past the twenty", false, irBase + 20 },
        { "below the user IRs", false, irBase - 1 },
        { "a clone code as user IR", false, cloneBase + 1 },
        { "clone past the five", true, cloneBase + 5 },
        { "below the clones", true, cloneBase - 1 },
        { "a user IR code as clone", true, irBase + 2 },
        { "the lowest int", true, std::numeric_limits<int>::min() },
        { "the highest int", false, std::numeric_limits<int>::max() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case needs its own window, since the rename before it has already had the last one
        // deleted.
        const auto window = openToolWindow();
        if (c.clone)
            view->renameSC ("Renamed", c.code);
        else
            view->renameIR ("Renamed", c.code);
        settle();
        EXPECT_TRUE (takeSent().empty());
        EXPECT_EQ (window, nullptr);
    }
    // Both modules are searched by name and not by code, because a code of the wrong kind could
    // have renamed an entry in the other module's list.
    for (const auto* module : { "CAB", "AMP" })
        for (auto* entry : DataManager::getInstance()->getAlgorithms (module))
            EXPECT_NE (entry->name, "Renamed") << module;
    EXPECT_EQ (whole().state().userIrs[2].name, "Oak Room");
    EXPECT_EQ (whole().state().clones[2].name, "Old Amp");
}

TEST_F (MainViewRenaming, TheListsRenameItemsShowTheEntryOnceTheirWindowHasClosed)
{
    struct Case
    {
        const char* module;
        // The item is the menu choice handed to effectMenuChosen. Renaming has a different number
        // in each list, 1 for the cabinet and 3 for the amplifier.
        int item, code;
        const char* name;
    };
    for (const auto& c :
         { Case { "CAB", 1, irBase + 2, "Oak Room" }, Case { "AMP", 3, cloneBase + 4, "Crunch Box" } })
    {
        SCOPED_TRACE (c.module);
        view->showModule (c.module);
        // The row is looked up after showModule, because it depends on which module the list
        // holds.
        const int row = rowOf (c.code);
        ASSERT_GE (row, 0);
        ASSERT_NE (view->getEffectLabel().getText(), c.name) << "the preset's own effect is shown first";
        // The rename window runs its own loop; it is closed from there, as its close button would.
        juce::MessageManager::callAsync ([this] { view->closeToolWindows(); });
        // The close request is posted before this call. The call stays in the window's loop until
        // that request runs, so in the opposite order nothing would end the loop.
        view->effectMenuChosen (list(), row, c.item);
        settle();
        EXPECT_EQ (view->getModuleLabel().getText(), c.module);
        EXPECT_EQ (view->getEffectLabel().getText(), c.name);
        EXPECT_EQ (list().getChosenEffectCode(), c.code);
        // A fatal check, because the next line dereferences the pointer.
        ASSERT_NE (view->getParameterPanel().getShownAlgorithm(), nullptr);
        EXPECT_EQ (view->getParameterPanel().getShownAlgorithm()->code, c.code);
        // The window was closed without a new name, so choosing the entry changes only what the
        // editor shows.
        EXPECT_TRUE (takeSent().empty());
    }
}
