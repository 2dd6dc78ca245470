/*
 * Keeps two banks of presets built from an XML template, and beside them one current preset that
 * is a copy of a slot rather than the slot itself. Selecting copies a slot out, while storing and
 * committing copy a preset back into bank 0. Decoded device records take the same routes: a preset
 * record fills either a bank slot or the current preset through one shared routine, and the state
 * records update the global parameters, the drum values and the modified flag. The edited word
 * saved from a drum state reply decides the flag of the current preset filled after it, so that
 * reply has to be handled first. Change notices are one-shot values, reset by whoever takes them.
 */
#include "model/PresetManager.h"

#include "foundation/MessageThreadGuard.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/ValueText.h"

JUCE_IMPLEMENT_SINGLETON (PresetManager)

namespace
{
constexpr int presetsPerBank = ConstVar::presetsPerBank;
const juce::String factoryGroup { "Factory Preset" };
const juce::String presetsElement { "Presets" };
const juce::String typeNameAttribute { "TypeName" };

/** A slot copy of the template: its own place set without marking it. */
PresetModel* placedCopy (const PresetModel& source, int slot, int bank)
{
    // The caller owns the returned object; loadTemplate hands it straight to an OwnedArray.
    auto* copy = new PresetModel (&source);
    copy->tree.setProperty (SharedKeys::ppID, juce::String (slot), nullptr);
    copy->tree.setProperty (SharedKeys::ppBank, juce::String (bank), nullptr);
    return copy;
}

/** A target from the device: a module index, or none for anything else (0xFFFF included). */
juce::String targetText (int value)
{
    // Negative values and values from ModuleIndex::count upwards all become noTarget, so the
    // stored text is either a usable module index or that one marker.
    return juce::String (juce::isPositiveAndBelow (value, ModuleIndex::count) ? value
                                                                              : PresetModel::noTarget);
}
} // namespace

PresetManager::PresetManager()
    : PresetManager (installedTemplateFile())
{
}

PresetManager::PresetManager (const juce::File& templateFile)
{
    // The three notice arrays have no initialisers in the class, so this call gives them their
    // first values.
    clearChangeNotices();
    loadTemplate (templateFile);

    // OwnedArray returns null for an index it does not hold, so a template that gave no presets
    // leads to the empty "Preset" element, and currentPreset is non-null either way.
    if (auto* first = bank1[0])
        currentPreset = std::make_unique<PresetModel> (first);
    else
        currentPreset = std::make_unique<PresetModel> (juce::XmlElement ("Preset"));
}

PresetManager::~PresetManager()
{
    currentPreset.reset();
    clearSingletonInstance();
    replacedPresets.clear();
    bank1.clear();
    bank0.clear();
}

PresetManager* PresetManager::createInstance (const juce::File& templateFile)
{
    // deleteInstance deletes whatever the holder points at, so it has to run before the new
    // manager is put there. Pointers to the former manager or its presets are dead afterwards.
    deleteInstance();
    auto* manager = new PresetManager (templateFile);
    // Set by hand because the singleton macro's own creation would use the default constructor and
    // so the installed template. DeletedAtShutdown still deletes the manager at shutdown.
    singletonHolder.instance = manager;
    return manager;
}

juce::File PresetManager::installedTemplateFile()
{
    return juce::File (getResourcePath() + "File/" + "preset.xml");
}

void PresetManager::loadTemplate (const juce::File& templateFile)
{
    // parseXML also gives null for malformed text, so a missing and an unparsable file both leave
    // the banks empty.
    const auto document = templateFile.existsAsFile() ? juce::parseXML (templateFile) : nullptr;
    if (document == nullptr)
        return;
    const auto* presets = document->getChildByName (presetsElement);
    if (presets == nullptr)
        return;

    for (auto* group : presets->getChildIterator())
    {
        // The name test applies to the group's attribute, not its tag; groups of another type name
        // are skipped.
        if (group->isTextElement() || group->getStringAttribute (typeNameAttribute) != factoryGroup)
            continue;
        for (auto* element : group->getChildIterator())
        {
            if (element->isTextElement())
                continue;
            const PresetModel preset (*element);
            // One template preset is repeated into all 99 slots of both banks, so array index and
            // slot number agree. A second preset element would be appended from index 99 on, which
            // getPreset does not reach.
            for (int slot = 0; slot < presetsPerBank; ++slot)
            {
                bank1.add (placedCopy (preset, slot, 1));
                bank0.add (placedCopy (preset, slot, 0));
            }
        }
    }
}

