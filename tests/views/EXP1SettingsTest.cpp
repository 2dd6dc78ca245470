/*
 * Drives the EXP pedal page without a window: edits go in through its boxes and fields, reports
 * come from the emulated device, and each outcome is checked in the page's texts, the frames sent,
 * the stored preset and the device's own record. The fixture stores a known set of targets and
 * ranges before a test opens the page, because the page reads them while it is being created. Box
 * and text notifications arrive on a later turn, so the helpers run the message loop and the link
 * before anything is compared. sent() empties the record of frames, so each check covers only what
 * happened since the last one. The later tests cover changes of preset, stored targets the page
 * cannot show, and effects without parameters.
 */
#include "views/EXP1Settings.h"

#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/ValueText.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/ModelFixtures.h"
#include "support/PedalPresetFixture.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace Record = DevicePresetRecord;

// The module number that stands for no target. It fills 16 bits, so the signed read of the
// device's record gives it back as -1.
constexpr int noTarget = 65535;

/** The EXP page on the current preset of the shipped template, against the emulated device. The
    three rows start as FX1 (parameter 1, range 10..90), no target, and DLY (parameter 0, 0..50);
    the volume pedal at 0..99, after the chain. */
class ExpPage : public PedalPresetFixture
{
protected:
    void SetUp() override
    {
        PedalPresetFixture::SetUp();
        // The code stored is that of the effect the preset runs in the module. With another code
        // the page would correct the target as soon as it opened, and tests that expect silence
        // would fail.
        storeSlot (0, ModuleIndex::FX1, codeOf (ModuleIndex::FX1), 1, "10", "90");
        storeSlot (1, noTarget, 0, 0, "0", "99");
        storeSlot (2, ModuleIndex::DLY, codeOf (ModuleIndex::DLY), 0, "0", "50");
        storeExp (SharedKeys::expVolumeMin, "0");
        storeExp (SharedKeys::expVolumeMax, "99");
        storeExp (SharedKeys::expVolume, "0");
    }

    void TearDown() override
    {
        // The page goes first, so the exchange runs whatever is still queued without it and before
        // the base fixture is taken down.
        page.reset();
        exchange();
        PedalPresetFixture::TearDown();
    }

    /** Opens the page and lets the message loop and the link run until both are quiet. */
    EXP1Settings& open()
    {
        // The page reads the preset in its constructor, so a test stores its special values before
        // calling this.
        page = std::make_unique<EXP1Settings>();
        exchange();
        return *page;
    }

    /** A pick from a box's menu (the box tells its listeners on a later turn), and what follows. */
    void pick (juce::ComboBox& box, int id)
    {
        // The notification is asynchronous, as with a real pick, so without the exchange the page
        // would not have heard of the choice yet.
        box.setSelectedId (id, juce::sendNotificationAsync);
        exchange();
    }

    /** Keys typed faster than the message loop turns, over the field's selected text; no keys
        delete it. */
    static void typeInto (CustomTextEditor& field, const juce::String& keys)
    {
        // With everything selected, the first key replaces the old text and the others are added
        // after it. "150" passes through "1" and "15", but no loop turn comes between, so the page
        // reacts only to the final text.
        auto& box = field.getTextBox();
        box.selectAll();
        if (keys.isEmpty())
            box.insertTextAtCaret ({});
        for (auto c : keys)
            box.insertTextAtCaret (juce::String::charToString (c));
    }

    // Returned by value: a copy of the device's current preset at this moment, which later edits
    // do not change.
    Bytes deviceRecord() { return whole().snapshot().currentPreset; }

