/*
 * Lays out the about page: a background picture, a scrolling text picture over it and a button
 * that opens a web page. The constructor loads the pictures, and resized derives all positions
 * from the component's width and the UI scale. The page address is worked out only on a click.
 */
#include "settings/AboutSettings.h"

#include "controls/Translation.h"
#include "foundation/ConstVar.h"
#include "foundation/Opener.h"
#include "foundation/ResLoader.h"
#include "foundation/WebAddresses.h"

namespace
{
const char* const knowMoreName = "konw_more";

juce::Image compiledInPicture (const char* fileName)
{
    return ResLoader::getInstance()->getImage (Translation::fileName (fileName));
}

int scaled (float length, float s)
{
    return (int) (length * s);
}
} // namespace

AboutSettings::AboutSettings()
    : backgroundPicture (compiledInPicture ("settings_bg_about.png"))
    , textPicture (compiledInPicture ("settings_bg_about_text.png"))
{
    knowMoreButton.setName (knowMoreName);
    const auto picture = compiledInPicture ("know_moree_click.png");
    const auto none = juce::Colours::transparentBlack;
    // One picture serves all three button states at falling opacity. The first false keeps the
    // button from taking the picture's size, as resized sets its bounds.
    knowMoreButton.setImages (false, true, true, picture, 1.0f, none, picture, 0.9f, none, picture, 0.8f,
                              none);
    knowMoreButton.addListener (this);

    backgroundComponent.setImage (backgroundPicture);
    // Children added later lie on top, so the background comes first and the button last.
    addAndMakeVisible (backgroundComponent);

    textComponent.setImage (textPicture);
    textViewport.setViewedComponent (&textComponent, false);
    textViewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    textViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                                   juce::Colour (scrollBarThumbColour));

    addAndMakeVisible (textViewport);
    addAndMakeVisible (knowMoreButton);
}

AboutSettings::~AboutSettings()
{
    knowMoreButton.removeListener (this);
}

void AboutSettings::paint (juce::Graphics&)
{
    // Nothing: the settings window's background shows around the pictures.
}

void AboutSettings::resized()
{
    const auto s = ConstVar::getInstance()->getUiScale();
    const auto width = getWidth();
    // A missing picture is 0 x 0, and everything measured from it is 0.
    const auto backgroundWidth = backgroundPicture.getWidth();
    // Keeps the picture's proportions: an 808 x 622 picture at width 404 gives height 311.
    const auto height = backgroundWidth > 0 ? width * backgroundPicture.getHeight() / backgroundWidth : 0;
    backgroundHeight = (float) height;

    backgroundComponent.setBounds (0, 0, width, height);
    // The text starts 40 s down and ends 60 s above the background's lower edge.
    textViewport.setBounds (0, scaled (40.0f, s), width, juce::jmax (0, height - scaled (100.0f, s)));

    // The text picture's height is scaled by the background's factor, so both shrink together.
    const auto factor = backgroundWidth > 0 ? (float) width / (float) backgroundWidth : 0.0f;
    textComponent.setBounds (0, 0, juce::jmax (0, width - textViewport.getScrollBarThickness()),
                             (int) ((float) textPicture.getHeight() * factor));

    knowMoreButton.setBounds (scaled (370.0f, s), scaled (300.0f, s), scaled (77.0f, s), scaled (22.0f, s));
}

void AboutSettings::buttonClicked (juce::Button* button)
{
    // Relies on the name set in the constructor.
    if (button->getName() != knowMoreName)
        return;
    // A translation may name its own page; the opener still decides whether it may be opened, and
    // a page that does not open is not reported.
    Opener::current().openWebPage (juce::translate (WebAddresses::fromSettings().makerAboutPage()));
}
