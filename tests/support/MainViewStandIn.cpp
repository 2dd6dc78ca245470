/*
 * Keeps the strip, the list and the panel on the same module. showModule enters through the
 * strip's listener, whose onModuleShown callback then fills the list and the panel; the list's
 * onAnswered callback and an algorithm change found by tick start the same round.
 */
#include "support/MainViewStandIn.h"

#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"
#include "views/CollectionView.h"
#include "views/ModuleView.h"
#include "views/NormalView.h"

MainViewStandIn::MainViewStandIn (CollectionView& stripToServe, ModuleView& listToServe, NormalView& panel)
    : strip (stripToServe)
    , list (listToServe)
    , stripListener (stripToServe)
    , listListener (listToServe)
    , panelRefresh (panel, moduleNameAt (0))
{
    stripListener.onModuleShown = [this] (const juce::String& module) { showInListAndPanel (module); };
    listListener.onAnswered = [this] { showModule (list.getModuleName()); };
}

MainViewStandIn::~MainViewStandIn()
{
    // Both callbacks capture this, so they are cleared before the members they reach are
    // destroyed.
    stripListener.onModuleShown = nullptr;
    listListener.onAnswered = nullptr;
}

// A name for which the strip has no cell changes nothing.
void MainViewStandIn::showModule (const juce::String& moduleName)
{
    // The strip's stand-in brings the list and the panel along.
    if (auto* cell = strip.getCell (moduleIndexOf (moduleName)))
        stripListener.showModule (*cell);
}

void MainViewStandIn::showInListAndPanel (const juce::String& moduleName)
{
    // Without a current preset there is no effect code to look up, so the list and the panel keep
    // what they show.
    auto* manager = PresetManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->getCurrentPreset() == nullptr)
        return;
    auto& catalogue = *DataManager::getInstance();
    const int code =
        ValueText::toInt (manager->getCurrentPreset()->getModuleTree (moduleName), SharedKeys::effectCode);
    list.setModule (catalogue.getAlgorithms (moduleName), catalogue.indexOfAlgorithmCode (moduleName, code));
    panelRefresh.showModule (moduleName);
}

PanelRefreshStandIn::Refresh MainViewStandIn::tick()
{
    // Taken once and used for both the panel and the strip; 0 is the first module, hence the test
    // for >= 0 below.
    const int changed = PresetManager::getInstance()->takeLastChangedModule();
    const auto refresh = panelRefresh.tick (changed);
    if (refresh == PanelRefreshStandIn::Refresh::algorithm)
        showModule (panelRefresh.getModule());
    else if (changed >= 0)
        stripListener.refresh(); // a state report: the cells' power pictures
    return refresh;
}
