/*
 * Builds an editor model connected to an emulated device, for tests of what incoming messages
 * change. SetUp() puts the catalogue, the preset manager and the current preset in place before it
 * connects the device, and TearDown() ends the dispatcher and the device before the model they
 * work on. A test sends with deviceSends() and then reads single values or compares two
 * ModelSnapshots. take() copies the model but also empties the pending change notices, so the
 * order in which snapshots are taken matters.
 */
#include "support/InboundModelFixture.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/PresetDump.h"

#include <sstream>

namespace
{
constexpr int userIrSlots = 20;

std::vector<juce::ValueTree> bankCopies (int bank)
{
    // A ValueTree is a reference to shared data, so a plain copy would follow later changes;
    // createCopy() detaches it.
    std::vector<juce::ValueTree> copies;
    for (auto* preset : PresetManager::getInstance()->getBank (bank))
        copies.push_back (preset->tree.createCopy());
    return copies;
}

// Compares by position: the same presets in another order count as different.
bool sameTrees (const std::vector<juce::ValueTree>& a, const std::vector<juce::ValueTree>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (! a[i].isEquivalentTo (b[i]))
            return false;
    return true;
}
} // namespace

ModelSnapshot ModelSnapshot::take()
{
    auto& manager = *PresetManager::getInstance();
    auto& constants = *ConstVar::getInstance();
    ModelSnapshot s;
    s.current = manager.getCurrentPreset()->tree.createCopy();
    s.currentModified = manager.getCurrentPreset()->modified;
    s.globals = manager.globalParam.tree.createCopy();
    s.drum = manager.drum.tree.createCopy();
    s.bank0 = bankCopies (0);
    s.bank1 = bankCopies (1);
    for (int i = 0; i < ConstVar::typeNameCount; ++i)
        s.styleNames.add (constants.getTypeName (i));
    auto& catalogue = *DataManager::getInstance();
    for (int slot = 0; slot < userIrSlots; ++slot)
    {
        auto* entry = catalogue.findAlgorithmByCode (SharedKeys::CAB, ConstVar::userIrCodeBase + slot);
        s.userIrNames.add (entry != nullptr ? entry->name : "<none>");
    }
    s.deviceVariant = constants.getDeviceVariant();
    // These calls reset what they return. The list holds one entry for the last changed module and
    // then three per module, and differences() reads -1 as "nothing pending".
    s.notices.push_back (manager.takeLastChangedModule());
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        s.notices.push_back (manager.takeEffectChanged (m));
        s.notices.push_back (manager.takeParamsChanged (m));
        s.notices.push_back (manager.takeStateNotice (m));
    }
    return s;
}

// `before` must be the earlier snapshot, with no other one taken in between: that one would take
// the notices and they would be missing from `after`.
std::string ModelSnapshot::differences (const ModelSnapshot& before, const ModelSnapshot& after)
{
    std::ostringstream out;
    if (! before.current.isEquivalentTo (after.current))
        out << "current preset; ";
    if (before.currentModified != after.currentModified)
        out << "modified flag; ";
    if (! before.globals.isEquivalentTo (after.globals))
        out << "gParam; ";
    if (! before.drum.isEquivalentTo (after.drum))
        out << "drumParams; ";
    if (! sameTrees (before.bank0, after.bank0))
        out << "bank 0; ";
    if (! sameTrees (before.bank1, after.bank1))
        out << "bank 1; ";
    if (before.styleNames != after.styleNames)
        out << "style names; ";
    if (before.userIrNames != after.userIrNames)
        out << "user IR names; ";
    if (before.deviceVariant != after.deviceVariant)
        out << "device variant; ";
    // The notices were reset by the first snapshot: any pending now is new.
    for (auto notice : after.notices)
        if (notice != -1)
        {
            out << "change notices; ";
            break;
        }
    return out.str();
}

