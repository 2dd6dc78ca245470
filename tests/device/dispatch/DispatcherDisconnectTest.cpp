#include "support/DispatcherFixture.h"
#include "support/MessageLoop.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// The input stops as some platforms stop it: only once its callback has returned. A delivery that
// waits for the message thread must then never hold up a close or a deletion on the message thread.

namespace
{
class DispatcherDisconnectTest : public DispatcherFixture
{
protected:
    void SetUp() override
    {
        DispatcherFixture::SetUp();
        backend->setStopWaitsForCallbacks (true);
        connectDevice();
        recorder.clear();
    }

    void TearDown() override
    {
        joinInputThread();
        EXPECT_EQ (backend->getStuckStopCount(), 0) << "a stop waited for a callback that never returned";
        DispatcherFixture::TearDown();
    }

    void startInputThread (std::function<void()> work)
    {
        inputThread = std::thread (
            [this, work]
            {
                work();
                inputDone = true;
            });
    }

    void joinInputThread()
    {
        if (! inputThread.joinable())
            return;
        while (! inputDone)
            if (MessageLoop::dispatchPending() == 0)
                std::this_thread::yield();
        inputThread.join();
    }

    /** Without dispatching anything, waits until a delivery waits for the message thread. */
    bool waitUntilADeliveryWaits()
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (link().getInputGate().getWaitingCount() == 0)
        {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    /** The operations recorded after the first disconnection. */
    std::vector<std::string> operationsAfterDisconnect() const
    {
        const auto all = recorder.getOperations();
        auto first = std::find (all.begin(), all.end(), "deviceDisconnected");
        return first == all.end() ? std::vector<std::string> {}
                                  : std::vector<std::string> (first + 1, all.end());
    }

    const juce::MidiMessage reply = EmulatedDevice::makeReply (CMD_GLOBAL_STATE, Bytes (76, 0x03));
    std::thread inputThread;
    std::atomic<bool> inputDone { false };
};
} // namespace

TEST_F (DispatcherDisconnectTest, ACloseWhileADeliveryWaitsForTheMessageThreadDropsThatMessage)
{
    startInputThread ([this] { device->send (reply); });
    ASSERT_TRUE (waitUntilADeliveryWaits());

    // A send finishing meanwhile takes the link out of Active, so the close is carried out at once.
    manager().sendWrite (CMD_DRUM_STATE, { 1, 0 }, 2);
    ASSERT_EQ (state(), LinkState::Idle);
    manager().requestClose();

    EXPECT_FALSE (link().getPorts().hasInput());
    EXPECT_EQ (backend->getOpenPortCount(), 0);
    joinInputThread();
    EXPECT_EQ (recorder.getOperations(), (std::vector<std::string> { "deviceDisconnected" }));
}

TEST_F (DispatcherDisconnectTest, DeletingTheLinkWhileADeliveryWaitsNeitherHangsNorDelivers)
{
    startInputThread ([this] { device->send (reply); });
    ASSERT_TRUE (waitUntilADeliveryWaits());

    MIDIManager::deleteInstance();
    joinInputThread();
    EXPECT_TRUE (recorder.getCalls().empty());
    EXPECT_EQ (backend->getOpenPortCount(), 0);
}

TEST_F (DispatcherDisconnectTest, ADisconnectDuringABurstEndsItCleanly)
{
    constexpr int burst = 4000; // far more than are served before the close, even on a loaded machine
    std::atomic<int> sent { 0 };
    startInputThread (
        [&]
        {
            for (int i = 0; i < burst && device->send (reply); ++i)
                ++sent;
        });

    // Serve the burst for a while, then close while it is still running.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (recorder.count ("globalStateReceived") < 40 && std::chrono::steady_clock::now() < giveUp)
        if (MessageLoop::dispatchPending() == 0)
            std::this_thread::yield();
    while (link().getPorts().hasInput() && std::chrono::steady_clock::now() < giveUp)
    {
        manager().sendWrite (CMD_DRUM_STATE, { 1, 0 }, 2);
        manager().requestClose();
        MessageLoop::dispatchPending();
    }
    ASSERT_FALSE (link().getPorts().hasInput());
    joinInputThread();

    EXPECT_LT (sent.load(), burst) << "the close came after the burst";
    EXPECT_GE (recorder.count ("globalStateReceived"), 40);
    for (const auto& operation : operationsAfterDisconnect())
        EXPECT_NE (operation, "globalStateReceived") << "a message was delivered after the disconnection";
    for (const auto& call : recorder.getCalls())
        if (call.operation == "globalStateReceived")
        {
            EXPECT_TRUE (call.holdsMessageLock);
            EXPECT_FALSE (call.onMessageThread);
        }
    EXPECT_EQ (recorder.count ("deviceDisconnected"), 1);
}
