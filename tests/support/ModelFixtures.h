#pragma once

#include "foundation/Bytes.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"

#include <juce_core/juce_core.h>

/** Loads a catalogue text into DataManager for the life of the object; deletes it afterwards. */
class ScopedCatalogue
{
public:
    explicit ScopedCatalogue (const juce::String& catalogueXml);
    /** The catalogue the editor ships. */
    ScopedCatalogue();
    ~ScopedCatalogue();

    DataManager& get() { return *DataManager::getInstance(); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedCatalogue)
};

/** Builds the process-wide PresetManager from a template text for the life of the object. */
class ScopedPresetManager
{
public:
    explicit ScopedPresetManager (const juce::String& templateXml);
    /** From the install folder's template. */
    ScopedPresetManager();
    ~ScopedPresetManager();

    PresetManager& get() { return *PresetManager::getInstanceWithoutCreating(); }
    PresetManager* operator->() { return &get(); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedPresetManager)
};

namespace ModelFixtures
{
/** A small catalogue: two FX1 algorithms, a CAB list with a system cabinet, a user IR slot and a
    clone-coded slot, and one algorithm in every other module. */
const juce::String& smallCatalogue();

/** A template file holding the given preset elements in one "Factory Preset" group. */
juce::String templateFile (const juce::String& presetElements);

/** A template preset element with one module per module name, named after smallCatalogue's first
    algorithms. */
const juce::String& smallTemplatePreset();

/** The record the model's preset encodes to, with the patch number of its own place
    ("ppBank" x 99 + "ppID"): equal to a device record when the model holds that record. */
Bytes recordOf (PresetModel& preset);
} // namespace ModelFixtures
