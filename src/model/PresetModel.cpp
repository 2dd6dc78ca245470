/*
 * Keeps one preset as a juce::ValueTree with its values as text, loads it from XML, repairs it and
 * tells the device about edits. Modules are looked up by name among the "Effect" children, pedal
 * and footswitch settings by child type. Most lookups create what is missing, so even a read can
 * add an empty child. moduleTrees holds handles into the current tree and must be refreshed
 * whenever tree is replaced. Setters raise the flag through setModified, which tells the listeners
 * on a change; the constructors that load XML clear it once they are done.
 */
#include "model/PresetModel.h"

#include "foundation/ConstVar.h"
#include "foundation/MessageThreadGuard.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/DeviceSender.h"
#include "model/ValueText.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

namespace
{
constexpr int expSlotCount = 3;
constexpr int switchStateController = 48;
constexpr int controlOn = 0;
constexpr int controlOff = 127;
constexpr int effectSelectBytes = 4;
// Four bytes of code, two of id and four of value; the chain order below is nine positions of two
// bytes each.
constexpr int paramValueBytes = 10;
constexpr int chainOrderBytes = 18;

bool isModuleIndex (int value)
{
    // False for negative values too, so one test covers both ends of the range.
    return juce::isPositiveAndBelow (value, ModuleIndex::count);
}

bool isExpSlotName (const juce::String& section)
{
    for (int k = 0; k < expSlotCount; ++k)
        if (section.equalsIgnoreCase (PresetModel::expSlotName (k)))
            return true;
    return false;
}

/** A footswitch or pedal target that names no module is set to none; false unless it was
    already "none" in its signed form, -1. */
bool repairTarget (juce::ValueTree tree, const juce::Identifier& key)
{
    // An absent target reads as 0, which is a valid module index, so it passes and nothing is
    // written. A stored "12" becomes "65535" and gives false; "-1" becomes "65535" as well but
    // gives true.
    const auto value = ValueText::toInt (tree, key, 0);
    if (value == PresetModel::noTarget || isModuleIndex (value))
        return true;
    tree.setProperty (key, juce::String (PresetModel::noTarget), nullptr);
    return value == -1;
}
} // namespace

PresetModel::PresetModel (const juce::XmlElement& templateElement)
    : tree (SharedKeys::presets)
{
    setIntValue (SharedKeys::ppBank, 1);
    loadFromXml (templateElement);
    // Has to follow loadFromXml, which creates the module trees. A module the template lacks gets
    // no position here and leaves an invalid handle in moduleTrees.
    for (int i = 0; i < ModuleIndex::count; ++i)
    {
        auto moduleTree = findModuleTree (moduleNameAt (i));
        if (moduleTree.isValid())
            moduleTree.setProperty (SharedKeys::x, juce::String (i), nullptr);
        moduleTrees[(size_t) i] = moduleTree;
    }
    setModified (false);
}

PresetModel::PresetModel (const PresetModel* source)
{
    // A ValueTree is a handle to shared data, so plain assignment would tie both presets together,
    // and destroying either would empty the other.
    if (source != nullptr && source != this)
        tree = source->tree.createCopy();
    refreshModuleTrees();
}

PresetModel::PresetModel (const juce::XmlElement& treeXml, bool replaceUserCab)
    : tree (juce::ValueTree::fromXml (treeXml))
{
    refreshModuleTrees();

    auto cabinet = getModuleTree (SharedKeys::CAB);
    // getModuleTree has just added an empty cabinet tree if the file had none; its code then reads
    // as 0.
    const auto cabinetCode = ValueText::toInt (cabinet, SharedKeys::effectCode, 0);

    // With replaceUserCab set, only codes from userIrCodeBase on are replaced and the catalogue is
    // not asked. Without it the catalogue decides: a known code refreshes the stored checksum and
    // name, an unknown one is replaced.
    if (replaceUserCab)
    {
        // User IRs and clones live in the device's own slots, which need not hold the file's.
        if (cabinetCode >= ConstVar::userIrCodeBase)
            replaceUserCabinet (cabinet);
    }
    else if (auto* entry = DataManager::getInstance()->findAlgorithmByCode (SharedKeys::CAB, cabinetCode))
    {
        setIntValue (SharedKeys::ppIRCRC, entry->irChecksum);
        setStringValue (SharedKeys::ppIRName, entry->name);
    }
    else
    {
        replaceUserCabinet (cabinet);
    }

    // The setters used above, also inside replaceUserCabinet, have raised the flag.
    setModified (false);
}

