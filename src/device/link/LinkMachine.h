#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>

class MIDIUSBFsm;

/** The link's state. */
enum class LinkState
{
    Searching = 0, // no ports
    Opened = 1,    // ports open, nothing received yet
    Active = 2,    // an action is running
    Idle = 3,      // ports open, the device has answered
    BackOff = 4    // ports closed, waiting before a new search
};

/** The events that drive the link. */
enum class LinkEvent
{
    PortsFound = 0,
    PortsLost = 1,
    CloseRequest = 2,
    MessageIn = 4,
    Send = 5,
    ActionDone = 6,
    Tick = 7
};

/** A table-driven state machine: 5 states by 8 events, each cell a next state and an action.

    The spin lock guards only the lookup of the cell and the state change; the action runs
    afterwards, unlocked, on the firing thread, and may fire further events.
*/
class machine
{
public:
    /** Runs with the owning link and the event's message (null when the event carries none). */
    using Action = std::function<void (MIDIUSBFsm* link, const juce::MidiMessage* message)>;

    static constexpr int rows = 5;
    static constexpr int columns = 8;

    machine() = default;
    virtual ~machine() = default;

    /** Replaces the cell of (state, event); an empty action means no transition. */
    void addTransition (int state, int event, int next, Action action);

    /** When the cell of (current state, event) has an action: enters its next state, then runs it. */
    void dispatch (int event, MIDIUSBFsm* link, const juce::MidiMessage* message);

    /** The same, but only while the machine is in the given state (checked under the lock). */
    void dispatchIn (int requiredState, int event, MIDIUSBFsm* link, const juce::MidiMessage* message);

    LinkState getState() const noexcept { return (LinkState) state.load(); }

private:
    void dispatchWhen (std::function<bool (int)> stateAllows, int event, MIDIUSBFsm* link,
                       const juce::MidiMessage* message);

    struct Cell
    {
        int next = 0;
        Action action;
    };

    std::array<Cell, (size_t) (rows* columns)> table {};
    std::atomic<int> state { (int) LinkState::Searching };
    juce::SpinLock lock;

    JUCE_DECLARE_NON_COPYABLE (machine)
};
