// A player's session with the editor in its real window on the test desktop, against the whole
// emulated device: plugging it in, the sync, the first-run tips, editing, the drum, and what the
// player then does on the device itself. Each step is judged by what the device received and holds,
// what the editor's model holds, and what the player can see and reach on the screen.
#include "app/MainComponent.h"
#include "controls/DVKnob.h"
#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetDump.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"
#include "support/DevicePresetRecord.h"
#include "support/EditorWorld.h"
#include "support/ExpectedFrames.h"
#include "support/MessageBytes.h"
#include "support/ModelFixtures.h"
#include "support/TransferStageCodes.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace Record = DevicePresetRecord;

// The manager is a singleton shared with the running editor, so the steps read the very object the
// editor changes. It has to exist before the first call, because the result is dereferenced at
// once.
PresetManager& model()
{
    return *PresetManager::getInstance();
}

// Asks the manager again on each call, so a step that follows a selection sees the newly current
// preset. Don't keep the returned reference across a selection.
PresetModel& currentPreset()
{
    return *model().getCurrentPreset();
}

/** A drum write as the device receives it: the value's two bytes, least significant first, each as
    its nibble pair. */
Bytes drumFrame (juce::uint32 command, int value)
{
    // Pattern 64 is 0x40, so low is 0x40 and high is 0, and the payload becomes the nibbles 4, 0,
    // 0, 0. State 1 becomes 0, 1, 0, 0: within a byte the high nibble goes first, although the low
    // byte leads.
    const int low = value & 0xFF, high = (value >> 8) & 0xFF;
    return ExpectedFrames::frame (ExpectedFrames::writeKind, command,
                                  { low >> 4, low & 0xF, high >> 4, high & 0xF });
}

/** One parameter write of a module as the device received it. */
struct ParamWrite
{
    juce::uint32 code = 0;
    // Starts at -1, which is no parameter index, so a default record can't be mistaken for a write
    // to parameter 0.
    int id = -1;
    float value = 0.0f;
};

bool isInside (juce::Component* hit, juce::Component& area)
{
    // A component doesn't count as its own parent in JUCE, so the area itself is compared
    // separately. A null hit, meaning nothing at that point, is outside.
    return hit != nullptr && (hit == &area || area.isParentOf (hit));
}

/** The editor on the desktop with the device in reach; the session's steps are its functions, each
    leaving the editor where the next one starts. */
class PlayerSession : public ::testing::Test
{
protected:
    MainComponent& main() { return editor.main(); }
    // The main view is null until the sync has ended, so call this after
    // plugTheDeviceAndWatchTheSync has passed. Unplugging hides the view but keeps it, which lets
    // the last step still ask for it.
    MainView& view() { return *editor.main().getMainView(); }
    DeviceBehaviour& device() { return editor.device(); }
    InputDriver& player() { return editor.player; }

    /** Everything the device received since the last look, in order. */
    std::vector<Bytes> takeReceived()
    {
        // Copies the log and then empties it, so a step can compare the whole result with what it
        // expects. A frame left over from an earlier step would break those exact comparisons.
        std::vector<Bytes> frames;
        for (const auto& message : editor.ports().getReceived())
            frames.push_back (bytesOf (message));
        editor.ports().clearReceived();
        return frames;
    }

    static std::vector<ParamWrite> paramWritesOf (const std::vector<Bytes>& frames, int module)
    {
        // The module is part of the command code, so matching the whole code keeps this module's
        // parameter writes and drops other traffic in the log.
        const auto command = (juce::uint32) DeviceCommands::moduleCode (CMD_MODULE_PARAM, module);
        std::vector<ParamWrite> writes;
        for (const auto& bytes : frames)
        {
            if (ExpectedFrames::commandOf (bytes) != command)
                continue;
            const juce::MidiMessage message (bytes.data(), (int) bytes.size());
            const InboundFrame frame (message);
            // Offsets count decoded bytes: the effect code takes 0 to 3, the parameter id 4 and 5,
            // and the float value starts at 6. The writes stay in the order of arrival, so back()
            // is the last one.
            writes.push_back ({ frame.decodedUint32 (0), frame.decodedInt16 (4), frame.decodedFloat (6) });
        }
        return writes;
    }

