#pragma once

#include "device/dispatch/MIDIListener.h"
#include "foundation/Bytes.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The transfer of an image into one of the device's slots (a user IR, a clone), packet by packet.

    The image goes as nibbles, high nibble of each byte first, in numbered packets of 28, each sent
    only once the device has acknowledged the one before. The rules, counted over the whole transfer
    by one retry counter:
    - the acknowledgement of the packet out (its slot, its index) starts or restarts timer 6
      (100 ms); status 1 moves on to the next packet, or ends the transfer after the last one;
      another status sends the packet again, until a rejection finds the counter above 3;
    - an acknowledgement of another slot or index ends the transfer at once;
    - timer 6 sends the packet out again, until it fires with the counter above 2. It runs only once
      the device has answered packet 0.

    One packet is out at a time, an acknowledgement is taken only for the packet out and only once,
    one shorter than 18 bytes carries no answer, and a posted send that another step has overtaken is
    stale and dropped. Tells its owner, by command message, exactly one result (MSG_TRANSFER_DONE,
    MSG_TRANSFER_ERROR, MSG_DEVICE_NOT_FOUND when the link was searching, or one its kind of upload
    refuses with), and nothing is sent after it; MSG_PROGRESS (242) follows each packet sent, for the
    owner to show getIndex() of getCount(). reset() ends a transfer without a result.
*/
class SlotPacketUpload : public juce::Component, public MIDIListener, public juce::MultiTimer
{
public:
    static constexpr int timerId = 6;
    static constexpr int timerPeriodMs = 100;
    static constexpr int defaultPacketSize = 28;
    static constexpr int nameFieldSize = 32;
    static constexpr int nameLength = 16;
    static constexpr int ackSize = 18;
    /** Rejections above this count (time-outs included) end the transfer. */
    static constexpr int rejectionLimit = 3;
    /** Time-outs above this count (rejections included) end the transfer. */
    static constexpr int timeOutLimit = 2;

    ~SlotPacketUpload() override;

    /** Ends the transfer silently (the owner's Cancel): timer 6 stops, the nibbles go, index and
        retries return to 0, and nothing more is sent or told. Name and checksum stay. */
    void reset();

    /** The period of timer 6, timerPeriodMs unless changed: tests that fire its expiries
        themselves lengthen it so that the clock adds none of its own. */
    void setTimeOutPeriod (int milliseconds) noexcept { timeOutPeriodMs = juce::jmax (1, milliseconds); }

    /** The send and the result due; any other is stale. */
    void handleCommandMessage (int id) override;
    void timerCallback (int id) override;

    /** The 32-byte name field: characters 0 to 15 of the name, each cut to its low 8 bits, then
        zeros. */
    static Bytes nameFieldOf (const juce::String& name);
    /** (slot + the sum of all nibbles) mod 256: the checksum the catalogue keeps for the slot. */
    static juce::uint8 checksumOf (int slot, const Bytes& nibbles);
    /** ceil (nibbles / packetSize), computed in single precision. */
    static int packetCountOf (size_t nibbleCount, int packetSize);
    /** Packet `packetIndex` of the stream: header (unless the device variant is set), the command,
        slot, index / 128, index mod 128, `packetSize` nibbles (0x0F past the stream's end), their
        8-bit sum as two nibbles. Traced after `label`. */
    static juce::MidiMessage createPacketMsg (juce::uint32 command, const char* label, const Bytes& nibbles,
                                              int packetSize, int packetIndex, int slot);

    const juce::String& getName() const noexcept { return name; }
    int getSlot() const noexcept { return slot; }
    juce::uint8 getChecksum() const noexcept { return checksum; }
    int getPacketSize() const noexcept { return packetSize; }
    /** The packet being sent. */
    int getIndex() const noexcept { return index; }
    int getCount() const noexcept { return count; }
    int getRetries() const noexcept { return retries; }
    const Bytes& getImage() const noexcept { return image; }
    const Bytes& getNibbles() const noexcept { return nibbles; }
    /** Started, and no result decided yet. */
    bool isRunning() const noexcept { return running; }

protected:
    /** What one kind of upload sends, and how it traces it. */
    struct Kind
    {
        juce::uint32 command;     // of the data packets and their acknowledgement
        juce::uint32 alsoAckedBy; // another command whose short replies acknowledge them too
        int slotCount;
        const char* imageLabel;
        const char* packetLabel;
    };

    /** Idle; registers with the dispatcher. */
    SlotPacketUpload (juce::Component& owner, const Kind& kind);

    /** Whatever ran before is over, untold, its timer stopped; a new transfer into `slot` named
        `name` with nothing built yet. */
    void restart (int slot, const juce::String& name);
    bool isSlotInRange() const noexcept { return juce::isPositiveAndBelow (slot, kind.slotCount); }
    /** Ends the new transfer before anything is sent, telling `result`. */
    void refuse (int result);
    /** Traces the image, makes its nibbles, checksum and count, and sends packet 0 unless the link
        is searching (then MSG_DEVICE_NOT_FOUND). */
    void launch (Bytes imageToSend);
    /** The device's acknowledgement of a packet: the transfer rules. */
    void takeAcknowledgement (const juce::MidiMessage& message);

private:
    bool readAck (const juce::MidiMessage& message, int& ackSlot, int& ackIndex, int& status) const;
    void takeAcceptance();
    void takeRejection();
    void sendPacket();
    /** Makes `id` the one posted message to be taken next. */
    void postDue (int id);
    /** The result is decided: nothing more is sent or taken; it reaches the owner once. */
    void decide (int result);
    void fail();

    juce::Component& owner;
    const Kind kind;
    juce::String name;
    int slot = 0;
    int packetSize = defaultPacketSize;
    int timeOutPeriodMs = timerPeriodMs;
    int index = 0;
    int count = 0;
    int retries = 0;
    juce::uint8 checksum = 0;
    Bytes image;
    Bytes nibbles;
    bool running = false;
    /** The packet of `index` is out and no answer to it has been taken. */
    bool awaiting = false;
    /** The one posted message (242 or a result) to be taken next; 0 for none. */
    int due = 0;

    JUCE_DECLARE_NON_COPYABLE (SlotPacketUpload)
};