    juce::StringArray itemTexts (juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));
        return texts;
    }
    // The names the parameter box should offer, in order. Controls without a name or with a
    // negative parameter id are left out, so a position in the box need not equal the control's
    // index.
    static juce::StringArray parameterNames (AlgorithmModel& algorithm)
    {
        juce::StringArray names;
        for (int k = 0; k < algorithm.controlNames.size(); ++k)
            if (algorithm.controlNames[k].isNotEmpty() && algorithm.getParamIdForIdx (k) >= 0)
                names.add (algorithm.controlNames[k]);
        return names;
    }

    /** Every text the page shows, row by row. */
    juce::StringArray shown()
    {
        juce::StringArray texts;
        for (int row = 0; row < EXP1Settings::rowCount; ++row)
            texts.addArray ({ page->moduleBox (row).getText(), page->effectBox (row).getText(),
                              page->parameterBox (row).getText(), page->minimumField (row).getText(),
                              page->maximumField (row).getText() });
        texts.addArray ({ page->volumeMinimumField().getText(), page->volumeMaximumField().getText(),
                          page->positionBox().getText() });
        return texts;
    }

    // Null until open() is called, so the helpers that read the page may be used only after it.
    std::unique_ptr<EXP1Settings> page;
};
} // namespace

TEST_F (ExpPage, OpensOnTheStoredTargetsAndSendsNothing)
{
    // A fraction in the volume range is shown as stored, unlike one in a row's range, which is cut
    // to a whole number on opening.
    storeExp (SharedKeys::expVolumeMin, "12.75");
    open();

    auto& fx1 = algorithmOf (ModuleIndex::FX1);
    auto& dly = algorithmOf (ModuleIndex::DLY);
    EXPECT_EQ (shown(), (juce::StringArray { "FX1", fx1.name, fx1.controlNames[1], "10", "90", //
                                             "OFF", "OFF", "OFF", "0", "99",                   //
                                             "DLY", dly.name, dly.controlNames[0], "0", "50",  //
                                             "12.75", "99", "Post" }));
    // An item's id is the module's index plus 2, so FX1, index 0, has id 2.
    EXPECT_EQ (page->moduleBox (0).getSelectedId(), 2);
    // The ids here are the parameter id plus 1, since a combo box uses 0 for "nothing selected"
    // and parameter id 0 exists.
    EXPECT_EQ (page->parameterBox (0).getSelectedId(), fx1.getParamIdForIdx (1) + 1);
    EXPECT_EQ (itemTexts (page->parameterBox (2)), parameterNames (dly));
    EXPECT_EQ (itemTexts (page->moduleBox (1)),
               (juce::StringArray { "OFF", "FX1", "FX2", "AMP", "NR", "CAB", "EQ", "MOD", "DLY", "RVB" }));
    for (int row = 0; row < EXP1Settings::rowCount; ++row)
    {
        // The effect follows from the module, so its box only displays it.
        EXPECT_FALSE (page->effectBox (row).isEnabled());
        EXPECT_EQ (page->moduleBox (row).findColour (juce::ComboBox::textColourId),
                   juce::Colour (EXP1Settings::rowTextColour));
        EXPECT_EQ (page->minimumField (row).getMaximum(), 99.0f);
    }
    // Filling the boxes and fields must not count as editing: no frame, no modified mark, and the
    // stored text keeps its fraction.
    EXPECT_TRUE (sent().empty());
    EXPECT_FALSE (current().modified);
    EXPECT_EQ (current().getExpValue (SharedKeys::expVolumeMin), "12.75");
}

TEST_F (ExpPage, AStoredFractionOfARangeIsShownWholeWithoutBeingAnEdit)
{
    // The fields cut these to 12 and 50. Were the shown text written back, the stored fractions
    // would be lost merely by opening the page.
    storeSlot (2, ModuleIndex::DLY, codeOf (ModuleIndex::DLY), 0, "12.75", "50.5");
    open();
    EXPECT_EQ (page->minimumField (2).getText(), "12");
    EXPECT_EQ (page->maximumField (2).getText(), "50");
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (slotValue (2, SharedKeys::expMin), "12.75");
    EXPECT_EQ (slotValue (2, SharedKeys::expMax), "50.5");
    EXPECT_FALSE (current().modified);

    // The player's own step afterwards is an edit like any other.
    page->maximumField (2).buttonClicked (&page->maximumField (2).getDownButton());
    // The step starts from the 50 shown, not from the stored 50.5, so it gives 49 and not 49.5.
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1008, le32 (0x42440000) } })); // 49.0f
    EXPECT_EQ (slotValue (2, SharedKeys::expMax), "49");
}

