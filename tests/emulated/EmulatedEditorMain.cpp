// strovane_emulated: the editor's main window against the emulated device, to be seen and driven
// by hand on a (virtual) display. Never installed; see --help.

#include "emulated/EmulatedEditorApplication.h"
#include "emulated/EmulatedScenario.h"
#include "support/PrivateHome.h"
#include "support/TestDisplay.h"

#include <cstdio>

namespace
{
juce::JUCEApplicationBase* createApplication()
{
    return new EmulatedEditorApplication();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    const auto scenario = EmulatedScenario::parse (arguments);
    if (scenario.helpAsked)
    {
        std::fputs (EmulatedScenario::usage().toRawUTF8(), stdout);
        return 0;
    }
    if (scenario.problem.isNotEmpty())
    {
        std::fprintf (stderr, "strovane_emulated: %s (see --help)\n", scenario.problem.toRawUTF8());
        return 2;
    }

    TestDisplay::keepOffUnchosenDisplays();
    // Its own settings, cache and log, never the user's editor's.
    auto home = makePrivateHome ("strovane-emulated-home-");
    juce::JUCEApplicationBase::createInstance = &createApplication;
    const int result = juce::JUCEApplicationBase::main (argc, (const char**) argv);
    home.deleteRecursively();
    return result;
}
