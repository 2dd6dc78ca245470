/*
 * Hosts an SCRename as owned content, so the two are deleted together.
 */
#include "app/SCRenameWindow.h"

SCRenameWindow::SCRenameWindow (const juce::String& title, std::unique_ptr<SCRename> content)
    : ToolDialogWindow (title)
{
    setContentOwned (content.release(), false);
}

SCRenameWindow::~SCRenameWindow() = default;

SCRename& SCRenameWindow::getRename() const
{
    return *static_cast<SCRename*> (getContentComponent());
}

void SCRenameWindow::closeButtonPressed()
{
    // Needs a window created with new; callers must not touch it afterwards.
    delete this;
}
