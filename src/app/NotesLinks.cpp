#include "app/NotesLinks.h"

#include <juce_core/juce_core.h>

void openNotesLink (NotesLink link)
{
    // Everything the program opens goes through its one opener, which checks what may be opened;
    // in a build without it the links open nothing.
    juce::ignoreUnused (link);
}
