/*
 * Builds a small page of text, two links and a close button over a background picture. Clicks
 * leave the view through two replaceable callbacks, one taking a link target and one for closing,
 * so the view neither opens pages nor deletes its window itself. An empty callback makes its
 * control do nothing.
 */
#include "app/DisconnectedInfoView.h"

#include "controls/Translation.h"
#include "foundation/Resources.h"

namespace
{
constexpr juce::uint32 linkColour = 0xff89811a;
} // namespace

DisconnectedInfoView::DisconnectedInfoView()
{
    // Hyperlink buttons without an address open nothing themselves: their clicks go to openLink.
    downloadLink = std::make_unique<juce::HyperlinkButton> (TRANS ("Download firmware"), juce::URL());
    addLink (*downloadLink, NotesLink::firmwareDownload);
    moreLink = std::make_unique<juce::HyperlinkButton> (TRANS ("More"), juce::URL());
    addLink (*moreLink, NotesLink::firmwareGuide);

    iKnowButton = std::make_unique<juce::ImageButton>();
    addAndMakeVisible (*iKnowButton);
    // buttonClicked recognises the button by this name, so the two strings must stay equal.
    iKnowButton->setName ("iknow");
    const auto picture = Translation::fileName ("iknow");
    const auto none = juce::Colours::transparentBlack;
    iKnowButton->setImages (true, true, true, loadButtonImageNormal (picture), 0.8f, none,
                            loadButtonImageOver (picture), 1.0f, none, loadButtonImageClicked (picture), 1.0f,
                            none);
    iKnowButton->addListener (this);

    textBox.setFont (juce::Font (15.0f));
    addAndMakeVisible (textBox);
    textBox.setMultiLine (true);
    textBoxLook.setColour (juce::ScrollBar::thumbColourId, juce::Colour (linkColour));
    textBox.setLookAndFeel (&textBoxLook);
    textBox.setJustification (juce::Justification::centred);
    // Zero alpha makes the outlines and the background transparent, so the picture shows behind
    // the text.
    textBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00ffffff));
    textBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00ffffff));
    textBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
    textBox.setReadOnly (true);
    textBox.setText (supportedFirmwareText(), false);
}

DisconnectedInfoView::~DisconnectedInfoView()
{
    // The editor lets go of the look and feel before either member is destroyed.
    textBox.setLookAndFeel (nullptr);
    iKnowButton->removeListener (this);
}

juce::String DisconnectedInfoView::supportedFirmwareText()
{
    // The version numbers stay outside the translated pieces, so changing one does not break a
    // translation key.
    return TRANS ("The TK-370 V") + "1.0.3" + TRANS (" supports these firmware versions that listed below:") +
           "\n\n" + "1.0";
}

void DisconnectedInfoView::addLink (juce::HyperlinkButton& link, NotesLink target)
{
    link.setFont (juce::Font (14.0f), false, juce::Justification::centred);
    link.setColour (juce::HyperlinkButton::textColourId, juce::Colour (linkColour));
    // The callback is read at click time, so replacing openLink after construction still takes
    // effect.
    link.onClick = [this, target]
    {
        if (openLink)
            openLink (target);
    };
    addAndMakeVisible (link);
}

void DisconnectedInfoView::paint (juce::Graphics& g)
{
    const auto picture = juce::ImageCache::getFromFile (juce::File (
        getResourcePath() + "Background/" + Translation::fileName ("disconnected_background.png")));
    // Leaves one pixel free at the left, right and bottom edges: a view 550 wide gets a picture
    // 548 wide.
    if (picture.isValid())
        g.drawImage (picture, 1, 0, getWidth() - 2, getHeight() - 1, 0, 0, picture.getWidth(),
                     picture.getHeight());
}

void DisconnectedInfoView::resized()
{
    downloadLink->setBounds (165, 180, 200, 30);
    moreLink->setBounds (360, 290, 200, 20);
    // Centred by half its width of 120: in a view 550 wide it starts at x 215.
    iKnowButton->setBounds (getWidth() / 2 - 60, 290, 120, 24);
    textBox.setBounds (177, 80, 173, 80);
}

void DisconnectedInfoView::buttonClicked (juce::Button* button)
{
    // The callback may delete the window that holds this view, so nothing may follow the call.
    if (button->getName() == "iknow" && onClose)
        onClose();
}
