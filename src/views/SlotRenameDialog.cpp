/*
 * Lays out a name field and a save button and filters the name at two points: silently after each
 * edit, and again on save. Only a save with a non-empty name goes on to reportName, which the
 * derived dialog implements; an empty one stops at a notice and leaves the dialog as it is.
 */
#include "views/SlotRenameDialog.h"

#include "views/NameFieldRules.h"

SlotRenameDialog::SlotRenameDialog (const juce::String& name, int entryCode)
    : code (entryCode)
{
    NameFieldRules::styleNameField (nameLabel);
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    saveButton.setButtonText (TRANS ("Save"));
    saveButton.setLookAndFeel (&saveLook);
    saveButton.addListener (this);
    addAndMakeVisible (saveButton);
}

SlotRenameDialog::~SlotRenameDialog()
{
    // The button only borrows saveLook, so it lets go of it before the members are destroyed.
    saveButton.setLookAndFeel (nullptr);
}

void SlotRenameDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (NameFieldRules::backgroundColour));
}

void SlotRenameDialog::resized()
{
    // Lengths are given for a width of 400 and scale with the real width. At 800 by 400, k is 2,
    // so the field sits at x 200, y 180, sized 400 by 40, and the button at x 640, y 170.
    const float k = (float) getWidth() / 400.0f;
    const auto at = [k] (double length) { return (int) (length * k); };
    const int centre = getWidth() / 2;
    const int cy = (int) ((float) getHeight() / 2.0f - 10.0f * k);
    nameLabel.setBounds (centre - at (100), cy, at (200), at (20));
    saveButton.setBounds (centre + at (120), cy - at (5), at (70), at (31));
}

void SlotRenameDialog::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel)
        return;
    const auto kept = NameFieldRules::keptPart (nameLabel.getText(), NameFieldRules::editLength);
    // Silent, so that the correction does not call this method again.
    if (kept != nameLabel.getText())
        nameLabel.setText (kept, juce::dontSendNotification);
}

void SlotRenameDialog::buttonClicked (juce::Button* button)
{
    if (button != &saveButton)
        return;
    // Filtered again because the name given to the constructor never passed through
    // labelTextChanged if the user did not edit it.
    const auto name = NameFieldRules::keptPart (nameLabel.getText(), NameFieldRules::editLength);
    nameLabel.setText (name, juce::dontSendNotification);
    if (name.isEmpty())
    {
        NameFieldRules::tellEmptyName();
        return;
    }
    // Must stay the last step: after it the dialog may no longer exist.
    reportName (name);
}
