/*
 * Checks how presets move between the two banks, the separate current preset and the device's
 * records. A template file fills both banks with 99 numbered slots per preset element; selecting
 * copies a slot into a new current preset, and storing or committing copies a preset back into
 * bank 0. Records carry one patch number that runs through both banks, 0 to 98 and then 99 to 197.
 * The tests also cover the change notices, which are consumed by reading them, and the refusal of
 * numbers outside the banks. The last test reads the firmware version through the shared manager
 * instance.
 */
#include "model/PresetManager.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

namespace
{
// Counts notifications, so a test can tell a flag that was changed silently from one that was
// announced.
struct Listener : PresetListener
{
    void presetModifiedChanged() override { ++calls; }
    int calls = 0;
};

// Member order matters: the catalogue is declared first, so it exists before the manager loads its
// template and is destroyed after the manager.
struct PresetManagerTest : ::testing::Test
{
    ScopedCatalogue catalogue { ModelFixtures::smallCatalogue() };
    ScopedPresetManager manager { ModelFixtures::templateFile (ModelFixtures::smallTemplatePreset()) };

    // Dereferences without a check, so the index must exist. An unknown bank number is answered
    // with bank 0, not with an error.
    PresetModel& slot (int bank, int index) { return *manager->getBank (bank)[index]; }
    juce::String global (const juce::String& key) { return manager->globalParam.tree[key].toString(); }

    // Builds a record from a copy of slot 0 of bank 0. The id is a valid 0 while encoding and the
    // patch is overwritten afterwards, so a record can carry a number that no slot has. The patch
    // must fit 16 signed bits, as the extremes 32767 and -32768 do.
    PresetDump recordWithPatch (int patch, const juce::String& name)
    {
        PresetModel preset (&slot (0, 0));
        preset.setIntValue (SharedKeys::ppID, 0);
        preset.setStringValue (SharedKeys::ppName, name);
        auto record = PresetDump::fromPreset (preset);
        record.patch = (juce::int16) patch;
        return record;
    }

    /** The names of every slot of both banks, to see that nothing changed. */
    juce::StringArray allNames()
    {
        juce::StringArray names;
        for (int bank = 0; bank < 2; ++bank)
            for (auto* preset : manager->getBank (bank))
                names.add (preset->getStringValue (SharedKeys::ppName));
        return names;
    }
};
} // namespace

TEST_F (PresetManagerTest, BothBanksAreFilledFromTheTemplateWithTheirPlaces)
{
    ASSERT_EQ (manager->getBank (0).size(), 99);
    ASSERT_EQ (manager->getBank (1).size(), 99);
    for (int bank = 0; bank < 2; ++bank)
        for (int i = 0; i < 99; ++i)
        {
            // The id restarts at 0 in each bank, so a slot is identified only by id and bank
            // together.
            EXPECT_EQ (slot (bank, i).getIntValue (SharedKeys::ppID), i);
            EXPECT_EQ (slot (bank, i).getIntValue (SharedKeys::ppBank), bank);
            EXPECT_FALSE (slot (bank, i).modified);
        }
    EXPECT_EQ (slot (1, 5).getStringValue (SharedKeys::ppName), "Template");
    EXPECT_EQ (slot (0, 5).moduleTrees[ModuleIndex::AMP]["params_1"].toString(), "0.5");

    // At start the current preset is an equal but separate copy of bank 1, slot 0, so edits to it
    // do not reach the bank.
    auto* current = manager->getCurrentPreset();
    ASSERT_NE (current, nullptr);
    EXPECT_NE (current, &slot (1, 0));
    EXPECT_TRUE (current->tree.isEquivalentTo (slot (1, 0).tree));
    EXPECT_FALSE (current->modified);
    EXPECT_EQ (manager->getBank (7).getFirst(), &slot (0, 0));

    // Every slot is a copy of its own.
    slot (0, 3).setModuleValue ("AMP", "params_0", "1");
    // ValueTree copies share their data, so without a deep copy per slot the edit above would show
    // up in all slots made from the same template.
    EXPECT_EQ (slot (0, 4).moduleTrees[ModuleIndex::AMP]["params_0"].toString(), "25");
    EXPECT_EQ (slot (1, 3).moduleTrees[ModuleIndex::AMP]["params_0"].toString(), "25");
}

