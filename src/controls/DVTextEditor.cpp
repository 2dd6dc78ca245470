/*
 * Fills a text field's parameter description from an XML element and places the field by its
 * centre.
 */
#include "controls/DVTextEditor.h"

#include "controls/ControlSupport.h"

DVTextEditor::DVTextEditor (const juce::XmlElement& element)
{
    name = element.getStringAttribute ("Name");

    const auto s = ControlSupport::uiScale();
    const auto cx = (float) element.getIntAttribute ("CenterX", 0) * s;
    const auto cy = (float) element.getIntAttribute ("CenterY", 0) * s;
    const auto sw = (int) ((float) element.getIntAttribute ("SizeW", 0) * s);
    const auto sh = (int) ((float) element.getIntAttribute ("SizeH", 0) * s);
    // The element gives a centre, while bounds need the top left corner. At scale 1.5, CenterX 100
    // and SizeW 40 become 150 and 60, so x is 120. The scale is read once, here.
    setBounds ((int) (cx - (float) (sw / 2)), (int) (cy - (float) (sh / 2)), sw, sh);

    deviceMaximum = element.getDoubleAttribute ("Dmax", 0.0);
    deviceMinimum = element.getDoubleAttribute ("Dmin", 0.0);
    // Max and Min fall back to the device range.
    maximum = element.getDoubleAttribute ("Max", deviceMaximum);
    minimum = element.getDoubleAttribute ("Min", deviceMinimum);
    defaultValue = element.getDoubleAttribute ("default", 0.0);

    key = element.getIntAttribute ("idx", 0);
    ID = element.getIntAttribute ("ID", 0);
    ControlSupport::storeParamId (*this, ID);
}

DVTextEditor::~DVTextEditor() = default;

int DVTextEditor::getParamId() const
{
    return ControlSupport::paramIdOf (*this, -1);
}
