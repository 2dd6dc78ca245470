#pragma once

#include "device/transfers/TransferMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/**
    The progress window of the connect-time sync and of a factory reset: a modal box with the title
    and a progress bar, no buttons, so the player cannot cancel it. Its thread only copies what the
    owner writes into the bar: the framework's animated bar while `current` is 0, `fraction` after.

    When it ends it posts MSG_PROGRESS_DONE (257) or, cancelled, MSG_PROGRESS_CANCELLED (258) to its
    owner and deletes itself; ending its modal state by other means ends it as cancelled at the
    framework's next refresh. Owners keep a plain pointer and null it as they end the window.
*/
class GetPresetsThread : public juce::ThreadWithProgressWindow
{
public:
    static constexpr int pollPeriodMs = 10;
    static constexpr int stopTimeOutMs = 10000;

    /** The title comes translated; the message shows as the status text unless it is empty. */
    GetPresetsThread (juce::Component* owner, const juce::String& title, const juce::String& message);
    ~GetPresetsThread() override;

    void run() override;
    /** Posts 258 (cancelled) or 257 to the owner, then deletes the window. */
    void threadComplete (bool cancelled) override;

    /** Windows alive in this process (tests wait for cancelled ones to end). */
    static int getLiveCount() noexcept { return liveCount.load(); }

    std::atomic<float> fraction { 0.0f };
    std::atomic<int> current { 0 };
    /** Written by the owner; the window never reads it. */
    std::atomic<int> total { 0 };
    const juce::String message;

private:
    juce::Component::SafePointer<juce::Component> owner;
    static std::atomic<int> liveCount;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GetPresetsThread)
};
