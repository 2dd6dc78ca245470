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

    Tells its owner 278 (stored), 279 (bad tail), 260 (headers for another place while silent too
    long) or 261 (four silent seconds). One object serves one download; the owner deletes it.
    Packets arrive on the MIDI input thread; everything else runs on the message thread.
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

    /** Remembers the place and target (current 1: the device's current preset) and asks for it. */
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
        current preset, or the slot its own patch number names); nothing without one. */
    void storePreset();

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

private:
    int target() const noexcept { return current == 1 ? 2 : 1; }
    /** A header's counts; false (nothing changed) when the header cannot be used. */
    bool takeHeaderCounts (const InboundFrame& frame);
    void handleStoredHeader (const InboundFrame& frame);
    void handleCurrentHeader (const InboundFrame& frame);
    void handleData (const InboundFrame& frame);
    void handleTail (const InboundFrame& frame);
    bool isForThisPlace (const InboundFrame& frame) const;
    bool holdsWholeRecord() const noexcept;
    void giveUp();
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

    JUCE_DECLARE_NON_COPYABLE (RequstPresetPerPackage)
};
