/*
 * Runs the tests inside a fixed order of set-up and clean-up. DISPLAY is settled and the private
 * home made before JUCE starts, and the home is deleted only after JUCE has shut down. Listing the
 * tests returns before the home exists. The assertion logger can turn a passing result into exit
 * code 1.
 */
#include "foundation/DebugLog.h"
#include "support/DesktopEvents.h"
#include "support/JuceAssertionLogger.h"
#include "support/PrivateHome.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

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
    // Every test runs against a private HOME.
    auto home = makePrivateHome ("strovane-test-home-");
    useCacheBaseFolder (home);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
#if ! STROVANE_TESTS_WITHOUT_DISPLAY
        DesktopEvents::ignoreErrorReportsAsTheEditorDoes();
#endif
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    home.deleteRecursively();
    if (assertions.testsFinished())
        result = 1;
    return result;
}
