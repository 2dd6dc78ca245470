#include "support/JuceAssertionLogger.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
// Every test runs against a private HOME so that the settings store never touches the
// developer's own files.
juce::File makePrivateHome()
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("strovane-test-home-" + juce::String (juce::Time::currentTimeMillis()) +
                                   "-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return home;
}
} // namespace

int main (int argc, char** argv)
{
#if STROVANE_TESTS_WITHOUT_DISPLAY
    TestDisplay::keepOffEveryDisplay();
#else
    TestDisplay::keepOffUnchosenDisplays();
#endif
    ::testing::InitGoogleTest (&argc, argv);
    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();
    auto& assertions = JuceAssertionLogger::install();
    auto home = makePrivateHome();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    home.deleteRecursively();
    if (assertions.testsFinished())
        result = 1;
    return result;
}
