#pragma once

#include "support/XmlElements.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Sets the layout scale for the life of the object and puts 1.0 back afterwards. */
class ScopedUiScale
{
public:
    explicit ScopedUiScale (float scale);
    ~ScopedUiScale();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedUiScale)
};

/** The control built from an element of that tag with those attributes ("<Slider ID=\"3\"/>"). */
template <typename Control>
std::unique_ptr<Control> makeFromElement (const juce::String& tag, const juce::String& attributes)
{
    const auto element = parseElement ("<" + tag + " " + attributes + "/>");
    return std::make_unique<Control> (*element);
}

/** Runs the message loop for a moment, so that asynchronous notifications arrive. */
void deliverPendingMessages();

/** Counts what a slider tells its listeners, keeping the value of each report. */
struct SliderReports : juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider* slider) override { changedValues.add (slider->getValue()); }
    void sliderDragStarted (juce::Slider*) override { ++dragStarts; }
    void sliderDragEnded (juce::Slider* slider) override { dragEndValues.add (slider->getValue()); }

    juce::Array<double> changedValues;
    juce::Array<double> dragEndValues;
    int dragStarts = 0;
};
