#pragma once

#include "controls/NoBordsLookAndFeel.h"

/** The borderless look of the general page's two USB routing boxes. The boxes are narrow, so their
    text starts close to the edge and may narrow a little before it is cut to an ellipsis: "Effect"
    shows whole at every scale. */
class RoutingBoxLook : public NoBordsLookAndFeel
{
public:
    RoutingBoxLook();
    ~RoutingBoxLook() override;

    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingBoxLook)
};
