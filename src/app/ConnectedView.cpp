/*
 * Draws a full-size background with a hint label and an initially hidden update button. A click
 * starts a chain of two questions, each asked from the answer to the one before, and only a second
 * yes reaches the update callback. Positions come from the view's own size and the shared UI
 * scale, so a change of scale takes effect at the next layout.
 */
#include "app/ConnectedView.h"

#include "controls/ModalSeam.h"
#include "controls/Translation.h"
#include "foundation/ConstVar.h"
#include "foundation/ResLoader.h"
#include "foundation/Resources.h"
#include "settings/UpdateConfirmation.h"

namespace
{
const char* const hintText =
    "If the software fails to connect for a long time, please restart your effects and connect again.";

// The image cache makes it cheap to ask for the file again at each paint.
juce::Image backgroundPicture (const juce::String& name)
{
    return juce::ImageCache::getFromFile (
        juce::File (getResourcePath() + "Background/" + Translation::fileName (name)));
}
} // namespace

ConnectedView::ConnectedView()
{
    addAndMakeVisible (updateButton);
    updateButton.setName ("update");
    updateButton.addListener (this);
    const auto picture = ResLoader::getInstance()->getImage (Translation::fileName ("update_btn.png"));
    const auto none = juce::Colours::transparentBlack;
    // One picture serves all three states: opacity 1.0 at rest, 0.85 under the mouse and 0.7
    // pressed.
    updateButton.setImages (true, true, true, picture, 1.0f, none, picture, 0.85f, none, picture, 0.7f, none);
    updateButton.setVisible (false);

    addAndMakeVisible (hintLabel);
    hintLabel.setText (TRANS (hintText), juce::dontSendNotification);
    hintLabel.setJustificationType (juce::Justification::centred);
    hintLabel.setFont (juce::Font (20.0f * ConstVar::getInstance()->getUiScale()));
}

ConnectedView::~ConnectedView()
{
    updateButton.removeListener (this);
}

void ConnectedView::paint (juce::Graphics& g)
{
    const auto picture = backgroundPicture ("connected.png");
    if (picture.isValid())
        g.drawImage (picture, 0, 0, getWidth(), getHeight(), 0, 0, picture.getWidth(), picture.getHeight());
}

void ConnectedView::resized()
{
    // At 1000 x 600 and scale 1 the button sits at x 428, y 450, and the label starts right below
    // it at y 495.
    const auto s = ConstVar::getInstance()->getUiScale();
    const auto top = (float) getHeight() * 0.75f;
    updateButton.setBounds ((int) (((float) getWidth() - s * 143.0f) * 0.5f), (int) top, (int) (s * 143.0f),
                            (int) (s * 45.0f));
    hintLabel.setFont (juce::Font (20.0f * s));
    hintLabel.setBounds (0, (int) (s * 45.0f + top), getWidth(), (int) (s * 30.0f));
}

void ConnectedView::buttonClicked (juce::Button* button)
{
    if (button == &updateButton)
        askUpdateConfirmation (2);
}

// Counts down by calling itself: 2 asks and passes on 1, which asks again and then starts the
// update. A no at either step ends the chain.
void ConnectedView::askUpdateConfirmation (int remaining)
{
    auto question = UpdateConfirmation::question (remaining);
    question.parent = this;

    // The view may be deleted while the question is open, so the answer checks this pointer first.
    juce::Component::SafePointer<ConnectedView> self (this);
    ModalSeam::current().ask (question,
                              [self, remaining] (bool confirmed)
                              {
                                  if (self == nullptr || ! confirmed)
                                      return;
                                  if (remaining > 1)
                                      self->askUpdateConfirmation (remaining - 1);
                                  else
                                      self->startUpdate();
                              });
}

void ConnectedView::startUpdate()
{
    if (! onUpdate)
        return;
    // Hidden before the call, so a callback that shows the button again has the last word.
    updateButton.setVisible (false);
    onUpdate();
}
