/*
 * Turns one algorithm element of the catalogue into a model holding its attributes and live
 * parameter controls. The constructor keeps a copy of the element, then createControls walks the
 * children once, and the tag of each decides which typed array owns the new control. Names and
 * parameter ids are gathered in the same pass. Later lookups by key search those typed arrays, not
 * the XML.
 */
#include "model/AlgorithmModel.h"

#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSlider.h"
#include "controls/DVSwitch.h"
#include "controls/DVTextEditor.h"
#include "controls/KnobLookAndFeel.h"
#include "controls/VolumnLookAndFeel.h"

AlgorithmModel::AlgorithmModel (const juce::XmlElement& algorithmElement)
    : knobLook (std::make_unique<KnobLookAndFeel>())
    , sliderLook (std::make_unique<VolumnLookAndFeel>())
{
    // A text node has an empty tag name. Such a model keeps its defaults: element stays null, code
    // is 0 and there are no controls.
    if (algorithmElement.getTagName().isEmpty())
        return;
    element = std::make_unique<juce::XmlElement> (algorithmElement);
    createControls (algorithmElement);
}

// Out of line, where the controls and looks are complete types.
AlgorithmModel::~AlgorithmModel() = default;

void AlgorithmModel::createControls (const juce::XmlElement& algorithmElement)
{
    name = algorithmElement.getStringAttribute ("Name");
    moduleName = algorithmElement.getStringAttribute ("Module");
    index = algorithmElement.getIntAttribute ("Index", 0);
    code = algorithmElement.getIntAttribute ("Code", 0);
    // Compared without regard to case; a missing attribute reads as empty text, so the switches
    // then keep the state they were constructed with.
    const auto startsOff = algorithmElement.getStringAttribute ("InitState").equalsIgnoreCase ("Off");

    for (auto* child : algorithmElement.getChildIterator())
    {
        if (child->isTextElement())
            continue;
        // Added before the tag is tested, so an unknown tag still takes a position here but none
        // in paramIds. Children Knob, Label, Switch give three names and two ids, so the two
        // arrays can't be indexed alike.
        controlNames.add (child->getStringAttribute ("Name"));
        const auto tag = child->getTagName();

        if (tag.equalsIgnoreCase ("Knob"))
        {
            auto* knob = knobs.add (new DVKnob (*child));
            // Zero alpha makes the text box background and outline fully transparent.
            knob->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
            knob->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
            paramIds.add (knob->getParamId());
            knob->setLookAndFeel (knobLook.get());
        }
        else if (tag.equalsIgnoreCase ("Switch"))
        {
            auto* control = switches.add (new DVSwitch (*child));
            paramIds.add (control->getParamId());
            if (startsOff)
                control->setToggleState (false, juce::dontSendNotification);
        }
        else if (tag.equalsIgnoreCase ("Slider"))
        {
            auto* slider = sliders.add (new DVSlider (*child));
            paramIds.add (slider->getParamId());
            slider->setLookAndFeel (sliderLook.get());
        }
        else if (tag.equalsIgnoreCase ("Combox"))
        {
            auto* box = comboBoxes.add (new DVCombox (*child));
            paramIds.add (box->getParamId());
        }
        else if (tag.equalsIgnoreCase ("TextEditor"))
        {
            auto* field = textEditors.add (new DVTextEditor (*child));
            paramIds.add (field->getParamId());
        }
    }
}

int AlgorithmModel::getParamIdForIdx (int idx) const
{
    // The order of types decides between equal keys, not the order in the XML: if a Slider with
    // key 2 stands before a Knob with key 2, the knob's id is returned.
    for (auto* knob : knobs)
        if (knob->key == idx)
            return knob->getParamId();
    for (auto* control : switches)
        if (control->key == idx)
            return control->getParamId();
    for (auto* field : textEditors)
        if (field->key == idx)
            return field->getParamId();
    for (auto* box : comboBoxes)
        if (box->key == idx)
            return box->getParamId();
    for (auto* slider : sliders)
        if (slider->key == idx)
            return slider->getParamId();
    return -1;
}
