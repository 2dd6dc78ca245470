/*
 * Gives tool dialogs a common background and makes Escape act as the close button.
 */
#include "app/ToolDialogWindow.h"

#include "app/ToolWindowFrame.h"

ToolDialogWindow::ToolDialogWindow (const juce::String& title)
    : DialogWindow (title, juce::Colour (ToolWindowFrame::backgroundColour), true, true)
{
}

ToolDialogWindow::~ToolDialogWindow() = default;

bool ToolDialogWindow::escapeKeyPressed()
{
    // An override may delete this window, so no member may be used after the call.
    closeButtonPressed();
    return true;
}
