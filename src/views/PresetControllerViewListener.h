#pragma once

namespace juce
{
class Component;
}

/** The preset controller bar's four buttons as calls to the main screen, which does the work.
    `source` is the component that raised the call: the bar, or the preset table for its save
    question. */
class PresetControllerViewListener
{
public:
    virtual ~PresetControllerViewListener() = default;

    virtual void renameClicked (juce::Component* source) = 0;
    virtual void saveClicked (juce::Component* source) = 0;
    virtual void importClicked (juce::Component* source) = 0;
    virtual void exportClicked (juce::Component* source) = 0;
};
