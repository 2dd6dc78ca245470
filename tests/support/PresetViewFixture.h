#pragma once

#include "support/ApplicationLook.h"
#include "support/InputDriver.h"
#include "support/PresetScreenStandIn.h"
#include "support/RecordingModalSeam.h"
#include "support/TestHostWindow.h"
#include "support/TransferFixture.h"
#include "views/PresetView.h"

#include <array>
#include <memory>

/**
    The preset table in the test host at its place in the main view, against the emulated device,
    with the main screen's stand-in as its owner and listener, a recording stand-in for the modal
    boxes and menus, and a player at the mouse and keyboard.

    Both banks hold presets of their own names, authors, notes and styles (the shipped template
    names them all alike); user styles 11 to 14 are named. Factory slot 0 is the current preset when
    the view is built, and the view lists the factory bank. Whatever the tests do to the style table
    is undone afterwards.
*/
class PresetViewFixture : public TransferFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    virtual float scale() const { return 1.0f; }
    /** A language installs the application look before the view is built; none keeps the default. */
    virtual bool usesApplicationLook() const { return false; }
    virtual UiLanguage language() const { return UiLanguage::english; }

    /** Builds the view (with the stand-in as owner and listener) and places it in the host. */
    void buildView();

    // What the presets are called.
    static juce::String nameOf (int bank, int slot);
    static juce::String authorOf (int bank, int slot);
    static juce::String notesOf (int bank, int slot);
    static int typeOf (int bank, int slot);

    PresetModel& current() { return *model().getCurrentPreset(); }
    PresetModel& stored (int bank, int slot) { return *model().getPreset (bank, slot); }
    int global (const juce::String& key) { return model().globalParam.getIntValue (key); }
    /** An edit of the current preset, as the other views make them: it is now modified. */
    void editCurrentPreset();

    // The player.
    juce::Point<float> rowSpot (int row);
    void clickRow (int row);
    void clickBank (int bank);
    /** Replaces the search text (select all, type), without Return. */
    void typeSearch (const juce::String& text);
    void search (const juce::String& text);
    /** Types into an info field as a player does: a click opens its editor, the text, Return. */
    void typeInto (juce::Label& field, const juce::String& text);
    /** The text as a player's edit of the field reports it. */
    void edit (juce::Label& field, const juce::String& text);

    /** Lets the link run; then the (bank, slot) of the selections the device received since the last
        look, in order (the rest of what it received is dropped). */
    std::vector<std::pair<int, int>> selectionsSent();
    /** The (bank, slot) the device has as its current preset now. */
    std::pair<int, int> deviceSelection();
    /** The patch names the table lists, in order. */
    juce::StringArray listedNames();

    std::unique_ptr<ScopedApplicationLook> look;
    std::unique_ptr<TestHostWindow> host;
    std::unique_ptr<RecordingModalSeam> boxes;
    std::unique_ptr<PresetScreenStandIn> screen;
    std::unique_ptr<PresetView> view;
    std::unique_ptr<InputDriver> player;

private:
    void fillBanks();
    std::array<juce::String, ConstVar::typeNameCount> stylesBefore;
};
