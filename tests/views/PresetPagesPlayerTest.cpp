#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetModel.h"
#include "model/ValueText.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/PresetViewFixture.h"
#include "views/CTLRLTarget.h"
#include "views/EXP1Settings.h"
#include "views/PresetView.h"
#include "wire/DeviceCommands.h"
#include "wire/InboundFrame.h"

#include <gtest/gtest.h>

namespace
{
namespace Record = DevicePresetRecord;

/** The preset browser with the footswitch and pedal pages beside it in a real window, the desktop's
    own boxes and menus, the emulated device behind the link and a player at the mouse and keyboard:
    an evening of editing, each step judged by what the device received and what the editor holds. */
class PresetPagesPlayer : public PresetViewFixture
{
protected:
    bool usesApplicationLook() const override { return true; }

    void SetUp() override
    {
        PresetViewFixture::SetUp();
        boxes.reset(); // the save question and the style menu are the desktop's own from here on
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (player != nullptr)
            player->settle();
        expPage.reset();
        ctrlPage.reset();
        PresetViewFixture::TearDown();
    }

    void openFootswitchPage()
    {
        ctrlPage = std::make_unique<CTLRLTarget> (&current());
        ctrlPage->setPreset (&current());
        host->add (*ctrlPage, { 620, 40, 350, 185 });
        player->settle();
    }

    void openPedalPage()
    {
        expPage = std::make_unique<EXP1Settings>();
        host->add (*expPage, { 240, 280, EXP1Settings::pageWidth, EXP1Settings::pageHeight });
        player->settle();
    }

    /** Clicks the button of the modal box that shows now. */
    void answer (const juce::String& button)
    {
        ASSERT_NE (dynamic_cast<juce::AlertWindow*> (InputDriver::currentModalComponent()), nullptr)
            << "a question shows";
        auto* target = InputDriver::findInModal (button);
        ASSERT_NE (target, nullptr);
        player->click (*target);
        ASSERT_EQ (InputDriver::currentModalComponent(), nullptr);
    }

    void pick (juce::ComboBox& box, const juce::String& item)
    {
        player->click (box);
        ASSERT_NE (player->openMenu(), nullptr) << "the menu opened";
        ASSERT_TRUE (player->clickMenuItem (item));
    }

