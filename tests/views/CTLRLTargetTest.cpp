#include "views/CTLRLTarget.h"

#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "support/ApplicationLook.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/InputDriver.h"
#include "support/TestHostWindow.h"
#include "support/TestPaths.h"
#include "support/TransferFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
namespace Record = DevicePresetRecord;

constexpr int off = CTLRLTarget::offItemId;
constexpr int c11 = 0, c12 = 1, c13 = 2, c21 = 3, c22 = 4, c23 = 5;

int itemOf (int module)
{
    return module + 1;
}

/** The write of a key's target as the device reads it: command = key, the 16-bit target low byte
    first, every byte as its two nibbles. */
Bytes ctrlFrame (int key, int target)
{
    const int low = target & 0xFF, high = (target >> 8) & 0xFF;
    return ExpectedFrames::frame (ExpectedFrames::writeKind, (juce::uint32) key,
                                  { low >> 4, low & 0xF, high >> 4, high & 0xF });
}

using Keys = std::array<juce::String, CTLRLTarget::keyCount>;

Keys keysOf (PresetModel& preset)
{
    Keys keys;
    const auto ctrl = preset.tree.getChildWithName (SharedKeys::ppCtrl);
    for (int key = 0; key < CTLRLTarget::keyCount; ++key)
        keys[(size_t) key] = ctrl[juce::Identifier (CTLRLTarget::keyName (key))].toString();
    return keys;
}

void setKeys (PresetModel& preset, const Keys& keys)
{
    auto ctrl = preset.getChildTree (SharedKeys::ppCtrl);
    for (int key = 0; key < CTLRLTarget::keyCount; ++key)
        ctrl.setProperty (juce::Identifier (CTLRLTarget::keyName (key)), keys[(size_t) key], nullptr);
}

const Keys allOff { "65535", "65535", "65535", "65535", "65535", "65535" };

/** The main screen's side of the page: it records what the current preset held at each call and may
    do more (delete the page, as closing its window does). */
struct ScreenStandIn : ChangedCTRLSettingsListener
{
    void ctrlSettingsChanged() override
    {
        auto* current = PresetManager::getInstanceWithoutCreating()->getCurrentPreset();
        seen.push_back (keysOf (*current));
        if (then)
            then();
    }

    std::vector<Keys> seen;
    std::function<void()> then;
};

/** The page on the current preset against the emulated device, the current preset and the device
    holding no targets, as the connect-time sync leaves them. */
class FootswitchPage : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        setKeys (preset(), allOff);
        preset().setModified (false);
    }

    void TearDown() override
    {
        page.reset();
        TransferFixture::TearDown();
    }

    CTLRLTarget& open()
    {
        page = std::make_unique<CTLRLTarget> (&preset());
        page->addListener (&screen);
        return *page;
    }

    /** The item chosen in the key's list, as the list reports a choice; then the link runs. */
    void choose (int key, int itemId)
    {
        page->getList (key).setSelectedId (itemId, juce::sendNotificationAsync);
        exchange();
    }

    std::vector<Bytes> sent()
    {
        exchange();
        return takeSent();
    }

    /** What the device holds for a key of its current preset, read signed (0xFFFF is -1). */
    int deviceKey (int key)
    {
        return Record::read16 (whole().snapshot().currentPreset, Record::ctrlOffset + 2 * key);
    }

    int shown (int key) { return page->getList (key).getSelectedId(); }
    bool enabled (int key, int itemId) { return page->getList (key).isItemEnabled (itemId); }

    /** In every list "OFF" and exactly the modules not listed are enabled. */
    void expectTakenEverywhere (std::initializer_list<int> taken)
    {
        for (int key = 0; key < CTLRLTarget::keyCount; ++key)
        {
            SCOPED_TRACE (CTLRLTarget::keyName (key));
            EXPECT_TRUE (enabled (key, off));
            for (int m = 0; m < ModuleIndex::count; ++m)
                EXPECT_EQ (enabled (key, itemOf (m)),
                           std::find (taken.begin(), taken.end(), m) == taken.end())
                    << moduleNameAt (m);
        }
    }

    ScreenStandIn screen;
    std::unique_ptr<CTLRLTarget> page;
};
} // namespace

