/*
 * The transfer's numbers arrive in atomics, which run() polls on its own thread and copies into
 * the bar and status line. It waits for a total first when counting, then loops until told to
 * exit. threadComplete() reports the end and destroys the object.
 */
#include "views/ProgressThread.h"

#include "device/transfers/TransferMessages.h"

std::atomic<int> ProgressThread::liveCount { 0 };

ProgressThread::ProgressThread (juce::Component* ownerToTell, const juce::String& title, bool cancellable)
    : juce::ThreadWithProgressWindow (juce::translate (title), true, cancellable, stopTimeOutMs, {},
                                      ownerToTell)
    , owner (ownerToTell)
{
    ++liveCount;
}

ProgressThread::~ProgressThread()
{
    // Before the base class takes the window apart: the poll must not outlive the fields it reads.
    stopThread (stopTimeOutMs);
    --liveCount;
}

juce::String ProgressThread::countText (int currentCount, int totalCount)
{
    return juce::String (currentCount) + "/" + juce::String (totalCount);
}

bool ProgressThread::waitForTotal()
{
    // Zero means the total is not known yet, so only a non-zero total or an exit request ends the
    // wait.
    while (total.load() == 0)
    {
        if (threadShouldExit())
            return false;
        wait (pollPeriodMs);
    }
    return true;
}

void ProgressThread::run()
{
    setProgress (-1.0);
    setStatusMessage (" ");
    if (showCount.load() && ! waitForTotal())
        return;

    while (! threadShouldExit())
    {
        setProgress ((double) fraction.load());
        if (showCount.load())
            setStatusMessage (countText (current.load(), total.load()));
        wait (pollPeriodMs);
    }
}

void ProgressThread::threadComplete (bool cancelled)
{
    // Posting only queues the message: the owner handles it after this function returns, when its
    // plain pointer already dangles.
    if (auto* target = owner.getComponent())
        target->postCommandMessage (cancelled ? MSG_PROGRESS_CANCELLED : MSG_PROGRESS_DONE);
    if (onComplete != nullptr)
        onComplete();
    // Requires an object made with new; no member may be touched after this.
    delete this;
}