PresetModel::~PresetModel()
{
    // Counting down means that no removal shifts a child still to be visited.
    if (tree.isValid())
        for (int i = tree.getNumChildren(); --i >= 0;)
            tree.removeChild (i, nullptr);
}

void PresetModel::copyFrom (const PresetModel* other)
{
    if (other == nullptr || other == this)
        return;
    tree = other->tree.createCopy();
    // The old handles still point into the previous tree; edits made through them would miss the
    // new one.
    refreshModuleTrees();
}

void PresetModel::refreshModuleTrees()
{
    for (int i = 0; i < ModuleIndex::count; ++i)
        moduleTrees[(size_t) i] = findModuleTree (moduleNameAt (i));
}

void PresetModel::loadFromXml (const juce::XmlElement& element)
{
    setStringValue (SharedKeys::ppName, element.getStringAttribute ("Name"));
    modified = false;
    setIntValue (SharedKeys::ppVolume, element.getIntAttribute ("volume"));
    setIntValue (SharedKeys::ppID, element.getIntAttribute ("ID"));
    // The module writes below go straight to the trees and leave the flag alone, so it can be
    // cleared here.
    setModified (false);

    for (auto* moduleElement : element.getChildIterator())
    {
        // A text element has no "Module" attribute and would create a tree with an empty module
        // name.
        if (moduleElement->isTextElement())
            continue;
        // Two elements that name the same module share one tree, and the later one's values win.
        auto moduleTree = findOrCreateModuleTree (moduleElement->getStringAttribute ("Module"));
        if (! moduleTree.isValid())
            continue;

        moduleTree.setProperty (SharedKeys::effectName, moduleElement->getStringAttribute ("Name"), nullptr);
        moduleTree.setProperty (SharedKeys::effectState,
                                moduleElement->getBoolAttribute ("switch") ? "1" : "0", nullptr);
        moduleTree.setProperty (SharedKeys::effectCode,
                                juce::String (moduleElement->getIntAttribute ("code")), nullptr);

        for (auto* parameter : moduleElement->getChildIterator())
        {
            // Text would read as parameter 0 with value 0 and overwrite the real one.
            if (parameter->isTextElement())
                continue;
            const auto key = SharedKeys::paramKey (parameter->getIntAttribute ("ID"));
            // Narrowed before it becomes text, so fromFloat looks for digits that read back to
            // this float: 0.1 is stored as "0.1".
            const auto value = (float) parameter->getDoubleAttribute ("value", 0.0);
            moduleTree.setProperty (key, ValueText::fromFloat (value), nullptr);
        }
    }
}

