#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace juce
{
// The message loop's own single step (Linux): dispatches one waiting message, or returns false.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace MessageLoop
{
int dispatchPending()
{
    jassert (juce::MessageManager::getInstance()->isThisTheMessageThread());
    constexpr int limit = 100000; // a message that keeps posting itself must not hang the test
    int count = 0;
    while (count < limit && juce::dispatchNextMessageOnSystemQueue (true))
        ++count;
    return count;
}

void runOnInputThread (const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread inputThread (
        [&]
        {
            work();
            done = true;
        });
    while (! done)
        if (dispatchPending() == 0)
            std::this_thread::yield();
    inputThread.join();
    dispatchPending();
}
} // namespace MessageLoop
