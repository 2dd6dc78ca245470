/*
 * Pins down how numbers become text and how a preset keeps that text in a juce::ValueTree. Presets
 * are built from small XML elements, then changed and read through the model or straight through
 * tree handles, which share the same data. The model's `moduleTrees` array is a shortcut to the
 * module children and has to stay in step with the tree when children are added or the content is
 * replaced. Setters raise one modified flag, and listeners are called when its value flips; edits
 * made directly on a tree handle bypass it.
 */
#include "model/PresetModel.h"

#include "foundation/SharedKeys.h"
#include "model/ValueText.h"
#include "support/ModelFixtures.h"
#include "support/XmlElements.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Counts the notifications, and through `onCall` lets a test act in the middle of one, for
// instance to remove listeners while the preset is still calling them.
struct CountingListener : PresetListener
{
    void presetModifiedChanged() override
    {
        ++calls;
        // Calling an empty std::function throws, so tests that need the count alone can leave the
        // hook unset.
        if (onCall)
            onCall();
    }
    int calls = 0;
    std::function<void()> onCall;
};

std::unique_ptr<PresetModel> templatePreset (const juce::String& xml)
{
    auto element = parseElement (xml);
    return std::make_unique<PresetModel> (*element);
}

std::unique_ptr<PresetModel> smallPreset()
{
    return templatePreset (ModelFixtures::smallTemplatePreset());
}
} // namespace

TEST (ValueTextTest, FloatsReadBackExactlyInTheShortStreamForm)
{
    EXPECT_EQ (ValueText::fromFloat (0.5f), "0.5");
    EXPECT_EQ (ValueText::fromFloat (50.0f), "50");
    EXPECT_EQ (ValueText::fromFloat (12.5f), "12.5");
    EXPECT_EQ (ValueText::fromFloat (0.1f), "0.1");
    EXPECT_EQ (ValueText::fromFloat (-40.0f), "-40");

    // The fixed seed gives the same 2000 values on every run, so a failure can be repeated.
    juce::Random random (7);
    for (int i = 0; i < 2000; ++i)
    {
        // The end of the range is exclusive, so exponents run from -8 to 8. The values take both
        // signs and stay within half of 10 to that power.
        const auto value = (random.nextFloat() - 0.5f) * std::pow (10.0f, (float) random.nextInt ({ -8, 9 }));
        const auto text = ValueText::fromFloat (value);
        // Compared for exact equality, not nearness: saving and loading a preset must not shift a
        // value. ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ (ValueText::toFloat (text), value) << text;
    }
}

TEST (ValueTextTest, IntegersReadLikeTheDecimalPrefix)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Leading spaces and a sign are accepted, and reading stops at the first character that is not
    // a digit, so "12.9" gives 12. A space after the sign leaves no digits and gives 0. 4294967295
    // wraps round in 32 bits to -1.
    const Case cases[] = { { "42", 42 },         { "  -3x", -3 },    { "+7", 7 },    { "abc", 0 }, { "", 0 },
                           { "4294967295", -1 }, { "65535", 65535 }, { "12.9", 12 }, { "- 5", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (ValueText::toInt (juce::String (c.text)), c.value) << c.text;
}

TEST (PresetModelTest, TemplateElementFillsPropertiesModulesAndParameters)
{
    // The element leaves gaps on purpose: no bank, no positions, one Q without a value and a
    // switch that says "no". The expectations below show what fills them.
    auto preset = templatePreset (R"(<P Name="Lead" volume="72" ID="4">
        <M Module="AMP" Name="Stack" switch="true" code="301"><Q ID="3" Name="Gain" value="12.5"/><Q ID="5" value="0.1"/><Q ID="6"/></M>
        <M Module="DLY" Name="Echo" switch="no" code="801"/>
      </P>)");

    EXPECT_EQ (preset->getStringValue (SharedKeys::ppName), "Lead");
    EXPECT_EQ (preset->getIntValue (SharedKeys::ppVolume), 72);
    EXPECT_EQ (preset->getIntValue (SharedKeys::ppID), 4);
    // The element names no bank, so this is the model's own default.
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppBank), "1");
    EXPECT_FALSE (preset->modified);

    auto amp = preset->moduleTrees[ModuleIndex::AMP];
    ASSERT_TRUE (amp.isValid());
    EXPECT_EQ (amp[SharedKeys::effectName].toString(), "Stack");
    EXPECT_EQ (amp[SharedKeys::effectState].toString(), "1");
    EXPECT_EQ (amp[SharedKeys::effectCode].toString(), "301");
    // No position is given in the element, so each module starts at its own index: 2 for AMP, and
    // 7 for DLY further down.
    EXPECT_EQ (amp[SharedKeys::x].toString(), "2");
    EXPECT_EQ (amp["params_3"].toString(), "12.5");
    EXPECT_EQ (amp["params_5"].toString(), "0.1");
    // A parameter without a value still gets its property, holding "0", so later reads find text
    // and not a missing entry.
    EXPECT_EQ (amp["params_6"].toString(), "0");

    auto delay = preset->moduleTrees[ModuleIndex::DLY];
    EXPECT_EQ (delay[SharedKeys::effectState].toString(), "0");
    EXPECT_EQ (delay[SharedKeys::x].toString(), "7");
    // A module the element does not mention has no tree yet. Reading the array, unlike calling
    // getModuleTree, does not create one.
    EXPECT_FALSE (preset->moduleTrees[ModuleIndex::FX1].isValid());
}