bool PresetModel::validateImported()
{
    if (! tree.isValid())
        return false;

    bool ok = true;
    auto& catalogue = *DataManager::getInstance();

    for (int i = 0; i < ModuleIndex::count; ++i)
    {
        const auto name = moduleNameAt (i);
        auto moduleTree = findModuleTree (name);
        if (! moduleTree.isValid())
        {
            // The new tree holds nothing but its module name, so its code reads as 0 in the lookup
            // below.
            moduleTree = findOrCreateModuleTree (name);
            ok = false;
        }

        const auto effectName = moduleTree[SharedKeys::effectName].toString();
        const auto code = ValueText::toInt (moduleTree, SharedKeys::effectCode, 0);
        auto* entry = catalogue.findAlgorithmByCode (name, code);
        if (entry == nullptr)
        {
            entry = catalogue.getAlgorithms (name)[0];
            ok = false;
        }
        // The entry is still null when the module's list offers no first algorithm; the name then
        // stays as it is. A differing name alone does not make the result false.
        if (entry != nullptr && ! entry->name.equalsIgnoreCase (effectName))
            moduleTree.setProperty (SharedKeys::effectName, entry->name, nullptr);

        // The chain strip places modules by position.
        if (moduleTree.hasProperty (SharedKeys::x) &&
            ! isModuleIndex (ValueText::toInt (moduleTree, SharedKeys::x)))
        {
            // Reached only for a stored position out of range, such as "9". A missing one passes,
            // and getModulePosition fills it in on demand.
            moduleTree.setProperty (SharedKeys::x, juce::String (i), nullptr);
            ok = false;
        }
    }

    auto ctrl = getChildTree (SharedKeys::ppCtrl);
    // The repair stands left of && so that it runs for each key; the other way round, the first
    // failure would skip all later repairs.
    for (auto& key : ctrlKeys())
        ok = repairTarget (ctrl, key) && ok;

    // Looked up without creating it: a preset without pedal settings or without a slot has nothing
    // to repair there.
    const auto exp = tree.getChildWithName (SharedKeys::ppEXP1);
    for (int k = 0; k < expSlotCount && exp.isValid(); ++k)
    {
        const auto slot = exp.getChildWithName (expSlotName (k));
        if (slot.isValid() && slot.hasProperty (SharedKeys::expMId))
            ok = repairTarget (slot, SharedKeys::expMId) && ok;
    }

    // A preset without a type passes and does not gain one.
    if (tree.hasProperty (SharedKeys::ppType) &&
        ! ConstVar::isValidTypeIndex (ValueText::toInt (tree, SharedKeys::ppType)))
    {
        tree.setProperty (SharedKeys::ppType, "0", nullptr);
        ok = false;
    }

    return ok;
}

void PresetModel::setIntValue (const juce::String& key, int value)
{
    setStringValue (key, juce::String (value));
}

void PresetModel::setStringValue (const juce::String& key, const juce::String& value)
{
    // The flag goes up before the value is written, so a listener called from here still reads the
    // old value. It goes up even if the tree is invalid and nothing is stored.
    setModified (true);
    if (tree.isValid())
        tree.setProperty (key, value, nullptr);
}

void PresetModel::setPropertyText (const juce::String& key, const juce::String& value)
{
    setStringValue (key, value);
}

int PresetModel::getIntValue (const juce::String& key)
{
    const MessageThreadGuard guard;
    // Text without digits gives 0, so -1 means an absent property or a stored -1.
    return ValueText::toInt (tree, key, -1);
}

juce::String PresetModel::getStringValue (const juce::String& key) const
{
    return tree[key].toString();
}

juce::String PresetModel::getPropertyText (const juce::String& key) const
{
    return getStringValue (key);
}

juce::ValueTree PresetModel::getModuleTree (const juce::String& moduleName)
{
    const MessageThreadGuard guard;
    return findOrCreateModuleTree (moduleName);
}

void PresetModel::setModuleValue (const juce::String& moduleName, const juce::String& key,
                                  const juce::String& value)
{
    const MessageThreadGuard guard;
    auto moduleTree = findOrCreateModuleTree (moduleName);
    if (moduleTree.isValid())
        moduleTree.setProperty (key, value, nullptr);
    // Raised after the write, so listeners already see the new value here.
    setModified (true);
}

int PresetModel::getModulePosition (const juce::String& moduleName)
{
    auto moduleTree = findModuleTree (moduleName);
    if (moduleTree.hasProperty (SharedKeys::x))
        return ValueText::toInt (moduleTree, SharedKeys::x);

    // Storing the fallback makes later calls read it back from the tree. This write does not mark
    // the preset modified.
    const auto position = moduleIndexOf (moduleName);
    if (moduleTree.isValid())
        moduleTree.setProperty (SharedKeys::x, juce::String (position), nullptr);
    return position;
}

void PresetModel::setSectionValue (const juce::String& section, const juce::String& key, float value)
{
    const MessageThreadGuard guard;
    // Slot names are sorted out first because findOrCreateModuleTree would accept one and create
    // an "Effect" tree for it.
    auto target = isExpSlotName (section) ? expSlotTree (section) : findOrCreateModuleTree (section);
    if (target.isValid())
        target.setProperty (key, ValueText::fromFloat (value), nullptr);
    setModified (true);
}