TEST_F (ExpPage, ChoosingAModuleSendsItsEffectAndFirstParameter)
{
    open();
    // Narrows row 1's fields, so that the return to 0..99 after the choice can be seen. Anything
    // the narrowing itself causes to be sent is dropped by takeSent().
    page->minimumField (1).setMaximum (5.0f);
    page->maximumField (1).setMaximum (50.0f);
    exchange();
    takeSent();

    pick (page->moduleBox (1), ModuleIndex::FX2 + 2);
    const auto code = (juce::uint32) codeOf (ModuleIndex::FX2);
    auto& fx2 = algorithmOf (ModuleIndex::FX2);
    const int first = fx2.getParamIdForIdx (0);
    // Row 0's target goes out as 0x1000, row 1's as 0x1003 and row 2's as 0x1006: three codes per
    // row, with the row's minimum and maximum after its target.
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1003, targetData (1, code, first) } }));

    EXPECT_EQ (page->effectBox (1).getText(), fx2.name);
    EXPECT_EQ (itemTexts (page->parameterBox (1)), parameterNames (fx2));
    EXPECT_EQ (page->parameterBox (1).getSelectedItemIndex(), 0);
    for (auto* field : { &page->minimumField (1), &page->maximumField (1) })
    {
        // Choosing a module gives the row's fields the full range again, whatever limits they had
        // before.
        EXPECT_EQ (field->getMinimum(), 0.0f);
        EXPECT_EQ (field->getMaximum(), 99.0f);
    }
    EXPECT_EQ (slotValue (1, SharedKeys::expMId), "1");
    EXPECT_EQ (slotValue (1, SharedKeys::expCode), juce::String ((int) code));
    EXPECT_EQ (slotValue (1, SharedKeys::expIndex), juce::String (first));
    EXPECT_TRUE (current().modified);
    const auto record = deviceRecord();
    // The device keeps module and parameter as 2 bytes per row and the code as 4, so row 1 is
    // found at offsets 2, 4 and 2 from the respective starts.
    EXPECT_EQ (Record::read16 (record, Record::expModuleOffset + 2), 1);
    EXPECT_EQ (Record::read32 (record, Record::expCodeOffset + 4), code);
    EXPECT_EQ (Record::read16 (record, Record::expIndexOffset + 2), first);

    // Another parameter of the same module: its id.
    pick (page->parameterBox (1), fx2.getParamIdForIdx (2) + 1);
    // The whole target is sent again, with module and code unchanged, because the three values
    // travel in one frame.
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1003, targetData (1, code, fx2.getParamIdForIdx (2)) } }));
}

TEST_F (ExpPage, ChoosingOffSendsNoTarget)
{
    open();
    pick (page->moduleBox (0), EXP1Settings::noTargetId);
    // Code and parameter are cleared along with the module, so nothing of the old FX1 target stays
    // behind in the preset or on the device.
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1000, targetData (noTarget, 0, 0) } }));
    EXPECT_EQ (page->effectBox (0).getText(), "OFF");
    EXPECT_EQ (itemTexts (page->parameterBox (0)), juce::StringArray ("OFF"));
    EXPECT_EQ (slotValue (0, SharedKeys::expMId), "65535");
    EXPECT_EQ (slotValue (0, SharedKeys::expCode), "0");
    EXPECT_EQ (slotValue (0, SharedKeys::expIndex), "0");
    EXPECT_EQ (Record::read16 (deviceRecord(), Record::expModuleOffset), -1);
}

