#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The device-wide settings as the tree "gParam": selected patch and bank, work mode, volumes,
    input, USB audio routing and levels, no-cab outputs, firmware version and tap-tempo settings.
    A container only: it shows nothing. */
class GlobalParam : public juce::Component
{
public:
    struct Address
    {
        const char* key;
        int command;
    };

    /** The write command of each setting that sendValue can send. */
    static const std::array<Address, 9> addressTable;

    /** Starts with "gInput" 0, both USB audio routings 0, "gUsbMonitorVol" 20, "gBank" 0 and "gPatch" 1. */
    GlobalParam();
    ~GlobalParam() override;

    /** Sets the property, creating it when absent. Sends nothing. */
    void setValue (const juce::String& key, const juce::String& value);

    /** The property read as a decimal integer; 0 when absent or without digits. */
    int getIntValue (const juce::String& key) const;

    /** Sends the setting's stored value to the device as a 16-bit write, through DeviceSender. A key
        without a row in addressTable sends nothing. */
    void sendValue (const juce::String& key);

    /** The row of addressTable whose key matches exactly; -1 when none does. */
    static int addressIndexOf (const juce::String& key);

    juce::ValueTree tree;

private:
    JUCE_DECLARE_NON_COPYABLE (GlobalParam)
};