//==============================================================================
TEST_F (FootswitchPage, EveryListOffersOffAndTheNineModules)
{
    open();
    for (int key = 0; key < CTLRLTarget::keyCount; ++key)
    {
        auto& list = page->getList (key);
        ASSERT_EQ (list.getNumItems(), 10);
        EXPECT_EQ (list.getItemId (0), off);
        EXPECT_EQ (list.getItemText (0), "OFF");
        for (int m = 0; m < ModuleIndex::count; ++m)
        {
            EXPECT_EQ (list.getItemId (m + 1), itemOf (m));
            EXPECT_EQ (list.getItemText (m + 1), moduleNameAt (m));
        }
        EXPECT_EQ (list.getSelectedId(), off);
        EXPECT_EQ (page->getIndexOfChildComponent (&list), key) << "children in key order";
    }
    EXPECT_TRUE (sent().empty()) << "opening sends nothing";
    EXPECT_FALSE (preset().modified);
}

// A choice: stored as decimal text, the preset marked, one write of the 16-bit target, the device
// holding it, then the listeners told; a choice of what the key stores already does nothing.
TEST_F (FootswitchPage, AChoiceIsStoredSentAndToldUnlessTheKeyHoldsItAlready)
{
    struct Case
    {
        const char* what;
        int key;
        juce::String storedBefore; // in the model behind the page's back after it opened
        int chosen;                // item id
        juce::String storedAfter;
        bool sends;
        int deviceHolds; // read signed
    };
    const Case cases[] = {
        { "OFF in c23 goes out as FF FF", c23, "2", off, "65535", true, -1 },
        { "NR in c11 goes out as its index", c11, "65535", itemOf (ModuleIndex::NR), "3", true, 3 },
        { "RVB in c21", c21, "-1", itemOf (ModuleIndex::RVB), "8", true, 8 },
        { "FX1 where the key holds no number", c13, "abc", itemOf (ModuleIndex::FX1), "0", true, 0 },
        { "FX1 where the key holds a number past 32 bits", c22, "4294967296", itemOf (ModuleIndex::FX1), "0",
          true, 0 },
        { "AMP in c12, which holds AMP", c12, "2", itemOf (ModuleIndex::AMP), "2", false, -1 },
        { "OFF in c22, which holds 65535", c22, "65535", off, "65535", false, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setKeys (preset(), allOff);
        open();
        // The device's key starts unassigned, and the list shows anything but the choice.
        page->getList (c.key).setSelectedId (c.chosen == off ? itemOf (ModuleIndex::EQ) : off,
                                             juce::dontSendNotification);
        preset()
            .getChildTree (SharedKeys::ppCtrl)
            .setProperty (juce::Identifier (CTLRLTarget::keyName (c.key)), c.storedBefore, nullptr);
        preset().setModified (false);
        screen.seen.clear();
        takeSent();

        choose (c.key, c.chosen);
        auto expectedKeys = allOff;
        expectedKeys[(size_t) c.key] = c.storedAfter;
        EXPECT_EQ (keysOf (preset()), expectedKeys);
        EXPECT_EQ (preset().modified, c.sends);
        const auto frames = sent();
        if (c.sends)
        {
            const int target = c.chosen == off ? off : c.chosen - 1;
            EXPECT_EQ (frames, std::vector<Bytes> { ctrlFrame (c.key, target) });
            EXPECT_EQ (deviceKey (c.key), c.deviceHolds);
            // Told once, after the preset held the choice.
            EXPECT_EQ (screen.seen, std::vector<Keys> { expectedKeys });
        }
        else
        {
            EXPECT_TRUE (frames.empty());
            EXPECT_TRUE (screen.seen.empty());
        }
        page.reset();
    }
}

TEST_F (FootswitchPage, ModulesTakenByAnyKeyAreDisabledInAllSixListsEachKeepingItsOwn)
{
    setKeys (preset(), { "0", "65535", "65535", "7", "65535", "65535" });
    open();
    EXPECT_EQ (shown (c11), itemOf (ModuleIndex::FX1));
    EXPECT_EQ (shown (c21), itemOf (ModuleIndex::DLY));
    expectTakenEverywhere ({ ModuleIndex::FX1, ModuleIndex::DLY });

    // A module chosen is taken at once; a key turned off frees its module.
    choose (c12, itemOf (ModuleIndex::AMP));
    expectTakenEverywhere ({ ModuleIndex::FX1, ModuleIndex::AMP, ModuleIndex::DLY });
    choose (c11, off);
    expectTakenEverywhere ({ ModuleIndex::AMP, ModuleIndex::DLY });
    EXPECT_EQ (shown (c11), off);
    EXPECT_EQ (shown (c12), itemOf (ModuleIndex::AMP));
    EXPECT_EQ (shown (c21), itemOf (ModuleIndex::DLY));
    EXPECT_EQ (sent(), (std::vector<Bytes> { ctrlFrame (c12, ModuleIndex::AMP), ctrlFrame (c11, off) }));
}

TEST_F (FootswitchPage, AStoredValueShowsItsModuleOnlyWhenItIsAModuleIndex)
{
    struct Case
    {
        const char* stored;
        int shownItem;
    };
    const Case cases[] = {
        { "0", itemOf (ModuleIndex::FX1) },
        { "4", itemOf (ModuleIndex::CAB) },
        { "8", itemOf (ModuleIndex::RVB) },
        { " 3 ", itemOf (ModuleIndex::NR) },
        { "-1", off },
        { "255", off },
        { "65535", off },
        { "9", off },
        { "abc", off },
        { "3x", off },
        { "2.5", off },
        { "", off },
        { "4294967296", off },  // reads as 0 when cut to 32 bits
        { "-4294967295", off }, // reads as 1 when cut to 32 bits
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("stored \"") + c.stored + "\"");
        setKeys (preset(), { c.stored, "65535", "65535", "65535", "65535", c.stored });
        open();
        EXPECT_EQ (shown (c11), c.shownItem);
        EXPECT_EQ (shown (c23), c.shownItem);
        if (c.shownItem == off)
            expectTakenEverywhere ({});
        else
            expectTakenEverywhere ({ c.shownItem - 1 });
        page.reset();
    }

    // Without any "ppCtrl" the keys show "OFF", and a choice makes the tree.
    preset().tree.removeChild (preset().tree.getChildWithName (SharedKeys::ppCtrl), nullptr);
    open();
    for (int key = 0; key < CTLRLTarget::keyCount; ++key)
        EXPECT_EQ (shown (key), off);
    choose (c22, itemOf (ModuleIndex::MOD));
    EXPECT_EQ (keysOf (preset())[c22], "6");
    EXPECT_EQ (sent(), std::vector<Bytes> { ctrlFrame (c22, ModuleIndex::MOD) });
    EXPECT_TRUE (sent().empty());
}

