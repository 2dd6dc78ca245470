/*
 * Checks that an assertion becomes a test failure and that a guard lets through only those of its
 * own file. The assertions are real ones that travel through JUCE's current logger, so the logger
 * has to be installed before these tests run; none of them does it.
 */
#include "support/JuceAssertionLogger.h"
#include "support/ExpectedJuceAssertions.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <thread>

namespace
{
void failAnAssertion()
{
    jassertfalse;
}

void failAnAssertionOnAnotherThread()
{
    // Joined before returning, so the assertion has been logged when the caller checks for it.
    std::thread ([] { jassertfalse; }).join();
}

// A three-byte note-on cut to its status byte: JUCE asserts on the missing bytes.
void makeAShortMidiMessage()
{
    const juce::uint8 noteOnStatusOnly[] = { 0x90 };
    juce::MidiMessage message (noteOnStatusOnly, 1);
    juce::ignoreUnused (message);
}
} // namespace

TEST (JuceAssertionLoggerTest, AnAssertionFailsTheTestThatIsRunning)
{
    EXPECT_NONFATAL_FAILURE (failAnAssertion(), "JUCE Assertion failure in JuceAssertionLoggerTest.cpp:");
}

TEST (JuceAssertionLoggerTest, AnAssertionOnAnotherThreadFailsTheTestToo)
{
    // The plain macro catches failures of the calling thread only, so this variant is needed for
    // the worker's.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (failAnAssertionOnAnotherThread(),
                                            "JUCE Assertion failure in JuceAssertionLoggerTest.cpp:");
}

TEST (JuceAssertionLoggerTest, OnlyTheAssertionLineCounts)
{
    EXPECT_TRUE (JuceAssertionLogger::isAssertionLine ("JUCE Assertion failure in juce_MidiMessage.cpp:107"));
    EXPECT_FALSE (JuceAssertionLogger::isAssertionLine ("recived: f0 00 f7"));
    EXPECT_FALSE (JuceAssertionLogger::isAssertionLine (" JUCE Assertion failure in a.cpp:1"));
}

TEST (ExpectedJuceAssertionsTest, LetsTheAssertionsOfItsFileThroughFromAnyThread)
{
    ExpectedJuceAssertions expected ("JuceAssertionLoggerTest.cpp");
    failAnAssertion();
    failAnAssertionOnAnotherThread();
    EXPECT_EQ (expected.count(), 2);
}

TEST (ExpectedJuceAssertionsTest, LetsJucesOwnAssertionThrough)
{
    ExpectedJuceAssertions expected ("juce_MidiMessage.cpp");
    makeAShortMidiMessage();
    // A lower bound, because JUCE decides how many assertions one short message sets off.
    EXPECT_GE (expected.count(), 1);
}

TEST (ExpectedJuceAssertionsTest, AnAssertionOfAnotherFileStillFails)
{
    // The macro demands exactly one failure: the guard takes the short message's assertion, which
    // leaves the one from failAnAssertion.
    EXPECT_NONFATAL_FAILURE (
        {
            ExpectedJuceAssertions expected ("juce_MidiMessage.cpp");
            makeAShortMidiMessage();
            failAnAssertion();
        },
        "JUCE Assertion failure in JuceAssertionLoggerTest.cpp:");
}

TEST (ExpectedJuceAssertionsTest, FailsTheTestWhenNoAssertionFired)
{
    // The braces end the guard's life inside the checked statement, so a failure reported by its
    // destructor is still caught.
    EXPECT_NONFATAL_FAILURE ({ ExpectedJuceAssertions expected ("juce_MidiMessage.cpp"); },
                             "no JUCE assertion in juce_MidiMessage.cpp");
}

TEST (ExpectedJuceAssertionsTest, GuardsNest)
{
    ExpectedJuceAssertions outer ("juce_MidiMessage.cpp");
    {
        // The outer guard is asked first and declines this file, so the search has to go on to the
        // inner one.
        ExpectedJuceAssertions inner ("JuceAssertionLoggerTest.cpp");
        failAnAssertion();
    }
    makeAShortMidiMessage();
    EXPECT_GE (outer.count(), 1);
}
