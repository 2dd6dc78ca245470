#pragma once

#include <juce_graphics/juce_graphics.h>

/** The two images have the same size and every pixel alike. */
bool samePixels (const juce::Image& a, const juce::Image& b);