TEST (PresetModelTest, TemplateElementWithoutAttributesGivesEmptyNameAndZeros)
{
    auto preset = templatePreset ("<P/>");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppName), "");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppVolume), "0");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppID), "0");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppBank), "1");
    EXPECT_FALSE (preset->modified);
}

TEST (PresetModelTest, IntValueOfTextWithoutDigitsIsZeroAndOfAMissingPropertyMinusOne)
{
    auto preset = smallPreset();
    // The two failures are told apart: text without digits reads as 0, while a property that was
    // never set reads as -1.
    preset->setStringValue (SharedKeys::ppAuthor, "abc");
    EXPECT_EQ (preset->getIntValue (SharedKeys::ppAuthor), 0);
    EXPECT_EQ (preset->getIntValue (SharedKeys::ppNotes), -1);
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppNotes), "");
}

TEST (PresetModelTest, ListenersHearOnlyChangesOfTheFlagLastAddedFirst)
{
    auto preset = smallPreset();
    std::vector<int> order;
    CountingListener first, second;
    first.onCall = [&] { order.push_back (1); };
    second.onCall = [&] { order.push_back (2); };
    preset->addListener (&first);
    preset->addListener (&second);
    // A second add of the same listener and a null one are both ignored, as the single call per
    // listener below shows.
    preset->addListener (&first);
    preset->addListener (nullptr);

    preset->setModified (true);
    // The flag is already true, so this call is silent. Listeners hear of a change of value, not
    // of each call.
    preset->setModified (true);
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (order, (std::vector<int> { 2, 1 }));

    preset->setModified (false);
    EXPECT_EQ (first.calls, 2);
    EXPECT_EQ (second.calls, 2);

    preset->removeListener (&second);
    preset->setModified (true);
    EXPECT_EQ (second.calls, 2);
    EXPECT_EQ (first.calls, 3);
}

TEST (PresetModelTest, AListenerRemovingItselfAndAnotherDuringTheCallDoesNotDisturbTheWalk)
{
    auto preset = smallPreset();
    CountingListener a, b, c;
    preset->addListener (&a);
    preset->addListener (&b);
    preset->addListener (&c);
    // `c` was added last and is therefore called first. It removes itself and `b`, whose turn has
    // not come yet: `b` must be skipped, and `a` must still be reached although the list shrank
    // during the walk.
    c.onCall = [&]
    {
        preset->removeListener (&c);
        preset->removeListener (&b);
    };

    preset->setModified (true);
    EXPECT_EQ (c.calls, 1);
    EXPECT_EQ (b.calls, 0);
    EXPECT_EQ (a.calls, 1);
}

