#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of every knob. The knob draws its bar itself, so all this look gives it is the font of
    its value box. */
class KnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KnobLookAndFeel();
    ~KnobLookAndFeel() override;

    /** 16 at scale 1, for every label. */
    juce::Font getLabelFont (juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobLookAndFeel)
};
