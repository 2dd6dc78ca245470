#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The control of a "TextEditor" element: a text field carrying a parameter's description (name,
    ranges, default, key and parameter id). Whoever shows it gives it its text, filter and listener.
    Its background is never filled. */
class DVTextEditor : public juce::TextEditor
{
public:
    explicit DVTextEditor (const juce::XmlElement& element);
    ~DVTextEditor() override;

    /** The element's "ID" minus 1; -1 without ID. */
    int getParamId() const;

    void paint (juce::Graphics&) override {}

    juce::String name;          // "Name"
    double deviceMaximum = 0.0; // "Dmax"
    double deviceMinimum = 0.0; // "Dmin"
    double maximum = 0.0;       // "Max"
    double minimum = 0.0;       // "Min"
    double step = 1.0;
    double defaultValue = 0.0; // "default"
    int ID = 0;                // "ID"
    int key = 0;               // "idx"

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DVTextEditor)
};
