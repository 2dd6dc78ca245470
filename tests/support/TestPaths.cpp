#include "support/TestPaths.h"

namespace TestPaths
{
juce::File makeScratchFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("strovane-" + name, {}, false);
    folder.createDirectory();
    return folder;
}

juce::File testOutputFolder()
{
#ifdef STROVANE_BUILD_DIR
    auto folder = juce::File (STROVANE_BUILD_DIR).getChildFile ("test-output");
#else
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("strovane-test-output");
#endif
    folder.createDirectory();
    return folder;
}
} // namespace TestPaths