TEST_F (PresetManagerTest, StartValues)
{
    EXPECT_EQ (manager->firmwareVersion, 0);
    EXPECT_FALSE (manager->firmwareFileChosen);
    EXPECT_TRUE (manager->firmwareFilePath.isEmpty());
    EXPECT_EQ (manager->deviceModified, 0);
    // -1 stands for "nothing pending" in all the take methods. It cannot be 0, which is a valid
    // module number.
    EXPECT_EQ (manager->takeLastChangedModule(), -1);
    for (int m = 0; m < 9; ++m)
    {
        EXPECT_EQ (manager->takeEffectChanged (m), -1);
        EXPECT_EQ (manager->takeParamsChanged (m), -1);
        EXPECT_EQ (manager->takeStateNotice (m), -1);
    }
    EXPECT_TRUE (manager->getReplacedPresets().isEmpty());
}

TEST (PresetManagerTemplateTest, EachFurtherPresetElementAddsNinetyNineSlotsToEachBank)
{
    ScopedCatalogue catalogue (ModelFixtures::smallCatalogue());
    const auto preset = ModelFixtures::smallTemplatePreset();
    // The second element is the same preset under another name, so the position of "Second" shows
    // where its slots begin.
    ScopedPresetManager manager (
        ModelFixtures::templateFile (preset + preset.replace ("\"Template\"", "\"Second\"")));
    EXPECT_EQ (manager->getBank (0).size(), 198);
    EXPECT_EQ (manager->getBank (1)[99]->getStringValue (SharedKeys::ppName), "Second");
    // Index 99 is the first slot made from the second element, and its numbering starts again at
    // 0.
    EXPECT_EQ (manager->getBank (1)[99]->getIntValue (SharedKeys::ppID), 0);
    // Only the first 99 have a place.
    EXPECT_EQ (manager->getPreset (1, 99), nullptr);
}

TEST (PresetManagerTemplateTest, AnUnusableTemplateLeavesEmptyBanksThatEveryOperationCopesWith)
{
    ScopedCatalogue catalogue (ModelFixtures::smallCatalogue());
    // In order: no content, malformed XML, no preset section, presets only in a group of another
    // type, and the right group without presets. The fourth shows that only the "Factory Preset"
    // group feeds the banks.
    const juce::String files[] = {
        "",
        "not xml <",
        "<Root/>",
        "<Root><Presets><Group TypeName=\"User Preset\">" + ModelFixtures::smallTemplatePreset() +
            "</Group></Presets></Root>",
        "<Root><Presets><Group TypeName=\"Factory Preset\"/></Presets></Root>",
    };
    for (const auto& file : files)
    {
        SCOPED_TRACE (file);
        ScopedPresetManager manager (file);
        EXPECT_TRUE (manager->getBank (0).isEmpty());
        EXPECT_TRUE (manager->getBank (1).isEmpty());

        auto* current = manager->getCurrentPreset();
        ASSERT_NE (current, nullptr);
        EXPECT_TRUE (current->tree.isValid());
        EXPECT_FALSE (current->modified);

        EXPECT_FALSE (manager->selectPreset (1, 0));
        // The id is set to a valid 0, so the calls below fail for want of a slot and not because
        // of the number.
        PresetModel preset (current);
        preset.setIntValue (SharedKeys::ppID, 0);
        EXPECT_FALSE (manager->storePreset (preset, 0));
        EXPECT_FALSE (manager->commitPreset (preset));
        EXPECT_FALSE (manager->renamePreset ("x", 0));
        EXPECT_TRUE (manager->serializePreset (0).empty());
        EXPECT_FALSE (manager->applyPresetDump (PresetDump::fromPreset (preset)));
        // This one succeeds because it writes into the current preset, which exists even without
        // banks. The object is filled in place, so the pointer taken earlier still matches.
        EXPECT_TRUE (manager->applyCurrentPresetDump (PresetDump::fromPreset (preset)));
        EXPECT_EQ (manager->getCurrentPreset(), current);
    }

    // A file that is not there at all.
    PresetManager missing (juce::File ("/nonexistent/preset.xml"));
    EXPECT_TRUE (missing.getBank (0).isEmpty());
}

