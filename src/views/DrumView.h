#pragma once

#include "controls/NoBordsLookAndFeel.h"
#include "controls/TextButtonLook.h"
#include "controls/VolumnLookAndFeel.h"
#include "device/dispatch/MIDIListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Drum;

/**
    The drum machine strip of the main screen's header: play/stop, pattern, volume and tempo.

    The Drum model is the only store: the panel shows it, writes the player's changes into it and
    sends them to the device, and follows the device's own changes (which the dispatcher has already
    written into the model) through command messages on the message thread.

    A slider set from the model may not be able to hold the model's value (a tempo or volume outside
    its range is clamped); only a value the player chose is ever sent, so the device keeps its own.
*/
class DrumView : public juce::Component,
                 public juce::Button::Listener,
                 public juce::Slider::Listener,
                 public MIDIListener
{
public:
    DrumView();
    ~DrumView() override;

    // Command messages: the view posts them to itself for the device's reports, and the main
    // screen posts them all to bring the panel into line with the model.
    static constexpr int stateCommand = 161;
    static constexpr int volumeCommand = 163;
    static constexpr int bpmCommand = 164;
    static constexpr int patternCommand = 165;

    static constexpr int patternCount = 100;
    static constexpr int volumeMinimum = 0, volumeMaximum = 99;
    static constexpr int bpmMinimum = 40, bpmMaximum = 250;
    static constexpr juce::uint32 backgroundColour = 0xff2f2f2f;

    /** The name of a pattern index (the value of drumPlayStyleEx); empty outside 0 to 99. */
    static juce::String patternName (int index);

    /** Play image while stopped, stop image while playing; places the play button. */
    void setPlaying (bool playing);

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;

    // The device's reports: each only posts its command message.
    void drumStateReceived() override;
    void drumPatternReceived (int pattern) override;
    void drumVolumeReceived (int volume) override;
    void drumBpmReceived (int unused) override;

    juce::Slider& getVolumeSlider() noexcept { return volumeSlider; }
    juce::Slider& getBpmSlider() noexcept { return bpmSlider; }
    juce::TextButton& getPatternButton() noexcept { return patternButton; }
    juce::ImageButton& getPlayButton() noexcept { return playButton; }
    /** Whether the play button shows the stop picture. */
    bool showsStopImage() const noexcept { return showingStop; }

private:
    /** A slider with the model value it stands for and the command that carries its changes. */
    struct ValueControl
    {
        juce::Slider& slider;
        const juce::String& key;
        juce::MidiMessage (*message) (int);
        int agreedValue; // what the slider showed when it last agreed with the model
    };

    static Drum* drum();
    static int modelValue (const juce::String& key);
    static void storeValue (const juce::String& key, int value);
    static void send (const juce::MidiMessage& message);

    void setUpSlider (juce::Slider& slider, int minimum, int maximum);
    void showModelValue (ValueControl& control);
    void showModelPattern();
    void showPatternMenu();
    void patternChosen (int itemId);
    void togglePlaying();
    ValueControl* controlOf (juce::Slider* slider);

    // The looks are declared first, so the controls that use them go before them.
    NoBordsLookAndFeel menuLook;
    VolumnLookAndFeel sliderLook;
    TextButtonLook buttonLook;

    juce::Slider volumeSlider, bpmSlider;
    juce::TextButton patternButton;
    juce::ImageButton playButton;
    bool showingStop = false;

    ValueControl volume, bpm;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumView)
};
