/*
 * Answers a strip's reports by writing the change into the current preset, showing the module
 * again and sending a module change through the preset. Each report is noted first, so it is kept
 * even when there is no preset and the handler returns early. The preset is looked up afresh for
 * each report, so one that was replaced in between is picked up. An order report writes nothing:
 * it reads the positions the preset already holds and sends them.
 */
#include "support/StripListenerStandIn.h"

#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"

#include <algorithm>

namespace
{
PresetModel* currentPreset()
{
    auto* manager = PresetManager::getInstanceWithoutCreating();
    return manager != nullptr ? manager->getCurrentPreset() : nullptr;
}

// Low byte first: 0x0102 with a count of 2 appends 02, then 01. The count must not exceed 4, as
// shifting a 32-bit value by 32 or more is undefined.
void appendLittleEndian (Bytes& bytes, juce::uint32 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back ((juce::uint8) ((value >> (8 * i)) & 0xFF));
}
} // namespace

StripListenerStandIn::StripListenerStandIn (CollectionView& stripToServe)
    : strip (stripToServe)
{
    strip.addItemSelectListener (this);
}

StripListenerStandIn::~StripListenerStandIn()
{
    // The strip is held by reference and must outlive this object, which still calls it here.
    strip.removeItemSelectListener (this);
}

int StripListenerStandIn::count (Report kind) const
{
    return (int) std::count (received.begin(), received.end(), kind);
}

void StripListenerStandIn::note (Report kind, const juce::String& module)
{
    received.push_back (kind);
    modules.add (module);
}

void StripListenerStandIn::refresh()
{
    strip.updateFromPreset (currentPreset());
}

void StripListenerStandIn::showModule (ModuleCell& cell)
{
    auto* preset = currentPreset();
    if (preset == nullptr)
        return;
    const auto& module = cell.getModuleName();
    const int code = preset->getSectionValue (module, SharedKeys::effectCode).getIntValue();
    auto& catalogue = *DataManager::getInstance();
    auto* algorithm = catalogue.findAlgorithmByCode (module, code);
    // A code the catalogue does not find falls back to the module's first algorithm.
    if (algorithm == nullptr)
        algorithm = catalogue.getAlgorithms (module)[0];
    strip.reloadEffectList (algorithm);
    strip.updateFromPreset (preset);
    strip.selectModule (moduleIndexOf (module));
    if (onModuleShown)
        onModuleShown (module);
}

void StripListenerStandIn::moduleSelected (ModuleCell& cell)
{
    note (Report::selected, cell.getModuleName());
    showModule (cell);
}

void StripListenerStandIn::moduleSwitched (ModuleCell& cell)
{
    note (Report::switched, cell.getModuleName());
    auto* preset = currentPreset();
    const int module = moduleIndexOf (cell.getModuleName());
    if (preset == nullptr || module < 0)
        return;
    const auto state = juce::String (cell.getState());
    // An unchanged state leaves the preset unmodified, but the module is still shown and the
    // change still sent.
    if (preset->getSectionValue (cell.getModuleName(), SharedKeys::effectState) != state)
    {
        preset->setModuleValue (cell.getModuleName(), SharedKeys::effectState, state);
        preset->setModified (true);
    }
    showModule (cell);
    // The base kind plus the module index selects this module's message, which is why a negative
    // index returns early.
    preset->sendModuleChange (ModuleChangeKind::switchState + module, { (juce::uint8) cell.getState() });
}

void StripListenerStandIn::moduleEffectChanged (ModuleCell& cell)
{
    note (Report::effectChanged, cell.getModuleName());
    auto* preset = currentPreset();
    const auto& name = cell.getModuleName();
    const int module = moduleIndexOf (name);
    if (preset == nullptr || module < 0)
        return;
    const int code = DataManager::getInstance()->getAlgorithmCode (name, cell.selectedEffectIndex);
    preset->setModuleValue (name, SharedKeys::effectCode, juce::String (code));
    preset->setModified (true);
    Bytes data;
    appendLittleEndian (data, (juce::uint32) code, 4);
    preset->sendModuleChange (ModuleChangeKind::effectSelect + module, data);
    // Comes after the preset is written, because showModule reads the effect code back from it.
    showModule (cell);
}

void StripListenerStandIn::moduleOrderChanged (CollectionView&)
{
    note (Report::orderChanged, {});
    auto* preset = currentPreset();
    if (preset == nullptr)
        return;
    Bytes data;
    // Two bytes per module, ordered by module index and not by slot: if module 0 sits at position
    // 3, the data starts 03 00.
    for (int i = 0; i < ModuleIndex::count; ++i)
        appendLittleEndian (data, (juce::uint32) preset->getModulePosition (moduleNameAt (i)), 2);
    preset->sendModuleChange (ModuleChangeKind::chainOrder, data);
}