    /** Lets the main view's own 50 ms timer run until the condition holds (two seconds at most). */
    bool waitForTheView (const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        // Runs the message loop in 10 ms slices instead of sleeping, because JUCE timers are
        // delivered on this thread and would not fire while it is blocked.
        while (! condition() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // The condition is read once more after settling, so a state that held for just a moment
        // during the loop doesn't pass.
        player().settle();
        return condition();
    }

    /** A catalogue effect of the module other than the one the current preset holds. */
    static int otherEffectOf (const juce::String& module)
    {
        const auto stored = currentPreset().getSectionValue (module, SharedKeys::effectCode).getIntValue();
        for (auto* entry : DataManager::getInstance()->getAlgorithms (module))
            if (entry->code != stored)
                return entry->code;
        // When the catalogue offers no alternative, the stored code itself comes back, so the
        // result is not guaranteed to differ.
        return stored;
    }

    static int firstModuleOf (const Bytes& record)
    {
        // Each module has a 16-bit position in the record, two bytes apart: module 3 is read at
        // positionOffset + 6. The module at position 0 leads the chain, which needn't be module 0.
        // A record without such a module gives -1, and the caller must check for it.
        for (int m = 0; m < ModuleIndex::count; ++m)
            if (Record::read16 (record, Record::positionOffset + 2 * m) == 0)
                return m;
        return -1;
    }

    //==============================================================================
    void plugTheDeviceAndWatchTheSync()
    {
        editor.reportCheck();
        ASSERT_TRUE (main().getDisconnectedView().isShowing());
        EXPECT_EQ (InputDriver::componentAt (main()), &main().getDisconnectedView());

        // The sync stops halfway through the stored presets, so the player sees its window.
        constexpr int heldDownload = 100;
        // One late answer freezes the sync at a known place. Without it, the pump below could run
        // the whole sync through, leaving no progress window to inspect.
        device().faults().add (TransferStageCodes::storedHeader, DeviceFault::late, 1, heldDownload);
        editor.plug();
        editor.pump();

        auto* window = main().getSyncWindow();
        ASSERT_NE (window, nullptr) << "the sync runs";
        auto* alert = window->getAlertWindow();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "Updating...");
        EXPECT_TRUE (alert->isShowing());
        EXPECT_EQ (InputDriver::currentModalComponent(), alert);
        EXPECT_TRUE (isInside (InputDriver::componentAt (*alert), *alert)) << "the window is in front";
        // Holding around download 100 of the 198 counted at the end of this step puts the bar near
        // 0.5. The wide bounds show that it is neither at the start nor at the end, without fixing
        // the exact share.
        EXPECT_GT (window->fraction.load(), 0.2f);
        EXPECT_LT (window->fraction.load(), 0.8f);
        EXPECT_TRUE (main().getConnectedView().isShowing()) << "under the window";
        EXPECT_EQ (main().getMainView(), nullptr);

        // Exactly one answer was held, and letting it go resumes the sync. The progress window may
        // outlast the last frame, so the wait comes before the checks that it is gone.
        EXPECT_EQ (device().releaseHeld(), 1);
        editor.pump();
        ASSERT_TRUE (editor.waitForProgressWindowsToEnd());
        editor.pump();

        ASSERT_EQ (main().getSyncWindow(), nullptr);
        ASSERT_NE (main().getMainView(), nullptr) << "the sync ended with the editor";
        EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
        EXPECT_TRUE (view().isShowing());
        EXPECT_FALSE (main().getConnectedView().isVisible());
        EXPECT_EQ (editor.host.getWindow()->getPosition(), juce::Point<int> (40, 44));
        EXPECT_EQ (ModelFixtures::recordOf (currentPreset()), device().state().currentPreset);
        EXPECT_EQ (editor.received (TransferStageCodes::storedRequest), 198);
        // Discards the sync's own traffic, so the next step can claim that skipping the tips sent
        // nothing.
        takeReceived();
    }

    void skipTheTips()
    {
        // The overlay is still used after it has been closed: skipping takes it out of its parent
        // but leaves the object alive, and the unplug step asks for it again.
        auto& tips = main().getTipsOverlay();
        ASSERT_TRUE (tips.isShowing()) << "the first run shows the tips";
        EXPECT_TRUE (isInside (InputDriver::componentAt (view().getParameterPanel()), tips))
            << "over the editor";

        player().click (tips.getSkipButton());
        EXPECT_EQ (tips.getParentComponent(), nullptr);
        EXPECT_FALSE (tips.isShowing());
        EXPECT_TRUE (view().isShowing());
        // The same point that hit the tips before the click must now hit the panel. This shows
        // that no invisible layer is left to swallow the mouse.
        EXPECT_TRUE (
            isInside (InputDriver::componentAt (view().getParameterPanel()), view().getParameterPanel()));
        EXPECT_TRUE (takeReceived().empty()) << "the tips are the editor's own";
    }