juce::String PresetModel::getSectionValue (const juce::String& section, const juce::String& key)
{
    const MessageThreadGuard guard;
    if (isExpSlotName (section))
        return expSlotTree (section)[key].toString();
    // Needs its own branch for the same reason: the last line would create a module tree of that
    // name.
    if (section.equalsIgnoreCase (SharedKeys::ppEXP1))
        return getChildTree (SharedKeys::ppEXP1)[key].toString();
    return findOrCreateModuleTree (section)[key].toString();
}

juce::ValueTree PresetModel::getChildTree (const juce::String& type)
{
    return findOrAppendChild (tree, type);
}

void PresetModel::setExpValue (const juce::String& key, float value)
{
    setModified (true);
    auto exp = getChildTree (SharedKeys::ppEXP1);
    if (exp.isValid())
        exp.setProperty (key, ValueText::fromFloat (value), nullptr);
}

juce::String PresetModel::getExpValue (const juce::String& key)
{
    return getChildTree (SharedKeys::ppEXP1)[key].toString();
}

juce::String PresetModel::getExpSlotValue (const juce::String& slotName, const juce::String& key)
{
    // Appends both "ppEXP1" and the slot when they are missing, then gives empty text.
    return findOrAppendChild (getChildTree (SharedKeys::ppEXP1), slotName)[key].toString();
}

void PresetModel::sendModuleChange (int kind, const Bytes& data)
{
    setModified (true);

    // The ranges adjoin, so the tests split them without gaps: 0 to 8 switch, 9 to 17 select an
    // effect, 18 to 26 set a parameter.
    if (kind >= ModuleChangeKind::switchState && kind < ModuleChangeKind::effectSelect)
    {
        // The device reads the controller the other way round: 0 switches the module on.
        const bool on = ! data.empty() && data[0] != 0;
        // Kind 2 with data {1} goes out as controller 50 with value 0. Empty data counts as off
        // and sends 127.
        DeviceSender::send (
            DeviceCommands::controlChange (switchStateController + kind, on ? controlOn : controlOff));
    }
    else if (kind >= ModuleChangeKind::effectSelect && kind < ModuleChangeKind::paramValue)
    {
        // Subtracting the base leaves the module's index: kind 11 is module 2.
        const auto command =
            DeviceCommands::moduleCode (CMD_MODULE_EFFECT, kind - ModuleChangeKind::effectSelect);
        DeviceSender::send (createWriteMsg (command, data, effectSelectBytes));
    }
    else if (kind >= ModuleChangeKind::paramValue && kind < ModuleChangeKind::chainOrder)
    {
        // Kind 20 is module 2 again, this time for a parameter.
        const auto command =
            DeviceCommands::moduleCode (CMD_MODULE_PARAM, kind - ModuleChangeKind::paramValue);
        DeviceSender::send (createWriteMsg (command, data, paramValueBytes));
    }
    else if (kind == ModuleChangeKind::chainOrder)
    {
        DeviceSender::send (createWriteMsg (CMD_MODULE_ORDER, data, chainOrderBytes));
    }
}

void PresetModel::setExpAssignment (const juce::String& slotName, int moduleId, int code, int paramIndex)
{
    auto exp = getChildTree (SharedKeys::ppEXP1);
    for (int k = 0; k < expSlotCount; ++k)
    {
        if (! slotName.equalsIgnoreCase (expSlotName (k)))
            continue;

        // Uses the name from expSlotName, not the caller's, so a different letter case still
        // reaches the same child.
        auto slot = findOrAppendChild (exp, expSlotName (k));
        // Compared before the flag is touched, so repeating an assignment neither marks the preset
        // nor sends anything.
        if (ValueText::toInt (slot, SharedKeys::expMId, 0) == moduleId &&
            ValueText::toInt (slot, SharedKeys::expIndex, 0) == paramIndex)
            return;

        setModified (true);
        if (slot.isValid())
        {
            slot.setProperty (SharedKeys::expMId, juce::String (moduleId), nullptr);
            slot.setProperty (SharedKeys::expCode, juce::String (code), nullptr);
            slot.setProperty (SharedKeys::expIndex, juce::String (paramIndex), nullptr);
        }
        // The device is told the slot by its number k, and is told even when there is no valid
        // tree to store in.
        DeviceSender::send (DeviceCommands::expTarget (k, moduleId, (juce::uint32) code, paramIndex));
    }
}

