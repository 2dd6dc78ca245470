/*
 * Writes pedal settings straight into the current preset's tree, and turns what the emulated
 * device received into commands with decoded data. The store functions bypass the pages and pass
 * no undo manager. The byte helpers build the data a test expects, to be compared with the entries
 * sent() returns.
 */
#include "support/PedalPresetFixture.h"

#include "foundation/ModuleIndex.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "support/ExpectedFrames.h"
#include "wire/InboundFrame.h"

#include <cstring>

void PrintTo (const PedalPresetFixture::Sent& s, std::ostream* os)
{
    *os << "0x" << juce::String::toHexString ((int) s.command) << " ["
        << juce::String::toHexString (s.data.data(), (int) s.data.size()) << "]";
}

int PedalPresetFixture::codeOf (int module)
{
    return stored (module, SharedKeys::effectCode).getIntValue();
}

AlgorithmModel& PedalPresetFixture::algorithmOf (int module)
{
    // The result is dereferenced unchecked, so the catalogue must have an entry for the module's
    // stored code.
    return *DataManager::getInstance()->findAlgorithmByCode (moduleNameAt (module), codeOf (module));
}

juce::ValueTree PedalPresetFixture::slotTree (int row)
{
    // A row the preset lacks is created, so a test can store into it without preparing it.
    return current()
        .getChildTree (SharedKeys::ppEXP1)
        .getOrCreateChildWithName (PresetModel::expSlotName (row), nullptr);
}

void PedalPresetFixture::storeSlot (int row, int module, int code, int index, const juce::String& low,
                                    const juce::String& high)
{
    auto slot = slotTree (row);
    // Numbers are stored as text, the form in which codeOf reads an effect code back.
    slot.setProperty (SharedKeys::expMId, juce::String (module), nullptr);
    slot.setProperty (SharedKeys::expCode, juce::String (code), nullptr);
    slot.setProperty (SharedKeys::expIndex, juce::String (index), nullptr);
    slot.setProperty (SharedKeys::expMin, low, nullptr);
    slot.setProperty (SharedKeys::expMax, high, nullptr);
}

void PedalPresetFixture::storeSlotInCurrentEffect (int row, int module, int index, const juce::String& low,
                                                   const juce::String& high)
{
    // Indices from ModuleIndex::count upwards name no module whose effect could be looked up, so
    // they get code 0.
    storeSlot (row, module, module < ModuleIndex::count ? codeOf (module) : 0, index, low, high);
}

void PedalPresetFixture::storeExp (const juce::String& key, const juce::String& value)
{
    current().getChildTree (SharedKeys::ppEXP1).setProperty (key, value, nullptr);
}

juce::String PedalPresetFixture::slotValue (int row, const juce::String& key)
{
    return current().getExpSlotValue (PresetModel::expSlotName (row), key);
}

std::vector<PedalPresetFixture::Sent> PedalPresetFixture::sent()
{
    // Must come before takeSent, so that messages still under way are included.
    exchange();
    std::vector<Sent> messages;
    for (const auto& bytes : takeSent())
    {
        const juce::MidiMessage message (bytes.data(), (int) bytes.size());
        messages.push_back ({ ExpectedFrames::commandOf (bytes), InboundFrame (message).getDecoded() });
    }
    return messages;
}

Bytes PedalPresetFixture::le16 (int v)
{
    return { (juce::uint8) (v & 0xFF), (juce::uint8) ((v >> 8) & 0xFF) };
}

Bytes PedalPresetFixture::le32 (juce::uint32 v)
{
    return { (juce::uint8) (v & 0xFF), (juce::uint8) ((v >> 8) & 0xFF), (juce::uint8) ((v >> 16) & 0xFF),
             (juce::uint8) ((v >> 24) & 0xFF) };
}

Bytes PedalPresetFixture::targetData (int module, juce::uint32 code, int parameter)
{
    // Module 2, code 0x01020304 and parameter 5 become 02 00 04 03 02 01 05 00.
    auto data = le16 (module);
    for (auto b : le32 (code))
        data.push_back (b);
    for (auto b : le16 (parameter))
        data.push_back (b);
    return data;
}

Bytes PedalPresetFixture::floatData (float value)
{
    juce::uint32 bits = 0;
    // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and becomes 00
    // 00 80 3F.
    std::memcpy (&bits, &value, sizeof (bits));
    return le32 (bits);
}
