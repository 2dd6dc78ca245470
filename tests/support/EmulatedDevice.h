#pragma once

#include "foundation/Bytes.h"
#include "support/InMemoryMidiBackend.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

/** A device frame as the emulated device reads it, in either the full or the header-less form. */
struct DeviceFrame
{
    bool hasHeader = false;
    int kind = -1; // 0x11 or 0x12 with the header; -1 without
    juce::uint32 command = 0;
    Bytes body; // the bytes after the command, up to the byte before F7, as they stand

    /** None for messages that are not a device frame (channel messages, firmware-loader messages). */
    static std::optional<DeviceFrame> parse (const juce::MidiMessage& message);
};

/** The device as the editor sees it: a MIDI port pair in an InMemoryMidiBackend.

    It records every message it receives and answers through command handlers keyed by command code.
    Replies wait in a queue until the test pumps them, on the calling thread or on a separate thread
    standing for the MIDI input thread; they reach the link through the input's callback path.
*/
class EmulatedDevice
{
public:
    struct Config
    {
        juce::String inputName = "VZL50 MIDI";  // the editor's input: what the device sends on
        juce::String outputName = "VZL50 MIDI"; // the editor's output: what the device listens on
        juce::String inputIdentifier = "emulated-device-in";
        juce::String outputIdentifier = "emulated-device-out";
    };

    /** Receives one frame sent to the device; replies through queueReply. */
    using Handler = std::function<void (EmulatedDevice& device, const DeviceFrame& frame)>;
    /** Receives a message that is not a device frame (e.g. a control change). */
    using MessageHandler = std::function<void (EmulatedDevice& device, const juce::MidiMessage& message)>;

    explicit EmulatedDevice (InMemoryMidiBackend& backend);
    EmulatedDevice (InMemoryMidiBackend& backend, Config config);
    ~EmulatedDevice();

    void plug();
    void unplug();
    bool isPlugged() const;
    const Config& getConfig() const noexcept { return config; }

    // What the device received.
    std::vector<juce::MidiMessage> getReceived() const;
    void clearReceived();
    /** Frames received with this command. */
    int countReceived (juce::uint32 command) const;

    // Behaviour.
    void setHandler (juce::uint32 command, Handler handler);
    void setOtherMessageHandler (MessageHandler handler);
    /** A silent command is recorded but not answered. */
    void setSilent (juce::uint32 command, bool silent);
    /** The probe reply's byte 13 (0 waits for firmware, 1 normal) and byte 14 (2: header-less from now on).
     */
    void setProbeReply (int deviceMode, int variantByte);
    /** Receives the firmware-loader messages (F0 7E 48 ...) sent to the device, on the sending thread. */
    using LoaderHandler = MessageHandler;
    void setLoaderHandler (LoaderHandler handler);

    // Replies.
    void queueReply (const juce::MidiMessage& reply);
    int getPendingReplyCount() const;
    /** Delivers the replies queued so far on the calling thread; returns how many reached the editor. */
    int pumpReplies();
    /** The same on a separate thread, which is joined before returning. */
    int pumpRepliesOnInputThread();
    /** Hands any message to the editor's input now, on the calling thread. */
    bool send (const juce::MidiMessage& message);

    /** While set, the CPU time the device spends answering (on whichever thread sends to it) is
        added up, so that a benchmark can tell the editor's own cost from the emulator's. */
    void setTimingAnswers (bool shouldTime) noexcept { timingAnswers = shouldTime; }
    /** The CPU time spent answering since timing was set, in nanoseconds. */
    std::int64_t getAnsweringCpuNanos() const noexcept { return answeringCpuNanos; }

    /** A full-form frame from the device: header, kind 0x12, command, payload as given. */
    static juce::MidiMessage makeReply (juce::uint32 command, const Bytes& payload);

private:
    void receive (const juce::MidiMessage& message);
    void answer (const juce::MidiMessage& message);
    void answerProbe (const DeviceFrame& frame);

    InMemoryMidiBackend& backend;
    Config config;
    std::atomic<bool> plugged { false };

    mutable std::mutex lock;
    std::vector<juce::MidiMessage> received;
    std::deque<juce::MidiMessage> pendingReplies;
    std::map<juce::uint32, Handler> handlers;
    MessageHandler otherMessageHandler;
    LoaderHandler loaderHandler;
    std::set<juce::uint32> silent;
    std::atomic<bool> timingAnswers { false };
    std::atomic<std::int64_t> answeringCpuNanos { 0 };
    int probeDeviceMode = 1;
    int probeVariantByte = 0;
};
