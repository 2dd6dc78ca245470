#pragma once

#include "device/dispatch/MIDIListener.h"
#include "foundation/Bytes.h"
#include "model/PresetDump.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InboundFrame;

/**
    The download of one preset record from the device: asks for a stored preset (bank, slot) or for
    the device's current preset, acknowledges the header and every data packet as they arrive,
    checks the CRC when the tail comes and hands the decoded record to PresetManager.

    Tells its owner exactly one result per request: 278 (the checked record is in the model), 279
    (bad tail, or a record no place can take), 260 (headers for another place while silent too long)
    or 261 (four silent seconds). After it, the download sends nothing and takes nothing more.
    One object serves one download; the owner deletes it.

    Each message of the device is taken only as the answer to what the editor sent last: the header
    of the kind (and, stored, the place) asked for while it is awaited; the packet the last
    acknowledgement asked for; the tail once the last packet is acknowledged. A repeat of the header
    or packet just acknowledged is acknowledged again, and stored once; anything else is ignored.
    Packets arrive on the MIDI input thread, under the message-thread lock; acknowledgements,
    decoding and the results run on the message thread, from messages that are dropped when the
    download has moved on since they were posted.
*/
class RequstPresetPerPackage : public juce::Component, public MIDIListener, public juce::MultiTimer
{
public:
    static constexpr int timerId = 11;
    static constexpr int timerPeriodMs = 1000;
    /** The nibble bytes of a whole record; a transfer carrying fewer is never stored. */
    static constexpr int recordNibbles = 2 * PresetDump::recordSize;
    /** The nibble bytes the decoder reads (missing ones count as 0). */
    static constexpr int decodeWindowNibbles = 1568;
    static constexpr int crcNibbles = 8;

    /** Starts timer 11 and registers with the dispatcher. */
    explicit RequstPresetPerPackage (juce::Component& owner);
    ~RequstPresetPerPackage() override;

    /** Remembers the place and target (current 1: the device's current preset) and asks for it.
        Starts the download afresh: what an earlier request of this object still receives is ignored. */
    void request (int bank, int slot, int current);

    /** The device's header, data and tail messages. */
    void presetPacketReceived (const juce::MidiMessage& message) override;
    void handleCommandMessage (int id) override;
    void timerCallback (int id) override;

    void sendHeaderAck (bool ok);
    /** Acknowledges the packet stored last. */
    void sendDataAck (bool ok);
    /** The CRC carried by the last 8 nibble bytes matches the ones before; false with fewer than 8. */
    bool checkCrc();
    /** Decodes the record that passed the last good tail's check and stores it into the model (the
        current preset, or the slot its own patch number names); false, storing nothing, without one
        or when its patch number names no place. */
    bool storePreset();

    int getStage() const noexcept { return stage; }
    int getBank() const noexcept { return bank; }
    int getSlot() const noexcept { return slot; }
    int getCurrent() const noexcept { return current; }
    int getPacketCount() const noexcept { return packetCount; }
    int getTotalNibbles() const noexcept { return totalNibbles; }
    int getPacketSize() const noexcept { return packetSize; }
    int getPacketsReceived() const noexcept { return packetsReceived; }
    int getSilentTicks() const noexcept { return silentTicks; }
    const Bytes& getNibbles() const noexcept { return nibbles; }
    /** What storePreset decodes: the nibbles the last good tail checked; empty before one. */
    const Bytes& getCheckedNibbles() const noexcept { return checkedNibbles; }
    /** A request is out and its result has not been given yet. */
    bool isRunning() const noexcept { return phase != Phase::idle && phase != Phase::ended; }
    /** The result posted to the owner for the last request (278, 279, 260 or 261); 0 before it. */
    int getResult() const noexcept { return result; }

private:
    enum class Phase
    {
        idle,       // nothing asked yet
        asking,     // the request is out, the header awaited
        receiving,  // header taken: stage 0, then 1 once it is acknowledged
        concluding, // tail taken; its result waits for the message thread
        ended       // the owner has its result
    };

    /** What the input thread has left the message thread to send; none once sent or superseded. */
    enum class Answer
    {
        none,
        request,
        headerAck,
        headerRefusal,
        dataAck
    };

    int target() const noexcept { return current == 1 ? 2 : 1; }
    bool isTakingMessages() const noexcept { return phase == Phase::asking || phase == Phase::receiving; }
    void handleHeader (const InboundFrame& frame);
    void handleAwaitedHeader (const InboundFrame& frame);
    bool repeatsTheAcceptedHeader (const InboundFrame& frame) const;
    void handleData (const InboundFrame& frame);
    void handleTail (const InboundFrame& frame);
    bool isGoodTail (const InboundFrame& frame);
    bool isForThisPlace (const InboundFrame& frame) const;
    bool holdsWholeRecord() const noexcept;
    /** The message thread is to send `answer`; posts `id`, tagged with the generation. */
    void owe (Answer answer, int id);
    /** Posts `id` to this object; dropped when handled in another generation. */
    void post (int id);
    /** True (and the answer cleared) when `answer` is still owed. */
    bool takeOwed (Answer answer);
    /** Ends the download and tells the owner, once. */
    void report (int resultToTell);
    /** Stage 2, no place, every count 0. */
    void clearCounts();
    void sendRequest();
    void send (const juce::MidiMessage& message);

    Bytes nibbles;
    /** The nibbles as the last good tail found them, whole and with a matching CRC. */
    Bytes checkedNibbles;
    int bank = 0;
    int slot = 0;
    int stage = 2; // 2 idle or tail received, 0 header received, 1 header acknowledged
    int current = 0;
    int packetCount = 0;
    int totalNibbles = 0;
    int packetSize = 0;
    int packetsReceived = 0;
    juce::Component& owner;
    int silentTicks = 0;

    Phase phase = Phase::idle;
    Answer owed = Answer::none;
    /** Packets whose acknowledgement has been sent: the number of the packet the device may send. */
    int packetsAcknowledged = 0;
    /** Raised by each request and each end; a posted message of another generation is stale. */
    int generation = 0;
    int result = 0;

    JUCE_DECLARE_NON_COPYABLE (RequstPresetPerPackage)
};
