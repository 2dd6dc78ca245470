// The EXP pedal page as a player meets it: in a real window on the test desktop, against the
// emulated device, picked and typed into with the mouse and keyboard; and its pictures in English
// and Chinese at the two scales.
#include "views/EXP1Settings.h"

#include "controls/ControlSupport.h"
#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "support/ApplicationLook.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/InputDriver.h"
#include "support/PedalPresetFixture.h"
#include "support/Pixels.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"
#include "wire/InboundFrame.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
namespace Record = DevicePresetRecord;

/** The page at its dialog's size, somewhere in the test host's view. */
juce::Rectangle<int> pageBounds (const EXP1Settings& page)
{
    return { 40, 30, page.getWidth(), page.getHeight() };
}

class ExpPageOnDesktop : public PedalPresetFixture
{
protected:
    float deviceMaximum (int row)
    {
        return Record::readFloat (whole().snapshot().currentPreset, Record::expMaxOffset + 4 * row);
    }
};

} // namespace

TEST_F (ExpPageOnDesktop, PlayerPicksATargetTypesAMaximumAndSteps)
{
    storeSlotInCurrentEffect (0, ModuleIndex::FX1, 0, "0", "99");
    storeSlotInCurrentEffect (1, PresetModel::noTarget, 0, "0", "99");
    storeSlotInCurrentEffect (2, PresetModel::noTarget, 0, "0", "50");
    TestHostWindow host (1.0f);
    ASSERT_TRUE (host.isReady());
    EXP1Settings page;
    host.add (page, pageBounds (page));
    InputDriver player;
    EXPECT_TRUE (sent().empty());

    // Row 2's module: AMP from its menu. The device gets the AMP's effect and first parameter.
    player.click (page.moduleBox (2));
    ASSERT_TRUE (player.clickMenuItem ("AMP"));
    auto& amp = algorithmOf (ModuleIndex::AMP);
    EXPECT_EQ (sent(), (std::vector<Sent> {
                           { 0x1006u, targetData (ModuleIndex::AMP, amp.code, amp.getParamIdForIdx (0)) } }));
    EXPECT_EQ (page.effectBox (2).getText(), amp.name);
    EXPECT_EQ (slotValue (2, SharedKeys::expMId), "2");
    EXPECT_EQ (Record::read16 (whole().snapshot().currentPreset, Record::expModuleOffset + 4), 2);

    // Its third parameter from the parameter box's menu.
    player.click (page.parameterBox (2));
    ASSERT_TRUE (player.clickMenuItem (amp.controlNames[2]));
    EXPECT_EQ (sent(), (std::vector<Sent> {
                           { 0x1006u, targetData (ModuleIndex::AMP, amp.code, amp.getParamIdForIdx (2)) } }));
    EXPECT_EQ (slotValue (2, SharedKeys::expIndex), juce::String (amp.getParamIdForIdx (2)));

    // The maximum: a click selects what it shows, 80 and Return replace it.
    auto& maximum = page.maximumField (2);
    player.click (maximum.getTextBox());
    player.type ("80");
    player.pressKey (juce::KeyPress::returnKey);
    EXPECT_EQ (maximum.getText(), "80");
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1008u, floatData (80.0f) } }));
    EXPECT_EQ (slotValue (2, SharedKeys::expMax), "80");
    EXPECT_EQ (deviceMaximum (2), 80.0f);

    // One step up, two down: one write each.
    player.click (maximum.getUpButton());
    EXPECT_EQ (maximum.getText(), "81");
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x1008u, floatData (81.0f) } }));
    player.click (maximum.getDownButton());
    player.click (maximum.getDownButton());
    EXPECT_EQ (maximum.getText(), "79");
    EXPECT_EQ (sent(),
               (std::vector<Sent> { { 0x1008u, floatData (80.0f) }, { 0x1008u, floatData (79.0f) } }));
    EXPECT_EQ (slotValue (2, SharedKeys::expMax), "79");
    EXPECT_EQ (deviceMaximum (2), 79.0f);

    // The volume pedal before the chain.
    player.click (page.positionBox());
    ASSERT_TRUE (player.clickMenuItem ("Pre"));
    EXPECT_EQ (sent(), (std::vector<Sent> { { 0x100Eu, { 0x01, 0x00 } } }));
    EXPECT_EQ (current().getExpValue (SharedKeys::expVolume), "1");
    EXPECT_TRUE (current().modified);

    // The open module menu, as the player sees it.
    player.click (page.moduleBox (1));
    EXPECT_TRUE (player.menuItemTexts().contains ("RVB"));
    EXPECT_TRUE (host.screenshot ("exp-page-menu-en-1.0").existsAsFile());
    juce::PopupMenu::dismissAllActiveMenus();
    player.settle();
}