TEST (PresetModelTest, SettersMarkTheFlagAndLookupsLeaveIt)
{
    using Action = std::function<void (PresetModel&)>;
    // Each action runs on a fresh preset, so the flag starts false and one listener call is the
    // whole effect. That holds even for setSectionValue, which has to create the pedal section
    // before it can write.
    const std::vector<std::pair<const char*, Action>> setters {
        { "setIntValue", [] (PresetModel& p) { p.setIntValue (SharedKeys::ppBPM, 120); } },
        { "setStringValue", [] (PresetModel& p) { p.setStringValue (SharedKeys::ppName, "x"); } },
        { "setPropertyText", [] (PresetModel& p) { p.setPropertyText (SharedKeys::ppNotes, "x"); } },
        { "setExpValue", [] (PresetModel& p) { p.setExpValue (SharedKeys::expVolumeMin, 0.5f); } },
        { "setModuleValue", [] (PresetModel& p) { p.setModuleValue ("AMP", "params_0", "3"); } },
        { "setSectionValue",
          [] (PresetModel& p) { p.setSectionValue ("ppEXP1_2", SharedKeys::expMin, 1.0f); } },
    };
    for (auto& [name, action] : setters)
    {
        auto preset = smallPreset();
        CountingListener listener;
        preset->addListener (&listener);
        action (*preset);
        EXPECT_TRUE (preset->modified) << name;
        EXPECT_EQ (listener.calls, 1) << name;
    }

    // Some of these lookups create a missing child, and two go on to edit it through the returned
    // handle. Neither counts as a user's change, so the flag stays false.
    const std::vector<std::pair<const char*, Action>> lookups {
        { "getModuleTree", [] (PresetModel& p) { p.getModuleTree ("XYZ").setProperty ("a", 1, nullptr); } },
        { "getChildTree",
          [] (PresetModel& p) { p.getChildTree (SharedKeys::ppCtrl).setProperty ("c11", 3, nullptr); } },
        { "getModulePosition", [] (PresetModel& p) { p.getModulePosition ("DLY"); } },
        { "getSectionValue", [] (PresetModel& p) { p.getSectionValue ("ppEXP1_0", SharedKeys::expMin); } },
        { "getExpSlotValue", [] (PresetModel& p) { p.getExpSlotValue ("ppEXP1_1", SharedKeys::expMax); } },
        { "copyFrom",
          [] (PresetModel& p)
          {
              PresetModel other (&p);
              p.copyFrom (&other);
          } },
    };
    for (auto& [name, action] : lookups)
    {
        auto preset = smallPreset();
        action (*preset);
        EXPECT_FALSE (preset->modified) << name;
    }
}

TEST (PresetModelTest, ModulePositionFallsBackToTheModuleIndexAndStoresIt)
{
    auto preset = smallPreset();
    auto delay = preset->getModuleTree ("DLY");
    // The handle shares the preset's data, so this takes the position away from the preset itself.
    delay.removeProperty (SharedKeys::x, nullptr);

    // With nothing stored, the module's index is returned and also written back, as the next line
    // checks. A stored position takes precedence, as with the 3 below.
    EXPECT_EQ (preset->getModulePosition ("DLY"), 7);
    EXPECT_EQ (delay[SharedKeys::x].toString(), "7");

    delay.setProperty (SharedKeys::x, "3", nullptr);
    EXPECT_EQ (preset->getModulePosition ("DLY"), 3);

    // An unknown name gives -1 and adds no child. This differs from getModuleTree, which creates a
    // tree for an unknown name.
    const auto children = preset->tree.getNumChildren();
    EXPECT_EQ (preset->getModulePosition ("Phaser"), -1);
    EXPECT_EQ (preset->tree.getNumChildren(), children);
}

TEST (PresetModelTest, ModuleTreesAreCreatedFirstAndOnlyNineNamesAreRemembered)
{
    auto preset = templatePreset ("<P/>");
    auto rvb = preset->getModuleTree ("RVB");
    // New module trees go in at the front, so child 0 is the one just made. Asking again returns
    // the same tree and does not add a second.
    EXPECT_EQ (preset->tree.getChild (0), rvb);
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::RVB], rvb);
    EXPECT_EQ (preset->getModuleTree ("RVB"), rvb);

    // Module names are case-sensitive. "rvb" gets a tree of its own, while the remembered entry
    // for RVB still points to the first one.
    auto odd = preset->getModuleTree ("rvb");
    EXPECT_NE (odd, rvb);
    EXPECT_EQ (preset->tree.getChild (0), odd);
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::RVB], rvb);

    preset->setModuleValue ("FX2", SharedKeys::effectState, "1");
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::FX2][SharedKeys::effectState].toString(), "1");
}