const juce::OwnedArray<PresetModel>& PresetManager::getBank (int bank) const noexcept
{
    return bank == 1 ? bank1 : bank0;
}

PresetModel* PresetManager::getPreset (int bank, int slot) const noexcept
{
    // The slot is checked against the fixed bank size, not the array's. With banks left empty by a
    // failed template, a valid slot still gives null, so callers must test the result.
    if (! juce::isPositiveAndBelow (slot, presetsPerBank))
        return nullptr;
    return getBank (bank)[slot];
}

bool PresetManager::selectPreset (int bank, int slot)
{
    const MessageThreadGuard guard;
    // Looked up before anything is changed, so a refused place leaves the parameters and the
    // current preset alone.
    auto* source = getPreset (bank, slot);
    if (source == nullptr)
        return false;

    globalParam.setValue (SharedKeys::gPatch, juce::String (slot));
    // Frees the preset kept from the selection before. The outgoing current preset then moves in,
    // so pointers from getCurrentPreset outlive one selection but not two.
    replacedPresets.clear();
    replacedPresets.add (currentPreset.release());
    currentPreset = std::make_unique<PresetModel> (source);
    currentPreset->setModified (false);
    // Uses the same rule as getBank: with bank 5 the source came from bank 0, and "0" is recorded.
    globalParam.setValue (SharedKeys::gBank, bank == 1 ? "1" : "0");
    clearChangeNotices();
    return true;
}

bool PresetManager::storePreset (PresetModel& preset, int slot)
{
    auto* target = getPreset (0, slot);
    if (target == nullptr)
        return false;

    // The slot number is written before the tree is copied, so the stored copy carries its new
    // place. The flag is cleared afterwards because setting a value can mark the preset.
    preset.setIntValue (SharedKeys::ppID, slot);
    preset.modified = false;

    // Copied first: the given preset may be this very slot.
    auto copy = preset.tree.createCopy();
    if (target->tree.isValid())
        target->tree.removeAllChildren (nullptr);
    // Assigning a ValueTree points the target at another node instead of copying into the old one.
    // Handles taken from the former tree do not follow, so the module trees are refreshed before
    // the target is used again.
    target->tree = copy;
    target->refreshModuleTrees();
    target->setIntValue (SharedKeys::ppBank, 0);

    // The given preset may be the current one. Selection then moves it to replacedPresets instead
    // of deleting it, so the caller's reference stays valid.
    selectPreset (0, slot);
    currentPreset->setModified (false);
    return true;
}

bool PresetManager::commitPreset (PresetModel& preset)
{
    // The slot comes from the preset's own "ppID"; one outside 0 to 98 is refused before either
    // preset is touched. Whatever bank the preset came from, the target is in bank 0.
    auto* target = getPreset (0, preset.getIntValue (SharedKeys::ppID));
    if (target == nullptr)
        return false;

    preset.setModified (false);
    target->copyFrom (&preset);
    target->setIntValue (SharedKeys::ppBank, 0);
    // Cleared again because writing the bank number just above can mark the target.
    target->setModified (false);
    return true;
}

bool PresetManager::renamePreset (const juce::String& name, int slot)
{
    auto* target = getPreset (0, slot);
    if (target == nullptr)
        return false;
    target->setStringValue (SharedKeys::ppName, name);
    return true;
}

void PresetManager::clearChangeNotices()
{
    // -1 stands for nothing pending, since 0 is a valid module index.
    lastChangedModule = -1;
    effectChanged.fill (-1);
    paramsChanged.fill (-1);
    stateChanged.fill (-1);
}

void PresetManager::setLastChangedModule (int moduleIndex)
{
    // An index outside the modules is ignored and leaves an earlier notice pending, as in the mark
    // methods below.
    if (juce::isPositiveAndBelow (moduleIndex, ModuleIndex::count))
        lastChangedModule = moduleIndex;
}

