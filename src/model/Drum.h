#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The drum machine as the tree "drumParams": play state, rhythm, tempo and volume. Empty until the
    device's state is read. A container only: it shows nothing. */
class Drum : public juce::Component
{
public:
    Drum();
    ~Drum() override;

    /** Sets the property, creating it when absent. Sends nothing. */
    void setValue (const juce::String& key, const juce::String& value);

    /** The property read as a decimal integer; 0 when absent or without digits. */
    int getIntValue (const juce::String& key) const;

    juce::ValueTree tree;

private:
    JUCE_DECLARE_NON_COPYABLE (Drum)
};
