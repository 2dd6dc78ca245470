#pragma once

#include <juce_core/juce_core.h>

/** Told by the preset name dialog which name the user accepted and the user-bank slot to save the
    current preset into. */
class RenameAndSaveListener
{
public:
    virtual ~RenameAndSaveListener() = default;

    /** Never called. */
    virtual void spareRenameSlot() {}

    /** `slot` is the target slot 0 to 98 as decimal text. */
    virtual void renameAndSave (const juce::String& name, const juce::String& slot) = 0;
};
