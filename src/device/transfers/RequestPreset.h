#pragma once

#include "device/dispatch/MIDIListener.h"
#include "device/transfers/CommandRelay.h"
#include "device/transfers/RequstPresetPerPackage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The connect-time sync: copies the device's state into the model in numbered steps, one request
    and one reply each.

    | steps     | request                                    |
    |-----------|--------------------------------------------|
    | 0         | current state                              |
    | 1 - 20    | user IR slot info, slot step - 1           |
    | 21 - 119  | download of bank 1, slot step - 21         |
    | 120 - 218 | download of bank 0, slot step - 120        |
    | 219       | download of the device's current preset    |
    | 220 - 224 | clone slot info, slot step - 220           |
    | 225 - 285 | style-name entry step - 225                |

    The owner drives it: on every MSG_PROGRESS (242) it calls requestNextStep, which sends the
    current step's request (again, when the step did not advance and its request is not out). The
    owner is also told MSG_TRANSFER_DONE (259) past the last step, MSG_TRANSFER_TIMEOUT (261) when a
    step has failed four times, whether silent or answered wrongly, and MSG_DEVICE_NOT_FOUND (262)
    from start while no device is found.

    One request is out at a time. A reply is taken only for the step whose request went out, and
    only when it is that step's kind and slot or entry: so a copy of a reply, or the reply to an
    earlier request of the step that comes after its resend's, answers nothing. Each 242 carries the
    step it reports and is dropped before it reaches the owner when the sync has ended or restarted
    since, the step has moved on (the new step's 242 follows) or the step's request is out already.
    An end (259, 261 or 262) is reported once; after it, and after reset, the sync sends nothing
    until it is started again.

    Replies arrive on the MIDI input thread under the message-thread lock; the rest runs on the
    message thread.
*/
class RequestPreset : public juce::Component, public MIDIListener, public juce::MultiTimer
{
public:
    static constexpr int timerId = 5;
    static constexpr int timerPeriodMs = 5000;
    static constexpr int lastStep = 285;
    /** Failed or silent attempts tolerated before the sync gives up. */
    static constexpr int maxRetries = 2;

    // First step of each kind.
    static constexpr int firstUserIrStep = 1;
    static constexpr int firstBank1Step = 21;
    static constexpr int firstBank0Step = 120;
    static constexpr int currentPresetStep = 219;
    static constexpr int firstCloneStep = 220;
    static constexpr int firstNameStep = 225;

    // Lengths a reply needs before its fields can be read (from F0 to F7).
    static constexpr int userIrInfoSize = 87;   // slot, 64 name nibbles, CRC
    static constexpr int cloneInfoMinSize = 26; // slot, checksum, at least the name's end
    static constexpr int currentStateSize = 42; // 20 record nibbles, CRC
    static constexpr int nameEntryMinSize = 18; // the four index nibbles
    static constexpr int minCrcReplySize = 23;  // at least one covered byte

    /** Registers with the dispatcher; starts reset. */
    explicit RequestPreset (juce::Component& owner);
    ~RequestPreset() override;

    /** Stops timer 5, back to step 0 with no retries and no download; progress 0. The sync is
        stopped: it sends nothing until start. */
    void reset();
    /** Posts 262 while the link is Searching; otherwise the sync runs from its step: posts 242 and
        starts timer 5. */
    void start();
    /** While running: sends the current step's request unless it is out already (each request gets
        the whole time-out), or posts 259 once the last step is done, which ends the sync. */
    void requestNextStep();

    /** Replies to the current step's request; others are ignored. */
    void syncReplyReceived (const juce::MidiMessage& message) override;
    /** The current download's results (278, 279); others are ignored. */
    void handleCommandMessage (int id) override;
    void timerCallback (int id) override;

    /** Started and not ended or reset since. */
    bool isRunning() const noexcept { return running; }

    /** The CRC-32 of bytes 13 to length - 10 equals the one in the 8 nibble bytes before F7;
        false for a reply too short to cover any byte. */
    static bool checkReplyCrc (const juce::MidiMessage& message);

    /** step / 285, at most 1, for the owner's progress bar. */
    double progress = 0.0;
    /** The step being worked on. */
    int step = 0;
    const int stepCount = lastStep;

    int getRetries() const noexcept { return retries; }
    /** The download of the current preset step, or null. */
    RequstPresetPerPackage* getDownload() const noexcept { return download.get(); }

private:
    void sendRequest();
    void startDownload (int bank, int slot, int current);
    void handleNameEntry (const juce::MidiMessage& message);
    void handleUserIrInfo (const juce::MidiMessage& message);
    void handleCloneInfo (const juce::MidiMessage& message);
    void handleCurrentState (const juce::MidiMessage& message);

    /** The current step's request has gone out and the step stands: its replies may be taken. */
    bool isAnswerable() const noexcept { return running && askedStep == step; }
    bool isRequestOut() const noexcept { return awaitingReply && askedStep == step; }
    /** A good reply to the current step: the step moves on, timer 5 restarted, retries cleared. */
    void takeReply (int nextStep);
    /** A wrong or unreadable reply to the request out: asked again while retries are left. A second
        one for the same request counts nothing. */
    void failAttempt (bool restartTimer);
    /** A wrong or unreadable reply: true when it may be asked again (one more retry); false once
        the retries are used up, when timer 5 ends the sync at its next expiry. */
    bool countFailure();
    void timeOut();
    /** Stops the sync and posts its end to the owner. */
    void end (int result);
    /** Progress from the step, then 242 to the owner, carrying the step and the generation. */
    void reportProgress();
    void deliverProgress (int reportedStep, int postedGeneration);

    juce::Component& owner;
    int retries = 0;
    bool running = false;
    /** The step whose request went out last; -1 before any. */
    int askedStep = -1;
    /** That request is unanswered and not yet taken for lost. */
    bool awaitingReply = false;
    /** Raised at every reset and end: a 242 posted before is stale. */
    int generation = 0;
    /** The download's owner; replaced with it, so that a replaced download's results go nowhere. */
    std::unique_ptr<CommandRelay> downloadOwner;
    std::unique_ptr<RequstPresetPerPackage> download;

    JUCE_DECLARE_NON_COPYABLE (RequestPreset)
};
