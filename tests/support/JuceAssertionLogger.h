#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

class ExpectedJuceAssertions;

/** The test binaries' logger: a JUCE assertion fails the test that is running, whichever thread it
    fires on (the MIDI input thread included), unless an ExpectedJuceAssertions guard lets it through.
    Other messages go to the debug output as without a logger. */
class JuceAssertionLogger : public juce::Logger
{
public:
    /** Makes the logger JUCE's current one. It is never deleted, so that assertions fired while
        statics are destroyed still find it. */
    static JuceAssertionLogger& install();

    /** The installed logger, or nullptr. */
    static JuceAssertionLogger* getInstalled() noexcept;

    /** Whether the message is the line JUCE writes for a failed assertion. */
    static bool isAssertionLine (const juce::String& message);

    /** Called by main once the tests and JUCE's shutdown are over: from then on no test can report an
        assertion, so one ends the process with a failure. Returns whether an assertion fired outside any
        test before that. */
    bool testsFinished();

    void logMessage (const juce::String& message) override;

private:
    friend class ExpectedJuceAssertions;

    JuceAssertionLogger() = default;

    void addExpectation (ExpectedJuceAssertions& expectation);
    void removeExpectation (ExpectedJuceAssertions& expectation);
    bool isExpected (const juce::String& assertionLine);

    std::mutex expectationsLock;
    std::vector<ExpectedJuceAssertions*> expectations;
    std::atomic<bool> finished { false };
    std::atomic<bool> firedOutsideTests { false };

    JUCE_DECLARE_NON_COPYABLE (JuceAssertionLogger)
};
