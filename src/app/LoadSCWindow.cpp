/*
 * Hosts an owned content component in a heap-allocated window that deletes itself on close and
 * remembers the view it belongs to.
 */
#include "app/LoadSCWindow.h"

#include "app/MainView.h"
#include "app/ToolWindowFrame.h"

LoadSCWindow::LoadSCWindow (const juce::String& title, std::unique_ptr<juce::Component> content,
                            MainView& ownerView)
    : DocumentWindow (title, juce::Colour (ToolWindowFrame::backgroundColour), DocumentWindow::closeButton,
                      true)
    , owner (&ownerView)
{
    setContentOwned (content.release(), false);
}

LoadSCWindow::~LoadSCWindow() = default;

MainView* LoadSCWindow::getOwner() const noexcept
{
    // Null once the owner has been deleted, as the SafePointer then clears.
    return owner.getComponent();
}

void LoadSCWindow::closeButtonPressed()
{
    delete this;
}
