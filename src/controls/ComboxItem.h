#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One choice of a drop-down control, from an item element of a "Combox" element. Never shown. */
class ComboxItem : public juce::Component
{
public:
    explicit ComboxItem (const juce::XmlElement& element);
    ~ComboxItem() override;

    juce::String name;  // "Name"
    juce::String image; // "Image": kept, not drawn

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboxItem)
};