TEST_F (ExpPage, TypedRangesAreSentOnlyWhenNew)
{
    open();
    // On the way to "50" the field holds "5" for a moment. Nothing may be sent for that, since
    // only the text left when the loop turns is compared with the stored value.
    typeInto (page->maximumField (2), "50");
    EXPECT_TRUE (sent().empty()) << "50 is stored already";
    EXPECT_FALSE (current().modified);

    typeInto (page->maximumField (2), "51");
    // 51 as a 32-bit float is 0x424C0000, sent least significant byte first: 00, 00, 4C, 42.
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1008, { 0x00, 0x00, 0x4C, 0x42 } } }));
    EXPECT_EQ (slotValue (2, SharedKeys::expMax), "51");
    // Each row's maximum takes 4 bytes, so row 2 is at offset 8.
    EXPECT_EQ (Record::readFloat (deviceRecord(), Record::expMaxOffset + 8), 51.0f);
    EXPECT_TRUE (current().modified);

    // Beyond the range: the field shows 99, which is stored and sent.
    typeInto (page->minimumField (0), "150");
    // 0x42C60000 is 99.0, the field's upper limit. The clamped value is sent, not the 150 typed.
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1001, le32 (0x42C60000) } }));
    EXPECT_EQ (page->minimumField (0).getText(), "99");
    EXPECT_EQ (slotValue (0, SharedKeys::expMin), "99");

    // The volume pedal's range and an emptied field, which sends 0.
    typeInto (page->volumeMaximumField(), "80");
    // An emptied field counts as 0, and the stored minimum is 0 already, so only the maximum of 80
    // is sent.
    typeInto (page->volumeMinimumField(), "");
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x100A, le32 (0x42A00000) } }));
    // With 3 stored, the same emptied field now differs from the preset and its 0 is sent.
    storeExp (SharedKeys::expVolumeMin, "3");
    typeInto (page->volumeMinimumField(), "");
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1009, le32 (0) } }));
    EXPECT_EQ (current().getExpValue (SharedKeys::expVolumeMax), "80");
    EXPECT_EQ (current().getExpValue (SharedKeys::expVolumeMin), "0");
    EXPECT_EQ (Record::readFloat (deviceRecord(), Record::expVolumeMaxOffset), 80.0f);
}

TEST_F (ExpPage, ThePositionIsSentWhenItDiffersFromTheStoredOne)
{
    open();
    // "Post" has id 1 and is stored as 0; "Pre" has id 2 and is stored as 1, sent as two bytes
    // with the lower one first.
    pick (page->positionBox(), 2);
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x100E, { 0x01, 0x00 } } }));
    EXPECT_EQ (current().getExpValue (SharedKeys::expVolume), "1");
    EXPECT_EQ (Record::read16 (deviceRecord(), Record::expVolumeOffset), 1);

    // "Post" while the preset already holds 0 (changed behind the page's back).
    storeExp (SharedKeys::expVolume, "0");
    // The box does change from "Pre" to "Post", yet nothing is sent: the comparison is made with
    // the preset, not with the box's previous choice.
    pick (page->positionBox(), 1);
    EXPECT_TRUE (sent().empty());
}

