/*
 * Resolves a firmware notes link to its configured target and passes it to the program's opener,
 * showing a warning notice if that fails.
 */
#include "app/NotesLinks.h"

#include "controls/ModalSeam.h"
#include "foundation/Opener.h"
#include "foundation/WebAddresses.h"

juce::String notesLinkTarget (NotesLink link)
{
    const auto addresses = WebAddresses::fromSettings();
    // Every value other than firmwareDownload resolves to the guide, so a link added to the enum
    // needs its own case here.
    return link == NotesLink::firmwareDownload ? addresses.firmwareDownloadPage()
                                               : addresses.firmwareGuideDocument();
}

bool openNotesLink (NotesLink link)
{
    if (Opener::current().open (notesLinkTarget (link)).wasOpened())
        return true;

    // The opener has logged why; the player only learns that nothing opened.
    ModalSeam::Notice notice;
    notice.icon = juce::MessageBoxIconType::WarningIcon;
    notice.message = juce::translate ("The page could not be opened.");
    notice.button = juce::translate ("OK");
    ModalSeam::current().tell (notice);
    return false;
}
