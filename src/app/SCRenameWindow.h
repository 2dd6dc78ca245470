#pragma once

#include "app/ToolDialogWindow.h"
#include "views/SCRename.h"

#include <memory>

/** The clone rename dialog: a tool window holding an SCRename. */
class SCRenameWindow : public ToolDialogWindow
{
public:
    SCRenameWindow (const juce::String& title, std::unique_ptr<SCRename> content);
    ~SCRenameWindow() override;

    SCRename& getRename() const;

    /** Deletes the window and its content. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SCRenameWindow)
};
