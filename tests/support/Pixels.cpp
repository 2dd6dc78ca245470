/*
 * Paints a component off screen and inspects the result pixel by pixel, so that two renderings can
 * be compared or an area searched for a colour.
 */
#include "support/Pixels.h"

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

bool anyPixelIn (const juce::Image& image, juce::Rectangle<int> area,
                 std::function<bool (juce::Colour)> matches)
{
    // Clipping first keeps the loops on existing pixels. An area wholly outside the image becomes
    // empty, so the answer is false and matches is not called.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (matches (image.getPixelAt (x, y)))
                return true;
    return false;
}

juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
