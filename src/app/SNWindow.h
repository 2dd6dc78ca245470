#pragma once

#include "views/CTLRLTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The footswitch (CTRL) settings: a tool window holding a CTLRLTarget page, which lives exactly as
    long as the window. */
class SNWindow : public juce::DocumentWindow
{
public:
    SNWindow (const juce::String& title, std::unique_ptr<CTLRLTarget> content);
    ~SNWindow() override;

    CTLRLTarget& getTarget() const;

    /** Deletes the window and its page. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SNWindow)
};
