/*
 * Checks how one XML element becomes an algorithm object with its attributes, its controls sorted
 * by kind, and a lookup from a control's idx to its parameter id. A test parses a short element,
 * builds the model and compares its public members with the expected values. The ID in the XML
 * counts from 1, while paramIds and getParamId give that number minus one, so a missing ID shows
 * up as -1. The model keeps its own copy of the element, from which an equal second model can be
 * built.
 */
#include "model/AlgorithmModel.h"

#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSlider.h"
#include "controls/DVSwitch.h"
#include "controls/DVTextEditor.h"
#include "controls/KnobLookAndFeel.h"
#include "controls/VolumnLookAndFeel.h"
#include "support/XmlElements.h"

#include <gtest/gtest.h>

namespace
{
// The returned model outlives the local element. Tests can still read model->element afterwards
// because the model holds a copy, which the last test proves by changing the source.
std::unique_ptr<AlgorithmModel> makeModel (const juce::String& text)
{
    auto element = parseElement (text);
    return std::make_unique<AlgorithmModel> (*element);
}

// getLookAndFeel walks up the parents and falls back to the global default, so equal addresses
// mean that neither the control nor a parent had a look set.
bool usesDefaultLook (const juce::Component& component)
{
    return &component.getLookAndFeel() == &juce::LookAndFeel::getDefaultLookAndFeel();
}
} // namespace

TEST (AlgorithmModelTest, ReadsTheAlgorithmAttributes)
{
    auto model = makeModel ("<Effect Name=\"User IR\" Module=\"CAB\" Index=\"38\" Code=\"168820736\"/>");
    EXPECT_EQ (model->name, "User IR");
    EXPECT_EQ (model->moduleName, "CAB");
    EXPECT_EQ (model->index, 38);
    // The attribute is decimal text: 168820736 is 0x0A100000, that is 10 * 16777216 + 1048576.
    EXPECT_EQ (model->code, 0x0A100000);
    EXPECT_EQ (model->irChecksum, 0);
    ASSERT_NE (model->element, nullptr);
    EXPECT_EQ (model->element->getTagName(), "Effect");

    auto bare = makeModel ("<A/>");
    EXPECT_EQ (bare->name, "");
    EXPECT_EQ (bare->moduleName, "");
    EXPECT_EQ (bare->index, 0);
    EXPECT_EQ (bare->code, 0);
}

TEST (AlgorithmModelTest, UnknownTagsGiveANameButNoControl)
{
    // The unknown Foo adds its name but no parameter id, so controlNames and paramIds do not run
    // in parallel: "Bright" is controlNames[2] but its id is paramIds[1].
    auto model = makeModel ("<A><Knob Name=\"Gain\" ID=\"2\"/><Foo Name=\"Spare\" ID=\"9\"/>"
                            "<Switch Name=\"Bright\" ID=\"3\"/></A>");
    EXPECT_EQ (model->controlNames, juce::StringArray ({ "Gain", "Spare", "Bright" }));
    EXPECT_EQ (model->knobs.size(), 1);
    EXPECT_EQ (model->switches.size(), 1);
    EXPECT_EQ (model->paramIds, juce::Array<int> ({ 1, 2 }));
}

TEST (AlgorithmModelTest, EveryKindOfControlInElementOrder)
{
    auto model =
        makeModel ("<A>"
                   "<Slider Name=\"S\" ID=\"5\"/><Knob Name=\"K\" ID=\"1\"/><Combox Name=\"C\" ID=\"4\"/>"
                   "<TextEditor Name=\"T\" ID=\"3\"/><Switch Name=\"W\" ID=\"2\"/><Knob/>"
                   "</A>");
    EXPECT_EQ (model->knobs.size(), 2);
    EXPECT_EQ (model->sliders.size(), 1);
    EXPECT_EQ (model->comboBoxes.size(), 1);
    EXPECT_EQ (model->textEditors.size(), 1);
    EXPECT_EQ (model->switches.size(), 1);
    // Ids follow the order of the elements, not the kind: 5, 1, 4, 3, 2 become 4, 0, 3, 2, 1, and
    // the last knob, which has no ID, gives -1.
    EXPECT_EQ (model->paramIds, juce::Array<int> ({ 4, 0, 3, 2, 1, -1 }));
    EXPECT_EQ (model->controlNames, juce::StringArray ({ "S", "K", "C", "T", "W", "" }));
}

