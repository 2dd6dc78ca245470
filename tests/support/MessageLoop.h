#pragma once

#include <functional>

/** Running the message loop from a test, which is the message thread. */
namespace MessageLoop
{
/** Dispatches every message waiting on the message thread, and those they post, without waiting for
    new ones; returns how many were dispatched. */
int dispatchPending();

/** Runs `work` on a thread of its own (standing for the MIDI input thread) while the calling message
    thread keeps dispatching, as deliveries that wait for the message-thread lock need; returns once
    the work has finished and the thread is joined. */
void runOnInputThread (const std::function<void()>& work);
} // namespace MessageLoop