void PresetModel::addListener (PresetListener* listener)
{
    listeners.add (listener);
}

void PresetModel::removeListener (PresetListener* listener)
{
    listeners.remove (listener);
}

void PresetModel::setModified (bool shouldBeModified)
{
    if (modified == shouldBeModified)
        return;
    // Stored before the call, so a listener that reads the flag gets the new state.
    modified = shouldBeModified;

    listeners.callReverse ([] (PresetListener& l) { l.presetModifiedChanged(); });
}

juce::String PresetModel::expSlotName (int slot)
{
    return SharedKeys::withSuffix (SharedKeys::ppEXP1, juce::String (slot));
}

const juce::StringArray& PresetModel::ctrlKeys()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const juce::StringArray keys { SharedKeys::c11, SharedKeys::c12, SharedKeys::c13,
                                          SharedKeys::c21, SharedKeys::c22, SharedKeys::c23 };
    return keys;
}

juce::ValueTree PresetModel::findModuleTree (const juce::String& moduleName) const
{
    // The match is case-sensitive and gives the first such child, or an invalid tree.
    return tree.getChildWithProperty (SharedKeys::effectModuleName, moduleName);
}

juce::ValueTree PresetModel::findOrCreateModuleTree (const juce::String& moduleName)
{
    if (! tree.isValid())
        return {};
    if (auto existing = findModuleTree (moduleName); existing.isValid())
        return existing;

    juce::ValueTree moduleTree (SharedKeys::effect);
    moduleTree.setProperty (SharedKeys::effectModuleName, moduleName, nullptr);
    tree.addChild (moduleTree, 0, nullptr);
    // Keeps moduleTrees in step with the new child. An unknown name has no index, so its tree is
    // created but not remembered there.
    if (const auto index = moduleIndexOf (moduleName); index >= 0)
        moduleTrees[(size_t) index] = moduleTree;
    return moduleTree;
}

juce::ValueTree PresetModel::findOrAppendChild (juce::ValueTree parent, const juce::String& type)
{
    // The parent is passed by value, yet the copy refers to the same data, so the appended child
    // shows up in the caller's tree.
    if (! parent.isValid())
        return {};
    auto child = parent.getChildWithName (type);
    if (! child.isValid())
    {
        child = juce::ValueTree (type);
        parent.appendChild (child, nullptr);
    }
    return child;
}

juce::ValueTree PresetModel::expSlotTree (const juce::String& section)
{
    return findOrAppendChild (getChildTree (SharedKeys::ppEXP1), section);
}

void PresetModel::replaceUserCabinet (juce::ValueTree cabinet)
{
    // Checked before any write, so without a catalogue cabinet or a valid tree the preset keeps
    // its old cabinet and IR properties.
    auto* first = DataManager::getInstance()->getAlgorithms (SharedKeys::CAB)[0];
    if (first == nullptr || ! cabinet.isValid())
        return;

    cabinet.setProperty (SharedKeys::effectName, first->name, nullptr);
    cabinet.setProperty (SharedKeys::effectCode, juce::String (first->code), nullptr);
    cabinet.setProperty (SharedKeys::effectState, "0", nullptr);
    cabinet.setProperty (SharedKeys::paramKey (1), "50", nullptr);
    // The IR properties described the replaced cabinet, so they are reset along with it.
    setIntValue (SharedKeys::ppIRNum, 0);
    tree.removeProperty (SharedKeys::ppIRName, nullptr);
    tree.removeProperty (SharedKeys::ppIRCRC, nullptr);
}
