/*
 * Refines the inherited combo box look by adjusting the text label.
 */
#include "settings/RoutingBoxLook.h"

RoutingBoxLook::RoutingBoxLook() = default;

RoutingBoxLook::~RoutingBoxLook() = default;

void RoutingBoxLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The inherited placement runs first, so the settings below have the last word.
    NoBordsLookAndFeel::positionComboBoxText (box, label);
    label.setBorderSize ({ 1, 3, 1, 1 });
    label.setMinimumHorizontalScale (0.8f);
}
