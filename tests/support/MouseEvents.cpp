/*
 * Builds mouse events by hand and passes them straight to a component's handler, so no native
 * window or real pointer movement is involved.
 */
#include "support/MouseEvents.h"

namespace MouseEvents
{
juce::MouseEvent at (juce::Component& component, juce::Point<float> position, juce::Time eventTime)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The component is both target and originator, and the press position and time equal the
    // event's own: one click, not dragged.
    return juce::MouseEvent (source, position, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, eventTime,
                             position, eventTime, 1, false);
}

juce::MouseWheelDetails wheel (float deltaY)
{
    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    return details;
}

void turnWheel (juce::Component& component, juce::Point<float> position, float deltaY)
{
    static juce::int64 lastTime = 0;
    // Calls within one millisecond still get rising times: two calls at 1000 send 1000 and 1001,
    // so neither counts as a repeat.
    const auto now = juce::jmax (juce::Time::currentTimeMillis(), lastTime + 1);
    lastTime = now;
    component.mouseWheelMove (at (component, position, juce::Time (now)), wheel (deltaY));
}
} // namespace MouseEvents
