/*
 * Drives the main component through its start with a simulated device, a held update check and
 * recorded message boxes. A test first decides when the check reports; from then on it fires the
 * link's ticks by hand, and settling the player lets the link's notices reach the screens. Tests
 * that need only the connected screen send MSG_SHOW_CONNECTED and leave the device out. The rest
 * follow the switch between the two screens, the update button's questions, the notes window with
 * its links, and a system going to sleep.
 */
#include "app/MainComponent.h"
#include "app/NotesLinks.h"
#include "app/TK370Application.h"
#include "device/link/MIDIManager.h"
#include "foundation/ConstVar.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "foundation/WebAddresses.h"
#include "support/InputDriver.h"
#include "support/RecordingModalSeam.h"
#include "support/RecordingOpener.h"
#include "support/StartupWorld.h"
#include "support/TestHostWindow.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

namespace
{
/** The main component in a real window, its start-up check held until the test reports it. */
class StartupScreens : public ::testing::Test
{
protected:
    // The raw pointer and the shared record are taken before the check moves into the main
    // component. The record is shared, so it can be read whatever becomes of the check; held is
    // valid only while its owner keeps it.
    void SetUp() override
    {
        ASSERT_TRUE (host.isReady());
        auto check = std::make_unique<HeldStartupCheck>();
        held = check.get();
        checkRecord = check->record;
        main = std::make_unique<MainComponent> (std::move (check));
        host.add (*main, TestHostWindow::viewBounds (1.0f));
        player.settle();
    }

    // The timer stops first so that no tick arrives while the screens are being taken down. The
    // manager is looked up without creating it, since a test may never have needed one. A notes
    // window left open is deleted while the screen that knows it still exists. main can be null
    // here when SetUp gave up early.
    void TearDown() override
    {
        if (auto* manager = MIDIManager::getInstanceWithoutCreating())
            manager->stopTimer();
        if (main != nullptr)
            if (auto* notes = main->getDisconnectedView().getInfoWindow())
                delete notes;
        main = nullptr;
        ConstVar::getInstance()->setUiScale (1.0f);
    }

    /** The check reports; the test fires the link's ticks itself from then on. */
    void report()
    {
        held->report();
        // Leaves world.tick() as the sole driver, so tests can count probes and states per tick
        // without racing the clock.
        MIDIManager::getInstance()->stopTimer();
    }

    /** Plugs the device and ticks once: the link opens it; its notices are handled. */
    void connect()
    {
        world.device->plug();
        world.tick();
        player.settle();
    }

    void disconnect()
    {
        world.device->unplug();
        // Until the link, past its back-off, searches again.
        auto& link = MIDIManager::getInstance()->getLink();
        // The first pass always ticks, because the link cannot notice the unplugging before a tick
        // and its state may not yet have changed. After that the loop ends as soon as the link is
        // searching again, and 40 ticks is the limit so that a stuck link fails the test's checks
        // and does not hang it.
        for (int i = 0; i < 40 && (i == 0 || link.getState() != LinkState::Searching); ++i)
        {
            world.tick();
            player.settle();
        }
    }

