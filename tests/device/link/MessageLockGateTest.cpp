/*
 * Checks a gate that runs work only while the current thread holds JUCE's message-thread lock. The
 * message thread runs its work at once; another thread waits until the message thread serves its
 * request, or gives up if the gate closes meanwhile. The tests play the message thread themselves,
 * so dispatching messages, or leaving them undispatched, decides how far a waiting thread gets.
 */
#include "device/link/MessageLockGate.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
/** Waits, without dispatching any message, until a thread waits at the gate. */
bool waitUntilWaiting (const MessageLockGate& gate)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Dispatching here would serve the waiter and end the very wait that the tests need; the
    // 10-second limit stops an endless loop.
    while (gate.getWaitingCount() == 0)
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::yield();
    }
    return true;
}

/** A thread that tries to run work through the gate. */
struct Waiter
{
    explicit Waiter (MessageLockGate& gate)
        : thread (
              [this, &gate]
              {
                  result = gate.runLocked (
                      [this] { ran = juce::MessageManager::existsAndIsLockedByCurrentThread(); });
                  done = true;
              })
    {
    }

    void finish()
    {
        // Joining straight away would deadlock while the gate is open, because the thread cannot
        // get the lock until this thread dispatches messages.
        while (! done)
            if (MessageLoop::dispatchPending() == 0)
                std::this_thread::yield();
        thread.join();
    }

    // Declared before the thread, so that the flags exist before it starts and writes to them.
    std::atomic<bool> done { false }, result { false }, ran { false };
    std::thread thread;
};
} // namespace

TEST (MessageLockGateTest, TheMessageThreadRunsAtOnceUnlessTheGateIsClosed)
{
    MessageLockGate gate;
    int runs = 0;
    EXPECT_TRUE (gate.runLocked ([&] { ++runs; }));
    EXPECT_TRUE (gate.runLocked ([&] { EXPECT_TRUE (gate.runLocked ([&] { ++runs; })); }));
    EXPECT_EQ (runs, 1 + 1);

    gate.close();
    EXPECT_FALSE (gate.isOpen());
    // A refused call returns false without running the work, so the total goes from 2 to 3 only
    // after reopening.
    EXPECT_FALSE (gate.runLocked ([&] { ++runs; }));
    gate.open();
    EXPECT_TRUE (gate.runLocked ([&] { ++runs; }));
    EXPECT_EQ (runs, 3);

    MessageLockGate startsClosed (false);
    EXPECT_FALSE (startsClosed.runLocked ([&] { ++runs; }));
    EXPECT_EQ (runs, 3);
}

TEST (MessageLockGateTest, AnotherThreadRunsHoldingTheLockOnceTheMessageThreadServesIt)
{
    MessageLockGate gate;
    Waiter waiter (gate);
    waiter.finish();
    EXPECT_TRUE (waiter.result);
    EXPECT_TRUE (waiter.ran);
    EXPECT_EQ (gate.getWaitingCount(), 0);
}

TEST (MessageLockGateTest, ACloseMakesAWaitingThreadGiveUpWithoutTheMessageThreadServingIt)
{
    MessageLockGate gate;
    Waiter waiter (gate);
    ASSERT_TRUE (waitUntilWaiting (gate));

    gate.close();
    waiter.thread.join(); // no message is dispatched: the waiter gives up by itself
    EXPECT_FALSE (waiter.result);
    EXPECT_FALSE (waiter.ran);
    MessageLoop::dispatchPending(); // the abandoned lock request

    gate.open();
    Waiter next (gate);
    next.finish();
    EXPECT_TRUE (next.ran);
}

TEST (MessageLockGateTest, AWaitFromBeforeACloseStaysAbandonedWhenTheGateOpensAgain)
{
    MessageLockGate gate;
    Waiter waiter (gate);
    ASSERT_TRUE (waitUntilWaiting (gate));

    // No message is dispatched in between, yet the old wait still fails: reopening does not revive
    // it.
    gate.close();
    gate.open();
    waiter.finish();
    EXPECT_FALSE (waiter.result);
    EXPECT_FALSE (waiter.ran);
}
