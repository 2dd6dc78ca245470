#include "support/TestPaths.h"

namespace TestPaths
{
juce::File makeScratchFolder (const juce::String& name)
{
    // A unique name: test processes run side by side and must never share (or delete) one folder.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("strovane-" + name + "-" + juce::Uuid().toString());
    folder.createDirectory();
    return folder;
}

juce::File testOutputFolder()
{
#ifdef STROVANE_BUILD_DIR
    auto folder = juce::File (STROVANE_BUILD_DIR).getChildFile ("test-output");
#else
    auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("strovane-test-output");
#endif
    folder.createDirectory();
    return folder;
}

int openDescriptorsOn (const juce::File& file)
{
    int count = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*", juce::File::findFiles))
        if (entry.getFile().getLinkedTarget() == file)
            ++count;
    return count;
}
} // namespace TestPaths
