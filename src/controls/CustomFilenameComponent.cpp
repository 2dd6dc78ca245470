/*
 * Replaces what the framework's browse button does, while the path box, recent list and file drops
 * stay the base class's. A click runs browse, which asks getLocationToBrowse for a starting
 * folder, hands the choice to ModalSeam and sets the answer as the current file. The button has to
 * be hooked up again each time the look replaces it.
 */
#include "controls/CustomFilenameComponent.h"

#include "controls/ModalSeam.h"
#include "foundation/Resources.h"

CustomFilenameComponent::CustomFilenameComponent (const juce::String& wildcardToUse,
                                                  const juce::String& textWhenNothingSelected)
    : juce::FilenameComponent ("File", juce::File(), true, false, false, wildcardToUse, {},
                               textWhenNothingSelected)
    , wildcard (wildcardToUse)
{
    // The base class made its button before this class existed.
    routeBrowseButton();
}

CustomFilenameComponent::~CustomFilenameComponent() = default;

juce::File CustomFilenameComponent::getLocationToBrowse()
{
    juce::String stored;
    {
        // The inner block lets go of the settings as soon as the text is read, before the disk is
        // looked at.
        auto settings = openSettings();
        if (auto* store = settings->getUserSettings())
            stored = store->getValue (browseFolderKey);
    }
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // A relative text would name a place under the working folder, which the player never chose.
    if (stored.isEmpty() || ! juce::File::isAbsolutePath (stored))
        return documents;
    const juce::File location (stored);
    // A stored folder that has since been removed or unplugged falls back to the documents folder.
    return location.exists() ? location : documents;
}

void CustomFilenameComponent::browse()
{
    ModalSeam::FileChoice choice;
    choice.title = TRANS ("Choose a new file");
    choice.initialLocation = getLocationToBrowse();
    choice.wildcard = wildcard;
    ModalSeam::current().chooseFile (
        choice,
        [box = SafePointer<CustomFilenameComponent> (this)] (const juce::File& chosen)
        {
            // The box may be deleted before the answer comes, which the safe pointer shows as
            // null. An empty file means nothing was chosen and leaves the current one alone.
            if (box != nullptr && chosen != juce::File())
                box->setCurrentFile (chosen, true);
        });
}

void CustomFilenameComponent::lookAndFeelChanged()
{
    // The base class makes the new button in this call; hooking up before it would reach only the
    // old one.
    juce::FilenameComponent::lookAndFeelChanged();
    routeBrowseButton();
}

void CustomFilenameComponent::routeBrowseButton()
{
    // Setting onClick replaces the base class's handler instead of adding to it, so repeated calls
    // still open one chooser.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->onClick = [this] { browse(); };
}
