/*
 * Looks up the cell for the current state and the fired event, enters its next state and runs its
 * action. Both public dispatch calls go through dispatchWhen, and dispatchIn adds a condition on
 * the current state.
 */
#include "device/link/LinkMachine.h"

void machine::addTransition (int fromState, int event, int next, Action action)
{
    if (! juce::isPositiveAndBelow (fromState, rows) || ! juce::isPositiveAndBelow (event, columns))
    {
        jassertfalse;
        return;
    }
    // Cells lie row by row: Idle (3) with Send (5) is 3 * 8 + 5 = 29.
    auto& cell = table[(size_t) (fromState * columns + event)];
    cell.next = next;
    cell.action = std::move (action);
}

void machine::dispatch (int event, MIDIUSBFsm* link, const juce::MidiMessage* message)
{
    dispatchWhen (nullptr, event, link, message);
}

void machine::dispatchIn (int requiredState, int event, MIDIUSBFsm* link, const juce::MidiMessage* message)
{
    dispatchWhen ([requiredState] (int current) { return current == requiredState; }, event, link, message);
}

void machine::dispatchWhen (std::function<bool (int)> stateAllows, int event, MIDIUSBFsm* link,
                            const juce::MidiMessage* message)
{
    const Action* action = nullptr;
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        if (! juce::isPositiveAndBelow (event, columns))
            return;
        if (stateAllows != nullptr && ! stateAllows (state.load()))
            return;
        const auto& cell = table[(size_t) (state.load() * columns + event)];
        if (! cell.action)
            return;
        // Stored before the action runs, so an event the action fires is looked up in the new
        // state's row.
        state.store (cell.next);
        action = &cell.action;
    }
    // The table is filled at construction only, so the cell outlives the lock.
    (*action) (link, message);
}
