/*
 * Adds to the shared rename dialog its own list of listeners and the step that tells them an
 * accepted name.
 */
#include "views/SCRename.h"

#include "views/NameFieldRules.h"

SCRename::SCRename (const juce::String& name, int entryCode)
    : SlotRenameDialog (name, entryCode)
{
}

SCRename::~SCRename() = default;

void SCRename::addListener (RenameAndSaveSCListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void SCRename::reportName (const juce::String& name)
{
    // Copied before the calls, because a listener may delete the dialog.
    const int code = getCode();
    NameFieldRules::tellLastAddedFirst (*this, listeners,
                                        [&] (auto& listener) { listener.renameSC (name, code); });
}
