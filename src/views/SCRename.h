#pragma once

#include "views/RenameAndSaveSCListener.h"
#include "views/SlotRenameDialog.h"

/** The content of the clone rename dialog: the entry's name and the save button. Checks the name and
    reports it with the entry's code; sends nothing itself and does not close itself. */
class SCRename : public SlotRenameDialog
{
public:
    SCRename (const juce::String& name, int code);
    ~SCRename() override;

    /** Null and a listener already added are ignored. */
    void addListener (RenameAndSaveSCListener* listener);

private:
    void reportName (const juce::String& name) override;

    juce::Array<RenameAndSaveSCListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SCRename)
};
