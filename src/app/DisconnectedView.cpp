/*
 * Shows the waiting screen and manages at most one notes window, held through a weak pointer
 * because that window can also delete itself. The info button opens the window; its "iknow"
 * button, a new opening or a connecting device closes it through the same method. The view listens
 * to the MIDI dispatcher from construction to destruction, and its layout also feeds the scale
 * that other views read.
 */
#include "app/DisconnectedView.h"

#include "controls/Translation.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/ConstVar.h"
#include "foundation/Resources.h"

DisconnectedView::DisconnectedView()
{
    MIDIMSGProcess::getInstance()->addListener (this);

    infoButton = std::make_unique<juce::ImageButton>();
    infoButton->setName ("next");
    const auto picture = Translation::fileName ("info");
    const auto none = juce::Colours::transparentBlack;
    infoButton->setImages (true, true, true, loadButtonImageNormal (picture), 0.8f, none,
                           loadButtonImageOver (picture), 1.0f, none, loadButtonImageClicked (picture), 1.0f,
                           none);
    infoButton->addListener (this);

    hintLabel.setText (TRANS ("If the software fails to connect for a long time, please restart your effects "
                              "and connect again."),
                       juce::dontSendNotification);
    hintLabel.setJustificationType (juce::Justification::centred);
    hintLabel.setFont (juce::Font (20.0f * ConstVar::getInstance()->getUiScale()));

    // Shown, so that a player whose device is not found can read what to do and which firmware fits.
    addAndMakeVisible (*infoButton);
    addAndMakeVisible (hintLabel);
}

DisconnectedView::~DisconnectedView()
{
    MIDIMSGProcess::getInstance()->removeListener (this);
    infoButton->removeListener (this);
    infoButton = nullptr;
}

void DisconnectedView::paint (juce::Graphics& g)
{
    const auto picture = juce::ImageCache::getFromFile (
        juce::File (getResourcePath() + "Background/" + Translation::fileName ("disconnected.png")));
    if (picture.isValid())
        g.drawImage (picture, 0, 0, getWidth(), getHeight(), 0, 0, picture.getWidth(), picture.getHeight());
}

void DisconnectedView::resized()
{
    // A width of 1500 gives a scale of 1.5, which puts the info button at x 472, y 630 with a size
    // of 555 x 75.
    const auto s = (float) ((double) getWidth() / 1000.0);
    auto& constants = *ConstVar::getInstance();
    // A shared scale already below 0.3 is left as it is; this view still lays itself out with its
    // own scale.
    if (constants.getUiScale() >= 0.3f)
        constants.setUiScale (s);

    const auto width = (float) getWidth();
    infoButton->setBounds ((int) (width * 0.5f - s * 185.0f), (int) (s * 420.0f), (int) (s * 370.0f),
                           (int) (s * 50.0f));
    // The constructor used the shared scale, so the font is set again to match this width.
    hintLabel.setFont (juce::Font (20.0f * s));
    hintLabel.setBounds (0, (int) ((float) getHeight() * 0.75f + s * 45.0f), getWidth(), (int) (s * 30.0f));
}

void DisconnectedView::buttonClicked (juce::Button*)
{
    showInfoWindow();
}

void DisconnectedView::showInfoWindow()
{
    auto* window = new DisconnectedInfoWindow (*this);
    // The notes window can outlive this view, so its callback holds a weak pointer.
    juce::Component::SafePointer<DisconnectedView> self (this);
    window->getView().onClose = [self]
    {
        if (self != nullptr)
            self->closeInfoWindow();
    };
    // Must come before the new window is stored, or it would delete the one just created. An
    // earlier window goes here, so two are never tracked at once.
    closeInfoWindow();
    infoWindow = window;

    // Without a primary display there is no area to centre in, so only the size is set.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        window->setBounds (display->userArea.withSizeKeepingCentre (DisconnectedInfoWindow::width,
                                                                    DisconnectedInfoWindow::height));
    else
        window->setSize (DisconnectedInfoWindow::width, DisconnectedInfoWindow::height);
    window->setResizable (false, false);
    window->setUsingNativeTitleBar (false);
    window->setTitleBarTextCentred (false);
    window->setTitleBarHeight (44);
    window->setVisible (true);
    // Modal without a nested loop: the call returns at once and the window closes itself later.
    window->enterModalState (true);
}

// May be called off the message thread; in that case the closing is posted and happens after this
// method has returned.
void DisconnectedView::deviceConnected()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        closeInfoWindow();
        return;
    }
    // Windows are deleted on the message thread only.
    juce::MessageManager::callAsync (
        [self = juce::Component::SafePointer<DisconnectedView> (this)]
        {
            // The view may have been deleted before the posted call runs.
            if (self != nullptr)
                self->closeInfoWindow();
        });
}

void DisconnectedView::closeInfoWindow()
{
    // The pointer is null if no window was opened or if it was closed by its title bar, so calling
    // this again does nothing.
    if (auto* window = infoWindow.getComponent())
    {
        infoWindow = nullptr;
        delete window;
    }
}
