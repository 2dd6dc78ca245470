/*
 * An object registers with the installed logger when built, counts each line accepted by takes,
 * and unregisters before its destructor judges the count.
 */
#include "support/ExpectedJuceAssertions.h"

#include "support/JuceAssertionLogger.h"

#include <gtest/gtest.h>

ExpectedJuceAssertions::ExpectedJuceAssertions (const juce::String& sourceFileName)
    : linePrefix ("JUCE Assertion failure in " + sourceFileName + ":")
    , fileName (sourceFileName)
{
    if (auto* logger = JuceAssertionLogger::getInstalled())
        logger->addExpectation (*this);
    else
        ADD_FAILURE() << "no JUCE assertion logger is installed";
}

ExpectedJuceAssertions::~ExpectedJuceAssertions()
{
    if (auto* logger = JuceAssertionLogger::getInstalled())
        logger->removeExpectation (*this);

    EXPECT_GE (taken.load(), 1) << "no JUCE assertion in " << fileName;
}

bool ExpectedJuceAssertions::takes (const juce::String& assertionLine)
{
    // The prefix ends in a colon, so a longer file name that merely begins with this one does not
    // match.
    if (! assertionLine.startsWith (linePrefix))
        return false;

    ++taken;
    return true;
}
