#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    What the main view's tool windows share: their colour, their place on the main display and their
    title bar, and the modal loop their openers run. Message thread only.
*/
namespace ToolWindowFrame
{
constexpr juce::uint32 backgroundColour = 0xff282b2f;

/** The work area (user area) of the main display; empty without a display. */
juce::Rectangle<int> mainWorkArea();

/** A window of that size centred in the area. One larger than the area keeps its size and has its
    top-left moved into the area, so that its title bar and close button stay on the screen. */
juce::Rectangle<int> placeIn (juce::Rectangle<int> area, int width, int height);

/** Gives the window the look when it has another one, places it in the main display's work area
    at that size, fixes its size and gives it the program's title bar of that height, its text on
    the left. */
void setUp (juce::DocumentWindow& window, juce::LookAndFeel& look, int width, int height, int titleBarHeight);

/** Runs the window's modal loop until the window is closed or deleted. The window may be gone on
    return: nothing of it is touched after the loop. */
void runModalLoop (juce::DocumentWindow& window);
} // namespace ToolWindowFrame