// The device's own changes come back as reports: the lists follow, nothing goes back, nobody is told.
TEST_F (FootswitchPage, DeviceReportsOfTheKeysRefreshTheListsAndSendNothing)
{
    open();
    whole().setCtrlAssign (c13, ModuleIndex::CAB);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (shown (c13), itemOf (ModuleIndex::CAB));
    expectTakenEverywhere ({ ModuleIndex::CAB });
    EXPECT_EQ (keysOf (preset())[c13], "4");
    EXPECT_TRUE (preset().modified);

    // 0xFFFF frees it again.
    whole().setCtrlAssign (c13, 0xFFFF);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (shown (c13), off);
    expectTakenEverywhere ({});

    // A pedal report (items 6 and up) leaves the page as it is, even when the model changed behind it;
    // the next key report refreshes every list.
    preset().getChildTree (SharedKeys::ppCtrl).setProperty (SharedKeys::c11, "5", nullptr);
    whole().setExpSelect (1);
    whole().setExpTarget (0, ModuleIndex::DLY, 0x08000001, 2);
    whole().setExpVolume (1);
    exchange();
    EXPECT_EQ (shown (c11), off);
    expectTakenEverywhere ({});
    whole().setCtrlAssign (c22, ModuleIndex::FX2);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (shown (c11), itemOf (ModuleIndex::EQ));
    EXPECT_EQ (shown (c22), itemOf (ModuleIndex::FX2));
    expectTakenEverywhere ({ ModuleIndex::FX2, ModuleIndex::EQ });
    EXPECT_TRUE (screen.seen.empty());
}

