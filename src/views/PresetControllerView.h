#pragma once

#include "device/dispatch/MIDIListener.h"
#include "views/PresetControllerViewListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The preset controller bar: "rename", "save", "import" and "export" as calls to its
    PresetControllerViewListeners (the main screen), which do the work. Only "import" and "export"
    are its children; the main screen places "save" and "rename" in its own layout. While the
    factory bank is current, renaming and importing are disabled.
*/
class PresetControllerView : public juce::Component, public juce::Button::Listener, public MIDIListener
{
public:
    PresetControllerView();
    ~PresetControllerView() override;

    /** Null and a listener already added are ignored. Not owned. */
    void addListener (PresetControllerViewListener* listener);

    /** Factory bank current ("gBank" 1): "rename" and "import" disabled; otherwise enabled. "export"
        is enabled either way and "save" never changes. */
    void updateForBank();

    juce::ImageButton& getSaveButton() noexcept { return saveButton; }
    juce::ImageButton& getRenameButton() noexcept { return renameButton; }
    juce::ImageButton& getImportButton() noexcept { return importButton; }
    juce::ImageButton& getExportButton() noexcept { return exportButton; }

    /** Tells every listener, the last added first, by the button's name. */
    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    template <typename Call>
    void tellListeners (Call&& call);

    juce::ImageButton saveButton { "save" };
    juce::ImageButton renameButton { "rename" };
    juce::ImageButton importButton { "import" };
    juce::ImageButton exportButton { "export" };
    juce::Array<PresetControllerViewListener*> controllerListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetControllerView)
};
