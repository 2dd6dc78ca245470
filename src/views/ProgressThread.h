#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/**
    The modal progress window of the firmware update and the imports: a box with the title, a
    progress bar and Cancel. The transfer runs elsewhere; this window's thread only copies what the
    owner writes (fraction, current, total) into the bar and the status line every 10 ms, and the
    framework's 100 ms refresh shows it.

    While `showCount` is set, the bar stays indeterminate and the status line blank until `total` is
    set; then the status line reads current/total ("12/295"). With it cleared, the bar follows
    `fraction` from the start and the status line is the owner's (setStatusMessage).

    It ends in one of three ways, then posts to its owner, if the owner still exists, runs
    `onComplete` and deletes itself:
    - signalThreadShouldExit: at the next refresh, MSG_PROGRESS_DONE (257);
    - the player's Cancel: at the next refresh, MSG_PROGRESS_CANCELLED (258);
    - threadComplete (true) called by the owner: 258 at once, and the window goes at once.
    Owners keep a plain pointer, null it as they end it or hear it end, and never delete it.
*/
class ProgressThread : public juce::ThreadWithProgressWindow
{
public:
    static constexpr int pollPeriodMs = 10;
    static constexpr int stopTimeOutMs = 10000;

    /** The title is translated here; the window is centred on the owner (on the screen when the
        owner is not on it). Without `cancellable` it has no Cancel and Escape does nothing: only
        the owner ends it. Not started: the owner may set `showCount` and `onComplete`, then calls
        launchThread(). */
    ProgressThread (juce::Component* owner, const juce::String& title, bool cancellable = true);
    ~ProgressThread() override;

    void run() override;
    /** Tells the owner (258 when cancelled, else 257), runs `onComplete`, deletes the window. */
    void threadComplete (bool cancelled) override;

    /** The status line at packet `current` of `total`: "12/295". */
    static juce::String countText (int current, int total);

    /** Windows alive in this process (tests wait for ended ones to go). */
    static int getLiveCount() noexcept { return liveCount.load(); }

    std::atomic<float> fraction { 0.0f };
    std::atomic<int> current { 0 };
    std::atomic<int> total { 0 };
    std::atomic<bool> showCount { true };
    /** Message thread; runs after the owner was told, whether or not the owner still exists. */
    std::function<void()> onComplete;

private:
    bool waitForTotal();

    juce::Component::SafePointer<juce::Component> owner;
    static std::atomic<int> liveCount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressThread)
};
