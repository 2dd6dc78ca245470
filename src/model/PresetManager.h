#pragma once

#include "foundation/ConstVar.h"
#include "model/Drum.h"
#include "model/DrumStateDump.h"
#include "model/GlobalParam.h"
#include "model/GlobalStateDump.h"
#include "model/PresetDump.h"
#include "model/PresetModel.h"

#include <array>
#include <memory>

/** The device model: two banks of 99 stored presets, the current preset being edited, the global
    parameters and the drum machine, with the codecs of the device's records and the values the link,
    the firmware update and the views share.

    A preset's place is (bank, slot), bank 0 or 1 and slot 0 to 98; the device numbers it
    bank x 99 + slot. Numbers that name no place (from the device or a file) change nothing. */
class PresetManager : public juce::DeletedAtShutdown
{
public:
    /** Fills both banks from the install folder's "File/preset.xml". */
    PresetManager();
    /** Fills both banks from the given template file; a missing or unusable file leaves them empty
        and the current preset an empty one. */
    explicit PresetManager (const juce::File& templateFile);
    ~PresetManager() override;

    JUCE_DECLARE_SINGLETON (PresetManager, false)

    /** Replaces the process-wide instance with one built from the given template file. */
    static PresetManager* createInstance (const juce::File& templateFile);

    /** The install folder's template preset file. */
    static juce::File installedTemplateFile();

    static constexpr int patchCount = 2 * ConstVar::presetsPerBank;

    PresetModel* getCurrentPreset() const noexcept { return currentPreset.get(); }
    /** Bank 1 for 1, bank 0 for every other value. */
    const juce::OwnedArray<PresetModel>& getBank (int bank) const noexcept;
    /** The preset at a place (bank as by getBank); null for a slot outside the bank. */
    PresetModel* getPreset (int bank, int slot) const noexcept;
    /** The current preset that the last selection replaced (at most one). */
    const juce::OwnedArray<PresetModel>& getReplacedPresets() const noexcept { return replacedPresets; }

    /** Makes a copy of the slot the current preset; the one it replaces stays alive until the next
        selection. False, and nothing changed, for a slot outside the bank. */
    bool selectPreset (int bank, int slot);
    /** Stores the preset into bank 0 at the slot and selects it. */
    bool storePreset (PresetModel& preset, int slot);
    /** Copies the preset back into the bank-0 slot its "ppID" names; the current preset is untouched. */
    bool commitPreset (PresetModel& preset);
    /** Renames bank 0's slot (which marks it modified). */
    bool renamePreset (const juce::String& name, int slot);

    // Change notices, set by the device handlers and taken by the main screen's timer.
    void clearChangeNotices();
    void setLastChangedModule (int moduleIndex);
    void markEffectChanged (int moduleIndex);
    void markParamsChanged (int moduleIndex);
    /** A module switched on or off by the device. */
    void markStateChanged (int moduleIndex);
    /** Each returns the value (-1 when none is pending) and resets it. */
    int takeLastChangedModule();
    int takeEffectChanged (int moduleIndex);
    int takeParamsChanged (int moduleIndex);
    int takeStateNotice (int moduleIndex);

    // Device records.
    /** The 778-byte record of bank 0's slot; empty for a slot outside the bank. */
    Bytes serializePreset (int slot);
    /** Writes the record into the preset; the preset ends unmodified. */
    static void fillPresetFromDump (PresetModel& preset, const PresetDump& record);
    /** Fills the bank slot the record's patch number names; false (nothing changed) outside 0 to 197. */
    bool applyPresetDump (const PresetDump& record);
    /** Fills the current preset and selects its place in "gParam"; false outside 0 to 197. */
    bool applyCurrentPresetDump (const PresetDump& record);
    /** Decodes and applies the reply to the global-state request; false when it is too short. */
    bool parseGlobalState (const juce::MidiMessage& reply);
    void applyGlobalState (const GlobalStateDump& dump);
    /** Decodes and applies the reply to the current-state request; false when it is too short. */
    bool parseDrumState (const juce::MidiMessage& reply);
    /** The drum state and the current preset's flag from the record; deviceModified is untouched. */
    void applyDrumState (const DrumStateDump& record);

    GlobalParam globalParam;
    Drum drum;

    /** Of the connected device: major in the high byte, minor in the low. */
    juce::uint16 firmwareVersion = 0;
    /** A firmware file chosen on the firmware page, waiting for the device's firmware mode. */
    bool firmwareFileChosen = false;
    juce::String firmwareFilePath;
    /** The file becomes the one sent once the device waits for firmware. */
    void setPendingFirmware (const juce::File& file);
    /** No file waits any more: the flag false, the path empty. */
    void clearPendingFirmware();
    /** The device's edited word: nonzero when its current preset differs from its stored form. */
    int deviceModified = 0;

private:
    void loadTemplate (const juce::File& templateFile);
    static bool isPatchNumber (int patch) noexcept { return juce::isPositiveAndBelow (patch, patchCount); }

    int lastChangedModule = -1;
    std::array<int, ModuleIndex::count> effectChanged;
    std::array<int, ModuleIndex::count> paramsChanged;
    std::array<int, ModuleIndex::count> stateChanged;

    std::unique_ptr<PresetModel> currentPreset;
    juce::OwnedArray<PresetModel> bank1;
    juce::OwnedArray<PresetModel> bank0;
    juce::OwnedArray<PresetModel> replacedPresets;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
