// Without libFuzzer: runs the fuzz target once over every file given and every file of the folders
// given, as a regression test of the committed corpus (or to look at one input).

#include <juce_core/juce_core.h>

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

int main (int argc, char** argv)
{
    if (LLVMFuzzerInitialize (&argc, &argv) != 0)
        return 1;
    int count = 0;
    auto replay = [&count] (const juce::File& file)
    {
        juce::MemoryBlock contents;
        if (! file.loadFileAsData (contents))
            return false;
        LLVMFuzzerTestOneInput (static_cast<const juce::uint8*> (contents.getData()), contents.getSize());
        ++count;
        return true;
    };
    for (int i = 1; i < argc; ++i)
    {
        const auto given = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[i]));
        if (given.existsAsFile())
        {
            if (! replay (given))
                return 1;
            continue;
        }
        for (const auto& entry : juce::RangedDirectoryIterator (given, false))
            if (! replay (entry.getFile()))
                return 1;
    }
    std::fprintf (stderr, "replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