void PresetManager::markEffectChanged (int moduleIndex)
{
    if (! juce::isPositiveAndBelow (moduleIndex, ModuleIndex::count))
        return;
    lastChangedModule = moduleIndex;
    effectChanged[(size_t) moduleIndex] = 1;
}

void PresetManager::markParamsChanged (int moduleIndex)
{
    if (! juce::isPositiveAndBelow (moduleIndex, ModuleIndex::count))
        return;
    lastChangedModule = moduleIndex;
    paramsChanged[(size_t) moduleIndex] = 1;
}

void PresetManager::markStateChanged (int moduleIndex)
{
    if (! juce::isPositiveAndBelow (moduleIndex, ModuleIndex::count))
        return;
    lastChangedModule = moduleIndex;
    stateChanged[(size_t) moduleIndex] = 1;
}

int PresetManager::takeLastChangedModule()
{
    // Reading consumes the notice: a second call before the next mark gives -1, so two readers
    // would take notices from each other.
    return std::exchange (lastChangedModule, -1);
}

int PresetManager::takeEffectChanged (int moduleIndex)
{
    // An index outside the modules gives the same -1 as a module with no notice, so callers cannot
    // tell the two apart.
    if (! juce::isPositiveAndBelow (moduleIndex, ModuleIndex::count))
        return -1;
    return std::exchange (effectChanged[(size_t) moduleIndex], -1);
}

int PresetManager::takeParamsChanged (int moduleIndex)
{
    if (! juce::isPositiveAndBelow (moduleIndex, ModuleIndex::count))
        return -1;
    return std::exchange (paramsChanged[(size_t) moduleIndex], -1);
}

int PresetManager::takeStateNotice (int moduleIndex)
{
    if (! juce::isPositiveAndBelow (moduleIndex, ModuleIndex::count))
        return -1;
    return std::exchange (stateChanged[(size_t) moduleIndex], -1);
}

Bytes PresetManager::serializePreset (int slot)
{
    auto* preset = getPreset (0, slot);
    if (preset == nullptr)
        return {};
    return PresetDump::fromPreset (*preset).toBytes();
}

