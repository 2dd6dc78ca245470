#pragma once

#include "views/PresetControllerViewListener.h"
#include "views/PresetSelectListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

class PresetView;

/**
    Stands in for the main screen as the preset table's and its bar's listener, answering as the main
    screen does:

    - presetSelected sends the selection (CMD_SELECT_PRESET with the record's bank, then its slot)
      through the link, then shows the current preset again in the table (selectCurrentPreset and
      refreshPresetList);
    - saveClicked is the save dialog confirmed: the current preset is stored into its user slot
      (saveSlot, else its own "ppID") under its name (saveName, else its own), the device gets its
      name, author, style and notes and the save command for that slot, and the table is told
      (renameUserPreset);
    - rename, import and export are only recorded.

    Every call is recorded in order. Make the stand-in first, the view with it as owner, then attach:

        PresetScreenStandIn screen;
        PresetView view (screen);
        screen.attach (view);          // the view's and the bar's listener
        view.refreshPresetList();      // as the main screen does after start-up
*/
class PresetScreenStandIn : public PresetSelectListener, public PresetControllerViewListener
{
public:
    enum class Kind
    {
        selected,
        renamed,
        saved,
        imported,
        exported
    };

    struct Call
    {
        Kind kind;
        int bank = -1;  // selected: the record's
        int patch = -1; // selected: the record's; saved: the slot stored into
        juce::Component* source = nullptr;
    };

    PresetScreenStandIn();
    ~PresetScreenStandIn() override;

    /** Listens to the view and to its controller bar. */
    void attach (PresetView& view);

    void presetSelected (PresetInfoModel* selected) override;
    void spareA() override {}
    void renameClicked (juce::Component* source) override;
    void saveClicked (juce::Component* source) override;
    void importClicked (juce::Component* source) override;
    void exportClicked (juce::Component* source) override;

    int count (Kind kind) const;
    /** The (bank, slot) of every selection told, in order. */
    std::vector<std::pair<int, int>> selections() const;

    std::vector<Call> calls;
    std::optional<int> saveSlot;
    std::optional<juce::String> saveName;
    /** Runs after each call has been answered (a test may delete the view here). */
    std::function<void (const Call&)> afterCall;

private:
    void finish (const Call& call);

    juce::Component::SafePointer<PresetView> view;

    JUCE_DECLARE_NON_COPYABLE (PresetScreenStandIn)
};
