#pragma once

#include "views/EffectSelectListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class ModuleView;

/**
    Stands in for the main screen as the effect list's listener: records every report and answers as
    the main screen does.

    - effectSelected: the list's chosen effect becomes the effect of the module the list names in the
      current preset ("effectCode", "effectName"), and goes to the device as that module's effect
      select. A module name outside the nine, or no preset manager, changes and sends nothing.
    - effectMenuChosen: the entry is the one of the reported row. Rename (1, 3) is recorded as asked
      for (the rename window comes with the main screen); Delete (2, 4) gives the entry its default
      name ("User IR n", "Clone n", n = slot + 1), sends the slot's clear command and has the list
      filter again.
*/
class EffectListListenerStandIn : public EffectSelectListener
{
public:
    struct Report
    {
        enum class Kind
        {
            selected,
            menu
        };
        Kind kind = Kind::selected;
        int code = 0;        // the list's chosen effect code then
        juce::String name;   // its chosen effect name
        juce::String module; // its module name
        int row = -1;        // menu: the row reported
        int item = 0;        // menu: the item id
    };

    /** Follows the view it listens to (added at once). */
    explicit EffectListListenerStandIn (ModuleView& view);
    ~EffectListListenerStandIn() override;

    void effectSelected (ModuleView& view) override;
    void effectMenuChosen (ModuleView& view, int selectedRow, int itemId) override;

    /** Every report so far, in order; `take` empties the record. */
    const std::vector<Report>& getReports() const noexcept { return reports; }
    std::vector<Report> take();
    int countSelected() const;

    struct RenameAsked
    {
        int item = 0;
        int slot = -1;
    };
    std::vector<RenameAsked> renamesAsked;

    /** Whether a selection is applied to the preset and the device (true unless switched off). */
    bool applyChoice = true;

    /** Called after each report is recorded, before the answer (a test may delete the view there;
        then there is no answer). */
    std::function<void()> onReport;

    /** Called after a choice was applied or an entry deleted: where the main view refreshes. */
    std::function<void()> onAnswered;

private:
    bool reportAndGoOn (ModuleView& view, Report report);
    void applyToPreset (ModuleView& view);
    void deleteEntry (ModuleView& view, int code, int itemId);

    juce::Component::SafePointer<juce::Component> viewPointer;
    std::vector<Report> reports;
};
