#pragma once

#include "emulated/EmulatedEditorWorld.h"
#include "emulated/EmulatedScenario.h"

#include <juce_events/juce_events.h>

#include <functional>

/**
    Plays a scenario's steps on the emulated device at their times after start(), on the message
    thread, each logged on standard output as it happens. The quit step calls the given function.
*/
class ScenarioPlayer : private juce::Timer
{
public:
    ScenarioPlayer (EmulatedEditorWorld& world, std::vector<ScenarioStep> steps, std::function<void()> quit);
    ~ScenarioPlayer() override;

    void start();
    /** No further step is played. */
    void stopPlaying() { stopTimer(); }
    /** The steps played so far. */
    size_t getPlayed() const noexcept { return next; }

    static constexpr int checkPeriodMs = 10;

private:
    void timerCallback() override;
    void play (const ScenarioStep& step);
    void reportParameters (int moduleIndex, juce::uint32 effectCode);

    EmulatedEditorWorld& world;
    std::vector<ScenarioStep> steps;
    std::function<void()> onQuit;
    size_t next = 0;
    double startedAt = 0;

    JUCE_DECLARE_NON_COPYABLE (ScenarioPlayer)
};
