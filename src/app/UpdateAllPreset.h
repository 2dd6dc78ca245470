#pragma once

#include "device/dispatch/MIDIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class UploadOnePreset;

/**
    The upload of the 99 user-bank presets to the device, one after another, owned by the main
    screen, which learns the run's results as command messages.

    Only its state and its stopping are here so far: start() clears the state and sends nothing yet,
    since the run's transfers and its progress window come with the preset file import.
    Message thread only.
*/
class UpdateAllPreset : public juce::Component, public MIDIListener, public juce::MultiTimer
{
public:
    /** Registers with the dispatcher; `owner` (not owned) receives the run's results. */
    explicit UpdateAllPreset (juce::Component& owner);
    ~UpdateAllPreset() override;

    /** Clears the state for a run; the run's sending comes with the preset file import. */
    void start();

    /** Stops the watchdog and clears the run: inactive, index, total and retries 0. */
    void reset();

    void timerCallback (int timerID) override;

    bool isActive() const noexcept { return active; }
    int getIndex() const noexcept { return index; }
    int getTotal() const noexcept { return total; }
    int getRetries() const noexcept { return retries; }
    bool isWatchdogRunning() const { return isTimerRunning (watchdogTimer); }

    static constexpr int watchdogTimer = 7;
    static constexpr int watchdogIntervalMs = 1000;

private:
    juce::Component& owner;
    int index = 0;
    int total = 0;
    int retries = 0;
    bool active = false;
    std::unique_ptr<UploadOnePreset> transfer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateAllPreset)
};
