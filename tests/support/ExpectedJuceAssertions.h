#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** For the life of the object, the JUCE assertions of one source file (say "juce_MidiMessage.cpp")
    are let through instead of failing the test, from any thread: for the tests that feed bad input on
    purpose. The test fails unless at least one of them fired. Assertions of other files still fail it. */
class ExpectedJuceAssertions
{
public:
    explicit ExpectedJuceAssertions (const juce::String& sourceFileName);
    ~ExpectedJuceAssertions();

    /** How many assertions it has let through so far. */
    int count() const noexcept { return taken; }

private:
    friend class JuceAssertionLogger;

    /** Counts the assertion and returns true when it fired in this object's file. */
    bool takes (const juce::String& assertionLine);

    const juce::String linePrefix;
    const juce::String fileName;
    std::atomic<int> taken { 0 };

    JUCE_DECLARE_NON_COPYABLE (ExpectedJuceAssertions)
};
