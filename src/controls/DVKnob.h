#pragma once

#include "controls/DVBaseSlider.h"

#include <functional>

/** How a knob shows its value and what it sends: every value outside 0 to 3 behaves like
    tempoDivision. */
enum KnobValueType
{
    twoDecimals = 0,
    tempoDivision = 1,
    wholeNumber = 2,
    oneDecimal = 3
};

/** The control of a "Knob" element: a horizontal bar of images with the name at the left, a fill in
    the module's colour, a thumb and an editable value box at the right. It draws itself and handles
    the mouse itself; its framework style is rotary. */
class DVKnob : public DVBaseSlider
{
public:
    explicit DVKnob (const juce::XmlElement& element);
    ~DVKnob() override;

    /** The element's "ID" minus 1; -1 without ID. */
    int getParamId() const;

    /** Remembers the module (the fill image follows it) and gives the value box the module's colour;
        an unknown module keeps the colours. */
    void setModuleName (const juce::String& moduleName);

    /** The bar's width at the current scale. */
    int getTrackWidth() const;

    /** The division index 0 to 10 in tempo mode, else the value; at most six significant digits. */
    float toDeviceValue (float value) override;

    /** The value-box text for the value type in force. */
    juce::String getTextFromValue (double value) override;

    /** The names of the eleven tempo divisions, "1/1" to "1/16". */
    static const juce::StringArray& tempoDivisionNames();

    /** The tempo division band (0 to 10) a value falls in, for a range of rangeMinimum to rangeMaximum. */
    static int tempoDivisionIndex (double value, double rangeMinimum, double rangeMaximum);

    bool showsTempoDivision() const noexcept;

    // Where the parts of the bar go, at the current size and scale.
    int getLabelWidth() const;
    int getBarHeight() const;
    juce::Rectangle<int> getTrackBounds() const;
    juce::Rectangle<int> getFillBounds() const;
    juce::Rectangle<int> getThumbBounds() const;
    juce::String getFillImageName() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::String name;                      // "Name"
    juce::String bind;                      // "bind": the name of the switch that couples this knob
    int valueType = twoDecimals;            // "valueType" (a KnobValueType)
    double step = 1.0;                      // "Step"
    juce::String suffix;                    // "Suffix"
    int ID = 0;                             // "ID"
    bool dragging = false;                  // between a press on the bar and its release
    std::function<void (DVKnob*)> onChange; // after every press, drag or wheel step that sets the value

private:
    float fillWidth() const;
    void setValueFromPosition (float x);
    void applyTextBoxStyle();
    juce::String numericText (double value, int decimals);

    juce::Time lastWheelTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DVKnob)
};