TEST (AlgorithmModelTest, ControlsGetTheirLooksAndStayUnparented)
{
    auto model = makeModel ("<A><Knob/><Slider/><Combox/><Switch/><TextEditor/></A>");
    auto* knob = model->knobs[0];
    EXPECT_EQ (&knob->getLookAndFeel(), model->knobLook.get());
    // An ARGB value of zero is fully transparent, so the knob's text box has neither visible
    // background nor outline.
    EXPECT_EQ (knob->findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (knob->findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (&model->sliders[0]->getLookAndFeel(), model->sliderLook.get());
    EXPECT_TRUE (usesDefaultLook (*model->comboBoxes[0]));
    EXPECT_TRUE (usesDefaultLook (*model->switches[0]));
    EXPECT_TRUE (usesDefaultLook (*model->textEditors[0]));

    // The model neither adds the controls as children nor makes them visible, and juce components
    // start hidden. Code that displays them has to do both.
    EXPECT_EQ (model->getNumChildComponents(), 0);
    EXPECT_EQ (knob->getParentComponent(), nullptr);
    EXPECT_FALSE (knob->isVisible());
}

TEST (AlgorithmModelTest, TagsMatchInAnyCaseAttributesOnlyExactly)
{
    auto model = makeModel ("<A><knob Name=\"a\"/><KNOB name=\"b\" id=\"4\"/><sWiTcH/><combox/><slider/>"
                            "<texteditor/></A>");
    ASSERT_EQ (model->knobs.size(), 2);
    // The tag KNOB is accepted, but its lower-case attributes are not read: id="4" would have
    // given 3, yet the knob reports -1 and an empty name.
    EXPECT_EQ (model->knobs[1]->name, "");
    EXPECT_EQ (model->knobs[1]->getParamId(), -1);
    EXPECT_EQ (model->switches.size(), 1);
    EXPECT_EQ (model->comboBoxes.size(), 1);
    EXPECT_EQ (model->sliders.size(), 1);
    EXPECT_EQ (model->textEditors.size(), 1);
    EXPECT_EQ (model->controlNames[1], "");
}

TEST (AlgorithmModelTest, InitStateOffSwitchesEverySwitchOff)
{
    struct Case
    {
        const char* initState;
        bool on;
    };
    // Only the word "off", in any case, turns the switches off. "On", an empty value and a missing
    // attribute all leave them on.
    const Case cases[] = { { " InitState=\"Off\"", false }, { " InitState=\"OFF\"", false },
                           { " InitState=\"off\"", false }, { " InitState=\"On\"", true },
                           { " InitState=\"\"", true },     { "", true } };
    for (const auto& c : cases)
    {
        // One switch has a SubType, the other has none, and a knob stands between them, so the
        // state must reach every switch whatever its position or subtype.
        auto model =
            makeModel (juce::String ("<A") + c.initState +
                       "><Switch Name=\"Sync\" SubType=\"Power\"/><Knob/><Switch Name=\"Trail\"/></A>");
        ASSERT_EQ (model->switches.size(), 2);
        for (auto* control : model->switches)
            EXPECT_EQ (control->getToggleState(), c.on) << c.initState;
    }
}

// Several controls may share an idx, and the kind decides which one wins, not the place in the
// XML. The cases fix the order knob, switch, text field, drop-down; for the slider they show only
// that it comes after the knob. Within one kind the first element wins.
TEST (AlgorithmModelTest, ParamIdForIdxSearchesTheKindsInOrder)
{
    auto model =
        makeModel ("<A>"
                   "<Slider idx=\"0\" ID=\"9\"/><Knob idx=\"0\" ID=\"1\"/>"
                   "<Combox idx=\"1\" ID=\"8\"/><TextEditor idx=\"1\" ID=\"7\"/>"
                   "<Combox idx=\"2\" ID=\"6\"/><Switch idx=\"2\" ID=\"5\"/><Knob idx=\"2\" ID=\"4\"/>"
                   "<Slider idx=\"3\" ID=\"3\"/><Slider idx=\"3\" ID=\"2\"/>"
                   "</A>");
    EXPECT_EQ (model->getParamIdForIdx (0), 0);  // the knob before the slider
    EXPECT_EQ (model->getParamIdForIdx (1), 6);  // the text field before the drop-down
    EXPECT_EQ (model->getParamIdForIdx (2), 3);  // the knob before the switch and the drop-down
    EXPECT_EQ (model->getParamIdForIdx (3), 2);  // the first of two sliders
    EXPECT_EQ (model->getParamIdForIdx (4), -1); // none
    EXPECT_EQ (model->getParamIdForIdx (-1), -1);

    auto switchOverField = makeModel ("<A><TextEditor idx=\"5\" ID=\"3\"/><Switch idx=\"5\" ID=\"2\"/></A>");
    EXPECT_EQ (switchOverField->getParamIdForIdx (5), 1);
}

TEST (AlgorithmModelTest, KeepsACopyThatBuildsTheSameControlsAgain)
{
    auto element =
        parseElement ("<A Name=\"Hall\" Module=\"RVB\" Code=\"7\" InitState=\"Off\">"
                      "<Knob Name=\"Decay\" ID=\"1\" idx=\"0\"/><Switch Name=\"Trail\" ID=\"2\" idx=\"1\"/>"
                      "<Combox Name=\"Type\" ID=\"3\" idx=\"2\"><Item Name=\"A\"/></Combox></A>");
    AlgorithmModel model (*element);
    // Changing the source after construction would show through here if the model had kept a
    // reference instead of a copy.
    element->setAttribute ("Name", "Changed");
    ASSERT_NE (model.element, nullptr);
    EXPECT_EQ (model.element->getStringAttribute ("Name"), "Hall");

    AlgorithmModel copy (*model.element);
    EXPECT_EQ (copy.name, "Hall");
    EXPECT_EQ (copy.paramIds, model.paramIds);
    EXPECT_EQ (copy.controlNames, model.controlNames);
    // Different addresses show that each model creates controls of its own, while ids and names
    // stay equal.
    EXPECT_NE (copy.knobs[0], model.knobs[0]);
    EXPECT_FALSE (copy.switches[0]->getToggleState());
    EXPECT_EQ (copy.comboBoxes[0]->items.size(), 1);
}