    void turnAKnob()
    {
        auto* shown = view().getParameterPanel().getShownAlgorithm();
        ASSERT_NE (shown, nullptr);
        ASSERT_GT (shown->knobs.size(), 0);
        auto& knob = *shown->knobs[0];
        const int module = moduleIndexOf (shown->moduleName);
        ASSERT_GE (module, 0);
        const int id = knob.getParamId();
        const auto before = knob.getValue();
        // Requires the knob itself at that point, not just something inside it, so the drag below
        // can't land on a component lying over it.
        ASSERT_EQ (InputDriver::componentAt (knob), &knob) << "the knob is in reach";

        const auto track = knob.getTrackBounds().toFloat();
        const auto y = track.getCentreY();
        // Both ends are shares of the track, so the drag works at any layout: a track starting at
        // x = 10 and 100 wide is dragged from 25 to 80. Keeping y at the centre makes the move
        // purely horizontal.
        player().drag (knob, { track.getX() + track.getWidth() * 0.15f, y },
                       { track.getX() + track.getWidth() * 0.7f, y });
        const auto value = knob.getValue();
        EXPECT_NE (value, before) << "the drag moved the knob";

        // A drag may send several writes on its way. The last one counts, since it must carry the
        // value at which the knob stopped.
        const auto writes = paramWritesOf (takeReceived(), module);
        ASSERT_FALSE (writes.empty()) << "the device hears the knob";
        EXPECT_EQ (writes.back().code, (juce::uint32) shown->code);
        EXPECT_EQ (writes.back().id, id);
        EXPECT_EQ (writes.back().value, knob.toDeviceValue ((float) value))
            << "the value the knob stopped at";
        // The record gives each module 60 bytes of parameters, with four bytes for each float.
        // Parameter 3 of module 2 is therefore read at 120 + 12 = 132 bytes past paramOffset.
        const auto& onDevice = device().state().currentPreset;
        EXPECT_EQ (Record::readFloat (onDevice, Record::paramOffset + 60 * module + 4 * id),
                   writes.back().value);
        // The model keeps parameter values as text, so the value is parsed back to a float before
        // it is compared exactly with the one sent.
        EXPECT_EQ (
            ValueText::toFloat (
                currentPreset().getModuleTree (shown->moduleName)[SharedKeys::paramKey (id)].toString()),
            writes.back().value);
        EXPECT_TRUE (currentPreset().modified);
    }

    void startTheDrumAndPickAPattern()
    {
        auto& drum = view().getDrumView();
        ASSERT_EQ (device().state().drumState, 0);
        ASSERT_FALSE (drum.showsStopImage());
        // Starts from an empty log, because the next comparison covers all frames: the click must
        // send the state frame and nothing else.
        takeReceived();

        player().click (drum.getPlayButton());
        EXPECT_EQ (takeReceived(), std::vector<Bytes> { drumFrame ((juce::uint32) CMD_DRUM_STATE, 1) });
        EXPECT_EQ (device().state().drumState, 1);
        EXPECT_EQ (model().drum.getIntValue (SharedKeys::drumState), 1);
        EXPECT_TRUE (drum.showsStopImage());

        // The desktop's own menu at the pointer, its item clicked as the player would.
        player().click (drum.getPatternButton());
        ASSERT_NE (player().openMenu(), nullptr) << "the pattern menu opened";
        EXPECT_EQ (player().menuItemTexts().size(), DrumView::patternCount);
        ASSERT_TRUE (player().clickMenuItem (DrumView::patternName (chosenPattern)));
        EXPECT_EQ (player().openMenu(), nullptr);
        // Opening the menu sends nothing either. The log was last emptied after the play click, so
        // a frame sent by the menu would show up here beside the pattern frame.
        EXPECT_EQ (takeReceived(),
                   std::vector<Bytes> { drumFrame ((juce::uint32) CMD_DRUM_PATTERN, chosenPattern) });
        EXPECT_EQ (device().state().globals.drumPattern, chosenPattern);
        EXPECT_EQ (model().drum.getIntValue (SharedKeys::drumPlayStyleEx), chosenPattern);
        EXPECT_EQ (drum.getPatternButton().getButtonText(), DrumView::patternName (chosenPattern));
    }

