#pragma once

#include "app/ToolDialogWindow.h"
#include "views/InputName.h"

#include <memory>

/** The preset name dialog: a tool window holding an InputName. */
class InputNameWindow : public ToolDialogWindow
{
public:
    InputNameWindow (const juce::String& title, std::unique_ptr<InputName> content);
    ~InputNameWindow() override;

    InputName& getInputName() const;

    /** Deletes the window and its content. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputNameWindow)
};
