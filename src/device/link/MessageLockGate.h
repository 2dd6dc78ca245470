#pragma once

#include <juce_events/juce_events.h>

#include <vector>

/**
    Lets a device input thread run work under the message-thread lock without ever holding up a
    message thread that wants to stop that input.

    Stopping an input may wait for its callback to return, while the callback waits for the message
    thread: closing the gate first makes every waiting callback give up (its work is not run), so the
    stop can finish. A wait that began before a close never runs its work, even once the gate is open
    again.
*/
class MessageLockGate
{
public:
    explicit MessageLockGate (bool startOpen = true);
    ~MessageLockGate();

    /** Runs `work` while the calling thread holds the message-thread lock (at once on the message thread
        or on a thread that already holds it). False, with `work` not run, when the gate is closed or
        gets closed during the wait, or when the message loop is gone or stopping. */
    template <typename Work>
    bool runLocked (Work&& work)
    {
        const juce::MessageManager::Lock lock;
        if (! enter (lock))
            return false;
        work();
        lock.exit();
        return true;
    }

    /** Refuses new waits and makes every waiting one give up; any thread. */
    void close();
    /** Accepts waits again; any thread. */
    void open();
    bool isOpen() const;

    /** Threads waiting for the lock right now. */
    int getWaitingCount() const;

private:
    bool enter (const juce::MessageManager::Lock& lock);
    bool isWanted (juce::uint32 sessionOfWait) const;
    void forget (const juce::MessageManager::Lock& lock);

    juce::CriticalSection stateLock;
    std::vector<const juce::MessageManager::Lock*> waiting;
    bool closed = false;
    juce::uint32 session = 0;

    JUCE_DECLARE_NON_COPYABLE (MessageLockGate)
};
