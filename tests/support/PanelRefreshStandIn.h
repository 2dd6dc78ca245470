#pragma once

#include <juce_core/juce_core.h>

class NormalView;

/**
    Stands in for the main view's refresh of the parameter panel until the main view exists: it makes
    the calls the main view makes (NormalView::setAlgorithm with the catalogue's entry for the shown
    module's effect, then NormalView::updateFromPreset with the current preset), and its tick takes
    the preset manager's change notices as the main view's 50 ms timer does.
*/
class PanelRefreshStandIn
{
public:
    PanelRefreshStandIn (NormalView& panel, const juce::String& moduleName);

    /** What a tick did. */
    enum class Refresh
    {
        none,
        algorithm, // the module's effect changed: shown afresh
        parameters // only its values changed: filled again
    };

    /** Makes the module the shown one and shows its effect from the current preset: the algorithm the
        catalogue has for the module's "effectCode" (none when the catalogue lacks it), filled from
        the preset. */
    void showModule (const juce::String& moduleName);
    void showModule() { showModule (module); }

    /** One timer tick: switches to the module the device changed last, then shows it afresh after an
        effect notice, or fills the panel again after a parameter notice. */
    Refresh tick();
    /** The same with the last-changed module already taken from the preset manager (-1 for none). */
    Refresh tick (int changedModule);

    const juce::String& getModule() const noexcept { return module; }

private:
    NormalView& panel;
    juce::String module;
};
