#include "views/IRRename.h"

IRRename::IRRename (const juce::String& name, int entryCode)
    : currentName (name)
    , code (entryCode)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setEditable (true, false, false);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);
}

IRRename::~IRRename() = default;

void IRRename::addListener (RenameAndSaveIRListener*) {}

void IRRename::paint (juce::Graphics&) {}

void IRRename::resized()
{
    nameLabel.setBounds (getLocalBounds().reduced (getWidth() / 4, getHeight() / 3));
}

void IRRename::buttonClicked (juce::Button*) {}

void IRRename::labelTextChanged (juce::Label*) {}
