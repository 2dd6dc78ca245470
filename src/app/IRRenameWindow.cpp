/*
 * A tool window that owns its rename page and deletes both on close, so it must be created with
 * new.
 */
#include "app/IRRenameWindow.h"

IRRenameWindow::IRRenameWindow (const juce::String& title, std::unique_ptr<IRRename> content)
    : ToolDialogWindow (title)
{
    setContentOwned (content.release(), false);
}

IRRenameWindow::~IRRenameWindow() = default;

IRRename& IRRenameWindow::getRename() const
{
    // Relies on the constructor having set an IRRename as the content.
    return *static_cast<IRRename*> (getContentComponent());
}

void IRRenameWindow::closeButtonPressed()
{
    delete this;
}
