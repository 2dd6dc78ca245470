/*
 * Listens to one view's effect list and reacts to what it reports. Both callbacks first go through
 * reportAndGoOn, which records the view's current choice, runs onReport and says whether the view
 * survived it. Only then is the choice written to the preset and sent to the device, or the chosen
 * menu item carried out. The view must exist at construction, but may be deleted before this
 * object.
 */
#include "support/EffectListListenerStandIn.h"

#include "foundation/ConstVar.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/DeviceSender.h"
#include "model/PresetManager.h"
#include "views/ModuleView.h"
#include "wire/DeviceCommands.h"

EffectListListenerStandIn::EffectListListenerStandIn (ModuleView& view)
    : viewPointer (&view)
{
    view.addEffectSelectListener (this);
}

EffectListListenerStandIn::~EffectListListenerStandIn()
{
    // A deleted view leaves the safe pointer null, the cast then gives null too, and there is
    // nothing to unregister from.
    if (auto* view = dynamic_cast<ModuleView*> (viewPointer.getComponent()))
        view->removeEffectSelectListener (this);
}

std::vector<EffectListListenerStandIn::Report> EffectListListenerStandIn::take()
{
    return std::exchange (reports, {});
}

int EffectListListenerStandIn::countSelected() const
{
    return (int) std::count_if (reports.begin(), reports.end(),
                                [] (const Report& r) { return r.kind == Report::Kind::selected; });
}

bool EffectListListenerStandIn::reportAndGoOn (ModuleView& view, Report report)
{
    // These three are read before onReport runs, because that callback may delete the view.
    report.code = view.getChosenEffectCode();
    report.name = view.getChosenEffectName();
    report.module = view.getModuleName();
    reports.push_back (report);
    const juce::Component::SafePointer<juce::Component> alive (&view);
    if (onReport)
        onReport();
    // False means the caller's view reference no longer refers to a live object and must not be
    // used.
    return alive != nullptr;
}

void EffectListListenerStandIn::effectSelected (ModuleView& view)
{
    // The report is made first, so a selection is recorded even while applyChoice is off.
    if (! reportAndGoOn (view, {}) || ! applyChoice)
        return;
    applyToPreset (view);
    if (onAnswered)
        onAnswered();
}

void EffectListListenerStandIn::effectMenuChosen (ModuleView& view, int selectedRow, int itemId)
{
    Report report;
    report.kind = Report::Kind::menu;
    report.row = selectedRow;
    report.item = itemId;
    if (! reportAndGoOn (view, report))
        return;

    const auto code = view.getRowCode (selectedRow);
    if (! code.has_value())
        return;
    // Items 1 and 2 count from the user IR base, 3 and 4 from the clone base. A rename records the
    // slot as calculated; only deleteEntry checks its range.
    const int slot = *code - (itemId <= 2 ? ConstVar::userIrCodeBase : ConstVar::cloneCodeBase);
    if (itemId == 1 || itemId == 3)
        renamesAsked.push_back ({ itemId, slot });
    else if (itemId == 2 || itemId == 4)
    {
        deleteEntry (view, *code, itemId);
        if (onAnswered)
            onAnswered();
    }
}

void EffectListListenerStandIn::applyToPreset (ModuleView& view)
{
    const auto module = view.getModuleName();
    const int moduleIndex = moduleIndexOf (module);
    auto* manager = PresetManager::getInstanceWithoutCreating();
    if (moduleIndex < 0 || manager == nullptr || manager->getCurrentPreset() == nullptr)
        return;

    auto& preset = *manager->getCurrentPreset();
    const int code = view.getChosenEffectCode();
    preset.setModuleValue (module, SharedKeys::effectCode, juce::String (code));
    preset.setModuleValue (module, SharedKeys::effectName, view.getChosenEffectName());
    // The code goes out low byte first: 0x0102 is sent as 02 01 00 00.
    const auto u = (juce::uint32) code;
    preset.sendModuleChange (
        ModuleChangeKind::effectSelect + moduleIndex,
        { (juce::uint8) u, (juce::uint8) (u >> 8), (juce::uint8) (u >> 16), (juce::uint8) (u >> 24) });
}

void EffectListListenerStandIn::deleteEntry (ModuleView& view, int code, int itemId)
{
    const bool userIr = itemId == 2;
    const int slot = code - (userIr ? ConstVar::userIrCodeBase : ConstVar::cloneCodeBase);
    const int slotCount = userIr ? ModuleView::userIrSlotCount : ModuleView::cloneSlotCount;
    // Accepts 0 to slotCount - 1; with other slots neither the name nor the device is touched.
    if (! juce::isPositiveAndBelow (slot, slotCount))
        return;

    // Slot 0 becomes "User IR 1" or "Clone 1". The name is set before the filter runs again below,
    // so the filter works on the new name.
    if (auto* entry = DataManager::getInstance()->findAlgorithmByCode (view.getModuleName(), code))
        entry->name = (userIr ? "User IR " : "Clone ") + juce::String (slot + 1);
    DeviceSender::send (userIr ? DeviceCommands::userIrClear (slot) : DeviceCommands::cloneClear (slot));
    view.applySearchFilter();
}