juce::String InboundModelFixture::deviceShapedCatalogue()
{
    // The emulated device's records give module m of a slot the code (m + 1) << 24 | (1 + slot % 3).
    juce::String xml = "<?xml version=\"1.0\"?>\n<Algorithms>\n";
    for (int m = 0; m < ModuleIndex::count; ++m)
    {
        const auto module = moduleNameAt (m);
        xml << "  <Module Name=\"" << module << "\">\n";
        // For example m = 1 and k = 2 give the code 2 << 24 | 2 = 33554434 at Index 1.
        for (int k = 1; k <= 3; ++k)
            xml << "    <Algorithm Name=\"" << module << " " << k << "\" Module=\"" << module << "\" Index=\""
                << (k - 1) << "\" Code=\"" << ((m + 1) << 24 | k) << "\">"
                << "<Knob Name=\"Level\" ID=\"1\" idx=\"0\" Dmin=\"0\" Dmax=\"100\"/>"
                << "<Knob Name=\"Tone\" ID=\"2\" idx=\"1\" Dmin=\"0\" Dmax=\"100\"/></Algorithm>\n";
        // The user entries continue the cabinet's indices after the three algorithms above, so
        // slot 0 has Index 3 and slot 19 has Index 22. Their names start empty.
        if (module == SharedKeys::CAB)
            for (int slot = 0; slot < userIrSlots; ++slot)
                xml << "    <Algorithm Name=\"\" Module=\"CAB\" Index=\"" << (3 + slot) << "\" Code=\""
                    << (ConstVar::userIrCodeBase + slot) << "\"/>\n";
        xml << "  </Module>\n";
    }
    return xml + "</Algorithms>\n";
}

void InboundModelFixture::SetUp()
{
    // Drops a dispatcher left from before, so this test starts with a new one.
    MIDIMSGProcess::deleteInstance();
    DeviceFixture::SetUp();
    catalogue = std::make_unique<ScopedCatalogue> (deviceShapedCatalogue());
    presetManager = std::make_unique<ScopedPresetManager>();

    // The emulated device exists once the base SetUp() has run. Its record must be applied before
    // connecting, and the notices this raises are cleared so that they do not pass for changes
    // made by a test.
    const auto record = PresetDump::fromBytes (whole().state().currentPreset);
    ASSERT_TRUE (record.has_value());
    ASSERT_TRUE (presets().applyCurrentPresetDump (*record));
    presets().clearChangeNotices();

    dispatcher().addListener (&recorder);
    connectDevice();
    recorder.clear();
}

void InboundModelFixture::TearDown()
{
    // The callback holds a function supplied by the test, so it is let go first.
    recorder.onCall = nullptr;
    // The recorder is not unregistered; its registration ends with the dispatcher.
    MIDIMSGProcess::deleteInstance();
    DeviceFixture::TearDown();
    // Released in the reverse order of SetUp(): the preset manager goes before the catalogue.
    presetManager.reset();
    catalogue.reset();
}

juce::String InboundModelFixture::ctrlValue (const juce::String& key)
{
    // A missing child gives an invalid tree, whose properties read as empty. An empty result
    // therefore means a missing tree, a missing property or an empty value; the other readers of
    // the preset behave alike.
    return current().tree.getChildWithName (SharedKeys::ppCtrl)[key].toString();
}

juce::String InboundModelFixture::expValue (const juce::String& key)
{
    return current().tree.getChildWithName (SharedKeys::ppEXP1)[key].toString();
}

juce::String InboundModelFixture::expSlotValue (int slot, const juce::String& key)
{
    return current()
        .tree.getChildWithName (SharedKeys::ppEXP1)
        .getChildWithName (PresetModel::expSlotName (slot))[key]
        .toString();
}

juce::String InboundModelFixture::moduleValue (int moduleIndex, const juce::String& key)
{
    // The module is found by its name property, not by its position among the children.
    return current()
        .tree.getChildWithProperty (SharedKeys::effectModuleName, moduleNameAt (moduleIndex))[key]
        .toString();
}

juce::String InboundModelFixture::globalValue (const juce::String& key)
{
    return presets().globalParam.tree[key].toString();
}

juce::String InboundModelFixture::drumValue (const juce::String& key)
{
    return presets().drum.tree[key].toString();
}

juce::String InboundModelFixture::userIrName (int slot)
{
    auto* entry =
        DataManager::getInstance()->findAlgorithmByCode (SharedKeys::CAB, ConstVar::userIrCodeBase + slot);
    return entry != nullptr ? entry->name : "<none>";
}

void InboundModelFixture::deviceSends (const juce::MidiMessage& message)
{
    // The exchange follows at once, so a test can check the model as soon as this returns.
    whole().sendRaw (message);
    exchange();
}

void InboundModelFixture::observeAtEachCall (std::function<juce::String()> observe)
{
    // Replaces an earlier observer but keeps the texts already collected. Whatever `observe`
    // refers to must stay alive while calls can still be recorded.
    recorder.onCall = [this, observe] (const ListenerCall&) { observedAtCalls.push_back (observe()); };
}
