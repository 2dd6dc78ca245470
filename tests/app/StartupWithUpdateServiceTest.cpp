// The program's start with its real update check against a scripted service on this computer: the
// device search waits for the check's report, and closing the program while the service holds its
// answer neither hangs nor reports.
#include "app/MainComponent.h"
#include "device/link/MIDIManager.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "support/LoopbackHttpServer.h"
#include "support/StartupWorld.h"
#include "support/TestHostWindow.h"
#include "update/CheckUpdateThread.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

namespace
{
/** The main component as the program makes it (its own update check), asking the loopback server. */
class StartupWithUpdateService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (server.isRunning());
        openSettings()->getUserSettings()->setValue (SharedKeys::updateServiceHost, server.address());
        ASSERT_TRUE (host.isReady());
    }

    void TearDown() override
    {
        if (auto* manager = MIDIManager::getInstanceWithoutCreating())
            manager->stopTimer();
        main = nullptr;
        openSettings()->getUserSettings()->removeValue (SharedKeys::updateServiceHost);
    }

    void start()
    {
        main = std::make_unique<MainComponent>();
        host.add (*main, TestHostWindow::viewBounds (1.0f));
    }

    static bool linkTicking()
    {
        auto* manager = MIDIManager::getInstanceWithoutCreating();
        return manager != nullptr && manager->isTimerRunning();
    }

    /** Runs the message loop until the link's timer runs, at most a few seconds. */
    static bool waitForTheReport()
    {
        for (int i = 0; i < 100 && ! linkTicking(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return linkTicking();
    }

    LoopbackHttpServer server;
    StartupWorld world;
    TestHostWindow host { 1.0f };
    std::unique_ptr<MainComponent> main;
};

constexpr auto noNewerRelease = R"({"code":200,"data":[{"version":"1.0.9","debug":0}]})";
} // namespace

TEST_F (StartupWithUpdateService, TheDeviceSearchStartsOnlyOnceTheServiceHasAnswered)
{
    server.holdThenAnswer (200, noNewerRelease);
    world.device->plug();
    start();
    ASSERT_TRUE (server.waitForRequests (1));
    EXPECT_EQ (server.requests()[0].line,
               juce::String ("GET ") + CheckUpdateThread::requestPath + " HTTP/1.1");

    // The answer held for many tick periods: the ports see nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5 * MIDIManager::tickPeriodMs);
    EXPECT_FALSE (linkTicking());
    EXPECT_EQ (world.counted->listings.load(), 0);
    EXPECT_EQ (world.counted->opens.load(), 0);
    EXPECT_TRUE (world.device->getReceived().empty());

    // The answer comes (nothing newer, no offer): the report starts the search; the silent device
    // is probed on every tick.
    server.release();
    ASSERT_TRUE (waitForTheReport());
    MIDIManager::getInstance()->stopTimer();
    for (int tick = 1; tick <= 3; ++tick)
    {
        world.tick();
        EXPECT_EQ (world.received ((juce::uint32) CMD_PROBE), tick) << "tick " << tick;
    }
    EXPECT_EQ (server.requests().size(), 1u) << "one request per start";
}

TEST_F (StartupWithUpdateService, ClosingWhileTheServiceHoldsItsAnswerEndsPromptlyAndReportsNothing)
{
    server.holdThenAnswer (200, noNewerRelease);
    start();
    ASSERT_TRUE (server.waitForRequests (1));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    main = nullptr;
    const auto took = juce::Time::getMillisecondCounterHiRes() - before;
    EXPECT_LT (took, 4000.0) << "the program's end waited for the held request";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * MIDIManager::tickPeriodMs);
    EXPECT_FALSE (linkTicking()) << "a report came after the end";
    EXPECT_EQ (world.counted->listings.load(), 0);
    server.release();
}