TEST_F (PresetManagerTest, SelectingCopiesTheSlotAndKeepsExactlyTheReplacedPreset)
{
    auto* first = manager->getCurrentPreset();
    // An edited preset and a pending notice are set up so that the selection has something to
    // drop: the new current preset is unmodified and the notices are gone.
    first->setModified (true);
    manager->markEffectChanged (2);

    ASSERT_TRUE (manager->selectPreset (1, 4));
    auto* second = manager->getCurrentPreset();
    EXPECT_NE (second, &slot (1, 4));
    EXPECT_TRUE (second->tree.isEquivalentTo (slot (1, 4).tree));
    EXPECT_FALSE (second->modified);
    EXPECT_EQ (global (SharedKeys::gPatch), "4");
    EXPECT_EQ (global (SharedKeys::gBank), "1");
    EXPECT_EQ (manager->takeLastChangedModule(), -1);
    EXPECT_EQ (manager->takeEffectChanged (2), -1);
    // The replaced object is kept, so a pointer held from before the selection can still be used.
    ASSERT_EQ (manager->getReplacedPresets().size(), 1);
    EXPECT_EQ (manager->getReplacedPresets()[0], first);

    // Bank 7 falls back to bank 0, and the global bank records the 0 actually used, not the 7
    // asked for.
    ASSERT_TRUE (manager->selectPreset (7, 3));
    EXPECT_EQ (global (SharedKeys::gPatch), "3");
    EXPECT_EQ (global (SharedKeys::gBank), "0");
    EXPECT_EQ (manager->getCurrentPreset()->getIntValue (SharedKeys::ppBank), 0);
    ASSERT_EQ (manager->getReplacedPresets().size(), 1);
    // Just one replaced preset is held. The second selection pushes "first" out of the list, so a
    // pointer to a current preset must not be relied on across two selections.
    EXPECT_EQ (manager->getReplacedPresets()[0], second);
}

TEST_F (PresetManagerTest, SlotNumbersOutsideTheBankChangeNothing)
{
    // A select of patch -1 or 99, a program change up to 127, a saved slot of 0xFF.
    auto* current = manager->getCurrentPreset();
    current->setStringValue (SharedKeys::ppName, "Editing");
    const auto names = allNames();

    // Takes in the values just outside 0 to 98, the largest program change, 0xFF, and 198, the
    // combined size of both banks.
    for (int number : { -1, 99, 127, 0xFF, 198, -100 })
    {
        SCOPED_TRACE (number);
        EXPECT_FALSE (manager->selectPreset (0, number));
        EXPECT_FALSE (manager->selectPreset (1, number));
        EXPECT_EQ (manager->getPreset (0, number), nullptr);

        PresetModel preset (current);
        EXPECT_FALSE (manager->storePreset (preset, number));
        EXPECT_FALSE (manager->renamePreset ("Renamed", number));
        EXPECT_TRUE (manager->serializePreset (number).empty());
        preset.setIntValue (SharedKeys::ppID, number);
        EXPECT_FALSE (manager->commitPreset (preset));
        // A refused commit must not clear the edited flag, or the unsaved changes would look
        // saved.
        EXPECT_TRUE (preset.modified);
    }
    PresetModel withoutId (current);
    // A missing id has to be refused as well, and not be taken for slot 0.
    withoutId.tree.removeProperty (SharedKeys::ppID, nullptr);
    EXPECT_FALSE (manager->commitPreset (withoutId));

    EXPECT_EQ (manager->getCurrentPreset(), current);
    EXPECT_TRUE (current->modified);
    // The global patch still has its starting value, so none of the refused calls touched it.
    EXPECT_EQ (global (SharedKeys::gPatch), "1");
    EXPECT_TRUE (manager->getReplacedPresets().isEmpty());
    EXPECT_EQ (allNames(), names);
}

