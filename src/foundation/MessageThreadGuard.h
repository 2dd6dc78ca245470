#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/**
    Marks code that reads or writes the model: it runs on the message thread, or off it on a thread
    that already holds the message-thread lock (the dispatcher takes that lock through the input's
    MessageLockGate, which a closing input can interrupt).

    A blocking lock taken here instead could wait for a close on the message thread that is itself
    waiting for this thread, so an off-thread caller without the lock is a fault: it is asserted, and
    only then is the blocking lock taken, as a last resort. With no message loop at all there is no
    other thread to guard against.
*/
class MessageThreadGuard
{
public:
    MessageThreadGuard();
    ~MessageThreadGuard();

private:
    /** True on the message thread or on a thread holding its lock, or when there is no message loop. */
    static bool callerHasAccess() noexcept;

    std::unique_ptr<juce::MessageManagerLock> lastResort;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadGuard)
};