namespace
{
struct PictureCase
{
    UiLanguage language;
    float scale;
};

class ExpPagePictures : public ExpPageOnDesktop, public ::testing::WithParamInterface<PictureCase>
{
};
} // namespace

TEST_P (ExpPagePictures, Screenshot)
{
    const auto [language, scale] = GetParam();
    ScopedApplicationLook look (language);
    storeSlotInCurrentEffect (0, ModuleIndex::FX2, 0, "10", "90");
    storeSlotInCurrentEffect (1, ModuleIndex::DLY, 2, "0", "75");
    storeSlotInCurrentEffect (2, PresetModel::noTarget, 0, "0", "99");
    storeExp (SharedKeys::expVolumeMin, "20");
    storeExp (SharedKeys::expVolumeMax, "99");
    storeExp (SharedKeys::expVolume, "1");

    TestHostWindow host (scale);
    ASSERT_TRUE (host.isReady());
    EXP1Settings page;
    host.add (page, pageBounds (page));
    InputDriver player;
    player.settle();
    EXPECT_TRUE (sent().empty());

    EXPECT_EQ (page.getWidth(), ControlSupport::scaled (EXP1Settings::pageWidth));
    EXPECT_EQ (page.getHeight(), ControlSupport::scaled (EXP1Settings::pageHeight));
    const auto picture = render (page);
    const auto name = juce::String ("exp-page-") + (language == UiLanguage::chinese ? "zh" : "en") + "-" +
                      juce::String (scale, 1);
    const auto file = TestPaths::testOutputFolder().getChildFile (name + ".png");
    file.deleteFile();
    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, stream));
    }

    // The background picture of the language covers the page: its gold marks under the target
    // heads, and captions in the gutter left of the boxes.
    const auto gold = [] (juce::Colour c)
    { return c.getRed() > 200 && c.getGreen() > 150 && c.getBlue() < 80; };
    const auto bright = [] (juce::Colour c) { return c.getBrightness() > 0.5f; };
    const auto s = ControlSupport::uiScale();
    for (const int x : { 80, 220, 355 })
        EXPECT_TRUE (anyPixelIn (picture,
                                 { ControlSupport::scaled (x), ControlSupport::scaled (30),
                                   ControlSupport::scaled (60), ControlSupport::scaled (6) },
                                 gold))
            << "under the head of the column at " << x;
    for (const int y : { 37, 62, 87, 142, 167 })
        EXPECT_TRUE (anyPixelIn (picture,
                                 juce::Rectangle<int> (10, y, 62, 20)
                                     .toFloat()
                                     .transformedBy (juce::AffineTransform::scale (s))
                                     .toNearestInt(),
                                 bright))
            << "caption of the row at " << y;
    // The row boxes' gold text.
    EXPECT_TRUE (anyPixelIn (picture, page.moduleBox (0).getBounds(), gold));
    EXPECT_EQ (page.moduleBox (0).getText(), "FX2");
    EXPECT_EQ (page.positionBox().getText(), TRANS ("Pre"));
}

INSTANTIATE_TEST_SUITE_P (
    LanguagesAndScales, ExpPagePictures,
    ::testing::Values (PictureCase { UiLanguage::english, 1.0f }, PictureCase { UiLanguage::english, 0.8f },
                       PictureCase { UiLanguage::chinese, 1.0f }, PictureCase { UiLanguage::chinese, 0.8f }),
    [] (const auto& info)
    {
        return std::string (info.param.language == UiLanguage::chinese ? "Chinese" : "English") +
               (info.param.scale < 1.0f ? "At08" : "At10");
    });
