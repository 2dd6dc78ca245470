/*
 * A tool window that owns its settings page and, when closed, lets the main view re-attach to the
 * current preset before deleting itself, so it must be created with new.
 */
#include "app/CtrlAndEXPsWindow.h"

#include "app/MainView.h"

CtrlAndEXPsWindow::CtrlAndEXPsWindow (const juce::String& title, std::unique_ptr<EXP1Settings> content,
                                      MainView& ownerView)
    : ToolDialogWindow (title)
    , owner (&ownerView)
{
    setContentOwned (content.release(), false);
}

CtrlAndEXPsWindow::~CtrlAndEXPsWindow() = default;

EXP1Settings& CtrlAndEXPsWindow::getSettings() const
{
    // The cast holds because the constructor sets an EXP1Settings as the content.
    return *static_cast<EXP1Settings*> (getContentComponent());
}

MainView* CtrlAndEXPsWindow::getOwner() const noexcept
{
    return owner.getComponent();
}

void CtrlAndEXPsWindow::closeButtonPressed()
{
    if (auto* view = owner.getComponent())
        view->attachCurrentPreset();
    delete this;
}