    StartupWorld world;
    TestHostWindow host { 1.0f };
    InputDriver player;
    HeldStartupCheck* held = nullptr;
    std::shared_ptr<HeldStartupCheck::Record> checkRecord;
    std::unique_ptr<MainComponent> main;
};

TEST_F (StartupScreens, NothingReachesThePortsUntilTheCheckReportsThenTheDeviceIsProbedOnEveryTick)
{
    // With the callback installed later, a check that answered at once would have nobody to report
    // to.
    EXPECT_TRUE (checkRecord->started);
    EXPECT_TRUE (checkRecord->callbackSetBeforeStart)
        << "the status callback is installed before the check starts";

    world.device->plug();
    // Many tick periods of the loop running while the check holds its answer.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5 * MIDIManager::tickPeriodMs);
    // Neither listing nor opening ports is allowed yet. The device is already plugged, so zero
    // counts show that the link was held back, not that there was nothing to find.
    EXPECT_EQ (world.counted->listings.load(), 0);
    EXPECT_EQ (world.counted->opens.load(), 0);
    EXPECT_TRUE (world.device->getReceived().empty());
    EXPECT_FALSE (MIDIManager::getInstance()->isTimerRunning());
    EXPECT_TRUE (main->getDisconnectedView().isVisible());

    held->report();
    auto& manager = *MIDIManager::getInstance();
    EXPECT_TRUE (manager.isTimerRunning());
    EXPECT_EQ (manager.getTimerInterval(), 200);
    // Stopped before the loop below, so that tick 1 gives one probe in total and tick 5 gives
    // five; a timer tick in between would spoil the count.
    manager.stopTimer();

    // The device stays silent (its replies are never delivered): the link probes it on every tick.
    for (int tick = 1; tick <= 5; ++tick)
    {
        world.tick();
        EXPECT_EQ (world.received ((juce::uint32) CMD_PROBE), tick) << "tick " << tick;
    }
    EXPECT_GT (world.counted->opens.load(), 0);
}

TEST_F (StartupScreens, DisconnectedAtStartConnectedWhenTheLinkOpensAndDisconnectedAgainWhenTheDeviceGoes)
{
    auto& disconnected = main->getDisconnectedView();
    auto& connected = main->getConnectedView();
    EXPECT_TRUE (disconnected.isShowing());
    EXPECT_FALSE (connected.isVisible());
    EXPECT_FALSE (connected.getUpdateButton().isVisible());
    // The mode reads -1 with no device, here at the start and again after each disconnection.
    EXPECT_EQ (main->getDeviceMode(), -1);
    EXPECT_EQ (InputDriver::componentAt (*main), &disconnected) << "the player sees the disconnected screen";

    report();
    // The second round shows that a link which has been through its back-off connects again and
    // that the screens come back with the same bounds and button state.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "first connection" : "after a reconnection");
        connect();
        EXPECT_TRUE (connected.isShowing());
        EXPECT_FALSE (disconnected.isVisible());
        EXPECT_EQ (connected.getBounds(), main->getLocalBounds());
        EXPECT_FALSE (connected.getUpdateButton().isVisible()) << "the update button keeps its state";
        // An opened link is enough for the connected screen; no sync has been started by it.
        EXPECT_EQ (main->getSyncSequencer(), nullptr);

        disconnect();
        EXPECT_TRUE (disconnected.isShowing());
        EXPECT_FALSE (connected.isVisible());
        EXPECT_EQ (disconnected.getBounds(), main->getLocalBounds());
        EXPECT_EQ (main->getDeviceMode(), -1);
    }
}

TEST_F (StartupScreens, TheVisibleScreenIsAsHighAsTheWindowWidthAllows)
{
    struct Case
    {
        int width, height;
    };
    // The cases fit 500 high at 800 wide plus 0.68 for each further pixel of width, rounded down:
    // 1000 gives 500 + 136 = 636, 1200 gives 500 + 272 = 772, and 801 gives 500.68, hence 500.
    for (auto c : { Case { 1000, 636 }, Case { 801, 500 }, Case { 800, 500 }, Case { 1200, 772 } })
    {
        // The height of 900 is more than any case expects, so the width alone decides the result.
        main->setSize (c.width, 900);
        main->layoutViews();
        EXPECT_EQ (main->getDisconnectedView().getHeight(), c.height) << c.width;
        EXPECT_EQ (main->getDisconnectedView().getWidth(), c.width);
    }
}

TEST_F (StartupScreens, TheUpdateButtonSitsAtTheBottomCentreAtWidth1000)
{
    main->handleCommandMessage (MainComponent::MSG_SHOW_CONNECTED);
    auto& button = main->getConnectedView().getUpdateButton();
    // Centred and rounded down: (1000 - 143) / 2 = 428.5, so x is 428.
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (428, 477, 143, 45));
    EXPECT_EQ (button.getName(), "update");
}

