#pragma once

#include "app/DisconnectedInfoWindow.h"
#include "device/dispatch/MIDIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The screen shown while no device is connected: the disconnected picture, the hint label and the
    info button, which opens the firmware notes window. Laying it out sets the program's UI scale to
    its width / 1000. A device connecting closes an open notes window.
*/
class DisconnectedView : public juce::Component, private juce::Button::Listener, public MIDIListener
{
public:
    using DisconnectedInfoWindow = ::DisconnectedInfoWindow;

    DisconnectedView();
    ~DisconnectedView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Opens the notes window, centred on the main display, modal until it closes. */
    void showInfoWindow();

    /** Closes an open notes window. */
    void deviceConnected() override;

    /** The open notes window, or null. */
    DisconnectedInfoWindow* getInfoWindow() const noexcept { return infoWindow.getComponent(); }
    juce::ImageButton& getInfoButton() noexcept { return *infoButton; }
    juce::Label& getHintLabel() noexcept { return hintLabel; }

private:
    void buttonClicked (juce::Button*) override;
    void closeInfoWindow();

    juce::Label hintLabel;
    juce::Component::SafePointer<DisconnectedInfoWindow> infoWindow;
    std::unique_ptr<juce::ImageButton> infoButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisconnectedView)
};