namespace
{
// One report from the device and its effect on the page. The expected texts are made from those
// shown before, so any text a case does not name must stay as it was.
struct ReportCase
{
    const char* name;
    // The DLY effect's code is handed in because it comes from the preset, which does not exist
    // yet when this table is built.
    std::function<void (DeviceBehaviour&, int dlyCode)> report;
    std::function<juce::StringArray (juce::StringArray, const juce::String& dlyName)> expected;
};

// GoogleTest finds this by its name and prints the case's name in failure messages instead of raw
// bytes.
void PrintTo (const ReportCase& c, std::ostream* os)
{
    *os << c.name;
}

// Indices into ExpPage::shown(): 5 per row, then the volume fields and the position.
constexpr int shownIndex (int row, int column)
{
    // Row 2, column 4 is index 14, the last of the rows, so the volume minimum, the volume maximum
    // and the position are 15, 16 and 17.
    return 5 * row + column;
}

const ReportCase reportCases[] = {
    { "a target of another module",
      [] (DeviceBehaviour& d, int) { d.setExpTarget (0, ModuleIndex::NR, 67108865, 1); },
      [] (juce::StringArray s, const juce::String&)
      {
          s.set (shownIndex (0, 0), "NR");
          s.set (shownIndex (0, 1), "Noise Gate");
          s.set (shownIndex (0, 2), "Release");
          return s;
      } },
    { "no target", [] (DeviceBehaviour& d, int) { d.setExpTarget (0, -1, 0, 0); },
      [] (juce::StringArray s, const juce::String&)
      {
          // Only module, effect and parameter turn to "OFF"; the row keeps its range.
          for (int column = 0; column < 3; ++column)
              s.set (shownIndex (0, column), "OFF");
          return s;
      } },
    { "another parameter of the same module",
      [] (DeviceBehaviour& d, int dly) { d.setExpTarget (2, ModuleIndex::DLY, (juce::uint32) dly, 1); },
      [] (juce::StringArray s, const juce::String&)
      {
          s.set (shownIndex (2, 2), "Feedback");
          return s;
      } },
    { "a minimum", [] (DeviceBehaviour& d, int) { d.setExpMin (1, 20.0f); },
      [] (juce::StringArray s, const juce::String&)
      {
          s.set (shownIndex (1, 3), "20");
          return s;
      } },
    { "a maximum with a fraction", [] (DeviceBehaviour& d, int) { d.setExpMax (2, 77.5f); },
      [] (juce::StringArray s, const juce::String&)
      {
          // A fraction that arrives in a report is shown in full, whereas one read when the page
          // opens is cut to a whole number.
          s.set (shownIndex (2, 4), "77.5");
          return s;
      } },
    { "the volume minimum", [] (DeviceBehaviour& d, int) { d.setExpVolumeMin (5.0f); },
      [] (juce::StringArray s, const juce::String&)
      {
          s.set (15, "5");
          return s;
      } },
    { "the volume maximum", [] (DeviceBehaviour& d, int) { d.setExpVolumeMax (95.0f); },
      [] (juce::StringArray s, const juce::String&)
      {
          s.set (16, "95");
          return s;
      } },
    { "the position", [] (DeviceBehaviour& d, int) { d.setExpVolume (1); },
      [] (juce::StringArray s, const juce::String&)
      {
          s.set (17, "Pre");
          return s;
      } },
    { "the pedal selection", [] (DeviceBehaviour& d, int) { d.setExpSelect (1); },
      [] (juce::StringArray s, const juce::String&) { return s; } },
    { "a new effect of the target module",
      [] (DeviceBehaviour& d, int) { d.setModuleEffect (ModuleIndex::DLY, 134217730); },
      [] (juce::StringArray s, const juce::String&)
      {
          // Only the effect's name changes. The row keeps showing its parameter and range, and the
          // page does not send the target again.
          s.set (shownIndex (2, 1), "Analog Delay");
          return s;
      } },
};

class ExpPageReports : public ExpPage, public ::testing::WithParamInterface<ReportCase>
{
};
} // namespace

TEST_P (ExpPageReports, RefreshThePageAndSendNothingBack)
{
    // The texts are recorded once the page is quiet, and the frames so far are dropped, so that
    // both checks see the effect of the report alone.
    open();
    const auto before = shown();
    takeSent();

    GetParam().report (whole(), codeOf (ModuleIndex::DLY));
    // This comes before the check of the texts because sent() is what delivers the report to the
    // page.
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (shown(), GetParam().expected (before, algorithmOf (ModuleIndex::DLY).name));
}

INSTANTIATE_TEST_SUITE_P (DeviceReports, ExpPageReports, ::testing::ValuesIn (reportCases),
                          [] (const auto& info) {
                              // Test names may not contain spaces, so "a minimum" becomes
                              // "a_minimum".
                              return juce::String (info.param.name).replaceCharacter (' ', '_').toStdString();
                          });

