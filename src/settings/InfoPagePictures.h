#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the help and release-notes pages share: install-folder pictures and scaled places. */
namespace InfoPagePictures
{
/** The button's three states from the install folder's "ButtonImage/": the "_nor.png" picture at
    0.8 normally and at 1.0 under the mouse, the "_click.png" one at 1.0 when down. A missing
    picture leaves its state empty. */
void setButtonPictures (juce::ImageButton& button, const juce::String& baseName);

/** Draws the translation of that "Background/" picture of the install folder at (0, 0), `width`
    wide and `widthForHeight` x its height / its width high (in integers); nothing when it is missing. */
void drawBackground (juce::Graphics& g, const juce::String& fileName, int width, int widthForHeight);

/** Each of the four lengths times the scale, truncated. */
juce::Rectangle<int> scaledBounds (int x, int y, int width, int height, float scale);
} // namespace InfoPagePictures
