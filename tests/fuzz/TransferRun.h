#pragma once

#include "fuzz/FuzzInput.h"
#include "fuzz/TransferTraffic.h"
#include "fuzz/TransferWorld.h"

/**
    One input's run of one transfer against the emulated device: started from the input's first
    bytes, driven step by step by the rest, then ended. The run checks its transfer's invariants after
    every delivery and every run of the message loop; what it sends is checked by its
    TransferTraffic.

    Messages the dispatcher would decode into the model itself (edits, selections) are never put in
    from outside, so that every change to the presets is a transfer's.
*/
class TransferRun
{
public:
    TransferRun (TransferWorld& world, FuzzInput& input, TransferTraffic::Classifier classify);
    virtual ~TransferRun();

    virtual void start() = 0;
    /** One step, read from the input. */
    virtual void step() = 0;
    /** Ends the transfer (when it has not ended), lets what is still held arrive, checks the end. */
    void finish();

    /** With STROVANE_FUZZ_TRACE set, a run prints what it does, sends and hears to stderr: for looking
        at one input. */
    static void trace (const char* what, const juce::MidiMessage* message = nullptr, int number = -1);

protected:
    /** The transfer's invariants. */
    virtual void checkAll() = 0;
    /** The owner ends the transfer (or drops it) as a player closing its window would. */
    virtual void abandon() = 0;
    /** Every reply the emulated device still holds back goes to its queue. */
    virtual void releaseAllHeld() = 0;
    /** What must hold once the transfer is over and nothing is held any more. */
    virtual void checkFinished() {}
    /** Told of each message put in from outside, before it arrives. */
    virtual void injecting (const juce::MidiMessage&) {}

    /** The device's queued replies reach the editor (on the message thread, before the loop runs). */
    void deliver();
    /** Runs the message loop. */
    virtual void runLoop();
    void deliverAndRunLoop();
    /** The steps every run numbers alike: 3 delivers without running the loop (what arrives next
        comes before it runs), 4 delivers and runs the loop for a number of rounds from the input, 10
        and 11 repeat a message heard lately (11 with one byte changed). False for any other step. */
    bool sharedStep (int op);

    /** One of the transfer's timers fired: it may send one request more in this round. */
    void timerFired() { traffic.allowAnother(); }
    /** Arrives as if the device had sent it, outside the device's answers. */
    void inject (const juce::MidiMessage& message);
    /** A message heard lately, again: whole, or with one byte changed (positions from the input). */
    void repeatHeard (bool changeOneByte);
    /** Bytes from the input, as one message. */
    void injectRaw();
    /** One of the emulated device's faults, chosen by a byte of the input. */
    static DeviceFault faultFrom (int byte);

    TransferWorld& world;
    FuzzInput& in;
    TransferTraffic traffic;
};
