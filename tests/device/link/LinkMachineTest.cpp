/*
 * Checks the transition table: each entry names a state, an event, a next state and an action, and
 * dispatch follows an entry only when its action is set. Events without one leave the state alone.
 */
#include "device/link/LinkMachine.h"

#include <gtest/gtest.h>

TEST (LinkMachineTest, OnlyCellsWithAnActionAreTransitions)
{
    machine m;
    int runs = 0;
    m.addTransition (0, 7, 1, [&] (MIDIUSBFsm*, const juce::MidiMessage*) { ++runs; });
    m.addTransition (1, 6, 3, {}); // an empty action: no transition

    // None of these has an action in state 0; 6 is set up only for state 1.
    for (int event : { -1, 3, 8, 100, 6 })
        m.dispatch (event, nullptr, nullptr);
    EXPECT_EQ (m.getState(), LinkState::Searching);

    m.dispatch (7, nullptr, nullptr);
    EXPECT_EQ (m.getState(), LinkState::Opened);
    EXPECT_EQ (runs, 1);

    m.dispatch (6, nullptr, nullptr);
    EXPECT_EQ (m.getState(), LinkState::Opened);
}

TEST (LinkMachineTest, TheActionRunsAfterTheStateChangeAndMayFireAgain)
{
    machine m;
    std::vector<LinkState> seen;
    m.addTransition (0, 0, 1,
                     [&] (MIDIUSBFsm*, const juce::MidiMessage* message)
                     {
                         seen.push_back (m.getState());
                         EXPECT_NE (message, nullptr);
                         // This finds the state 1 entry because the state has already changed, so
                         // one outer dispatch goes from Searching through Opened to Idle.
                         m.dispatch (6, nullptr, nullptr);
                     });
    m.addTransition (1, 6, 3, [&] (MIDIUSBFsm*, const juce::MidiMessage*) { seen.push_back (m.getState()); });

    const juce::MidiMessage message (0xC1, 3);
    m.dispatch (0, nullptr, &message);
    EXPECT_EQ (seen, (std::vector<LinkState> { LinkState::Opened, LinkState::Idle }));
    EXPECT_EQ (m.getState(), LinkState::Idle);
}
