/*
 * Loads pictures for buttons and backgrounds and turns unscaled places into scaled ones, keeping
 * no state between calls.
 */
#include "settings/InfoPagePictures.h"

#include "controls/Translation.h"
#include "foundation/Resources.h"

void InfoPagePictures::setButtonPictures (juce::ImageButton& button, const juce::String& baseName)
{
    const auto none = juce::Colours::transparentBlack;
    // The flags keep the button's own size, rescale the picture to it and preserve its
    // proportions; the transparent overlays add no tint.
    button.setImages (false, true, true, loadButtonImageNormal (baseName), 0.8f, none,
                      loadButtonImageOver (baseName), 1.0f, none, loadButtonImageClicked (baseName), 1.0f,
                      none);
}

void InfoPagePictures::drawBackground (juce::Graphics& g, const juce::String& fileName, int width,
                                       int widthForHeight)
{
    const auto picture = juce::ImageCache::getFromFile (
        juce::File (getResourcePath() + "Background/" + Translation::fileName (fileName)));
    // An invalid picture has a width of 0, so this test also protects the division.
    if (! picture.isValid() || width <= 0)
        return;
    // A 400 x 300 picture with widthForHeight 410 is drawn 307 high, whatever the drawn width.
    const auto height = widthForHeight * picture.getHeight() / picture.getWidth();
    g.drawImage (picture, 0, 0, width, height, 0, 0, picture.getWidth(), picture.getHeight());
}

juce::Rectangle<int> InfoPagePictures::scaledBounds (int x, int y, int width, int height, float scale)
{
    const auto times = [scale] (int length) { return (int) ((float) length * scale); };
    return { times (x), times (y), times (width), times (height) };
}
