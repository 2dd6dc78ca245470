#pragma once

#include "app/ToolDialogWindow.h"
#include "views/IRRename.h"

#include <memory>

/** The user IR rename dialog: a tool window holding an IRRename. */
class IRRenameWindow : public ToolDialogWindow
{
public:
    IRRenameWindow (const juce::String& title, std::unique_ptr<IRRename> content);
    ~IRRenameWindow() override;

    IRRename& getRename() const;

    /** Deletes the window and its content. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IRRenameWindow)
};
