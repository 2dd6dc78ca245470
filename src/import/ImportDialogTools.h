#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/** What the import dialogs share: the remembered folder, the slot menu and their boxes. */
class ImportDialogTools
{
public:
    /** The folder the file box starts in: the stored value of `key`, or the documents folder when
        that is empty or names nothing that exists; stored back at once. */
    static juce::String startFolder (const char* key);
    /** Stores `path` under `key` and saves the settings at once. */
    static void remember (const char* key, const juce::String& path);

    /** The slot menu ("1" to slotCount) under the button, drawn in the dialog in `look`; a chosen
        item becomes the button's text, a dismissed menu leaves it. */
    static void showSlotMenu (juce::Component& dialog, juce::TextButton& slotButton, int slotCount,
                              juce::LookAndFeel& look);
    /** Closes a slot menu still open in the dialog: every child but the dialog's own. The menu is
        drawn in the dialog's look and must not outlive it. */
    static void closeSlotMenu (juce::Component& dialog,
                               std::initializer_list<const juce::Component*> ownChildren);

    /** A box with the text and "OK", not attached to the dialog: a success deletes the dialog while
        the box still shows. */
    static void tell (const juce::String& text);
};