TEST_F (ExpPage, AReportedRangeBeyondTheFieldIsClampedStoredAndSent)
{
    open();
    whole().setExpMax (0, 150.0f);
    // The field cannot show 150 and clamps it to 99. The preset and the device would then disagree
    // with the page, so this report, unlike those inside the range, is answered with a frame.
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1002, le32 (0x42C60000) } }));
    EXPECT_EQ (page->maximumField (0).getText(), "99");
    EXPECT_EQ (slotValue (0, SharedKeys::expMax), "99");
}

TEST_F (ExpPage, EditsFollowTheCurrentPresetThroughDeviceSelections)
{
    open();
    // Kept to tell the presets apart. It may be dereferenced only while the model still holds that
    // preset.
    auto* opened = &current();

    // One selection: the preset the page opened on is kept as the replaced one, and left alone.
    whole().selectPreset (0, 5);
    exchange();
    ASSERT_NE (&current(), opened);
    // The model still keeps the old preset, so reading through the pointer further down is valid.
    ASSERT_TRUE (model().getReplacedPresets().contains (opened));
    takeSent();
    pick (page->moduleBox (1), ModuleIndex::FX2 + 2);
    const auto code = (juce::uint32) codeOf (ModuleIndex::FX2);
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1003, targetData (1, code, 0) } }));
    EXPECT_EQ (slotValue (1, SharedKeys::expMId), "1");
    // The old preset's row 1 still has no target: the edit went to the new preset alone.
    EXPECT_EQ (opened->getExpSlotValue (PresetModel::expSlotName (1), SharedKeys::expMId), "65535");

    // A second one deletes it: the edits go to the preset of now.
    whole().selectPreset (0, 6);
    exchange();
    // From here on the pointer is used for nothing but this lookup, since the preset behind it is
    // gone. A page that had kept its own pointer would now write into freed memory.
    ASSERT_FALSE (model().getReplacedPresets().contains (opened));
    takeSent();
    typeInto (page->maximumField (2), "60");
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1008, le32 (0x42700000) } }));
    EXPECT_EQ (slotValue (2, SharedKeys::expMax), "60");

    pick (page->positionBox(), 2);
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x100E, { 0x01, 0x00 } } }));
    EXPECT_EQ (current().getExpValue (SharedKeys::expVolume), "1");

    pick (page->moduleBox (0), ModuleIndex::AMP + 2);
    // AMP has module index 2, hence id 4 in the box and 2 in the frame.
    EXPECT_EQ (sent(), (std::vector<Sent> {
                           { 0x1000, targetData (2, (juce::uint32) codeOf (ModuleIndex::AMP), 0) } }));
    EXPECT_EQ (slotValue (0, SharedKeys::expMId), "2");

    // A report reads the preset of now too.
    whole().setExpMin (2, 33.0f);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (page->minimumField (2).getText(), "33");
}

TEST_F (ExpPage, AModuleWhoseEffectIsNotListedShowsNoTargetAndKeepsTheStoredOne)
{
    constexpr int unlisted = 0x02FFFFFF;
    // The module runs the same unlisted effect that the slot names, so the two agree. What is
    // missing is the catalogue's entry, which would supply the name and the parameters.
    setStored (ModuleIndex::FX2, SharedKeys::effectCode, juce::String (unlisted));
    storeSlot (1, ModuleIndex::FX2, unlisted, 2, "0", "99");
    open();
    EXPECT_EQ (page->moduleBox (1).getText(), "FX2");
    EXPECT_EQ (page->effectBox (1).getText(), "OFF");
    EXPECT_EQ (itemTexts (page->parameterBox (1)), juce::StringArray ("OFF"));
    EXPECT_TRUE (sent().empty());
    // The stored parameter survives, although the box can show only "OFF" for it.
    EXPECT_EQ (slotValue (1, SharedKeys::expIndex), "2");

    // Chosen by the player: shown the same way; the page can name none of its parameters.
    pick (page->moduleBox (0), ModuleIndex::FX2 + 2);
    EXPECT_EQ (page->effectBox (0).getText(), "OFF");
    EXPECT_EQ (itemTexts (page->parameterBox (0)), juce::StringArray ("OFF"));
    EXPECT_TRUE (sent().empty());
    // The choice is not carried out: row 0 still targets FX1, index 0, in the preset, although its
    // box now shows FX2.
    EXPECT_EQ (slotValue (0, SharedKeys::expMId), "0");

    // A device report of that target changes nothing either.
    whole().setExpTarget (2, ModuleIndex::FX2, (juce::uint32) unlisted, 1);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (page->moduleBox (2).getText(), "FX2");
    EXPECT_EQ (page->parameterBox (2).getText(), "OFF");
}

