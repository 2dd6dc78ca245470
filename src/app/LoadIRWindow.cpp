/*
 * Hosts an owned content component in a heap-allocated window that deletes itself on close and
 * remembers the view it belongs to.
 */
#include "app/LoadIRWindow.h"

#include "app/MainView.h"
#include "app/ToolWindowFrame.h"

LoadIRWindow::LoadIRWindow (const juce::String& title, std::unique_ptr<juce::Component> content,
                            MainView& ownerView)
    : DocumentWindow (title, juce::Colour (ToolWindowFrame::backgroundColour), DocumentWindow::closeButton,
                      true)
    , owner (&ownerView)
{
    // release hands the content over: from here the window deletes it.
    setContentOwned (content.release(), false);
}

LoadIRWindow::~LoadIRWindow() = default;

MainView* LoadIRWindow::getOwner() const noexcept
{
    return owner.getComponent();
}

void LoadIRWindow::closeButtonPressed()
{
    delete this;
}
