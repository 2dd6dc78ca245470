#include "views/InputName.h"

#include "model/PresetModel.h"

InputName::InputName (const juce::String& modeTitle)
    : mode (modeTitle)
{
    nameLabel.setEditable (true, false, false);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);
}

InputName::~InputName() = default;

void InputName::setPreset (const PresetModel&) {}

void InputName::addListener (RenameAndSaveListener*) {}

void InputName::paint (juce::Graphics&) {}

void InputName::resized()
{
    nameLabel.setBounds (getLocalBounds().reduced (getWidth() / 4, getHeight() / 3));
}

void InputName::buttonClicked (juce::Button*) {}

void InputName::labelTextChanged (juce::Label*) {}
