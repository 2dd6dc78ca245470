#pragma once

#include <juce_core/juce_core.h>

/** A new, empty folder under the temporary folder, named from the prefix, the time and a random
    number, made this process's HOME: the settings store never touches the developer's own files. */
juce::File makePrivateHome (const juce::String& prefix);
