/*
 * Lets the player type a preset name and, in save mode, pick the slot it goes to, then hands both
 * to the listeners. The chosen slot lives in the slot button's component ID: showSlot writes it
 * and save reads it back. Typing is checked in labelTextChanged, the final cut to the device's
 * length happens in save. The slot menu opens as a child of this component, so it has to be closed
 * before the looks are destroyed.
 */
#include "views/InputName.h"

#include "controls/ModalSeam.h"
#include "foundation/SharedKeys.h"
#include "model/PresetManager.h"
#include "model/PresetModel.h"
#include "views/NameFieldRules.h"

// A title other than the translated "Rename" means save mode, so the caller's title has to come
// from the same translation.
InputName::InputName (const juce::String& modeTitle)
    : mode (modeTitle)
    , saveMode (modeTitle != TRANS ("Rename"))
{
    NameFieldRules::styleNameField (nameLabel);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    slotButton.setLookAndFeel (&slotLook);
    slotButton.setEnabled (saveMode);
    slotButton.addListener (this);
    showSlot (currentPresetSlot());
    addAndMakeVisible (slotButton);

    saveButton.setButtonText (TRANS ("Save"));
    saveButton.addListener (this);
    addAndMakeVisible (saveButton);
}

InputName::~InputName()
{
    closeSlotMenu();
    slotButton.setLookAndFeel (nullptr);
}

void InputName::closeSlotMenu()
{
    // The slot menu is drawn inside the dialog in the dialog's menu look: when the dialog goes (its
    // window closed under the menu), the menu must not outlive the look, nor stay modal unseen.
    for (auto* child : getChildren())
    {
        if (child == &nameLabel || child == &slotButton || child == &saveButton)
            continue;
        child->setLookAndFeel (nullptr);
        child->setVisible (false);
        // Result 0 is what a menu gives when nothing was picked.
        child->exitModalState (0);
    }
}

void InputName::setPreset (const PresetModel& preset)
{
    nameLabel.setText (preset.getStringValue (SharedKeys::ppName), juce::dontSendNotification);
}

void InputName::addListener (RenameAndSaveListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

int InputName::currentPresetSlot()
{
    auto* manager = PresetManager::getInstanceWithoutCreating();
    auto* preset = manager != nullptr ? manager->getCurrentPreset() : nullptr;
    // showSlot turns the -1 into slot 0, while a rename without a current preset reports "-1".
    return preset != nullptr ? preset->getIntValue (SharedKeys::ppID) : -1;
}

void InputName::showSlot (int slot)
{
    const auto& labels = SharedKeys::patchLabels();
    if (! juce::isPositiveAndBelow (slot, labels.size()))
        slot = 0;
    slotButton.setButtonText (labels[slot]);
    slotButton.setComponentID (juce::String (slot));
}

void InputName::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (NameFieldRules::backgroundColour));
}

void InputName::resized()
{
    // The layout is drawn for a width of 400. At 600 wide k is 1.5: the name field starts at 150
    // and is 300 by 39, and the slot button takes x 30 to 135.
    const float k = (float) getWidth() / 400.0f;
    const auto at = [k] (double length) { return (int) (length * k); };
    const int centre = getWidth() / 2;
    const int cy = (int) ((float) getHeight() / 2.0f - 13.0f * k);
    nameLabel.setBounds (centre - at (100), cy, at (200), at (26));
    slotButton.setBounds (centre - at (180), cy, at (70), at (24));
    saveButton.setBounds (centre + at (120), cy - at (2), at (70), at (31));
}

void InputName::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel)
        return;
    auto text = nameLabel.getText();
    if (const int illegal = NameFieldRules::firstIllegalCharacter (text); illegal >= 0)
    {
        NameFieldRules::tellIllegalCharacters();
        text = text.substring (0, illegal);
        // Written back without notification, or this callback would run again for its own
        // correction.
        nameLabel.setText (text, juce::dontSendNotification);
    }
    if (text.length() > NameFieldRules::editLength)
        nameLabel.setText (text.substring (0, NameFieldRules::editLength), juce::dontSendNotification);
}

void InputName::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        save();
    else if (button == &slotButton && saveMode)
        chooseSlot();
}

void InputName::save()
{
    const auto name = NameFieldRules::keptPart (nameLabel.getText(), savedNameLength);
    // The field shows the kept part, so the player sees the name that is reported, or the empty
    // field the message is about.
    nameLabel.setText (name, juce::dontSendNotification);
    if (name.isEmpty())
    {
        NameFieldRules::tellEmptyName();
        return;
    }
    // A button ID that is no number counts as slot 0.
    const juce::String slot (saveMode ? slotButton.getComponentID().getIntValue() : currentPresetSlot());
    NameFieldRules::tellLastAddedFirst (
        *this, listeners, [&] (RenameAndSaveListener& listener) { listener.renameAndSave (name, slot); });
}

void InputName::chooseSlot()
{
    juce::PopupMenu menu;
    const auto& labels = SharedKeys::patchLabels();
    // Item ids start at 1 because a menu reports 0 when dismissed: slot 4 is item 5, and the
    // callback turns it back into 4.
    for (int slot = 0; slot < labels.size(); ++slot)
        menu.addItem (slot + 1, labels[slot]);
    menu.setLookAndFeel (&popupLook);

    // Until a slot is chosen, the current preset's is the one saved into.
    showSlot (currentPresetSlot());

    // The parent makes the menu a child of the dialog, which is how closeSlotMenu finds it.
    const auto options = juce::PopupMenu::Options()
                             .withParentComponent (this)
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (slotMenuItemHeight);
    ModalSeam::current().showMenu (menu, options,
                                   [self = juce::Component::SafePointer<InputName> (this)] (int itemId)
                                   {
                                       // The answer may come after the dialog was deleted, hence
                                       // the safe pointer.
                                       if (self != nullptr && itemId > 0)
                                           self->showSlot (itemId - 1);
                                   });
}
