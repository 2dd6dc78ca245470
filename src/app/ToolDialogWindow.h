#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The tool windows with a dialog's keyboard: Escape works as their close button, except while a
    label's text is being edited, when Escape only cancels that edit (the label's editor takes the
    key first). The subclass's close button handler deletes the window.
*/
class ToolDialogWindow : public juce::DialogWindow
{
public:
    explicit ToolDialogWindow (const juce::String& title);
    ~ToolDialogWindow() override;

    /** The close button's handler, also when the key's press reaches the window without the close
        button having seen it go down: the window never stays hidden and alive. */
    bool escapeKeyPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolDialogWindow)
};