TEST_F (StartupScreens, TheUpdateButtonAsksTwiceAndStartsTheUpdateOnlyWithACallback)
{
    // The answers are given in the order the questions appear, and questions is how many boxes
    // must have been shown. A first refusal ends the matter after one box; a second refusal still
    // counts two.
    struct Case
    {
        const char* what;
        std::initializer_list<bool> answers;
        bool withCallback;
        size_t questions;
        bool updates;
    };
    const Case cases[] = {
        { "both confirmed", { true, true }, true, 2, true },
        { "the first refused", { false }, true, 1, false },
        { "the second refused", { true, false }, true, 2, false },
        { "both confirmed, no callback", { true, true }, false, 2, false },
    };

    main->handleCommandMessage (MainComponent::MSG_SHOW_CONNECTED);
    auto& screen = main->getConnectedView();
    auto& button = screen.getUpdateButton();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Made anew for each case, so the recorded questions start empty and no planned answer is
        // left over from the case before.
        RecordingModalSeam boxes;
        boxes.planQuestionAnswers (c.answers);
        int updates = 0;
        // The same screen serves all the cases, so the callback of an earlier one, which refers to
        // that case's counter, has to go.
        screen.onUpdate = nullptr;
        if (c.withCallback)
            screen.onUpdate = [&updates] { ++updates; };
        // A started update hides the button, so it must be shown again before the next case can
        // click it.
        button.setVisible (true);

        player.click (button);
        ASSERT_EQ (boxes.questions.size(), c.questions);
        EXPECT_EQ (updates, c.updates ? 1 : 0);
        // The button goes away only when an update really starts: two confirmations without a
        // callback leave it in place.
        EXPECT_EQ (button.isVisible(), ! c.updates);

        // Compared character for character with what the program shows, so a change of wording
        // there has to be made here too.
        const char* const titles[] = { "Update Firmware will delete user preset, are you contine?",
                                       "It will delete user preset, are you contine?" };
        // Runs over the boxes that were shown, so the case refused at once checks only the first
        // title.
        for (size_t i = 0; i < boxes.questions.size(); ++i)
        {
            const auto& q = boxes.questions[i];
            EXPECT_EQ (q.title, titles[i]);
            EXPECT_EQ (q.message, "Are you sure to continue?");
            EXPECT_EQ (q.firstButton, "Continue");
            EXPECT_EQ (q.secondButton, "Cancel");
            EXPECT_EQ (q.parent, &screen);
        }
    }
}

TEST_F (StartupScreens, TheNotesWindowOpensCentredAndClosesByItsButtonsOrAConnection)
{
    enum class Close
    {
        iKnow,
        closeButton,
        connection
    };
    report();
    // The connection must come last: it replaces the disconnected screen, and the info button the
    // other two ways start from would no longer be showing.
    for (auto way : { Close::iKnow, Close::closeButton, Close::connection })
    {
        SCOPED_TRACE ((int) way);
        auto& screen = main->getDisconnectedView();
        ASSERT_TRUE (screen.getInfoButton().isShowing());
        player.click (screen.getInfoButton());

        auto* notes = screen.getInfoWindow();
        ASSERT_NE (notes, nullptr);
        // Becomes null when the window is deleted, which tells a destroyed window from a hidden
        // one; notes itself must not be used after the closing.
        juce::Component::SafePointer<juce::Component> watched (notes);
        EXPECT_TRUE (notes->isShowing());
        EXPECT_TRUE (notes->isCurrentlyModal());
        EXPECT_EQ (notes->getName(), "Notes");
        EXPECT_EQ (notes->getTitleBarHeight(), 44);
        EXPECT_FALSE (notes->isResizable());
        EXPECT_FALSE (notes->isUsingNativeTitleBar());
        EXPECT_EQ (notes->getCloseButton() != nullptr, true);
        EXPECT_EQ (notes->getMinimiseButton(), nullptr);
        const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        EXPECT_EQ (notes->getBounds(), userArea.withSizeKeepingCentre (550, 387));
        EXPECT_EQ (notes->getView().getTextBox().getText(),
                   "The Strovane V1.0.3 supports these firmware versions that listed below:\n\n1.0");

        switch (way)
        {
        case Close::iKnow:
            player.click (notes->getView().getIKnowButton());
            break;
        case Close::closeButton:
            player.click (*notes->getCloseButton());
            break;
        case Close::connection:
            connect();
            break;
        }
        EXPECT_EQ (watched, nullptr);
        EXPECT_EQ (screen.getInfoWindow(), nullptr);
    }
    EXPECT_TRUE (main->getConnectedView().isShowing()) << "the connection also showed the connected screen";
}

