#pragma once

/** The two links of the firmware notes window. */
enum class NotesLink
{
    firmwareDownload, // the maker's firmware download page
    firmwareGuide     // the maker's firmware update guide
};

/** Opens the link's page or document outside the program. */
void openNotesLink (NotesLink link);
