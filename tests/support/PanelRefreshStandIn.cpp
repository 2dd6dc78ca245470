/*
 * Refreshes the panel from the preset manager's change notices. A tick first follows the
 * last-changed module, then asks for that module's notices, and either shows its algorithm afresh
 * or only fills in the values. The shown module is the one piece of state kept between ticks.
 */
#include "support/PanelRefreshStandIn.h"

#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/ValueText.h"
#include "views/NormalView.h"

PanelRefreshStandIn::PanelRefreshStandIn (NormalView& panelToRefresh, const juce::String& moduleName)
    : panel (panelToRefresh)
    , module (moduleName)
{
}

void PanelRefreshStandIn::showModule (const juce::String& moduleName)
{
    module = moduleName;
    auto* preset = PresetManager::getInstance()->getCurrentPreset();
    const auto code = ValueText::toInt (preset->getModuleTree (module), SharedKeys::effectCode);
    panel.setAlgorithm (DataManager::getInstance()->findAlgorithmByCode (module, code));
    panel.updateFromPreset (preset);
}

PanelRefreshStandIn::Refresh PanelRefreshStandIn::tick()
{
    return tick (PresetManager::getInstance()->takeLastChangedModule());
}

PanelRefreshStandIn::Refresh PanelRefreshStandIn::tick (int changedModule)
{
    auto& manager = *PresetManager::getInstance();
    // An empty name means that no module was reported, and the shown one stays.
    const auto changed = moduleNameAt (changedModule);
    const bool switched = changed.isNotEmpty() && changed != module;
    if (switched)
        module = changed;

    const int index = moduleIndexOf (module);
    if (index < 0)
        return Refresh::none;
    // Both notices are taken before either is acted on: showing the algorithm also fills in the
    // values, so a parameter notice left behind would only cause a second refresh.
    const bool effectChanged = manager.takeEffectChanged (index) == 1;
    const bool paramsChanged = manager.takeParamsChanged (index) == 1;
    if (switched || effectChanged)
    {
        showModule();
        return Refresh::algorithm;
    }
    if (paramsChanged)
    {
        panel.updateFromPreset (manager.getCurrentPreset());
        return Refresh::parameters;
    }
    return Refresh::none;
}
