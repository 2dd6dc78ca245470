#pragma once

#include "device/dispatch/MIDIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PresetModel;
class ProgressThread;
class UploadOnePreset;

/**
    The upload of the 99 user-bank presets to the device, slot 0 first, one transfer at a time,
    under a modal "Importing..." progress window that only the run closes. Owned by the main
    screen, which learns the run's results as command messages:
    - MSG_TRANSFER_DONE (259) when nothing is left to send (after the last slot and after every
      failure), then, after "Load success!" was shown, MSG_UPLOAD_OK (283);
    - MSG_UPLOAD_FAILED (284) when the device refused a preset, could not be reached, or the
      watchdog found a preset taking over five seconds;
    - MSG_TRANSFER_TIMEOUT (261) when a transfer went unanswered; the owner shows the time-out.

    Every end of a run ends its transfer and its window: nothing is sent after it, and a late
    acknowledgement changes nothing.

    A run fed by an import can put the user bank back: keepUserBankForRestore() before the import
    stores its presets; a run that fails or is stopped gives every slot the device did not confirm
    what it held then, and calls onBankRestored.

    Message thread only.
*/
class UpdateAllPreset : public juce::Component, public MIDIListener, public juce::MultiTimer
{
public:
    /** Registers with the dispatcher; `owner` (not owned) receives the run's results. */
    explicit UpdateAllPreset (juce::Component& owner);
    ~UpdateAllPreset() override;

    /** Begins a run: the window opens at 0 of 99, slot 0 goes out, the watchdog starts. */
    void start();

    /** Stops the run: the transfer and the window end, unconfirmed slots are restored (when a copy
        is kept), the watchdog stops; inactive, index, total and retries 0. */
    void reset();

    /** Copies the user bank as it is now, for the next run to restore from; each run's end drops
        it. An import that ends without starting a run calls forgetUserBankCopy(). */
    void keepUserBankForRestore();
    void forgetUserBankCopy();
    bool hasUserBankCopy() const noexcept { return ! bankBefore.isEmpty(); }
    /** Called after slots were put back, so the views can show them. */
    std::function<void()> onBankRestored;

    void handleCommandMessage (int commandId) override;
    void timerCallback (int timerID) override;

    bool isActive() const noexcept { return active; }
    int getIndex() const noexcept { return index; }
    int getTotal() const noexcept { return total; }
    int getRetries() const noexcept { return retries; }
    bool isWatchdogRunning() const { return isTimerRunning (watchdogTimer); }
    UploadOnePreset* getTransfer() const noexcept { return transfer.get(); }
    ProgressThread* getProgressWindow() const noexcept { return progressWindow; }

    static constexpr int watchdogTimer = 7;
    static constexpr int watchdogIntervalMs = 1000;
    /** Ticks without a finished preset that the watchdog allows; the next one ends the run. */
    static constexpr int watchdogPatience = 5;
    /** Written on an ended run, so that nothing left in the queue sends again. */
    static constexpr int endedIndex = 1000;

private:
    void uploadNext();
    void showProgress();
    /** The result is the current transfer's own, and the run still waits for it. */
    bool isCurrentResult() const;
    /** Ends a run that did not finish: restore, transfer and window gone, the owner told `result`. */
    void fail (int result);
    void endTransfer();
    /** Closes the window as the run's end: `cancelled` for a failure. */
    void closeProgressWindow (bool cancelled);
    void restoreUnconfirmedSlots();
    void clearRun();
    void tell (const juce::String& text);

    juce::Component& owner;
    int index = 0;
    int total = 0;
    int retries = 0;
    bool active = false;
    /** Every slot was confirmed: the window's close tells "Load success!" once. */
    bool successToTell = false;
    std::unique_ptr<UploadOnePreset> transfer;
    /** Deletes itself as it closes; nulled then. */
    ProgressThread* progressWindow = nullptr;
    juce::OwnedArray<PresetModel> bankBefore;
    juce::Array<bool> modifiedBefore;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateAllPreset)
};
