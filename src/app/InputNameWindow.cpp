/*
 * Hosts an owned content component in a heap-allocated window that deletes itself on close.
 */
#include "app/InputNameWindow.h"

InputNameWindow::InputNameWindow (const juce::String& title, std::unique_ptr<InputName> content)
    : ToolDialogWindow (title)
{
    setContentOwned (content.release(), false);
}

InputNameWindow::~InputNameWindow() = default;

InputName& InputNameWindow::getInputName() const
{
    // The constructor accepts nothing but an InputName, so the downcast holds.
    return *static_cast<InputName*> (getContentComponent());
}

void InputNameWindow::closeButtonPressed()
{
    delete this;
}
