/*
 * Keeps the device-wide settings as text in a value tree and sends single ones to the device on
 * request. Storing and sending are separate steps: setValue changes the tree, and sendValue then
 * looks up the command and transmits what is stored.
 */
#include "model/GlobalParam.h"

#include "foundation/SharedKeys.h"
#include "model/DeviceSender.h"
#include "model/ValueText.h"
#include "wire/SysExFrame.h"

const std::array<GlobalParam::Address, 9> GlobalParam::addressTable { {
    { "gInput", 0x20004 },
    { "gUsbAudioLeft", 0x20007 },
    { "gUsbAudioRight", 0x20008 },
    { "gPatch", 0x20000 },
    { "gUsbRecLevel", 0x20005 },
    { "gUsbMonitorVol", 0x20006 },
    { "gVolume", 0x20003 },
    { "gNoCabLeft", 0x2000A },
    { "gNoCabRight", 0x2000B },
} };

GlobalParam::GlobalParam()
    : tree (SharedKeys::gParam)
{
    setValue (SharedKeys::gInput, "0");
    setValue (SharedKeys::gUsbAudioLeft, "0");
    setValue (SharedKeys::gUsbAudioRight, "0");
    setValue (SharedKeys::gUsbMonitorVol, "20");
    setValue (SharedKeys::gBank, "0");
    setValue (SharedKeys::gPatch, "1");
}

GlobalParam::~GlobalParam() = default;

void GlobalParam::setValue (const juce::String& key, const juce::String& value)
{
    tree.setProperty (key, value, nullptr);
}

int GlobalParam::getIntValue (const juce::String& key) const
{
    return ValueText::toInt (tree, key);
}

void GlobalParam::sendValue (const juce::String& key)
{
    // Settings such as "gBank" have no row, so they stay local.
    const auto row = addressIndexOf (key);
    if (row < 0)
        return;

    const auto value = getIntValue (key);
    // Low byte first: 300 (0x012C) goes out as 0x2C, 0x01. Bits above the lowest 16 are dropped.
    const Bytes data { (juce::uint8) (value & 0xFF), (juce::uint8) ((value >> 8) & 0xFF) };
    DeviceSender::send (createWriteMsg (addressTable[(size_t) row].command, data, (int) data.size()));
}

int GlobalParam::addressIndexOf (const juce::String& key)
{
    for (size_t row = 0; row < addressTable.size(); ++row)
        if (key == addressTable[row].key)
            return (int) row;
    return -1;
}
