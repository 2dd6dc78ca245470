/*
 * Finds the trees of the current preset anew on each call and keeps only the manager reference, so
 * a change of preset is followed at once. A missing preset or child comes back as an invalid tree,
 * on which further lookups and setIfPresent have no effect.
 */
#include "device/dispatch/CurrentPresetTrees.h"

#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"

PresetModel* CurrentPresetTrees::preset() const
{
    return presets.getCurrentPreset();
}

void CurrentPresetTrees::markModified() const
{
    if (auto* current = preset())
        current->setModified (true);
}

juce::ValueTree CurrentPresetTrees::child (const juce::String& type) const
{
    auto* current = preset();
    return current != nullptr ? current->tree.getChildWithName (type) : juce::ValueTree();
}

juce::ValueTree CurrentPresetTrees::module (int moduleIndex) const
{
    auto* current = preset();
    if (current == nullptr || ! juce::isPositiveAndBelow (moduleIndex, ModuleIndex::count))
        return {};
    // Matched by the name property, so the order of the module trees does not matter.
    return current->tree.getChildWithProperty (SharedKeys::effectModuleName, moduleNameAt (moduleIndex));
}

juce::ValueTree CurrentPresetTrees::expSlot (int slot) const
{
    return child (SharedKeys::ppEXP1).getChildWithName (PresetModel::expSlotName (slot));
}

// Passing the tree by value still changes the preset, since ValueTree copies share their data. The
// null undo manager makes the write not undoable.
void CurrentPresetTrees::setIfPresent (juce::ValueTree tree, const juce::String& key,
                                       const juce::String& value)
{
    if (tree.isValid())
        tree.setProperty (key, value, nullptr);
}
