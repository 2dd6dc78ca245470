#pragma once

#include "controls/DVBaseSlider.h"

/** The control of a "Slider" element: an image slider with whole-number values, drawn as a vertical
    fader or a horizontal bar according to its framework style (horizontal unless the host sets it
    vertical). Its framework range is the device range; the minimum and maximum fields hold a second
    range that the slider itself does not use. */
class DVSlider : public DVBaseSlider
{
public:
    explicit DVSlider (const juce::XmlElement& element);
    ~DVSlider() override;

    /** The element's "ID" minus 1; -1 without ID. */
    int getParamId() const;

    float toDeviceValue (float value) override { return DVBaseSlider::toDeviceValue (value); }
    juce::String getTextFromValue (double value) override;

    /** The whole-number value a press at that position means, for the style in force. */
    double valueAtPosition (juce::Point<float> position) const;

    bool isHoveredOrPressed() const;

    // Where the parts go, at the current size and value.
    float getVerticalThumbTop() const;
    juce::Rectangle<float> getLevelBarBounds() const;
    juce::Rectangle<int> getVerticalThumbBounds() const;
    float getHorizontalThumbLeft() const;
    juce::Rectangle<int> getProgressBounds() const;
    juce::Rectangle<int> getHorizontalThumbBounds() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 levelBarColour = 0xff89811a;

    juce::String image; // "Image"
    juce::String name;  // "Name"
    int ID = 0;         // "ID"
    double step = 1.0;  // "Step"

private:
    float valueFraction() const;
    bool usesOwnMouseHandling() const;
    void paintVertical (juce::Graphics&);
    void paintHorizontal (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DVSlider)
};
