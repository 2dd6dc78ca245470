#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The two images have the same size and every pixel alike. */
bool samePixels (const juce::Image& a, const juce::Image& b);

/** Some pixel of the image within the area (clipped to the image) matches. */
bool anyPixelIn (const juce::Image& image, juce::Rectangle<int> area,
                 std::function<bool (juce::Colour)> matches);

/** The component and its children painted into a transparent image of its size. */
juce::Image render (juce::Component& component);
