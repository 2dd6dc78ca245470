#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Reads a progress window the way the player (or a screen reader) meets it. */
class ProgressWindowProbe
{
public:
    static juce::ProgressBar* barOf (juce::AlertWindow& window);

    /** What the bar reads, as a screen reader hears it: -1 while indeterminate, -2 without a bar. */
    static double barValue (juce::AlertWindow& window);

    /** The status line under the title, as the window describes itself ("title. message"). */
    static juce::String statusLine (juce::AlertWindow& window);
};
