#pragma once

#include <juce_core/juce_core.h>

/** Told by the clone rename dialog the new name of the list entry with that code. */
class RenameAndSaveSCListener
{
public:
    virtual ~RenameAndSaveSCListener() = default;
    virtual void renameSC (const juce::String& name, int code) = 0;
};
