#pragma once

#include <juce_core/juce_core.h>

/** The name rules of an impulse-response file, on the platform's file name (the text after the
    path's last separator). */
class IRFileName
{
public:
    /** The file name with its extension. */
    static juce::String fileNameOf (const juce::String& path);

    /** True when the file name's text from its last "." is exactly ".wav" (letter case counts). */
    static bool hasWavExtension (const juce::String& path);
};
