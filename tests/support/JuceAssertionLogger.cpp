/*
 * Sorts the lines JUCE sends to its logger. Ordinary text goes to the debug output and an
 * assertion taken by a registered guard is dropped. Other assertions fail the running test or,
 * after testsFinished, end the process. Logging can come from several threads, so a mutex covers
 * the guard list and the two flags are atomic.
 */
#include "support/JuceAssertionLogger.h"

#include "support/ExpectedJuceAssertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
std::atomic<JuceAssertionLogger*> installedLogger { nullptr };
} // namespace

JuceAssertionLogger& JuceAssertionLogger::install()
{
    if (auto* logger = installedLogger.load())
        return *logger;

    // Held by a static pointer for the life of the process, so not a leak to the sanitizer.
    auto* logger = new JuceAssertionLogger();
    installedLogger = logger;
    juce::Logger::setCurrentLogger (logger);
    return *logger;
}

JuceAssertionLogger* JuceAssertionLogger::getInstalled() noexcept
{
    return installedLogger.load();
}

bool JuceAssertionLogger::isAssertionLine (const juce::String& message)
{
    return message.startsWith ("JUCE Assertion failure in ");
}

bool JuceAssertionLogger::testsFinished()
{
    finished = true;
    // The flag is raised before this read, so an assertion that starts later ends the process
    // instead of going unreported.
    return firedOutsideTests;
}

void JuceAssertionLogger::logMessage (const juce::String& message)
{
    if (! isAssertionLine (message))
    {
        juce::Logger::outputDebugString (message);
        return;
    }

    if (isExpected (message))
        return;

    if (finished)
    {
        // Past the end of main nothing can fail a test or change the exit status any more.
        juce::Logger::outputDebugString (message + " (after the tests)");
        std::_Exit (EXIT_FAILURE);
    }

    // With no current test, this flag carries the failure to main through testsFinished.
    if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr)
        firedOutsideTests = true;

    ADD_FAILURE() << message;
}

void JuceAssertionLogger::addExpectation (ExpectedJuceAssertions& expectation)
{
    const std::lock_guard<std::mutex> hold (expectationsLock);
    expectations.push_back (&expectation);
}

void JuceAssertionLogger::removeExpectation (ExpectedJuceAssertions& expectation)
{
    const std::lock_guard<std::mutex> hold (expectationsLock);
    expectations.erase (std::remove (expectations.begin(), expectations.end(), &expectation),
                        expectations.end());
}

bool JuceAssertionLogger::isExpected (const juce::String& assertionLine)
{
    // Held while takes runs, so removeExpectation cannot return in the middle of a call. The mutex
    // is not recursive: takes must not assert itself.
    const std::lock_guard<std::mutex> hold (expectationsLock);
    for (auto* expectation : expectations)
        if (expectation->takes (assertionLine))
            return true;
    return false;
}
