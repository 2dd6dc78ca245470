#pragma once

#include "model/PresetManager.h"

/** The parts of the preset manager's current preset that the decoders write. Trees are looked up,
    never created: a value for a tree the preset lacks is dropped. */
class CurrentPresetTrees
{
public:
    explicit CurrentPresetTrees (PresetManager& presetsToUse) noexcept
        : presets (presetsToUse)
    {
    }

    /** The current preset; null when there is none. */
    PresetModel* preset() const;
    /** Marks the current preset modified, when there is one. */
    void markModified() const;

    /** The current preset's child of that type (ppCtrl, ppEXP1). */
    juce::ValueTree child (const juce::String& type) const;
    /** The current preset's tree of a module index 0-8. */
    juce::ValueTree module (int moduleIndex) const;
    /** The child of ppEXP1 of EXP assignment 0-2. */
    juce::ValueTree expSlot (int slot) const;

    static void setIfPresent (juce::ValueTree tree, const juce::String& key, const juce::String& value);

private:
    PresetManager& presets;
};