    void changeAnEffectOnTheDevice()
    {
        const juce::String module = "DLY";
        // If DLY were already on display, the checks below could pass without the view having
        // followed the device to another module.
        ASSERT_NE (view().getEffectList().getModuleName(), module) << "another module is shown";
        const int code = otherEffectOf (module);
        auto* entry = DataManager::getInstance()->findAlgorithmByCode (module, code);
        ASSERT_NE (entry, nullptr);

        device().setModuleEffect (ModuleIndex::DLY, (juce::uint32) code);
        // Pumping carries the device's message into the model, which is checked first. The view
        // catches up later on its own timer, hence the separate wait for it.
        editor.pump();
        EXPECT_EQ (currentPreset().getSectionValue (module, SharedKeys::effectCode).getIntValue(), code);

        const auto showsIt = [&]
        {
            // Fetches the shown algorithm afresh on each poll, since the panel replaces its
            // content while the wait runs. Null counts as not shown yet.
            auto* shown = view().getParameterPanel().getShownAlgorithm();
            return shown != nullptr && shown->moduleName == module && shown->code == code;
        };
        EXPECT_TRUE (waitForTheView (showsIt)) << "the view's timer shows the device's effect";
        EXPECT_EQ (view().getSelectedModule(), (int) ModuleIndex::DLY);
        EXPECT_EQ (view().getEffectList().getModuleName(), module);
        EXPECT_EQ (view().getEffectList().getChosenEffectCode(), code);
        EXPECT_EQ (view().getModuleLabel().getText(), module);
        EXPECT_EQ (view().getEffectLabel().getText(), entry->name);
        EXPECT_TRUE (view().getStrip().getCell (ModuleIndex::DLY)->isSelected());
        EXPECT_TRUE (view().getParameterPanel().isShowing());
        EXPECT_TRUE (takeReceived().empty()) << "following the device sends nothing back";
    }

    void selectAPresetOnTheDevice()
    {
        // Slots count from 0 while the labels count from 1, so slot 7 appears as P08 in the checks
        // below.
        constexpr int slot = 7;
        constexpr int volume = 42;
        const auto& stored = device().state().banks[0][slot];
        const auto name = Record::readText (stored, Record::nameOffset, Record::nameLength);
        // The new name and volume must differ from the present ones. Otherwise the later checks
        // would also pass if the selection or the volume change had been lost.
        ASSERT_NE (currentPreset().getStringValue (SharedKeys::ppName), name);
        ASSERT_NE (Record::read16 (stored, Record::volumeOffset), volume);

        // The player picks P08 on the device and turns its preset volume at once: both reach the
        // editor before it has redrawn anything.
        device().selectPreset (0, slot);
        device().setPresetVolume (volume);
        editor.pump();

        EXPECT_EQ (InputDriver::currentModalComponent(), nullptr)
            << "the device's own selection asks nothing";
        // The expectation above doesn't end the step when it fails, so a box that did open is
        // dismissed here and the remaining checks still run. With no box open this does nothing.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        editor.pump();

        // The model holds the device's preset as it is now; the player's unsaved knob edit went
        // with the preset left on the device.
        EXPECT_EQ (ModelFixtures::recordOf (currentPreset()), device().state().currentPreset);
        EXPECT_EQ (currentPreset().getIntValue (SharedKeys::ppVolume), volume);
        EXPECT_EQ (model().globalParam.getIntValue (SharedKeys::gPatch), slot);
        // Compares addresses, not contents: a view still holding the previous preset would send
        // later edits into an object that is no longer current.
        EXPECT_EQ (view().getCurrentPreset(), model().getCurrentPreset())
            << "the view edits the current preset";

        EXPECT_EQ (view().getPatchLabel().getText(), "P08");
        EXPECT_EQ (view().getNameLabel().getText(), name);
        EXPECT_EQ (view().getPresetVolumeSlider().getValue(), (double) volume);
        auto& table = view().getPresetTable();
        EXPECT_EQ (table.getHighlightedRow(), slot);
        ASSERT_NE (table.getSelectedRecord(), nullptr);
        EXPECT_EQ (table.getSelectedRecord()->patchIndex, slot);
        EXPECT_EQ (table.getCellText (slot, 2), name);

        // The panel shows the new preset's first module with its values.
        const int first = firstModuleOf (stored);
        ASSERT_GE (first, 0);
        const auto firstName = moduleNameAt (first);
        // Effect codes take four bytes for each module, so module 2 is read at codeOffset + 8. The
        // stored record serves as the reference here, since the volume change doesn't concern the
        // effects.
        const auto code = (int) Record::read32 (stored, Record::codeOffset + 4 * first);
        auto* shown = view().getParameterPanel().getShownAlgorithm();
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (shown->moduleName, firstName);
        EXPECT_EQ (shown->code, code);
        EXPECT_EQ (view().getEffectList().getModuleName(), firstName);
        EXPECT_TRUE (view().getStrip().getCell (first)->isSelected());
        for (auto* knob : shown->knobs)
        {
            // A knob showing a tempo division is left out, as its position isn't compared with the
            // stored number.
            if (knob->showsTempoDivision())
                continue;
            const int id = knob->getParamId();
            const auto onDevice = Record::readFloat (stored, Record::paramOffset + 60 * first + 4 * id);
            // The stored value is first limited to the knob's range, then may differ by one
            // interval plus 0.001 for rounding. With a range of 0 to 100 and an interval of 1, a
            // stored 120 is expected as 100, and a stored 41.6 accepts 42.
            EXPECT_NEAR (knob->getValue(),
                         juce::jlimit (knob->getMinimum(), knob->getMaximum(), (double) onDevice),
                         knob->getInterval() + 1.0e-3)
                << knob->name;
        }

        // The drum plays on: a selection is no drum change.
        EXPECT_TRUE (view().getDrumView().showsStopImage());
        EXPECT_EQ (view().getDrumView().getPatternButton().getButtonText(),
                   DrumView::patternName (chosenPattern));
        EXPECT_TRUE (takeReceived().empty()) << "the selection is the device's own";
    }

