#pragma once

#include "controls/ButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The content shared by the user IR and clone rename dialogs: a slot entry's name in an editable
    field and the save button. An edit keeps what the device stores of the name, silently; a save
    reports the kept name with the entry's code. Sends nothing itself and does not close itself.
*/
class SlotRenameDialog : public juce::Component, public juce::Button::Listener, public juce::Label::Listener
{
public:
    ~SlotRenameDialog() override;

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    /** The code of the list entry the dialog was opened for, passed back unchanged. */
    int getCode() const noexcept { return code; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

protected:
    SlotRenameDialog (const juce::String& name, int code);

    /** Tells the listeners the accepted name; the dialog may be deleted by one of them. */
    virtual void reportName (const juce::String& name) = 0;

private:
    int code = 0;
    ButtonLookAndFeel saveLook;
    juce::Label nameLabel;
    juce::TextButton saveButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotRenameDialog)
};