TEST_F (PresetManagerTest, StoringPutsADeepCopyIntoBankZeroAndSelectsIt)
{
    PresetModel preset (manager->getCurrentPreset());
    Listener listener;
    preset.addListener (&listener);
    preset.setStringValue (SharedKeys::ppName, "Stored");
    ASSERT_EQ (listener.calls, 1);

    ASSERT_TRUE (manager->storePreset (preset, 17));
    EXPECT_FALSE (preset.modified);
    EXPECT_EQ (listener.calls, 1); // cleared directly, nobody told
    // Storing also writes the target slot number into the preset that was passed in, without a
    // further notice to its listener.
    EXPECT_EQ (preset.getIntValue (SharedKeys::ppID), 17);

    auto& stored = slot (0, 17);
    EXPECT_EQ (stored.getStringValue (SharedKeys::ppName), "Stored");
    EXPECT_EQ (stored.getStringValue (SharedKeys::ppBank), "0");
    EXPECT_EQ (stored.getIntValue (SharedKeys::ppID), 17);
    EXPECT_TRUE (stored.modified); // its bank is set through the marking setter
    ASSERT_TRUE (stored.moduleTrees[ModuleIndex::AMP].isValid());

    // The source is edited after storing. The slot keeps 25, which proves that the two share no
    // tree data.
    preset.setModuleValue ("AMP", "params_0", "77");
    EXPECT_EQ (stored.moduleTrees[ModuleIndex::AMP]["params_0"].toString(), "25");

    auto* current = manager->getCurrentPreset();
    EXPECT_EQ (current->getStringValue (SharedKeys::ppName), "Stored");
    EXPECT_EQ (current->getStringValue (SharedKeys::ppBank), "0");
    EXPECT_FALSE (current->modified);
    EXPECT_EQ (global (SharedKeys::gPatch), "17");
    EXPECT_EQ (global (SharedKeys::gBank), "0");
}

TEST_F (PresetManagerTest, StoringTheCurrentPresetOrASlotIntoItselfKeepsItsContent)
{
    auto* current = manager->getCurrentPreset();
    current->setStringValue (SharedKeys::ppName, "Edited");
    // Storing makes a new current preset, so the object passed in is replaced during the call. It
    // moves to the replaced list, which keeps the caller's reference usable.
    ASSERT_TRUE (manager->storePreset (*current, 30));
    EXPECT_EQ (manager->getReplacedPresets()[0], current);
    EXPECT_EQ (slot (0, 30).getStringValue (SharedKeys::ppName), "Edited");

    slot (0, 30).setStringValue (SharedKeys::ppName, "Again");
    // Source and target are the same object here. Clearing the target before copying would lose
    // the content, and appending would double it, so the child count must stay at 9 and
    // moduleTrees must refer to the children that remain.
    ASSERT_TRUE (manager->storePreset (slot (0, 30), 30));
    EXPECT_EQ (slot (0, 30).getStringValue (SharedKeys::ppName), "Again");
    EXPECT_EQ (slot (0, 30).tree.getNumChildren(), 9);
    ASSERT_TRUE (slot (0, 30).moduleTrees[ModuleIndex::RVB].isValid());
    EXPECT_EQ (manager->getCurrentPreset()->getStringValue (SharedKeys::ppName), "Again");
}

TEST_F (PresetManagerTest, CommittingCopiesBackIntoTheSlotOfItsIdAndLeavesTheCurrentPreset)
{
    auto* current = manager->getCurrentPreset();
    PresetModel imported (current);
    Listener importedListener, slotListener;
    imported.addListener (&importedListener);
    slot (0, 4).addListener (&slotListener);
    imported.setIntValue (SharedKeys::ppID, 4);
    // The bank in the imported preset is ignored: a commit goes to bank 0, and the slot's own bank
    // value is 0 afterwards.
    imported.setIntValue (SharedKeys::ppBank, 1);
    imported.setStringValue (SharedKeys::ppName, "Imported");

    ASSERT_TRUE (manager->commitPreset (imported));
    EXPECT_FALSE (imported.modified);
    // The count covers the three setters above and the commit together.
    EXPECT_EQ (importedListener.calls, 2);
    EXPECT_EQ (slot (0, 4).getStringValue (SharedKeys::ppName), "Imported");
    EXPECT_EQ (slot (0, 4).getStringValue (SharedKeys::ppBank), "0");
    EXPECT_FALSE (slot (0, 4).modified);
    // Unlike a store, a commit leaves the slot unmodified, and the slot's listener is told twice
    // on the way there.
    EXPECT_EQ (slotListener.calls, 2);
    EXPECT_EQ (slot (1, 4).getStringValue (SharedKeys::ppName), "Template");
    // A commit also differs from a store in not selecting: the current preset stays the same
    // object with its old name.
    EXPECT_EQ (manager->getCurrentPreset(), current);
    EXPECT_EQ (current->getStringValue (SharedKeys::ppName), "Template");
}

