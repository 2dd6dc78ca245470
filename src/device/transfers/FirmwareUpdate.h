#pragma once

#include "device/dispatch/MIDIListener.h"
#include "device/transfers/FirmwareFile.h"
#include "wire/LoaderMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <deque>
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

    /** Back to FwIdle with every counter 0, the sections and the challenge dropped, timer 2 stopped. */
    void reset();
    /** Reads and checks the file, then sends the query when the device is there. */
    void start (const juce::File& file);

    void sendSectionStart();
    /** The header of the current section, or of the next one with packets; the section end once none is
        left. */
    void sendSectionHeader();
    /** The next packet of the current section; the section end after its last one. */
    void sendNextPacket();
    void sendSectionEnd();
    void requestChallenge();
    /** The answer to the challenge; refused (260, 244) without the challenge or the handshake settings. */
    void sendHandshake();
    /** Stops the watchdog and restarts the device into its new firmware; posts 259. */
    void finish();

    /** Queues a loader reply (any thread); it is handled on the message thread. */
    void firmwareReplyReceived (const juce::MidiMessage& message) override;
    void timerCallback (int timerID) override;

    // What the owner shows.
    FwState state() const noexcept { return current.state; }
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
    struct Transfer
    {
        FwState state = FwIdle;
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

    void handleAsyncUpdate() override;
    void handleReply (const juce::MidiMessage& reply);
    void handleQueryReply (const juce::MidiMessage& reply);
    void handlePacketReply (const juce::MidiMessage& reply);
    void handleChallengeReply (const juce::MidiMessage& reply);

    void send (const juce::MidiMessage& message);
    void post (int commandId);
    void fail (const juce::String& reason);
    void restartWatchdog();

    int currentPosition() const noexcept;
    int packetsBefore (int position) const noexcept;

    juce::Component& owner;
    FirmwareHeader header;
    Transfer current;
    juce::String lastError;

    juce::CriticalSection queueLock;
    std::deque<juce::MidiMessage> replies;

    JUCE_DECLARE_NON_COPYABLE (FirmwareUpdate)
};
