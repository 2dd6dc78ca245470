#pragma once

#include "support/EmulatedDevice.h"
#include "wire/HandshakeSecrets.h"
#include "wire/LoaderMessages.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

/**
    The device waiting for firmware: its probe reply says so, and its loader answers the F0 7E 48 ...
    messages sent to the EmulatedDevice through the device's reply queue. It checks everything it
    receives (packet numbers, sums, fill, counts, the handshake against its own table and key) and
    reassembles each section's bytes. A restart write takes it back to normal mode.

    Each step can be told to stay silent, answer late (the reply is held until released), refuse, send a
    corrupt reply, or answer twice; a step told to stay silent, refuse or garble is not taken in, so the
    editor has to repeat it.
*/
class EmulatedLoader
{
public:
    enum class Step
    {
        query,
        sectionStart,
        sectionHeader,
        packet,
        sectionEnd,
        challenge,
        handshake
    };

    enum class Behaviour
    {
        answer,
        silent,
        late,
        refuse,
        corrupt, ///< query: packet size 0; challenge: 64 bytes; section start: not a loader reply; others: no
                 ///< ack
        twice    ///< taken in and answered, the answer sent twice in a row (an interface that repeats it)
    };

    /** A section as the loader took it in. */
    struct Section
    {
        int startedAs = -1; ///< the id of the section start before its header
        juce::uint32 announcedLength = 0;
        juce::uint32 announcedPackets = 0;
        int packetsTaken = 0;
        Bytes nibbles;
        Bytes bytes; ///< the first announced-length bytes, once the section has ended
        bool ended = false;
    };

    EmulatedLoader (EmulatedDevice& device, const HandshakeSecrets& secrets);
    ~EmulatedLoader();

    void setPacketSize (int bytesPerPacket);
    void setChallenge (const LoaderChallenge& challenge);
    /** The next `times` messages of a step get the behaviour (every one for -1), after `after` of them
        have been answered as usual. */
    void setBehaviour (Step step, Behaviour behaviour, int times = -1, int after = 0);
    /** The next message of a step is answered with exactly these bytes (and taken in). */
    void setReplyOnce (Step step, Bytes reply);
    /** Queues the held late replies on the device; returns how many. */
    int releaseLateReplies();

    /** The restart write after the handshake: the loader is done and the device's probe says normal
        mode again. Its handler of the restart write calls it; a whole device that handles the write
        itself calls it too. */
    void takeRestart();

    int count (Step step) const;
    /** True when the packets the loader was sent, leaving out those a behaviour made it refuse, ignore
        or garble, are exactly packets 0, 1, ... of every announced section in turn, each once, and every
        section ended after its last one. The errors say what went wrong otherwise. */
    bool tookEveryPacketOnceInOrder() const;
    std::vector<Section> getSections() const;
    std::vector<std::string> getErrors() const;
    bool isHandshakeAccepted() const;
    bool isRestarted() const;
    /** False once a loader message arrived on another thread than the message thread. */
    bool allArrivedOnMessageThread() const;

    /** The 8 answer bytes that a handshake for this challenge must carry. */
    static LoaderChallenge expectedAnswer (const LoaderChallenge& challenge, const HandshakeSecrets& secrets);

private:
    void receive (const juce::MidiMessage& message);
    Behaviour takeBehaviour (Step step);
    /** Takes the message in; false (and an error recorded) when it is not what the loader expects. */
    bool takeIn (Step step, const juce::MidiMessage& message);
    Bytes answerFor (Step step, const juce::MidiMessage& message) const;
    Bytes refusalFor (Step step) const;
    Bytes corruptFor (Step step) const;
    void notePacket (const Bytes& bytes);

    EmulatedDevice& device;
    HandshakeSecrets secrets;

    mutable std::mutex lock;
    int packetSize = 64;
    LoaderChallenge challenge { 0x3C, 0xA5, 0x01, 0x7E, 0xF0, 0x42, 0x99, 0x18 };
    struct Plan
    {
        Behaviour behaviour;
        int times;
        int passesLeft;
    };
    /** A packet message as it arrived: the section it fell in (-1 outside any) and its index byte. */
    struct PacketSeen
    {
        int section;
        int index;
    };

    std::map<Step, Plan> behaviours;
    std::map<Step, Bytes> replyOnce;
    std::map<Step, int> counts;
    std::deque<juce::MidiMessage> late;
    int lastStartedId = -1;
    std::vector<Section> sections;
    std::vector<PacketSeen> packetsSeen; ///< only those answered as the loader would
    std::vector<std::string> errors;
    bool handshakeAccepted = false;
    bool restarted = false;
    bool onMessageThread = true;
};