    void typeNumber (CustomTextEditor& field, const juce::String& number)
    {
        player->click (field.getTextBox());
        player->pressKey (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        player->type (number);
        player->pressKey (juce::KeyPress::returnKey);
    }

    /** The commands the device received since the last look, in order. */
    std::vector<juce::uint32> commandsSent()
    {
        exchange();
        std::vector<juce::uint32> commands;
        for (const auto& bytes : takeSent())
            commands.push_back (ExpectedFrames::commandOf (bytes));
        return commands;
    }

    Bytes deviceCurrent()
    {
        exchange();
        return whole().snapshot().currentPreset;
    }

    juce::ValueTree expRow (int row)
    {
        return current()
            .getChildTree (SharedKeys::ppEXP1)
            .getChildWithName (SharedKeys::ppEXP1 + "_" + juce::String (row));
    }

    std::unique_ptr<CTLRLTarget> ctrlPage;
    std::unique_ptr<EXP1Settings> expPage;
};
} // namespace

TEST_F (PresetPagesPlayer, SearchSelectSaveEditAndAssignThePedals)
{
    constexpr juce::uint32 saveCommand = (juce::uint32) CMD_SAVE_PRESET;
    constexpr juce::uint32 selectCommand = (juce::uint32) CMD_SELECT_PRESET;

    // A search over the factory bank: names, authors, notes and styles, applied on Return.
    search ("FUZZ");
    const auto found = listedNames();
    EXPECT_TRUE (found.contains ("Deep Fuzz"));
    EXPECT_LT (found.size(), ConstVar::presetsPerBank);
    EXPECT_TRUE (commandsSent().empty());

    // The edited factory preset is left for the user bank; the player declines to save it.
    editCurrentPreset();
    clickBank (0);
    answer ("Cancel");
    EXPECT_TRUE (view->getSearchBar().getEditor().isEmpty());
    EXPECT_EQ (listedNames().size(), ConstVar::presetsPerBank);
    EXPECT_EQ (deviceSelection(), std::make_pair (0, 0));
    EXPECT_EQ (current().getStringValue (SharedKeys::ppName), nameOf (0, 0));
    EXPECT_FALSE (current().modified);
    takeSent();

    // Edited again, then a click on P06: this time saved first, into its own slot.
    editCurrentPreset();
    clickRow (5);
    answer ("Save");
    {
        const auto commands = commandsSent();
        EXPECT_NE (std::find (commands.begin(), commands.end(), saveCommand), commands.end());
        ASSERT_FALSE (commands.empty());
        EXPECT_EQ (commands.back(), selectCommand);
    }
    EXPECT_EQ (stored (0, 0).getStringValue (SharedKeys::ppBPM), "133");
    EXPECT_EQ (deviceSelection(), std::make_pair (0, 5));
    EXPECT_EQ (current().getStringValue (SharedKeys::ppName), nameOf (0, 5));
    EXPECT_EQ (view->getCellText (5, 1), "  P06");

    // The author typed into the info band, a style picked from the real menu: the current preset
    // holds both (the device gets them with the next save).
    typeInto (view->getAuthorLabel(), "Ada Quill");
    EXPECT_EQ (current().getStringValue (SharedKeys::ppAuthor), "Ada Quill");
    player->click (view->getStyleButton());
    ASSERT_NE (player->openMenu(), nullptr);
    ASSERT_TRUE (player->clickMenuItem ("03 Surf"));
    EXPECT_EQ (current().getIntValue (SharedKeys::ppType), 13);
    EXPECT_EQ (view->getStyleButton().getButtonText(), "03 Surf");
    EXPECT_TRUE (current().modified);
    EXPECT_EQ (view->getCellText (5, 1), "* P06");
    EXPECT_TRUE (commandsSent().empty());

    // The footswitch page: CTRL 1 of the first row switches the amp.
    openFootswitchPage();
    pick (ctrlPage->getList (0), "AMP");
    EXPECT_EQ (current().getChildTree (SharedKeys::ppCtrl).getProperty ("c11").toString(), "2");
    EXPECT_EQ (commandsSent(),
               std::vector<juce::uint32> { (juce::uint32) DeviceCommands::ctrlAssignCode (0) });
    EXPECT_EQ (Record::read16 (deviceCurrent(), Record::ctrlOffset), ModuleIndex::AMP);
    EXPECT_FALSE (ctrlPage->getList (3).isItemEnabled (ModuleIndex::AMP + 1));

    // The pedal page: target 1 becomes FX2's first parameter.
    openPedalPage();
    takeSent();
    pick (expPage->moduleBox (0), "FX2");
    player->settle();
    EXPECT_EQ (commandsSent(),
               std::vector<juce::uint32> { (juce::uint32) DeviceCommands::expTargetCode (0) });
    EXPECT_EQ (expRow (0).getProperty (SharedKeys::expMId).toString(), juce::String (ModuleIndex::FX2));
    EXPECT_EQ (Record::read16 (deviceCurrent(), Record::expModuleOffset), ModuleIndex::FX2);
    EXPECT_EQ (Record::read32 (deviceCurrent(), Record::expCodeOffset),
               (juce::uint32) current().getSectionValue ("FX2", SharedKeys::effectCode).getIntValue());

    // Its maximum typed, then stepped down and up with the arrows; each value reaches the device.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        float expected;
    };
    const Step steps[] = {
        { "typed 51", [&] { typeNumber (expPage->maximumField (0), "51"); }, 51.0f },
        { "down arrow", [&] { player->click (expPage->maximumField (0).getDownButton()); }, 50.0f },
        { "down arrow again", [&] { player->click (expPage->maximumField (0).getDownButton()); }, 49.0f },
        { "up arrow", [&] { player->click (expPage->maximumField (0).getUpButton()); }, 50.0f },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        player->settle();
        EXPECT_EQ (expPage->maximumField (0).getText(), ValueText::fromFloat (step.expected));
        EXPECT_EQ (ValueText::toFloat (expRow (0).getProperty (SharedKeys::expMax).toString()),
                   step.expected);
        EXPECT_EQ (commandsSent(),
                   std::vector<juce::uint32> { (juce::uint32) DeviceCommands::expMaxCode (0) });
        EXPECT_EQ (Record::readFloat (deviceCurrent(), Record::expMaxOffset), step.expected);
    }

    // Nothing was written into the stored slot behind the player's back: the edits wait for a save.
    EXPECT_NE (stored (0, 5).getStringValue (SharedKeys::ppAuthor), "Ada Quill");
    EXPECT_TRUE (current().modified);
    EXPECT_TRUE (host->screenshot ("preset-pages-after-an-evening").existsAsFile());
}
