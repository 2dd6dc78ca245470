/*
 * A worker thread polls two atomics that the owner writes and passes them to the progress bar
 * until it is told to exit. The end is reported by a posted command message, after which the
 * object deletes itself, so it must be created with new.
 */
#include "app/GetPresetsThread.h"

std::atomic<int> GetPresetsThread::liveCount { 0 };

GetPresetsThread::GetPresetsThread (juce::Component* ownerToTell, const juce::String& title,
                                    const juce::String& statusMessage)
    : juce::ThreadWithProgressWindow (title, true, false, stopTimeOutMs, {}, nullptr)
    , message (statusMessage)
    , owner (ownerToTell)
{
    ++liveCount;
    if (message.isNotEmpty())
        setStatusMessage (message);
}

GetPresetsThread::~GetPresetsThread()
{
    // Before the base class takes the window apart: the poll must not outlive the members it reads.
    stopThread (stopTimeOutMs);
    --liveCount;
}

void GetPresetsThread::run()
{
    setProgress (-1.0);
    while (! threadShouldExit())
    {
        const int step = current.load();
        // Step 0 gives -1.0, the animated bar; with step 3 and fraction 0.4 the bar shows 40
        // percent.
        setProgress (step == 0 ? -1.0 : (double) fraction.load());
        wait (pollPeriodMs);
    }
}

void GetPresetsThread::threadComplete (bool cancelled)
{
    // The owner may be gone by now; then no message is posted, but the window is still deleted.
    if (auto* target = owner.getComponent())
        target->postCommandMessage (cancelled ? MSG_PROGRESS_CANCELLED : MSG_PROGRESS_DONE);
    delete this;
}
