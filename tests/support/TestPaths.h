#pragma once

#include <juce_core/juce_core.h>

/** Folders the tests read from and write to. */
namespace TestPaths
{
/** A fresh, empty folder under the system's temporary folder, removed by its owner. */
juce::File makeScratchFolder (const juce::String& name);

/** The build folder, where rendered pictures and other test output are kept for inspection. */
juce::File testOutputFolder();

/** The descriptors this process has open on the file. */
int openDescriptorsOn (const juce::File& file);
} // namespace TestPaths
