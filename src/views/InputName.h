#pragma once

#include "controls/NoBordsLookAndFeel.h"
#include "controls/TextButtonLook.h"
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
    /** Null and a listener already added are ignored. */
    void addListener (RenameAndSaveListener* listener);

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::TextButton& getSlotButton() noexcept { return slotButton; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    /** Saving chooses the slot; renaming keeps the current preset's. */
    bool isSaveMode() const noexcept { return saveMode; }

    /** The characters of a preset name the device keeps. */
    static constexpr int savedNameLength = 11;
    /** The slot menu's item height. */
    static constexpr int slotMenuItemHeight = 15;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

private:
    /** The current preset's ppID; -1 without a current preset. */
    static int currentPresetSlot();
    /** Shows a bank slot on the slot button; one outside the bank shows the first slot. */
    void showSlot (int slot);
    void chooseSlot();
    void closeSlotMenu();
    void save();

    juce::String mode;
    bool saveMode = true;
    TextButtonLook slotLook;
    NoBordsLookAndFeel popupLook;
    juce::Label nameLabel;
    juce::TextButton slotButton;
    juce::TextButton saveButton;
    juce::Array<RenameAndSaveListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputName)
};
