/*
 * Covers its parent with a stretched picture and detaches itself when the Skip button is clicked,
 * without deleting anything.
 */
#include "app/DemoVersionTip.h"

#include "controls/ControlSupport.h"

DemoVersionTip::DemoVersionTip()
{
    skipButton.setButtonText (TRANS ("Skip"));
    skipButton.addListener (this);
    addAndMakeVisible (skipButton);
}

DemoVersionTip::~DemoVersionTip()
{
    skipButton.removeListener (this);
}

juce::String DemoVersionTip::pictureFile()
{
    // The file name itself goes through translation, so a language can supply its own picture.
    return "Background/" + TRANS ("tips.png");
}

void DemoVersionTip::paint (juce::Graphics& g)
{
    ControlSupport::drawStretched (g, ControlSupport::resourceFileImage (pictureFile()), getLocalBounds());
}

void DemoVersionTip::resized()
{
    // In a view 600 high the button spans y 530 to 560.
    skipButton.setBounds ((getWidth() - skipWidth) / 2, getHeight() - skipFromBottom, skipWidth, skipHeight);
}

void DemoVersionTip::buttonClicked (juce::Button* button)
{
    if (button != &skipButton)
        return;
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}