TEST_F (PresetManagerTest, RenamingMarksTheBankZeroSlot)
{
    // 98 is the last valid slot. Bank 1 keeps its name, as renaming works on bank 0 only.
    ASSERT_TRUE (manager->renamePreset ("Crunch", 98));
    EXPECT_EQ (slot (0, 98).getStringValue (SharedKeys::ppName), "Crunch");
    EXPECT_TRUE (slot (0, 98).modified);
    EXPECT_EQ (slot (1, 98).getStringValue (SharedKeys::ppName), "Template");
}

TEST_F (PresetManagerTest, ChangeNoticesAreTakenOnceAndOnlyForModules)
{
    // This sets the module number alone and raises no effect or parameter notice.
    manager->setLastChangedModule (3);
    EXPECT_EQ (manager->takeEffectChanged (3), -1);
    EXPECT_EQ (manager->takeParamsChanged (3), -1);
    EXPECT_EQ (manager->takeLastChangedModule(), 3);
    EXPECT_EQ (manager->takeLastChangedModule(), -1);

    manager->markEffectChanged (5);
    manager->markParamsChanged (8);
    // The mark methods record the module too, and the latest wins: 8 replaces 5, although the
    // effect notice for 5 is still waiting.
    EXPECT_EQ (manager->takeLastChangedModule(), 8);
    EXPECT_EQ (manager->takeEffectChanged (5), 1);
    EXPECT_EQ (manager->takeEffectChanged (5), -1);
    EXPECT_EQ (manager->takeParamsChanged (8), 1);
    EXPECT_EQ (manager->takeParamsChanged (5), -1);
    EXPECT_EQ (manager->takeStateNotice (5), -1);

    // Module 0 is valid, and a state change is kept apart from the effect and parameter notices.
    manager->markStateChanged (0);
    EXPECT_EQ (manager->takeEffectChanged (0), -1);
    EXPECT_EQ (manager->takeParamsChanged (0), -1);
    EXPECT_EQ (manager->takeLastChangedModule(), 0);
    EXPECT_EQ (manager->takeStateNotice (0), 1);
    EXPECT_EQ (manager->takeStateNotice (0), -1);

    // Module numbers from the device outside 0 to 8.
    for (int m : { -1, 9, 255 })
    {
        manager->setLastChangedModule (m);
        manager->markEffectChanged (m);
        manager->markParamsChanged (m);
        manager->markStateChanged (m);
        EXPECT_EQ (manager->takeEffectChanged (m), -1);
        EXPECT_EQ (manager->takeParamsChanged (m), -1);
        EXPECT_EQ (manager->takeStateNotice (m), -1);
    }
    // The rejected numbers did not even become the last changed module.
    EXPECT_EQ (manager->takeLastChangedModule(), -1);

    manager->markEffectChanged (1);
    manager->markParamsChanged (2);
    manager->markStateChanged (3);
    manager->clearChangeNotices();
    EXPECT_EQ (manager->takeLastChangedModule(), -1);
    EXPECT_EQ (manager->takeEffectChanged (1), -1);
    EXPECT_EQ (manager->takeParamsChanged (2), -1);
    EXPECT_EQ (manager->takeStateNotice (3), -1);
}

TEST_F (PresetManagerTest, ARecordFillsTheSlotItsPatchNumberNames)
{
    struct Case
    {
        int patch, bank, slot;
    };
    // Patches below 99 belong to bank 0. From 99 on the slot is the patch minus 99 in bank 1, so
    // 150 gives slot 51 and 197 gives 98, the last one.
    for (const auto& c : { Case { 0, 0, 0 }, Case { 98, 0, 98 }, Case { 99, 1, 0 }, Case { 150, 1, 51 },
                           Case { 197, 1, 98 } })
    {
        SCOPED_TRACE (c.patch);
        const auto name = "Record " + juce::String (c.patch);
        ASSERT_TRUE (manager->applyPresetDump (recordWithPatch (c.patch, name)));
        auto& target = slot (c.bank, c.slot);
        EXPECT_EQ (target.getStringValue (SharedKeys::ppName), name);
        // The record was made from a preset with id 0, so id and bank must come from the patch
        // number.
        EXPECT_EQ (target.getIntValue (SharedKeys::ppID), c.slot);
        EXPECT_EQ (target.getIntValue (SharedKeys::ppBank), c.bank);
        EXPECT_FALSE (target.modified);
    }

    const auto names = allNames();
    for (int patch : { 198, 32767, -1, -32768 })
        EXPECT_FALSE (manager->applyPresetDump (recordWithPatch (patch, "Outside"))) << patch;
    EXPECT_EQ (allNames(), names);
}

