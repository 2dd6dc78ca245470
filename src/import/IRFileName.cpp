/*
 * Reduces a path to its last component and tests that name's ending, so a dot in a folder name
 * does not count.
 */
#include "import/IRFileName.h"

juce::String IRFileName::fileNameOf (const juce::String& path)
{
    // No separator gives -1 + 1 = 0, so the whole text is returned.
    return path.substring (path.lastIndexOfChar (juce::File::getSeparatorChar()) + 1);
}

bool IRFileName::hasWavExtension (const juce::String& path)
{
    const auto name = fileNameOf (path);
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 && name.substring (dot) == ".wav";
}
