// What every kind of parameter control reads from its catalogue element: its name, its ids, its
// default and, for the kinds that have one, its range and step.
#include "controls/DVCombox.h"
#include "controls/DVKnob.h"
#include "controls/DVSlider.h"
#include "controls/DVSwitch.h"
#include "controls/DVTextEditor.h"

#include "support/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
/** The numbers a control took from its element, by attribute ("paramId": the id it reports). */
using Readings = std::map<std::string, double>;

// The set of keys is part of the result: a switch yields four numbers, a drop-down eight and the
// other kinds nine. A kind that gains or loses a number therefore needs its expected list changed
// too.
struct ControlReading
{
    juce::String name;
    Readings numbers;
};

// Works for any control with these members, so the kinds need no common base class here. The
// reported id is one less than the element's ID: 4 gives 3, and a missing ID reads as 0 and gives
// -1.
template <typename Control>
Readings idsAndDefault (const Control& control)
{
    return { { "ID", control.ID },
             { "idx", control.key },
             { "paramId", control.getParamId() },
             { "default", control.defaultValue } };
}

// Takes the map by value and returns the extended copy, so calls can be chained on the result of
// idsAndDefault.
template <typename Control>
Readings withRange (Readings numbers, const Control& control)
{
    // The device range and the shown range are kept apart because an element may set them
    // differently, as the knob case does with 0.1 to 10 against 0.2 to 8.
    numbers["Dmin"] = control.deviceMinimum;
    numbers["Dmax"] = control.deviceMaximum;
    numbers["Min"] = control.minimum;
    numbers["Max"] = control.maximum;
    return numbers;
}

// Used for knobs, sliders and text fields. The drop-down goes through withRange alone, so its
// readings hold no "Step" key.
template <typename Control>
Readings withRangeAndStep (const Control& control)
{
    auto numbers = withRange (idsAndDefault (control), control);
    numbers["Step"] = control.step;
    return numbers;
}

/** Builds the control the element's tag names and reads back what it took from the element. */
ControlReading readControl (const juce::XmlElement& element)
{
    // The tag is compared exactly, including its capital letter. Each branch copies the name and
    // numbers out before its local control is destroyed.
    const auto kind = element.getTagName();
    if (kind == "Knob")
    {
        const DVKnob control (element);
        return { control.name, withRangeAndStep (control) };
    }
    if (kind == "Slider")
    {
        const DVSlider control (element);
        return { control.name, withRangeAndStep (control) };
    }
    if (kind == "TextEditor")
    {
        const DVTextEditor control (element);
        return { control.name, withRangeAndStep (control) };
    }
    if (kind == "Combox")
    {
        const DVCombox control (element);
        return { control.name, withRange (idsAndDefault (control), control) };
    }
    if (kind == "Switch")
    {
        const DVSwitch control (element);
        return { control.name, idsAndDefault (control) };
    }
    // A fatal assertion cannot be used in a function that returns a value, so this records the
    // failure and hands back an empty reading.
    ADD_FAILURE() << "no control of the kind " << kind;
    return {};
}

// One row of the table: the element's text and what the control must report for it.
struct ElementCase
{
    const char* element;
    const char* name;
    Readings numbers;
};
} // namespace

TEST (ControlElementTest, EveryKindReadsItsElement)
{
    // Several rows leave attributes out to pin the fallbacks. Without Min and Max the shown range
    // follows the device range, as in the slider's 0 to 10; a missing Step on a text field reads
    // as 1, and a missing Dmin as 0. The drop-down has four items, the nameless one included, so
    // its range ends at index 3. The first text field's default of 30 lies outside both of its
    // limits and is still kept.
    const ElementCase cases[] = {
        { "<Knob Name=\"Rate\" bind=\"Sync\" valueType=\"0\" default=\"1.5\" Dmin=\"0.1\" Dmax=\"10\" "
          "Max=\"8\" "
          "Min=\"0.2\" Step=\"0.01\" Suffix=\"Hz\" ID=\"4\" idx=\"2\" MinPos=\"3\" MaxPos=\"9\"/>",
          "Rate",
          { { "ID", 4 },
            { "idx", 2 },
            { "paramId", 3 },
            { "default", 1.5 },
            { "Dmin", 0.1 },
            { "Dmax", 10 },
            { "Min", 0.2 },
            { "Max", 8 },
            { "Step", 0.01 } } },
        { "<Slider Name=\"100Hz\" Image=\"eq_slider.png\" ID=\"3\" idx=\"2\" Dmin=\"0\" Dmax=\"10\" "
          "default=\"4\" "
          "Step=\"1\"/>",
          "100Hz",
          { { "ID", 3 },
            { "idx", 2 },
            { "paramId", 2 },
            { "default", 4 },
            { "Dmin", 0 },
            { "Dmax", 10 },
            { "Min", 0 },
            { "Max", 10 },
            { "Step", 1 } } },
        // The drop-down's range is its items' indices, whatever the element says.
        { "<Combox Name=\"Mode\" ID=\"7\" idx=\"4\" default=\"1\" Dmin=\"5\" Dmax=\"9\"><Item Name=\"Low "
          "Pass\"/>"
          "<Item Name=\"Band Pass\"/><Item Name=\"High Pass\"/><Item/></Combox>",
          "Mode",
          { { "ID", 7 },
            { "idx", 4 },
            { "paramId", 6 },
            { "default", 1 },
            { "Dmin", 0 },
            { "Dmax", 3 },
            { "Min", 0 },
            { "Max", 3 } } },
        { "<Switch Name=\"Sync\" SubType=\"Power\" default=\"1\" idx=\"3\" ID=\"5\"/>",
          "Sync",
          { { "ID", 5 }, { "idx", 3 }, { "paramId", 4 }, { "default", 1 } } },
        { "<Switch/>", "", { { "ID", 0 }, { "idx", 0 }, { "paramId", -1 }, { "default", 0 } } },
        // A text field keeps a reversed device range as it stands.
        { "<TextEditor Name=\"Low Cut\" Dmin=\"20\" Dmax=\"12\" default=\"30\" idx=\"6\" ID=\"2\"/>",
          "Low Cut",
          { { "ID", 2 },
            { "idx", 6 },
            { "paramId", 1 },
            { "default", 30 },
            { "Dmin", 20 },
            { "Dmax", 12 },
            { "Min", 20 },
            { "Max", 12 },
            { "Step", 1 } } },
        { "<TextEditor Dmax=\"12\" Max=\"9\" Min=\"-3\"/>",
          "",
          { { "ID", 0 },
            { "idx", 0 },
            { "paramId", -1 },
            { "default", 0 },
            { "Dmin", 0 },
            { "Dmax", 12 },
            { "Min", -3 },
            { "Max", 9 },
            { "Step", 1 } } },
    };
    for (const auto& c : cases)
    {
        // The parsed element is held in a local so that it outlives the control built from it in
        // readControl.
        const auto element = parseElement (c.element);
        const auto reading = readControl (*element);
        EXPECT_EQ (reading.name, c.name) << c.element;
        // Maps compare equal only with the same keys and exactly equal doubles, so a control that
        // kept 0.1 as a float would fail. The element's text is printed to tell which row broke.
        EXPECT_EQ (reading.numbers, c.numbers) << c.element;
    }
}
