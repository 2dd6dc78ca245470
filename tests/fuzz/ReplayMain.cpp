// Without libFuzzer: runs the fuzz target once over every file of the folders given, as a regression
// test of the committed corpus.

#include <juce_core/juce_core.h>

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

int main (int argc, char** argv)
{
    if (LLVMFuzzerInitialize (&argc, &argv) != 0)
        return 1;
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (juce::String (argv[i])), false))
        {
            juce::MemoryBlock contents;
            if (! entry.getFile().loadFileAsData (contents))
                return 1;
            LLVMFuzzerTestOneInput (static_cast<const juce::uint8*> (contents.getData()), contents.getSize());
            ++count;
        }
    }
    std::fprintf (stderr, "replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
