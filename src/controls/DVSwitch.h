#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How a switch was made, which decides its pictures. */
enum SwitchStyle
{
    fromImageNames = 0,
    fromElement = 1,
    settingsOutputSwitch = 2,
    settingsCheckBox = 3
};

/** An on/off control: the "Switch" elements of an algorithm and the check boxes of the settings page
    are drawn with compiled-in images, the settings page's output switches with the two install-folder
    pictures they are built with. Clicking toggles it. */
class DVSwitch : public juce::ToggleButton
{
public:
    /** A switch of an algorithm, from its "Switch" element; it starts on. */
    explicit DVSwitch (const juce::XmlElement& element);

    /** A switch of the settings page; it starts off. */
    DVSwitch (const juce::String& onImageName, const juce::String& offImageName);

    ~DVSwitch() override;

    /** The element's "ID" minus 1 (-1 without ID); -2 for a switch made from image names. */
    int getParamId() const;

    /** The table name of the picture for the present state, style and module; for an output switch,
        the install-folder file it was built with for the present state. */
    juce::String getImageName() const;

    /** Where the picture goes: beside the name, or the whole switch when there is no name. */
    juce::Rectangle<int> getImageArea() const;

    void paint (juce::Graphics&) override;

    int style = fromImageNames; // a SwitchStyle
    juce::String name;          // "Name"
    juce::String subType;       // "SubType"
    double defaultValue = 0.0;  // "default"
    int key = 0;                // "idx"
    int ID = 0;                 // "ID"
    juce::String onImageName, offImageName;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DVSwitch)
};
