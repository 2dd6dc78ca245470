#pragma once

#include "foundation/Bytes.h"
#include "foundation/ModuleIndex.h"
#include "foundation/ReverseListenerList.h"
#include "model/PresetListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** What PresetModel::sendModuleChange sends: each kind is the base plus the module's index 0 to 8,
    except chainOrder. */
struct ModuleChangeKind
{
    static constexpr int switchState = 0;  // control change 48 + m; data byte 0 is the new state
    static constexpr int effectSelect = 9; // write of the module's effect: u32 code
    static constexpr int paramValue = 18;  // write of one parameter: u32 code, u16 id, f32 value
    static constexpr int chainOrder = 27;  // write of the nine chain positions, u16 each
};

/** One preset of the device as the value tree "presets": its own properties, one "Effect" tree per
    module (found by "effectModuleName"), the footswitch targets "ppCtrl" and the pedal settings
    "ppEXP1". Every value is text. A container only: it shows nothing.

    The setters mark the preset modified; a change of the flag is told to the listeners. */
class PresetModel : public juce::Component
{
public:
    /** From a template preset element of "preset.xml": "ppBank" 1, every module at its own chain
        position; not modified. */
    explicit PresetModel (const juce::XmlElement& templateElement);

    /** A deep copy of the source's tree; with a null source the tree stays invalid. No listeners. */
    explicit PresetModel (const PresetModel* source);

    /** From a preset tree written as XML (a preset file). A cabinet that is a user IR or clone, or,
        with replaceUserCab false, one the catalogue lacks, is replaced by the first catalogue
        cabinet. Not modified. Run validateImported afterwards. */
    PresetModel (const juce::XmlElement& treeXml, bool replaceUserCab);

    /** Removes every child of the tree: other holders of the same tree see them gone. */
    ~PresetModel() override;

    /** Replaces the tree with a deep copy of the other's; the flag and listeners stay, nobody is told. */
    void copyFrom (const PresetModel* other);

    /** Remembers, for each module, the "Effect" tree of its name (or none). */
    void refreshModuleTrees();

    /** Reads the template element's name, volume, ID, modules and parameters. */
    void loadFromXml (const juce::XmlElement& templateElement);

    /** Repairs an imported preset: missing modules are added, a module whose code the catalogue
        lacks is named after its list's first algorithm, and footswitch and pedal targets, chain
        positions and the style index outside their ranges are reset. False when anything but a
        footswitch target of -1 or an effect name needed repair. The flag is not touched. */
    bool validateImported();

    // Preset properties.
    void setIntValue (const juce::String& key, int value);
    void setStringValue (const juce::String& key, const juce::String& value);
    void setPropertyText (const juce::String& key, const juce::String& value);
    /** The property read as a decimal integer; -1 when absent or when the tree is invalid. */
    int getIntValue (const juce::String& key);
    /** The property's text; empty when absent. */
    juce::String getStringValue (const juce::String& key) const;
    juce::String getPropertyText (const juce::String& key) const;

    // Module trees.
    /** The module's "Effect" tree, created (as the first child) when missing. Edits through it
        change the preset without marking it. */
    juce::ValueTree getModuleTree (const juce::String& moduleName);
    void setModuleValue (const juce::String& moduleName, const juce::String& key, const juce::String& value);
    /** The module's "x"; when its tree lacks one, the module's own index, which is then stored.
        Creates no tree; -1 for an unknown name without a tree. */
    int getModulePosition (const juce::String& moduleName);
    /** Sets a number on a pedal slot (ppEXP1_0 to ppEXP1_2, any case) or on a module tree. */
    void setSectionValue (const juce::String& section, const juce::String& key, float value);
    /** A property of a pedal slot, of "ppEXP1" itself or of a module tree; empty when absent. */
    juce::String getSectionValue (const juce::String& section, const juce::String& key);

    // Footswitch and pedal children.
    /** The child of that type ("ppCtrl" or "ppEXP1"), appended when missing. */
    juce::ValueTree getChildTree (const juce::String& type);
    void setExpValue (const juce::String& key, float value);
    juce::String getExpValue (const juce::String& key);
    juce::String getExpSlotValue (const juce::String& slotName, const juce::String& key);

    // Senders: mark the preset modified and tell the device through DeviceSender (which drops the
    // message when no sender is installed).
    /** Sends one module change (see ModuleChangeKind); data past the array's end goes as 0. Another
        kind only marks the preset. The tree is not changed. */
    void sendModuleChange (int kind, const Bytes& data);
    /** Stores and sends a pedal slot's target, unless the slot already holds that module and index. */
    void setExpAssignment (const juce::String& slotName, int moduleId, int code, int paramIndex);

    // Listeners and the flag.
    void addListener (PresetListener* listener);
    void removeListener (PresetListener* listener);
    /** Stores the flag; on a change tells every listener, the last added first. */
    void setModified (bool shouldBeModified);

    /** The name of pedal slot k (ppEXP1_0 to ppEXP1_2). */
    static juce::String expSlotName (int slot);
    /** The footswitch target properties in record order: c11, c12, c13, c21, c22, c23. */
    static const juce::StringArray& ctrlKeys();
    static constexpr int noTarget = 65535;

    juce::ValueTree tree;
    std::array<juce::ValueTree, ModuleIndex::count> moduleTrees;
    /** Read and, without notification, written directly by the main screen and the parameter panel. */
    bool modified = false;

private:
    juce::ValueTree findModuleTree (const juce::String& moduleName) const;
    juce::ValueTree findOrCreateModuleTree (const juce::String& moduleName);
    juce::ValueTree findOrAppendChild (juce::ValueTree parent, const juce::String& type);
    juce::ValueTree expSlotTree (const juce::String& section);
    void replaceUserCabinet (juce::ValueTree cabinet);

    ReverseListenerList<PresetListener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetModel)
};