TEST_F (PresetManagerTest, TheCurrentRecordSelectsItsPlaceAndTakesTheDevicesEditedState)
{
    manager->markParamsChanged (4);
    // Must be set before the record arrives, because the current preset takes its edited flag from
    // it at that moment.
    manager->deviceModified = 1;
    ASSERT_TRUE (manager->applyCurrentPresetDump (recordWithPatch (150, "Live")));
    auto* current = manager->getCurrentPreset();
    EXPECT_EQ (current->getStringValue (SharedKeys::ppName), "Live");
    EXPECT_EQ (current->getIntValue (SharedKeys::ppBank), 1);
    EXPECT_EQ (current->getIntValue (SharedKeys::ppID), 51);
    EXPECT_TRUE (current->modified);
    EXPECT_EQ (global (SharedKeys::gBank), "1");
    EXPECT_EQ (global (SharedKeys::gPatch), "51");
    EXPECT_EQ (manager->takeParamsChanged (4), -1);

    manager->deviceModified = 0;
    ASSERT_TRUE (manager->applyCurrentPresetDump (recordWithPatch (2, "Saved")));
    // Still the pointer fetched before: a record refills the current preset in place, whereas a
    // selection replaces the object.
    EXPECT_FALSE (current->modified);
    EXPECT_EQ (global (SharedKeys::gBank), "0");

    // 300 is beyond 197, so the record is refused before content or global place change.
    EXPECT_FALSE (manager->applyCurrentPresetDump (recordWithPatch (300, "Outside")));
    EXPECT_EQ (current->getStringValue (SharedKeys::ppName), "Saved");
    EXPECT_EQ (global (SharedKeys::gPatch), "2");
}

TEST_F (PresetManagerTest, SerializingEncodesTheBankZeroSlot)
{
    slot (0, 9).setStringValue (SharedKeys::ppName, "Nine");
    const auto bytes = manager->serializePreset (9);
    // The record has a fixed size. The patch is at the front and the name's first character is at
    // index 2.
    ASSERT_EQ (bytes.size(), 778u);
    EXPECT_EQ (bytes[0], 9);
    EXPECT_EQ (bytes[2], 'N');
    EXPECT_EQ (bytes, PresetDump::fromPreset (slot (0, 9)).toBytes());

    // Back through the record into the other bank's slot of the same patch.
    auto record = *PresetDump::fromBytes (bytes);
    // Patch 108 is slot 9 of bank 1. The content crosses banks through the bytes alone, and the
    // fractional "0.5" comes back with the same text.
    record.patch = 99 + 9;
    ASSERT_TRUE (manager->applyPresetDump (record));
    EXPECT_EQ (slot (1, 9).getStringValue (SharedKeys::ppName), "Nine");
    EXPECT_EQ (slot (1, 9).moduleTrees[ModuleIndex::AMP]["params_1"].toString(), "0.5");
}

TEST (FirmwareVersionTest, FormatsMajorDotMinorFromThePresetManager)
{
    ScopedCatalogue catalogue (ModelFixtures::smallCatalogue());
    // Removes any manager left by earlier tests, so the version starts at 0 and the next call has
    // to create the instance itself.
    PresetManager::deleteInstance();
    EXPECT_EQ (ConstVar::getInstance()->getFirmwareVersion(), "0.0");
    ASSERT_NE (PresetManager::getInstanceWithoutCreating(), nullptr);

    struct Case
    {
        int version;
        const char* text;
    };
    // The high byte is the major and the low byte the minor number, both written in decimal
    // without padding: 0x010A gives 1 and 10, hence "1.10".
    for (const auto& c : { Case { 0x0103, "1.3" }, Case { 0x010A, "1.10" }, Case { 0, "0.0" },
                           Case { 0xFF00, "255.0" }, Case { 0x0A05, "10.5" } })
    {
        PresetManager::getInstance()->firmwareVersion = (juce::uint16) c.version;
        EXPECT_EQ (ConstVar::getInstance()->getFirmwareVersion(), c.text);
    }
    // Both shared instances are removed, so that later tests do not inherit the last version set
    // here. The manager goes while the catalogue is still in place.
    PresetManager::deleteInstance();
    ConstVar::deleteInstance();
}
