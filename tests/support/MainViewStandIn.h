#pragma once

#include "support/EffectListListenerStandIn.h"
#include "support/PanelRefreshStandIn.h"
#include "support/StripListenerStandIn.h"

class CollectionView;
class ModuleView;
class NormalView;

/**
    Stands in for the main view with the module chain strip, the effect list and the parameter panel
    wired together as the main view wires them:

    - the strip's reports are answered by a StripListenerStandIn; whenever the strip then shows a
      module (icon click, power click, effect chosen in a cell), the list lists that module with its
      effect chosen and the panel shows that effect from the current preset;
    - the list's reports are answered by an EffectListListenerStandIn; once a choice or a deletion is
      applied, the whole editor shows the list's module again (strip, list and panel);
    - tick() is the main view's 50 ms timer: the module the device changed last becomes the shown one
      in all three views, a device effect change shows the module afresh, parameter reports fill the
      panel again and any module report brings the strip's cells (their power pictures) up to date.

        MainViewStandIn screen (scrollView.getStrip(), list, panel);
        screen.showModule ("FX1");
        ...                          // the device reports
        screen.tick();
*/
class MainViewStandIn
{
public:
    MainViewStandIn (CollectionView& strip, ModuleView& list, NormalView& panel);
    ~MainViewStandIn();

    /** Shows the module of the current preset in the strip, the list and the panel. */
    void showModule (const juce::String& moduleName);

    /** One timer tick; what it did to the panel. */
    PanelRefreshStandIn::Refresh tick();

    /** The module the list and the panel show. */
    const juce::String& getShownModule() const noexcept { return panelRefresh.getModule(); }

    StripListenerStandIn& stripAnswers() noexcept { return stripListener; }
    EffectListListenerStandIn& listAnswers() noexcept { return listListener; }

private:
    void showInListAndPanel (const juce::String& moduleName);

    CollectionView& strip;
    ModuleView& list;
    StripListenerStandIn stripListener;
    EffectListListenerStandIn listListener;
    PanelRefreshStandIn panelRefresh;

    JUCE_DECLARE_NON_COPYABLE (MainViewStandIn)
};