void PresetManager::fillPresetFromDump (PresetModel& preset, const PresetDump& record)
{
    // Splits the device's number into slot and bank: patch 150 gives 150 % 99 = 51 and 150 / 99 =
    // 1, which is slot 51 of bank 1. The callers here check the range first; this method does not.
    preset.setIntValue (SharedKeys::ppID, record.patch % presetsPerBank);
    preset.setIntValue (SharedKeys::ppBank, record.patch / presetsPerBank);
    preset.setStringValue (SharedKeys::ppName,
                           PresetDump::readText (record.name.data(), PresetDump::nameLength - 1));

    // The index m selects both the module name and the entry in the record's arrays, so the order
    // of moduleNameAt must match the order of the modules in the record.
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        auto moduleTree = preset.getModuleTree (moduleNameAt (m));
        if (! moduleTree.isValid())
            continue;
        // The chain strip places modules by position: one that names no place keeps the module's own.
        const int position = record.positions[(size_t) m];
        moduleTree.setProperty (SharedKeys::y, "0", nullptr);
        moduleTree.setProperty (
            SharedKeys::x,
            juce::String (juce::isPositiveAndBelow (position, ModuleIndex::count) ? position : m), nullptr);
    }

    auto& catalogue = *DataManager::getInstance();
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        const auto name = moduleNameAt (m);
        auto moduleTree = preset.getModuleTree (name);
        if (! moduleTree.isValid())
            continue;

        const auto code = record.codes[(size_t) m];
        const auto& list = catalogue.getAlgorithms (name);
        const auto position = catalogue.indexOfAlgorithmCode (name, (int) code);
        // An unknown code is shown as the module's first algorithm, when the module has one.
        if (auto* algorithm = list[juce::isPositiveAndBelow (position, list.size()) ? position : 0])
            moduleTree.setProperty (SharedKeys::effectName, algorithm->name, nullptr);
        moduleTree.setProperty (SharedKeys::effectModuleName, name, nullptr);
        moduleTree.setProperty (SharedKeys::effectState, juce::String (record.states[(size_t) m]), nullptr);
        // The device's code is kept as received even when the name above fell back to the first
        // algorithm, so the stored number is not replaced by that algorithm's.
        moduleTree.setProperty (SharedKeys::effectCode, juce::String (code), nullptr);
        for (int p = 0; p < PresetDump::parametersPerModule; ++p)
            moduleTree.setProperty (SharedKeys::paramKey (p),
                                    ValueText::fromFloat (record.parameters[(size_t) m][(size_t) p]),
                                    nullptr);
    }

    preset.setIntValue (SharedKeys::ppBPM, record.bpm);
    preset.setIntValue (SharedKeys::ppVolume, record.volume);

    auto ctrl = preset.getChildTree (SharedKeys::ppCtrl);
    for (int i = 0; i < PresetDump::ctrlTargets; ++i)
        if (ctrl.isValid())
            ctrl.setProperty (PresetModel::ctrlKeys()[i], targetText (record.ctrl[(size_t) i]), nullptr);

    auto exp = preset.getChildTree (SharedKeys::ppEXP1);
    if (exp.isValid())
    {
        exp.setProperty (SharedKeys::expTarget, juce::String (record.expTarget), nullptr);
        exp.setProperty (SharedKeys::expVolume, juce::String (record.expVolume), nullptr);
        for (int k = 0; k < PresetDump::expAssignments; ++k)
        {
            const auto slotName = PresetModel::expSlotName (k);
            auto slot = exp.getChildWithName (slotName);
            // A preset lacking this assignment slot gets one. A ValueTree is a shared handle, so
            // the properties set after appendChild reach the child inside the preset.
            if (! slot.isValid())
            {
                slot = juce::ValueTree (slotName);
                exp.appendChild (slot, nullptr);
            }
            slot.setProperty (SharedKeys::expMId, targetText (record.expModule[(size_t) k]), nullptr);
            slot.setProperty (SharedKeys::expCode, juce::String (record.expCode[(size_t) k]), nullptr);
            slot.setProperty (SharedKeys::expIndex, juce::String (record.expIndex[(size_t) k]), nullptr);
            slot.setProperty (SharedKeys::expMin, ValueText::fromFloat (record.expMin[(size_t) k]), nullptr);
            slot.setProperty (SharedKeys::expMax, ValueText::fromFloat (record.expMax[(size_t) k]), nullptr);
        }
        exp.setProperty (SharedKeys::expVolumeMin, ValueText::fromFloat (record.expVolumeMin), nullptr);
        exp.setProperty (SharedKeys::expVolumeMax, ValueText::fromFloat (record.expVolumeMax), nullptr);
    }

    preset.setIntValue (SharedKeys::ppIRNum, record.irNumber);
    // The preset table names the style through this index.
    preset.setIntValue (SharedKeys::ppType, ConstVar::isValidTypeIndex (record.style) ? record.style : 0);
    preset.setStringValue (SharedKeys::ppAuthor,
                           PresetDump::readText (record.author.data(), PresetDump::authorLength));
    preset.setStringValue (SharedKeys::ppNotes,
                           PresetDump::readText (record.notes.data(), PresetDump::notesLength));

    // Comes last because the value setters above can mark the preset as modified.
    preset.setModified (false);
}

bool PresetManager::applyPresetDump (const PresetDump& record)
{
    const MessageThreadGuard guard;
    if (! isPatchNumber (record.patch))
        return false;
    // Patches 0 to 98 go to bank 0 and 99 to 197 to bank 1; 197 is slot 98 of bank 1. The result
    // is null when the template left the banks empty.
    auto* preset = getPreset (record.patch < presetsPerBank ? 0 : 1, record.patch % presetsPerBank);
    if (preset == nullptr)
        return false;
    fillPresetFromDump (*preset, record);
    return true;
}

bool PresetManager::applyCurrentPresetDump (const PresetDump& record)
{
    if (! isPatchNumber (record.patch))
        return false;
    globalParam.setValue (SharedKeys::gBank, juce::String (record.patch / presetsPerBank));
    globalParam.setValue (SharedKeys::gPatch, juce::String (record.patch % presetsPerBank));
    fillPresetFromDump (*currentPreset, record);
    // Filling always ends unmodified, so the flag is set again from the device's edited word,
    // which parseDrumState saves.
    currentPreset->setModified (deviceModified != 0);
    // Pending notices concern the values just overwritten, so they are dropped.
    clearChangeNotices();
    return true;
}