TEST_F (ExpPage, ATargetOfAnotherEffectStartsAtTheFirstParameter)
{
    // Code 999 is not the effect FX1 runs, so the stored parameter 2 belongs to some other effect
    // and cannot be kept.
    storeSlot (0, ModuleIndex::FX1, 999, 2, "10", "90");
    open();
    auto& fx1 = algorithmOf (ModuleIndex::FX1);
    // Id 1 is parameter id 0, the first one.
    EXPECT_EQ (page->parameterBox (0).getSelectedId(), 1);
    // Here opening the page does send: the corrected target goes to the device and into the
    // preset, with the code of the effect really in use.
    EXPECT_EQ (sent(), (std::vector<Sent> {
                           { 0x1000, targetData (0, (juce::uint32) codeOf (ModuleIndex::FX1), 0) } }));
    EXPECT_EQ (slotValue (0, SharedKeys::expCode), juce::String (fx1.code));
    EXPECT_EQ (slotValue (0, SharedKeys::expIndex), "0");
}

TEST_F (ExpPage, StoredModulesOutsideTheListShowNoTarget)
{
    // Neither number is a module of the list. -1 is shown as "OFF", while 12 matches no item and
    // leaves the module box empty.
    storeSlot (0, -1, 0, 0, "0", "99");
    storeSlot (2, 12, 0, 0, "0", "99");
    open();
    EXPECT_EQ (page->moduleBox (0).getText(), "OFF");
    EXPECT_EQ (page->moduleBox (2).getText(), "");
    EXPECT_EQ (page->effectBox (2).getText(), "OFF");
    EXPECT_EQ (page->parameterBox (2).getText(), "OFF");
    // Both are handed on as no target.
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1000, targetData (noTarget, 0, 0) },
                                            { 0x1006, targetData (noTarget, 0, 0) } }));
}

TEST_F (ExpPage, AnEffectWithoutParametersHandsOnNoParameter)
{
    // A catalogue whose FX1 effect (the one the preset runs) has no controls.
    catalogue.reset();
    // The old catalogue was released in its own step: a plain assignment would build the new one
    // while the old one still existed and destroy the old one afterwards.
    catalogue = std::make_unique<ScopedCatalogue> (
        "<Algorithms><Module Name=\"FX1\"><Algorithm Name=\"Bare\" Module=\"FX1\" Index=\"0\" Code=\"" +
        juce::String (codeOf (ModuleIndex::FX1)) + "\"/></Module></Algorithms>");
    open();
    EXPECT_EQ (page->effectBox (0).getText(), "Bare");
    EXPECT_EQ (page->parameterBox (0).getNumItems(), 0);
    // An empty box has the selected id 0. Taking away the 1 that ids are raised by gives parameter
    // -1, which is stored as "-1" and sent as 0xFFFF.
    EXPECT_EQ (page->parameterBox (0).getSelectedId(), 0);
    EXPECT_EQ (sent(), (std::vector<Sent> {
                           { 0x1000, targetData (0, (juce::uint32) codeOf (ModuleIndex::FX1), 0xFFFF) } }));
    EXPECT_EQ (slotValue (0, SharedKeys::expIndex), "-1");

    // Opened again on what it stored: nothing more to send.
    page = std::make_unique<EXP1Settings>();
    // The stored -1 is just what the empty box yields again, so the second page finds no
    // difference to correct.
    EXPECT_TRUE (sent().empty());
}
