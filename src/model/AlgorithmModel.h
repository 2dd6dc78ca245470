#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The controls are only named here, so that users of the catalogue do not depend on them; a user
// that reaches into a control includes its header.
class DVCombox;
class DVKnob;
class DVSlider;
class DVSwitch;
class DVTextEditor;
class KnobLookAndFeel;
class VolumnLookAndFeel;

/** One algorithm of the catalogue: its attributes, a copy of its element and one parameter control
    per control element. A container only: it shows nothing and does not parent its controls; the
    views that show them do that. */
class AlgorithmModel : public juce::Component
{
public:
    /** Builds the controls from an algorithm element of "algorithm.xml". */
    explicit AlgorithmModel (const juce::XmlElement& algorithmElement);
    ~AlgorithmModel() override;

    /** The parameter id of the first control whose "idx" is idx, searching the knobs, switches, text
        fields, drop-downs and sliders in that order; -1 when none has it. */
    int getParamIdForIdx (int idx) const;

    juce::String name;       // "Name"; user IR and clone slots are named at run time
    juce::String moduleName; // "Module"
    int index = 0;           // "Index": the algorithm's number in its module's list
    int code = 0;            // "Code": the effect code the device knows
    int irChecksum = 0;      // of the user IR or clone held in a slot entry

    /** Made with the model and never null; they outlive the controls that use them. */
    const std::unique_ptr<KnobLookAndFeel> knobLook;
    const std::unique_ptr<VolumnLookAndFeel> sliderLook;

    juce::OwnedArray<DVKnob> knobs;
    juce::OwnedArray<DVSlider> sliders;
    juce::OwnedArray<DVCombox> comboBoxes;
    juce::OwnedArray<DVSwitch> switches;
    juce::OwnedArray<DVTextEditor> textEditors;

    /** The "Name" of every child element, unknown tags included; position k names the control of "idx" k. */
    juce::StringArray controlNames;
    /** The parameter id of every control made, in element order. */
    juce::Array<int> paramIds;

    /** A deep copy of the algorithm element, from which views build controls of their own. */
    std::unique_ptr<juce::XmlElement> element;

private:
    void createControls (const juce::XmlElement& algorithmElement);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlgorithmModel)
};
