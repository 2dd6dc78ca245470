#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <vector>

/** How the emulated device misbehaves on one message it sends. */
enum class DeviceFault
{
    none,
    silent,      // the message is lost: never sent (the device goes on as if it had been)
    late,        // held back until the test releases it (DeviceBehaviour::releaseHeld)
    refuse,      // a negative answer where the protocol has one (ok 0, save not done); silent elsewhere
    corruptData, // one covered data nibble changed: the CRC no longer matches
    corruptCrc,  // one CRC nibble changed (on transfer data: only the packet that carries the CRC)
    truncate,    // the payload cut to half its length
    misaddress,  // transfer messages: the bank byte of another bank
    misnumber,   // transfer messages: packet number or count one higher
    duplicate,   // sent twice
    // Sent, and a copy held back until the test releases it (an interface repeating a message late).
    repeatedLate,
    // Download messages: followed by a header of the other download kind for the device's current preset.
    strayHeader,
    // Download tails: preceded by a data packet numbered with the packet count, one past the last.
    packetPastCount,
    // Download tails: followed by a data packet numbered with the packet count.
    packetAfterTail,
    // User IR and clone packet acknowledgements: the index of the packet before (packet 0: packet 1).
    otherIndex,
    // The device is pulled out instead of sending the message.
    unplug,
};

/** The misbehaviour planned for the device's messages, keyed by the command code of the message
    the device sends (e.g. CMD_CURRENT_STATE for its current-state reply, the transfer code
    0x13 t 00 k for a stage), N times or always, optionally after letting some pass.

    A rule is used up one message at a time; rules for the same code apply in the order added.
*/
class FaultPlan
{
public:
    static constexpr int always = -1;

    /** `times` messages of this code get the fault (always: every one), after `after` have passed. */
    void add (juce::uint32 command, DeviceFault fault, int times = 1, int after = 0);
    void clear (juce::uint32 command);
    void clearAll();

    /** The fault for the next message of this code, using up one count of its rule. A rule whose
        fault the message cannot carry (`canCarry` false) is neither used nor counted. */
    DeviceFault take (juce::uint32 command, const std::function<bool (DeviceFault)>& canCarry = {});

    /** How many messages of this code got a fault so far. */
    int applied (juce::uint32 command) const;
    /** True while a rule for this code has uses left. */
    bool isPending (juce::uint32 command) const;

private:
    struct Rule
    {
        juce::uint32 command;
        DeviceFault fault;
        int times;
        int passesLeft;
    };

    mutable std::mutex lock;
    std::vector<Rule> rules;
    std::vector<std::pair<juce::uint32, int>> appliedCounts;
};
