#pragma once

#include "foundation/Bytes.h"
#include "model/AlgorithmModel.h"
#include "model/PresetModel.h"
#include "support/TransferFixture.h"

#include <ostream>
#include <vector>

/**
    The current preset's pedal settings ("ppEXP1" and its three rows) written and read behind the
    pages' backs, as a preset read from the device holds them, and what the device received,
    command by command, against the emulated device.
*/
class PedalPresetFixture : public TransferFixture
{
public:
    /** One message the device received: its command and its data bytes. */
    struct Sent
    {
        juce::uint32 command;
        Bytes data;

        bool operator== (const Sent& other) const { return command == other.command && data == other.data; }
        friend void PrintTo (const Sent& s, std::ostream* os);
    };

protected:
    PresetModel& current() { return *model().getCurrentPreset(); }
    int codeOf (int module);
    AlgorithmModel& algorithmOf (int module);

    juce::ValueTree slotTree (int row);
    void storeSlot (int row, int module, int code, int index, const juce::String& low,
                    const juce::String& high);
    /** A row whose target was chosen in the module's current effect (code 0 for no target). */
    void storeSlotInCurrentEffect (int row, int module, int index, const juce::String& low,
                                   const juce::String& high);
    void storeExp (const juce::String& key, const juce::String& value);
    juce::String slotValue (int row, const juce::String& key);

    /** What the device received since the last look, once the loop and the link are quiet. */
    std::vector<Sent> sent();

    /** The data of a pedal target write: module, effect code and parameter id, little-endian. */
    static Bytes targetData (int module, juce::uint32 code, int parameter);
    static Bytes le16 (int v);
    static Bytes le32 (juce::uint32 v);
    static Bytes floatData (float value);
};
