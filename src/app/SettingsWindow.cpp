/*
 * Hosts the settings pages and forwards page changes to them, while only observing the main view.
 */
#include "app/SettingsWindow.h"

#include "app/MainView.h"
#include "app/ToolWindowFrame.h"

SettingsWindow::SettingsWindow (const juce::String& title, std::unique_ptr<SettingView> content,
                                MainView& ownerView)
    : DocumentWindow (title, juce::Colour (ToolWindowFrame::backgroundColour), DocumentWindow::closeButton,
                      true)
    , owner (&ownerView)
    , pages (*content)
{
    // The reference in pages was bound before release() empties the pointer; it stays valid while
    // the window keeps this content.
    setContentOwned (content.release(), false);
}

SettingsWindow::~SettingsWindow() = default;

MainView* SettingsWindow::getOwner() const noexcept
{
    // Null once the main view has been deleted.
    return owner.getComponent();
}

void SettingsWindow::showPage (int page)
{
    pages.showPage (page);
}

void SettingsWindow::closeButtonPressed()
{
    delete this;
}
