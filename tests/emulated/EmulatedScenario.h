#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One thing the emulated device does at a time after the program's start. */
struct ScenarioStep
{
    enum class Kind
    {
        plug,
        unplug,
        selectPreset,
        changeEffect,
        changeParameter,
        factoryResetStarted,
        factoryResetFinished,
        quit
    };

    int atMs = 0;
    Kind kind = Kind::plug;
    int first = 0;  // bank, module
    int second = 0; // slot, parameter
    juce::uint32 code = 0;
    float value = 0.0f;

    /** What happens, for the program's log: "the device selects bank 0, slot 3". */
    juce::String describe() const;
};

/**
    The command line of strovane_emulated: what the emulated device does and when, and how the
    program runs. The steps are in the order they happen; steps at the same time keep the order of
    the command line, so that a run is the same every time.
*/
struct EmulatedScenario
{
    std::vector<ScenarioStep> steps;
    bool traces = true;
    bool helpAsked = false;
    /** Empty when the command line was read; otherwise what was wrong with it. */
    juce::String problem;

    static EmulatedScenario parse (const juce::StringArray& arguments);
    static juce::String usage();
    /** The time after which a factory reset reports 100 % when the option gives none. */
    static constexpr int defaultFactoryResetMs = 3000;
};
