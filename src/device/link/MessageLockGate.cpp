/*
 * Registers each waiting lock so that close() can abort it, and numbers the periods between closes
 * so that a wait belongs to the one it began in. stateLock guards this bookkeeping and is not held
 * while a thread waits for the message thread, which leaves close() free to run meanwhile.
 */
#include "device/link/MessageLockGate.h"

#include <algorithm>

namespace
{
bool messageLoopIsRunning()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && ! manager->hasStopMessageBeenSent();
}
} // namespace

MessageLockGate::MessageLockGate (bool startOpen)
    : closed (! startOpen)
{
}

MessageLockGate::~MessageLockGate()
{
    close();
}

void MessageLockGate::close()
{
    const juce::ScopedLock sl (stateLock);
    closed = true;
    // A wait that began in session 4 finds 5 here and gives up, even if open() has run before it
    // looks.
    ++session;
    for (auto* lock : waiting)
        lock->abort();
}

void MessageLockGate::open()
{
    const juce::ScopedLock sl (stateLock);
    closed = false;
}

bool MessageLockGate::isOpen() const
{
    const juce::ScopedLock sl (stateLock);
    return ! closed;
}

int MessageLockGate::getWaitingCount() const
{
    const juce::ScopedLock sl (stateLock);
    return (int) waiting.size();
}

bool MessageLockGate::enter (const juce::MessageManager::Lock& lock)
{
    juce::uint32 sessionOfWait = 0;
    {
        const juce::ScopedLock sl (stateLock);
        if (closed)
            return false;
        sessionOfWait = session;
        // Registered under the same lock as the closed check, so a close either refuses this wait
        // or finds it in the list to abort.
        waiting.push_back (&lock);
    }

    // tryEnter also returns false on an abort meant for an earlier wait: the loop asks again.
    bool locked = false;
    while (! locked && isWanted (sessionOfWait) && messageLoopIsRunning())
        locked = lock.tryEnter();

    // The lock belongs to the caller's stack frame, so its pointer must leave the list before
    // enter returns.
    forget (lock);

    // A close that came while the lock was being granted still wins.
    if (locked && ! isWanted (sessionOfWait))
    {
        lock.exit();
        locked = false;
    }
    return locked;
}

bool MessageLockGate::isWanted (juce::uint32 sessionOfWait) const
{
    const juce::ScopedLock sl (stateLock);
    return ! closed && session == sessionOfWait;
}

void MessageLockGate::forget (const juce::MessageManager::Lock& lock)
{
    const juce::ScopedLock sl (stateLock);
    waiting.erase (std::remove (waiting.begin(), waiting.end(), &lock), waiting.end());
}