    void unplugTheDevice()
    {
        editor.unplugUntilSearching();
        // Checks that the search leaves no progress window behind before looking at what the
        // player can reach.
        EXPECT_TRUE (editor.waitForProgressWindowsToEnd());
        EXPECT_EQ (editor.link().getState(), LinkState::Searching);
        EXPECT_TRUE (main().getDisconnectedView().isShowing());
        EXPECT_FALSE (main().getConnectedView().isVisible());
        EXPECT_FALSE (view().isVisible());
        EXPECT_FALSE (main().getTipsOverlay().isVisible());
        EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
        EXPECT_EQ (InputDriver::componentAt (main()), &main().getDisconnectedView());
        // A second point near the top left corner shows that the disconnected view covers the
        // window there too, and not just at the point tested above.
        EXPECT_EQ (InputDriver::componentAt (main(), juce::Point<float> (5.0f, 5.0f)),
                   &main().getDisconnectedView())
            << "nothing of the editor is in reach";
    }

    // Shared by two steps: the drum step picks it, and the preset step later expects the button
    // still to show it.
    static constexpr int chosenPattern = 64; // "Bossa1"

    EditorWorld editor;
};
} // namespace

// One test runs all the steps because each builds on the last: the knob needs the tips gone, and
// the preset step expects the drum started earlier. Moving or dropping a step changes what the
// following ones find.
TEST_F (PlayerSession, PlugSyncSkipTheTipsEditPlayTheDrumThenTheDeviceLeadsUntilUnplugged)
{
    ASSERT_TRUE (editor.host.isReady());
    {
        SCOPED_TRACE ("plugging the device");
        plugTheDeviceAndWatchTheSync();
        // A failed ASSERT returns from the step's function but not from this test. This check
        // stops the session there, so later steps don't run on a missing view or a wrong state.
        ASSERT_FALSE (HasFatalFailure());
    }
    {
        SCOPED_TRACE ("skipping the tips");
        skipTheTips();
        ASSERT_FALSE (HasFatalFailure());
    }
    {
        SCOPED_TRACE ("turning a knob");
        turnAKnob();
        ASSERT_FALSE (HasFatalFailure());
    }
    {
        SCOPED_TRACE ("the drum");
        startTheDrumAndPickAPattern();
        ASSERT_FALSE (HasFatalFailure());
    }
    {
        SCOPED_TRACE ("an effect changed on the device");
        changeAnEffectOnTheDevice();
        ASSERT_FALSE (HasFatalFailure());
    }
    {
        SCOPED_TRACE ("a preset selected on the device");
        selectAPresetOnTheDevice();
        ASSERT_FALSE (HasFatalFailure());
    }
    {
        SCOPED_TRACE ("unplugging");
        unplugTheDevice();
    }
}
