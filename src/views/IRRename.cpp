/*
 * Adds a listener list to the slot rename dialog and hands each name from reportName to the
 * listeners, together with the code the dialog was opened with.
 */
#include "views/IRRename.h"

#include "views/NameFieldRules.h"

IRRename::IRRename (const juce::String& name, int entryCode)
    : SlotRenameDialog (name, entryCode)
{
}

IRRename::~IRRename() = default;

void IRRename::addListener (RenameAndSaveIRListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void IRRename::reportName (const juce::String& name)
{
    const int code = getCode();
    NameFieldRules::tellLastAddedFirst (*this, listeners,
                                        [&] (auto& listener) { listener.renameIR (name, code); });
}