// The page was given the current preset; two selections on the device replace it and then delete
// it. Reads and writes go to the preset current at the time, never to the one it was given.
TEST_F (FootswitchPage, AfterTwoSelectionsOnTheDeviceAnEditGoesToThePresetCurrentThen)
{
    setKeys (preset(), { "1", "65535", "65535", "65535", "65535", "65535" });
    setKeys (*model().getPreset (0, 3), { "2", "65535", "65535", "65535", "65535", "65535" });
    setKeys (*model().getPreset (0, 4), { "5", "65535", "65535", "8", "65535", "65535" });
    open();
    ASSERT_EQ (shown (c11), itemOf (ModuleIndex::FX2));

    whole().selectPreset (0, 3);
    exchange();
    whole().selectPreset (0, 4);
    exchange();
    ASSERT_EQ (model().getCurrentPreset()->getIntValue (SharedKeys::ppID), 4);
    EXPECT_TRUE (sent().empty());

    // The player picks MOD in c12 before anyone refreshed the page: it lands in slot 4's copy, which
    // the device holds too.
    choose (c12, itemOf (ModuleIndex::MOD));
    const Keys expected { "5", "6", "65535", "8", "65535", "65535" };
    EXPECT_EQ (keysOf (preset()), expected);
    EXPECT_TRUE (preset().modified);
    EXPECT_EQ (keysOf (*model().getPreset (0, 4))[c12], "65535") << "the stored slot is untouched";
    EXPECT_EQ (sent(), std::vector<Bytes> { ctrlFrame (c12, ModuleIndex::MOD) });
    EXPECT_EQ (deviceKey (c12), ModuleIndex::MOD);
    EXPECT_EQ (screen.seen, std::vector<Keys> { expected });
    // What is taken is read from the current preset too.
    expectTakenEverywhere ({ ModuleIndex::EQ, ModuleIndex::MOD, ModuleIndex::RVB });

    // The main screen's refresh shows the current preset.
    page->refreshSelections();
    EXPECT_EQ (shown (c11), itemOf (ModuleIndex::EQ));
    EXPECT_EQ (shown (c21), itemOf (ModuleIndex::RVB));

    // And a device report after a third selection refreshes from the new current preset.
    whole().selectPreset (0, 3);
    exchange();
    whole().setCtrlAssign (c23, ModuleIndex::NR);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (shown (c11), itemOf (ModuleIndex::AMP));
    EXPECT_EQ (shown (c23), itemOf (ModuleIndex::NR));
    expectTakenEverywhere ({ ModuleIndex::AMP, ModuleIndex::NR });
}

TEST_F (FootswitchPage, ListenersAreToldLastAddedFirstOnceEachAndNotAfterOneDeletedThePage)
{
    open();
    ScreenStandIn first;
    page->addListener (&first);
    page->addListener (&screen); // already there: still told once
    page->addListener (nullptr);
    std::vector<const ScreenStandIn*> order;
    screen.then = [&] { order.push_back (&screen); };
    first.then = [&] { order.push_back (&first); };
    choose (c11, itemOf (ModuleIndex::AMP));
    EXPECT_EQ (order, (std::vector<const ScreenStandIn*> { &first, &screen }));

    // The last one added closes the page's window: the page goes, the other is not told.
    order.clear();
    first.then = [&]
    {
        order.push_back (&first);
        page.reset();
    };
    choose (c12, itemOf (ModuleIndex::CAB));
    EXPECT_EQ (page, nullptr);
    EXPECT_EQ (order, std::vector<const ScreenStandIn*> { &first });
    EXPECT_EQ (keysOf (preset())[c12], "4");
    EXPECT_EQ (sent(),
               (std::vector<Bytes> { ctrlFrame (c11, ModuleIndex::AMP), ctrlFrame (c12, ModuleIndex::CAB) }));

    // A report for the deleted page is dropped with its command message.
    whole().setCtrlAssign (c13, ModuleIndex::NR);
    EXPECT_TRUE (sent().empty());
}

