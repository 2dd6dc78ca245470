#pragma once

#include "views/RenameAndSaveListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PresetModel;

/** The content of the preset name dialog: the name, the target user slot (in the "Save" mode only)
    and the save button. Checks the name and reports it with the slot; sends nothing itself and does
    not close itself. */
class InputName : public juce::Component, public juce::Button::Listener, public juce::Label::Listener
{
public:
    /** `mode` is the translation of "Save" or of "Rename". */
    explicit InputName (const juce::String& mode);
    ~InputName() override;

    /** Shows the preset's name (no notification). */
    void setPreset (const PresetModel& preset);
    void addListener (RenameAndSaveListener* listener);

    juce::Label& getNameLabel() noexcept { return nameLabel; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

private:
    juce::String mode;
    juce::Label nameLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputName)
};
