#pragma once

#include "views/CollectionView.h"

#include <functional>
#include <vector>

/**
    Stands in for the main screen as the module chain strip's listener: it answers each report as
    the main screen does (the current preset, then the device through the link) and makes the
    refresh calls the main screen's timer makes. It also keeps the reports, in order.

        CollectionView strip;
        StripListenerStandIn screen (strip);   // adds itself to the strip
        screen.refresh();                      // the strip from the current preset
*/
class StripListenerStandIn : public ItemSelectListener
{
public:
    enum class Report
    {
        selected,
        switched,
        effectChanged,
        orderChanged
    };

    explicit StripListenerStandIn (CollectionView& strip);
    ~StripListenerStandIn() override;

    /** What the main screen's timer does after a device change: the strip from the current preset. */
    void refresh();

    /** Shows the cell's module: its effect entries, the preset and the selection; then onModuleShown. */
    void showModule (ModuleCell& cell);

    /** Called once the strip shows a module after a report (selected, switched, effect changed):
        where the main view brings its other views along. */
    std::function<void (const juce::String& moduleName)> onModuleShown;

    void moduleSelected (ModuleCell& cell) override;
    void moduleSwitched (ModuleCell& cell) override;
    void moduleEffectChanged (ModuleCell& cell) override;
    void moduleOrderChanged (CollectionView& strip) override;

    const std::vector<Report>& reports() const noexcept { return received; }
    int count (Report kind) const;
    void clearReports() { received.clear(); }
    /** The module names of the cells reported, in order (empty for an order report). */
    const juce::StringArray& reportedModules() const noexcept { return modules; }

private:
    void note (Report kind, const juce::String& module);

    CollectionView& strip;
    std::vector<Report> received;
    juce::StringArray modules;
};
