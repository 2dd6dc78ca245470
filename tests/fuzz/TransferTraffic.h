#pragma once

#include "support/EmulatedDevice.h"

#include <array>
#include <functional>
#include <map>

/**
    What the editor sends for one transfer, checked as it goes out (the device's record of what it
    received is taken, and emptied, at every check):
    - nothing once the transfer has ended;
    - at most one request in flight: a round begins each time the device's queued replies are
      delivered, and in a round the transfer may send one request, and one more for each of its
      timers that fired and for each message the device did not send as an answer (a message put in
      from outside, the device's own resend) since the message loop last ran (what they cause is
      sent by the next run of the loop at the latest). A second request in a round answers a reply
      that was already answered, or a request still in flight;
    - an acknowledgement only of a header or data packet heard from the device, once per time heard.
*/
class TransferTraffic
{
public:
    enum class Role
    {
        other,
        request,
        acknowledgement
    };
    using Classifier = std::function<Role (const juce::MidiMessage&)>;
    using Observer = std::function<void (const juce::MidiMessage&)>;

    TransferTraffic (EmulatedDevice& device, Classifier classify);

    /** The device's queued replies are about to be delivered. */
    void beginRound() noexcept;
    /** One more request may go out, until the message loop has run. */
    void allowAnother() noexcept { ++extra; }
    /** The message loop has run: what made room for more requests has been handled, and the
        requests it let through are no longer counted in the round. */
    void loopRan() noexcept;
    /** A message the link heard from the device. */
    void heard (const juce::MidiMessage& message);
    /** The transfer has ended: from now on it sends nothing. */
    void markEnd() noexcept { ended = true; }
    bool hasEnded() const noexcept { return ended; }
    /** Called with each message of the transfer as it is checked, before the checks. */
    void observe (Observer observer) { onMessage = std::move (observer); }

    /** Takes what the editor sent since the last call and checks it. */
    void check();

    /** The headers the editor acknowledged as good. */
    int getAcceptedHeaders() const noexcept { return acceptedHeaders; }
    int getRequests() const noexcept { return requests; }

private:
    using Place = std::array<int, 5>; // acknowledgement stage, target, bank, slot, packet number

    void checkAcknowledgement (const juce::MidiMessage& message);

    EmulatedDevice& device;
    Classifier classify;
    Observer onMessage;
    std::map<Place, int> unacknowledged;
    int extra = 0;
    int sentInRound = 0;
    int requests = 0;
    int acceptedHeaders = 0;
    bool ended = false;
};
