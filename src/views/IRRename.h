#pragma once

#include "views/RenameAndSaveIRListener.h"
#include "views/SlotRenameDialog.h"

/** The content of the user IR rename dialog: the entry's name and the save button. Checks the name and
    reports it with the entry's code; sends nothing itself and does not close itself. */
class IRRename : public SlotRenameDialog
{
public:
    IRRename (const juce::String& name, int code);
    ~IRRename() override;

    /** Null and a listener already added are ignored. */
    void addListener (RenameAndSaveIRListener* listener);

private:
    void reportName (const juce::String& name) override;

    juce::Array<RenameAndSaveIRListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IRRename)
};
