/*
 * Answers the preset table and its controller bar in place of the main screen and records what it
 * answered. A selection or a save goes through the singleton managers to the device link, then to
 * the attached view, and ends in finish, which appends to calls before it runs afterCall. Without
 * an attached view the link is still served and the call still recorded.
 */
#include "support/PresetScreenStandIn.h"

#include "device/link/MIDIManager.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "views/PresetView.h"
#include "wire/DeviceCommands.h"

PresetScreenStandIn::PresetScreenStandIn() = default;
PresetScreenStandIn::~PresetScreenStandIn() = default;

void PresetScreenStandIn::attach (PresetView& viewToUse)
{
    view = &viewToUse;
    viewToUse.addPresetSelectListener (this);
    viewToUse.getControllerBar().addListener (this);
}

void PresetScreenStandIn::finish (const Call& call)
{
    // call refers to the caller's own object, not to the element stored here, so it stays valid
    // even if afterCall clears calls.
    calls.push_back (call);
    if (afterCall != nullptr)
        afterCall (call);
}

void PresetScreenStandIn::presetSelected (PresetInfoModel* selected)
{
    if (selected == nullptr)
        return;
    const Call call { Kind::selected, selected->bank, selected->patchIndex, nullptr };
    MIDIManager::getInstance()->sendMessage (DeviceCommands::selectPreset (call.bank, call.patch));
    // The safe pointer turns null when the view is deleted, so a late selection only skips the
    // refresh.
    if (view != nullptr)
    {
        view->selectCurrentPreset();
        view->refreshPresetList();
    }
    finish (call);
}

void PresetScreenStandIn::renameClicked (juce::Component* source)
{
    finish ({ Kind::renamed, -1, -1, source });
}

void PresetScreenStandIn::saveClicked (juce::Component* source)
{
    auto& manager = *PresetManager::getInstance();
    auto* current = manager.getCurrentPreset();
    if (current == nullptr)
        return;
    const int slot = saveSlot.value_or (current->getIntValue (SharedKeys::ppID));
    const auto name = saveName.value_or (current->getStringValue (SharedKeys::ppName));
    // The name is set before storePreset so that the stored record carries it.
    current->setStringValue (SharedKeys::ppName, name);
    const auto author = current->getStringValue (SharedKeys::ppAuthor);
    const auto notes = current->getStringValue (SharedKeys::ppNotes);
    const int type = current->getIntValue (SharedKeys::ppType);
    // A failed store ends the save here: the device hears nothing and no call is recorded.
    if (! manager.storePreset (*current, slot))
        return;

    auto& link = *MIDIManager::getInstance();
    link.sendMessage (DeviceCommands::presetName (slot, name));
    link.sendMessage (DeviceCommands::presetAuthor (author));
    link.sendMessage (DeviceCommands::presetType (type));
    link.sendMessage (DeviceCommands::presetNotes (notes));
    // The save command follows the four fields, so the device has them before it is told to save.
    link.sendMessage (DeviceCommands::savePreset (slot));
    if (view != nullptr)
        view->renameUserPreset (name, slot);
    finish ({ Kind::saved, 0, slot, source });
}

void PresetScreenStandIn::importClicked (juce::Component* source)
{
    finish ({ Kind::imported, -1, -1, source });
}

void PresetScreenStandIn::exportClicked (juce::Component* source)
{
    finish ({ Kind::exported, -1, -1, source });
}

int PresetScreenStandIn::count (Kind kind) const
{
    int n = 0;
    for (const auto& call : calls)
        n += call.kind == kind ? 1 : 0;
    return n;
}

std::vector<std::pair<int, int>> PresetScreenStandIn::selections() const
{
    std::vector<std::pair<int, int>> found;
    for (const auto& call : calls)
        if (call.kind == Kind::selected)
            found.emplace_back (call.bank, call.patch);
    return found;
}
