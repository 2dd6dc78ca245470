#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The drum machine strip of the main screen's header: play/stop, pattern, volume and tempo. */
class DrumView : public juce::Component
{
public:
    DrumView();
    ~DrumView() override;

    // Command messages: the view posts them to itself for the device's reports, and the main
    // screen posts them all to bring the panel into line with the model.
    static constexpr int stateCommand = 161;
    static constexpr int volumeCommand = 163;
    static constexpr int bpmCommand = 164;
    static constexpr int patternCommand = 165;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumView)
};
