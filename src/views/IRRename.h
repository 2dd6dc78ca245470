#pragma once

#include "views/RenameAndSaveIRListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the user IR rename dialog: the entry's name and the save button. Checks the name and
    reports it with the entry's code; sends nothing itself and does not close itself. */
class IRRename : public juce::Component, public juce::Button::Listener, public juce::Label::Listener
{
public:
    IRRename (const juce::String& name, int code);
    ~IRRename() override;

    void addListener (RenameAndSaveIRListener* listener);

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    int getCode() const noexcept { return code; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

private:
    juce::String currentName;
    int code = 0;
    juce::Label nameLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IRRename)
};
