/*
 * Hosts the notes page as a member, remembers its opener weakly and deletes itself on close, so it
 * must be created with new.
 */
#include "app/DisconnectedInfoWindow.h"

#include "app/DisconnectedView.h"

DisconnectedInfoWindow::DisconnectedInfoWindow (DisconnectedView& openerView)
    : DocumentWindow (TRANS ("Notes"), juce::Colour (0xff282b2f), DocumentWindow::closeButton, true)
    , opener (&openerView)
{
    setContentNonOwned (&view, false);
}

DisconnectedInfoWindow::~DisconnectedInfoWindow()
{
    // The view is a member, so the window drops its pointer to it before the member is destroyed.
    clearContentComponent();
}

void DisconnectedInfoWindow::closeButtonPressed()
{
    delete this;
}
