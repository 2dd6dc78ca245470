/*
 * Supplies the label font for knobs, converting its height through ControlSupport at each request.
 */
#include "controls/KnobLookAndFeel.h"

#include "controls/ControlSupport.h"

KnobLookAndFeel::KnobLookAndFeel() = default;
KnobLookAndFeel::~KnobLookAndFeel() = default;

juce::Font KnobLookAndFeel::getLabelFont (juce::Label&)
{
    return juce::Font ((float) ControlSupport::scaled (16.0));
}
