#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The base of the slider-like parameter controls (knob, slider, drop-down). It draws and lays out
    nothing itself, so the framework's slider drawing runs only where a subclass asks for it. */
class DVBaseSlider : public juce::Slider
{
public:
    DVBaseSlider() = default;
    ~DVBaseSlider() override = default;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** The number the device stores for this control's value. The base gives the value unchanged. */
    virtual float toDeviceValue (float value) = 0;

    double defaultValue = 0.0;  // "default"
    double deviceMinimum = 0.0; // "Dmin"
    double deviceMaximum = 0.0; // "Dmax"
    double maximum = 0.0;       // "Max"
    double minimum = 0.0;       // "Min"
    int key = 0;                // "idx": the control's position within its algorithm

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DVBaseSlider)
};

inline float DVBaseSlider::toDeviceValue (float value)
{
    return value;
}
