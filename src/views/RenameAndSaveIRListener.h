#pragma once

#include <juce_core/juce_core.h>

/** Told by the user IR rename dialog the new name of the list entry with that code. */
class RenameAndSaveIRListener
{
public:
    virtual ~RenameAndSaveIRListener() = default;
    virtual void renameIR (const juce::String& name, int code) = 0;
};
