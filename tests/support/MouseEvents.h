#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Mouse and wheel events for driving controls directly, without a window. */
namespace MouseEvents
{
/** An event at a position of the component, made at the given time (wheel events with the same time
    count as one repeated event). */
juce::MouseEvent at (juce::Component& component, juce::Point<float> position,
                     juce::Time eventTime = juce::Time::getCurrentTime());

/** A vertical wheel movement: positive is up (away from the player). */
juce::MouseWheelDetails wheel (float deltaY);

/** Sends one wheel event at the position, with a time of its own. */
void turnWheel (juce::Component& component, juce::Point<float> position, float deltaY);
} // namespace MouseEvents