TEST_F (StartupScreens, TheNotesLinksOpenTheDownloadPageAndTheGuide)
{
    auto& screen = main->getDisconnectedView();
    player.click (screen.getInfoButton());
    auto* notes = screen.getInfoWindow();
    ASSERT_NE (notes, nullptr);
    std::vector<NotesLink> opened;
    // Replaces the window's own way of opening links, so the clicks are only recorded and nothing
    // reaches the desktop. The window stays open at the end and TearDown deletes it.
    notes->getView().openLink = [&opened] (NotesLink link) { opened.push_back (link); };

    player.click (notes->getView().getDownloadLink());
    player.click (notes->getView().getMoreLink());
    EXPECT_EQ (opened, (std::vector<NotesLink> { NotesLink::firmwareDownload, NotesLink::firmwareGuide }));
    EXPECT_EQ (screen.getInfoWindow(), notes) << "a link leaves the window open";
}

TEST_F (StartupScreens, ALinkGoesThroughTheOpenerAndARefusalSaysNothingOpened)
{
    RecordingOpener opener;
    RecordingModalSeam boxes;
    {
        auto settings = openSettings();
        // Plants a guide name that climbs out of its folder, which makes the second link below the
        // refused one.
        settings->getUserSettings()->setValue (SharedKeys::firmwareGuideDocument, "../outside.pdf");
    }

    // The download page is a maker address of the settings: handed to the desktop as it is.
    EXPECT_TRUE (openNotesLink (NotesLink::firmwareDownload));
    EXPECT_EQ (opener.opened(), juce::StringArray { WebAddresses::fromSettings().firmwareDownloadPage() });
    EXPECT_TRUE (boxes.notices.empty());

    // A guide named outside the install folder's documents opens nothing and says so once.
    EXPECT_FALSE (openNotesLink (NotesLink::firmwareGuide));
    EXPECT_EQ (opener.refused(), juce::StringArray { "../outside.pdf" });
    // Still the one address from the download link: the refused guide was not added to what was
    // opened.
    EXPECT_EQ (opener.opened().size(), 1);
    ASSERT_EQ (boxes.notices.size(), 1u);
    EXPECT_EQ (boxes.notices[0].message, "The page could not be opened.");
    EXPECT_EQ (boxes.notices[0].icon, juce::MessageBoxIconType::WarningIcon);

    // The settings outlast this test, so the planted name is taken out again for the tests that
    // follow.
    openSettings()->getUserSettings()->removeValue (SharedKeys::firmwareGuideDocument);
}

// JUCE takes a non-null createInstance as the sign of a standalone program, which its application
// base class expects when constructed. The test builds the application itself, so the function
// merely has to exist.
juce::JUCEApplicationBase* noFactory()
{
    return nullptr;
}

TEST_F (StartupScreens, ASuspendedSystemClosesTheLinkAndTheDisconnectedScreenComesBack)
{
    report();
    connect();
    ASSERT_TRUE (main->getConnectedView().isShowing());
    auto& link = MIDIManager::getInstance()->getLink();
    ASSERT_NE (link.getState(), LinkState::Searching);

    // The framework never tells a Linux program that the system sleeps: the test does.
    juce::JUCEApplicationBase::createInstance = &noFactory;
    {
        // Lives only for this block: suspended() is called directly and the object is gone before
        // the next tick.
        TK370Application application;
        application.suspended();
    }
    // The device is still plugged, so the loss of the connection comes from suspended() alone. One
    // tick later the link is waiting in its back-off and has not yet opened the port again.
    world.tick();
    player.settle();
    EXPECT_EQ (link.getState(), LinkState::BackOff);
    EXPECT_TRUE (main->getDisconnectedView().isShowing());
}
} // namespace
