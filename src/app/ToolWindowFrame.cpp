/*
 * Works out where a tool window goes on the main display, applies the shared frame to it and runs
 * it modally. setUp takes its position from mainWorkArea through placeIn and leaves the window
 * hidden. runModalLoop shows it, so setUp has to come first.
 */
#include "app/ToolWindowFrame.h"

juce::Rectangle<int> ToolWindowFrame::mainWorkArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return {};
}

juce::Rectangle<int> ToolWindowFrame::placeIn (juce::Rectangle<int> area, int width, int height)
{
    // For an area of 1000 by 700 at the origin, a 1200 by 400 window centres at x -100, y 150; the
    // maximum below moves x to 0 and keeps y.
    const auto centred = juce::Rectangle<int> (width, height).withCentre (area.getCentre());
    return centred.withPosition (juce::jmax (centred.getX(), area.getX()),
                                 juce::jmax (centred.getY(), area.getY()));
}

void ToolWindowFrame::setUp (juce::DocumentWindow& window, juce::LookAndFeel& look, int width, int height,
                             int titleBarHeight)
{
    if (&window.getLookAndFeel() != &look)
        window.setLookAndFeel (&look);
    window.setBounds (placeIn (mainWorkArea(), width, height));
    window.setResizable (false, false);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarTextCentred (false);
    window.setTitleBarHeight (titleBarHeight);
}

void ToolWindowFrame::runModalLoop (juce::DocumentWindow& window)
{
    window.setVisible (true);
    window.runModalLoop();
}
