/*
 * Frames a CTLRLTarget page in a window that owns it and deletes itself on close.
 */
#include "app/SNWindow.h"

#include "app/ToolWindowFrame.h"

SNWindow::SNWindow (const juce::String& title, std::unique_ptr<CTLRLTarget> content)
    : DocumentWindow (title, juce::Colour (ToolWindowFrame::backgroundColour), DocumentWindow::closeButton,
                      true)
{
    setContentOwned (content.release(), false);
}

SNWindow::~SNWindow() = default;

CTLRLTarget& SNWindow::getTarget() const
{
    // The cast relies on the constructor's content never being replaced by another type.
    return *static_cast<CTLRLTarget*> (getContentComponent());
}

void SNWindow::closeButtonPressed()
{
    delete this;
}
