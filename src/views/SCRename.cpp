#include "views/SCRename.h"

SCRename::SCRename (const juce::String& name, int entryCode)
    : currentName (name)
    , code (entryCode)
{
    nameLabel.setText (name, juce::dontSendNotification);
    nameLabel.setEditable (true, false, false);
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);
}

SCRename::~SCRename() = default;

void SCRename::addListener (RenameAndSaveSCListener*) {}

void SCRename::paint (juce::Graphics&) {}

void SCRename::resized()
{
    nameLabel.setBounds (getLocalBounds().reduced (getWidth() / 4, getHeight() / 3));
}

void SCRename::buttonClicked (juce::Button*) {}

void SCRename::labelTextChanged (juce::Label*) {}
