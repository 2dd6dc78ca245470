#pragma once

#include <juce_core/juce_core.h>

/** The two links of the firmware notes window. */
enum class NotesLink
{
    firmwareDownload, // the maker's firmware download page
    firmwareGuide     // the maker's firmware update guide
};

/** The address or install-folder document a link names, from the web-address settings. */
juce::String notesLinkTarget (NotesLink link);

/** Opens the link's page or document through the program's opener; when the opener refuses or
    cannot start it, a short warning says nothing opened. True when it opened. */
bool openNotesLink (NotesLink link);