bool PresetManager::parseGlobalState (const juce::MidiMessage& reply)
{
    const auto dump = GlobalStateDump::fromReply (reply);
    if (! dump)
        return false;
    applyGlobalState (*dump);
    return true;
}

void PresetManager::applyGlobalState (const GlobalStateDump& dump)
{
    using D = GlobalStateDump;
    auto setGlobal = [this, &dump] (const juce::String& key, int offset)
    { globalParam.setValue (key, juce::String (dump.field (offset))); };
    auto setDrum = [this, &dump] (const juce::String& key, int offset)
    { drum.setValue (key, juce::String (dump.field (offset))); };

    // A number outside 0 to 197 keeps the previous bank and slot, while the remaining fields are
    // still applied. Patch 105 becomes slot 6 of bank 1.
    if (const auto patch = dump.field (D::patch); isPatchNumber (patch))
    {
        globalParam.setValue (SharedKeys::gPatch, juce::String (patch % presetsPerBank));
        globalParam.setValue (SharedKeys::gBank, juce::String (patch / presetsPerBank));
    }
    setGlobal (SharedKeys::gWorkMode, D::workMode);
    setDrum (SharedKeys::drumGenre, D::drumGenre);
    setDrum (SharedKeys::drumPlayStyle, D::drumPlayStyle);
    setDrum (SharedKeys::drumPlayStyleEx, D::drumPattern);
    setDrum (SharedKeys::drumGenreAddr, D::drumGenreAddr);
    setDrum (SharedKeys::drumBpm, D::drumBpm);
    setDrum (SharedKeys::drumVolume, D::drumVolume);
    setGlobal (SharedKeys::gNoCabLeft, D::noCabLeft);
    setGlobal (SharedKeys::gNoCabRight, D::noCabRight);
    setGlobal (SharedKeys::gInput, D::input);
    setGlobal (SharedKeys::gUsbAudioLeft, D::usbAudioLeft);
    setGlobal (SharedKeys::gUsbAudioRight, D::usbAudioRight);
    // The number is kept beside the formatted text because ConstVar::getFirmwareVersion formats it
    // anew from this field.
    firmwareVersion = dump.firmwareVersion();
    globalParam.setValue (SharedKeys::gFirmwareVersion, ConstVar::formatFirmwareVersion (firmwareVersion));
    setGlobal (SharedKeys::gUsbRecLevel, D::usbRecLevel);
    // Each module has its own key, the common tap tempo key with the module's name as suffix.
    for (int m = 0; m < ModuleIndex::count; ++m)
        globalParam.setValue (SharedKeys::withSuffix (SharedKeys::gTapTempoSetting, moduleNameAt (m)),
                              juce::String (dump.tapTempoSetting (m)));
    setGlobal (SharedKeys::gUsbMonitorVol, D::usbMonitorVol);
    setGlobal (SharedKeys::gNoCabLeft, D::noCabLeft);
    setGlobal (SharedKeys::gNoCabRight, D::noCabRight);
}

bool PresetManager::parseDrumState (const juce::MidiMessage& reply)
{
    const auto record = DrumStateDump::fromReply (reply);
    if (! record)
        return false;
    // Saved as well as applied, because a later applyCurrentPresetDump replaces the preset's
    // contents and needs the word to set the flag again.
    deviceModified = record->edited;
    applyDrumState (*record);
    return true;
}

void PresetManager::applyDrumState (const DrumStateDump& record)
{
    currentPreset->setModified (record.edited != 0);
    drum.setValue (SharedKeys::drumState, juce::String (record.drumState));
}

// Declared with the other constants in foundation, which cannot reach the preset manager.
juce::String ConstVar::getFirmwareVersion() const
{
    // getInstance creates the manager when none exists, which loads the installed template; the
    // version number is then 0 until a global state has been applied.
    return formatFirmwareVersion (PresetManager::getInstance()->firmwareVersion);
}

void PresetManager::setPendingFirmware (const juce::File& file)
{
    // Just the path is kept and the file is not opened here, so it can still change or vanish
    // before it is sent.
    firmwareFilePath = file.getFullPathName();
    firmwareFileChosen = true;
}

void PresetManager::clearPendingFirmware()
{
    firmwareFileChosen = false;
    firmwareFilePath.clear();
}