TEST_F (FootswitchPage, WithoutAPresetThePageShowsOffAndEditsNothingUntilOneIsSet)
{
    setKeys (preset(), { "2", "65535", "65535", "65535", "65535", "65535" });
    page = std::make_unique<CTLRLTarget> (nullptr);
    page->addListener (&screen);
    EXPECT_EQ (shown (c11), off);
    choose (c12, itemOf (ModuleIndex::NR));
    EXPECT_EQ (keysOf (preset())[c12], "65535");
    EXPECT_TRUE (sent().empty());
    EXPECT_TRUE (screen.seen.empty());

    page->setPreset (&preset());
    EXPECT_EQ (shown (c11), itemOf (ModuleIndex::AMP));
    EXPECT_EQ (shown (c12), off);
    choose (c12, itemOf (ModuleIndex::NR));
    EXPECT_EQ (sent(), std::vector<Bytes> { ctrlFrame (c12, ModuleIndex::NR) });
}

//==============================================================================
namespace
{
/** The page in a real window on the test desktop, with a player at the mouse. */
class FootswitchPageOnDesktop : public FootswitchPage
{
protected:
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (player != nullptr)
            player->settle();
        player.reset();
        page.reset();
        host.reset();
        look.reset();
        FootswitchPage::TearDown();
    }

    void show (float scale)
    {
        host = std::make_unique<TestHostWindow> (scale);
        ASSERT_TRUE (host->isReady());
        open();
        host->add (*page, pageBounds (scale));
        player = std::make_unique<InputDriver>();
        takeSent();
    }

    /** Where the page stands in the host: its window's content size, near the view's centre. */
    static juce::Rectangle<int> pageBounds (float scale)
    {
        const auto view = TestHostWindow::viewBounds (scale);
        const auto size = juce::Point<int> ((int) (350.0 * scale), (int) (185.0 * scale));
        return juce::Rectangle<int> (size.x, size.y).withCentre (view.getCentre());
    }

    void openList (int key)
    {
        auto& list = page->getList (key);
        player->click (list);
        ASSERT_NE (player->openMenu(), nullptr) << "the list's menu opened";
    }

    std::unique_ptr<ScopedApplicationLook> look;
    std::unique_ptr<TestHostWindow> host;
    std::unique_ptr<InputDriver> player;
};
} // namespace

TEST_F (FootswitchPageOnDesktop, PlayerAssignsKeysFromTheListsMenus)
{
    show (1.0f);

    // c11's menu: "OFF" and the nine modules; NR picked.
    openList (c11);
    EXPECT_EQ (player->menuItemTexts(),
               juce::StringArray ({ "OFF", "FX1", "FX2", "AMP", "NR", "CAB", "EQ", "MOD", "DLY", "RVB" }));
    ASSERT_TRUE (player->clickMenuItem ("NR"));
    EXPECT_EQ (player->openMenu(), nullptr);
    EXPECT_EQ (page->getList (c11).getText(), "NR");
    EXPECT_EQ (keysOf (preset())[c11], "3");
    EXPECT_EQ (sent(), std::vector<Bytes> { ctrlFrame (c11, ModuleIndex::NR) });
    EXPECT_EQ (deviceKey (c11), ModuleIndex::NR);
    EXPECT_EQ (screen.seen.size(), 1u);

    // In c21's menu NR is greyed out: a click on it chooses nothing and the menu stays; DLY is picked.
    openList (c21);
    ASSERT_TRUE (player->clickMenuItem ("NR"));
    ASSERT_NE (player->openMenu(), nullptr);
    EXPECT_EQ (page->getList (c21).getSelectedId(), off);
    EXPECT_TRUE (sent().empty());
    ASSERT_TRUE (player->clickMenuItem ("DLY"));
    EXPECT_EQ (player->openMenu(), nullptr);
    EXPECT_EQ (page->getList (c21).getText(), "DLY");
    EXPECT_EQ (sent(), std::vector<Bytes> { ctrlFrame (c21, ModuleIndex::DLY) });

    // c11's own NR is greyed in its list too; "OFF" sends FF FF, and NR is free in c21's list again.
    openList (c11);
    ASSERT_TRUE (player->clickMenuItem ("NR"));
    EXPECT_TRUE (sent().empty());
    ASSERT_TRUE (player->clickMenuItem ("OFF"));
    EXPECT_EQ (page->getList (c11).getText(), "OFF");
    EXPECT_EQ (sent(), std::vector<Bytes> { ctrlFrame (c11, off) });
    EXPECT_EQ (deviceKey (c11), -1);
    EXPECT_EQ (keysOf (preset()), (Keys { "65535", "65535", "65535", "7", "65535", "65535" }));
    EXPECT_TRUE (page->getList (c21).isItemEnabled (itemOf (ModuleIndex::NR)));
    EXPECT_EQ (screen.seen.size(), 3u);
    EXPECT_TRUE (preset().modified);
}

