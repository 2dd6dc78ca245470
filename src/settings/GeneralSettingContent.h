#pragma once

#include "controls/DVSwitch.h"
#include "controls/VolumnLookAndFeel.h"
#include "device/dispatch/MIDIListener.h"
#include "settings/RoutingBoxLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The controls of the general settings page: input level, no-cab outputs, USB recording level,
    monitor volume and audio routing, and the tap-tempo setting of four modules.

    GlobalParam is the only store: the page shows it, writes the player's changes into it and sends
    them to the device at once, and follows the device's own changes (already written into the model
    by the dispatcher) through command messages on the message thread.

    A slider set from the model clamps a value outside its range; its asynchronous notification then
    finds the clamped value different from the stored one, and the page stores and sends it. A value
    inside the range comes back equal and is never echoed.

    Laid out for a width of 404 (scale e = width / 404); the background picture carries every caption.
*/
class GeneralSettingContent : public juce::Component,
                              public juce::Button::Listener,
                              public juce::Slider::Listener,
                              public MIDIListener,
                              public juce::ComboBox::Listener
{
public:
    GeneralSettingContent();
    ~GeneralSettingContent() override;

    static constexpr int designWidth = 404;
    static constexpr int designHeight = 407;

    // The command messages of the device's reports: a global setting's id, or the tap-tempo one.
    static constexpr int usbRecLevelCommand = 115;
    static constexpr int inputCommand = 116;
    static constexpr int usbAudioLeftCommand = 118;
    static constexpr int usbAudioRightCommand = 119;
    static constexpr int noCabLeftCommand = 125;
    static constexpr int noCabRightCommand = 126;
    static constexpr int usbMonitorVolCommand = 127;
    static constexpr int tapTempoCommand = 177;

    /** The modules whose tap-tempo setting the page shows, in the order of their boxes. */
    static constexpr std::array<const char*, 4> tapTempoModules { "FX1", "FX2", "MOD", "DLY" };

    /** The background picture's name before translation. */
    static constexpr const char* backgroundName = "setting_bg_genaral.png";

    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    // The device's reports: each only posts its command message.
    void globalSettingReceived (int settingId) override;
    void tapTempoSettingReceived (int moduleIndex, int setting) override;

    void handleCommandMessage (int commandId) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    juce::Slider& getInputSlider() noexcept { return inputSlider; }
    DVSwitch& getNoCabLeftSwitch() noexcept { return noCabLeftSwitch; }
    DVSwitch& getNoCabRightSwitch() noexcept { return noCabRightSwitch; }
    juce::Slider& getUsbRecLevelSlider() noexcept { return usbRecLevelSlider; }
    juce::Slider& getUsbMonitorVolSlider() noexcept { return usbMonitorVolSlider; }
    juce::ComboBox& getUsbAudioLeftBox() noexcept { return usbAudioLeftBox; }
    juce::ComboBox& getUsbAudioRightBox() noexcept { return usbAudioRightBox; }
    /** The box of tapTempoModules[index] (0 to 3). */
    DVSwitch& getTapTempoSwitch (int index) noexcept { return *tapTempoSwitches[index]; }

    /** The gParam key of a module's tap-tempo setting: "gTapTempoSetting_" + the module name. */
    static juce::String tapTempoKey (const juce::String& moduleName);

private:
    static int storedValue (const juce::String& key);
    static void store (const juce::String& key, int value);
    static void storeAndSend (const juce::String& key, int value);

    void setUpSlider (juce::Slider&, const juce::String& key, int minimum, int maximum);
    void setUpOutputSwitch (DVSwitch&, const juce::String& key);
    void setUpRoutingBox (juce::ComboBox&, const juce::String& key);
    void setUpTapTempoSwitches();

    static void showStored (juce::Slider&, const juce::String& key);
    static void showStored (juce::Button&, const juce::String& key);
    static void showStored (juce::ComboBox&, const juce::String& key);
    void showStoredTapTempo();

    /** The gParam key a control stands for; empty for none of them. */
    juce::String keyOf (const juce::Component*) const;
    void tapTempoClicked (DVSwitch&);

    VolumnLookAndFeel sliderLook;
    RoutingBoxLook boxLook;

    juce::Slider inputSlider;
    DVSwitch noCabLeftSwitch, noCabRightSwitch;
    juce::Slider usbRecLevelSlider, usbMonitorVolSlider;
    juce::ComboBox usbAudioLeftBox, usbAudioRightBox;
    juce::OwnedArray<DVSwitch> tapTempoSwitches;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSettingContent)
};
