#pragma once

#include "device/dispatch/MIDIListener.h"
#include "device/transfers/FirmwareFile.h"
#include "wire/LoaderMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <deque>
#include <initializer_list>
#include <optional>

/** The steps of a firmware update. */
enum FwState
{
    FwQuery = 0,
    FwSectionStart = 1,
    FwSectionHeader = 2,
    FwPacket = 3,
    FwSectionEnd = 4,
    FwChallenge = 5,
    FwHandshake = 6,
    FwFinish = 7,
    FwIdle = 8
};

/**
    Sends a firmware file to the device's loader: the query for the packet size, then each section
    (start, header, numbered packets, end), the challenge and its handshake, and the restart.

    The owner drives the steps: it answers the command messages posted to it (TransferMessages.h) by
    calling the next send operation. The loader's replies arrive on the MIDI input thread; they are only
    queued there and handled on the message thread, so every send, every timer change and every post
    happens on the message thread. Timer 2 watches for silence.

    One message is in flight at a time. A reply is taken only while one is awaited and only by the step
    it answers; repeats, late replies and replies to another request are ignored. Each owner send goes
    out only when the last reply taken asked for exactly that step, and only once. An update ends once,
    with one outcome for the owner (see start()); after it nothing more is sent or posted. Steps posted
    before an end, and anything posted or queued before a reset or a new start, are dropped.
*/
class FirmwareUpdate : public juce::Component,
                       public juce::MultiTimer,
                       public MIDIListener,
                       private juce::AsyncUpdater
{
public:
    static constexpr int watchdogTimer = 2;
    static constexpr int watchdogPeriodMs = 10000;

    /** Registers with MIDIMSGProcess; `owner` receives the command messages. */
    explicit FirmwareUpdate (juce::Component& owner);
    ~FirmwareUpdate() override;

    /** Back to FwIdle with every counter 0, the sections and the challenge dropped, timer 2 stopped.
        Stopping a running update this way reports nothing: the owner ended it. */
    void reset();
    /** Reads and checks the file, then sends the query when the device is there.

        The owner then gets 240 and exactly one outcome: 248 (file refused), 262 (no device), 259 (done),
        261 (time-out) or 260 (error). A 260 for a wrong reply is followed by 244, and a packet refused
        too often posts 244 just before its 260; 244 asks for reset(), which leaves the 260 due. Nothing
        follows the outcome, unless the owner stops the update itself first with reset() or start(). */
    void start (const juce::File& file);

    // The owner's steps. Each sends only when the last reply taken asked for it (241, 242, 245, 251,
    // 252, 253 in turn) and only once per such reply; otherwise, and after an end, it does nothing.

    /** On 245: the start of the next section. */
    void sendSectionStart();
    /** On 241: the header of the current section, or of the next one with packets; the section end once
        none is left. */
    void sendSectionHeader();
    /** On 242: the next packet of the current section (the same one after a refusal); the section end
        after its last one. */
    void sendNextPacket();
    /** Sends nothing: no reply asks for a bare section end (243 is never posted); sendSectionHeader and
        sendNextPacket send it when a section is done. */
    void sendSectionEnd();
    /** On 251. */
    void requestChallenge();
    /** On 252: the answer to the challenge; refused (260, 244) without the challenge or the handshake
        settings. */
    void sendHandshake();
    /** On 253: stops the watchdog and restarts the device into its new firmware; posts 259. */
    void finish();

    /** Queues a loader reply (any thread); it is handled on the message thread. */
    void firmwareReplyReceived (const juce::MidiMessage& message) override;
    void timerCallback (int timerID) override;

    // What the owner shows.
    FwState state() const noexcept { return current.state; }
    /** True from the query until the update ends or is reset. */
    bool isRunning() const noexcept { return current.running; }
    int sectionId() const noexcept { return current.sectionId; }
    int packetSize() const noexcept { return current.packetSize; }
    int packetIndex() const noexcept { return current.packetIndex; }
    int packetsDone() const noexcept { return current.packetsDone; }
    const std::array<int, FirmwareHeader::sectionCount>& packetCounts() const noexcept
    {
        return current.packetCounts;
    }
    int totalPackets() const noexcept;
    double progress() const noexcept { return current.progress; }
    int silentTicks() const noexcept { return current.silentTicks; }
    int queryResends() const noexcept { return current.queryResends; }
    const std::optional<LoaderChallenge>& challenge() const noexcept { return current.challenge; }
    /** Why the last error (260) was posted, when the reason is known; empty otherwise. */
    const juce::String& getLastError() const noexcept { return lastError; }

private:
    /** The owner's send that the last reply taken asked for. */
    enum class OwnerStep
    {
        none,
        sectionStart,
        sectionHeader,
        nextPacket,
        challenge,
        handshake,
        finish
    };

    struct Transfer
    {
        FwState state = FwIdle;
        bool running = false;
        bool awaitingReply = false;
        OwnerStep ownerStep = OwnerStep::none;
        int sectionId = fwSection0;
        int packetSize = 0;
        int packetIndex = 0;
        int packetsDone = 0;
        std::array<int, FirmwareHeader::sectionCount> packetCounts {};
        double progress = 0.0;
        int silentTicks = 0;
        int queryResends = 0;
        std::optional<LoaderChallenge> challenge;
        std::array<Bytes, FirmwareHeader::sectionCount> sectionNibbles;
    };

    struct QueuedReply
    {
        juce::uint32 generation;
        juce::MidiMessage message;
    };

    void handleAsyncUpdate() override;
    void handleReply (const juce::MidiMessage& reply);
    bool answersAnotherStep (const juce::MidiMessage& reply) const;
    void handleQueryReply (const juce::MidiMessage& reply);
    void handlePacketReply (const juce::MidiMessage& reply);
    void handleChallengeReply (const juce::MidiMessage& reply);

    void sendStartOfSection();
    /** True, once, when the transfer runs and the last reply taken asked the owner for `step`. */
    bool takeOwnerStep (OwnerStep step);
    void askOwner (OwnerStep step, int commandId);
    void send (const juce::MidiMessage& message);
    /** Posts to the owner; a step (`onlyWhileRunning`) is dropped when the update has ended by the time
        the owner would get it. */
    void post (int commandId, bool onlyWhileRunning = false);
    void fail (const juce::String& reason);
    /** Ends the update: nothing more is sent, taken or asked for (steps already posted are dropped);
        posts the outcome ids in order. */
    void endWith (std::initializer_list<int> commandIds);
    /** reset() without dropping what has been posted. */
    void clearTransfer();
    void restartWatchdog();

    int currentPosition() const noexcept;
    int packetsBefore (int position) const noexcept;

    juce::Component& owner;
    FirmwareHeader header;
    Transfer current;
    juce::String lastError;

    /** Moves on at every start and at the reset of a running update; posts and queued replies carry the
        one they were made in and are dropped once it has moved on. */
    std::atomic<juce::uint32> generation { 0 };

    juce::CriticalSection queueLock;
    std::deque<QueuedReply> replies;

    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdate)
};