//==============================================================================
namespace
{
struct ScreenCase
{
    UiLanguage language;
    float scale;
};

class FootswitchPageScreens : public FootswitchPageOnDesktop, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    juce::String suffix() const
    {
        return juce::String (GetParam().language == UiLanguage::chinese ? "zh" : "en") + "-" +
               juce::String (GetParam().scale, 1);
    }

    /** The page as the player sees it, with whatever menu lies over it, written to the test output. */
    juce::File shoot (const juce::String& what)
    {
        auto area = host->getView().getLocalArea (page.get(), page->getLocalBounds());
        if (auto* menu = player->openMenu())
            area = area.getUnion (host->getView().getLocalArea (nullptr, menu->getScreenBounds()));
        const auto picture = host->snapshot().getClippedImage (area.expanded (8)).createCopy();
        const auto file =
            TestPaths::testOutputFolder().getChildFile ("ctrl-page-" + what + "-" + suffix() + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk());
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
        return file;
    }
};
} // namespace

TEST_P (FootswitchPageScreens, ThePageWithItsKeysAndAnOpenList)
{
    look = std::make_unique<ScopedApplicationLook> (GetParam().language);
    setKeys (preset(), { "0", "65535", "4", "7", "-1", "65535" });
    show (GetParam().scale);

    // The lists stand where the picture captions them.
    const auto s = GetParam().scale;
    const auto at = [s] (double x, double y)
    { return juce::Rectangle<int> ((int) (x * s), (int) (y * s), (int) (48.0 * s), (int) (20.0 * s)); };
    const juce::Rectangle<int> places[] = { at (90, 35),  at (90, 63),  at (90, 90),
                                            at (260, 35), at (260, 63), at (260, 90) };
    for (int key = 0; key < CTLRLTarget::keyCount; ++key)
        EXPECT_EQ (page->getList (key).getBounds(), places[key]) << CTLRLTarget::keyName (key);
    EXPECT_EQ (page->getList (c12).getText(), GetParam().language == UiLanguage::chinese
                                                  ? juce::String::fromUTF8 ("关闭")
                                                  : juce::String ("OFF"));
    EXPECT_TRUE (shoot ("keys").existsAsFile());

    openList (c22);
    EXPECT_TRUE (shoot ("menu").existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (
    LanguagesAndScales, FootswitchPageScreens,
    ::testing::Values (ScreenCase { UiLanguage::english, 1.0f }, ScreenCase { UiLanguage::english, 0.8f },
                       ScreenCase { UiLanguage::chinese, 1.0f }, ScreenCase { UiLanguage::chinese, 0.8f }),
    [] (const auto& info)
    {
        return std::string (info.param.language == UiLanguage::chinese ? "Chinese" : "English") +
               (info.param.scale < 1.0f ? "Scale08" : "Scale10");
    });