TEST (PresetModelTest, PedalSectionsMatchIgnoringCaseButNameTheChildAsWritten)
{
    auto preset = smallPreset();
    preset->setSectionValue ("ppEXP1_1", SharedKeys::expMax, 50.0f);
    EXPECT_EQ (preset->getExpSlotValue ("ppEXP1_1", SharedKeys::expMax), "50");
    EXPECT_EQ (preset->getSectionValue ("ppEXP1_1", SharedKeys::expMax), "50");

    // Reading a section that does not exist returns empty text but leaves a child behind, spelled
    // as the caller wrote it and not in the usual capitals.
    EXPECT_EQ (preset->getSectionValue ("ppexp1_0", SharedKeys::expMin), "");
    auto exp = preset->getChildTree (SharedKeys::ppEXP1);
    EXPECT_TRUE (exp.getChildWithName ("ppexp1_0").isValid());
    // The pedal tree is appended at the end, whereas module trees are inserted at the front.
    EXPECT_EQ (exp, preset->tree.getChild (preset->tree.getNumChildren() - 1));

    preset->setExpValue (SharedKeys::expVolumeMin, 0.25f);
    // Without a slot suffix the section is the pedal tree itself, the place setExpValue writes to.
    // Case is ignored here as well.
    EXPECT_EQ (preset->getSectionValue ("PPEXP1", SharedKeys::expVolumeMin), "0.25");
    EXPECT_EQ (preset->getExpValue (SharedKeys::expVolumeMin), "0.25");

    // A name outside the pedal sections is taken as a module name.
    preset->setSectionValue ("AMP", "params_2", 0.5f);
    EXPECT_EQ (preset->getSectionValue ("AMP", "params_2"), "0.5");
}

TEST (PresetModelTest, CopiesAreDeepAndACopyOfNothingIsAnInvalidPresetThatStillWorks)
{
    auto preset = smallPreset();
    PresetModel copy (preset.get());
    copy.setModuleValue ("AMP", "params_0", "99");
    EXPECT_EQ (preset->getSectionValue ("AMP", "params_0"), "25");
    // The copy's shortcut array must point into its own tree. If it still pointed at the source,
    // this would read the old 25.
    EXPECT_EQ (copy.moduleTrees[ModuleIndex::AMP]["params_0"].toString(), "99");
    EXPECT_FALSE (PresetModel (preset.get()).modified);

    // Copying from null gives a preset with an invalid tree. Setters then store nothing yet still
    // raise the flag, and reads answer as for missing properties. The position comes from the
    // module's index, 2 for AMP, because there is nowhere to keep one.
    PresetModel empty (nullptr);
    EXPECT_FALSE (empty.tree.isValid());
    empty.setIntValue (SharedKeys::ppBPM, 100);
    empty.setSectionValue ("AMP", "params_0", 1.0f);
    EXPECT_TRUE (empty.modified);
    EXPECT_EQ (empty.getIntValue (SharedKeys::ppBPM), -1);
    EXPECT_EQ (empty.getSectionValue ("AMP", "params_0"), "");
    EXPECT_FALSE (empty.getModuleTree ("AMP").isValid());
    EXPECT_EQ (empty.getModulePosition ("AMP"), 2);
}

TEST (PresetModelTest, CopyFromKeepsFlagAndListenersAndTellsNobody)
{
    auto preset = smallPreset();
    CountingListener listener;
    preset->addListener (&listener);
    // Raises the flag before the copy. The one call counted here must still be the only one
    // afterwards.
    preset->setModified (true);

    auto other = templatePreset (R"(<P Name="Other"><M Module="FX1" Name="Boost" code="102"/></P>)");
    preset->copyFrom (other.get());
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppName), "Other");
    EXPECT_EQ (preset->moduleTrees[ModuleIndex::FX1][SharedKeys::effectCode].toString(), "102");
    // The shortcuts are rebuilt from the new content, so a module the source lacks must not leave
    // its old tree behind.
    EXPECT_FALSE (preset->moduleTrees[ModuleIndex::AMP].isValid());
    EXPECT_TRUE (preset->modified);
    EXPECT_EQ (listener.calls, 1);

    other->setStringValue (SharedKeys::ppName, "Changed");
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppName), "Other");
    // A null source is ignored, and the preset keeps the content it had.
    preset->copyFrom (nullptr);
    EXPECT_EQ (preset->getStringValue (SharedKeys::ppName), "Other");
}

TEST (PresetModelTest, DestroyingAPresetEmptiesTheTreeOthersShare)
{
    // A second handle that outlives the preset. The destructor removes the children from the
    // shared data, so whoever still holds the tree finds it empty and not stale.
    juce::ValueTree shared;
    {
        auto preset = smallPreset();
        shared = preset->tree;
        EXPECT_GT (shared.getNumChildren(), 0);
    }
    EXPECT_EQ (shared.getNumChildren(), 0);
}
