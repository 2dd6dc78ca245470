#pragma once

#include "foundation/ModuleIndex.h"
#include "support/DeviceFixture.h"
#include "support/ModelFixtures.h"

#include <array>
#include <memory>

/** The whole emulated device, connected, with the dispatcher on the link, the shipped catalogue
    and a preset manager built from the shipped template: what the transfers need. */
class TransferFixture : public DeviceFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Runs the message loop once without pumping the device. */
    int dispatch();
    /** The connect-time sync, run to its end against the device: the model holds what the device
        holds. What it sent is taken. */
    void syncModelFromDevice();
    /** The messages the device received since the last call (or since connecting), as bytes. */
    std::vector<Bytes> takeSent();
    /** Those of them that carry the command; the others are taken too. */
    std::vector<Bytes> takeSentWith (juce::uint32 command);

    /** The record the model's preset encodes to, with the patch number of its own place
        ("ppBank" x 99 + "ppID"): equal to a device record when the model holds that record. */
    static Bytes recordOf (PresetModel& preset);
    PresetManager& model() { return presets->get(); }

    // The current preset's modules, by ModuleIndex.
    PresetModel& preset() { return *model().getCurrentPreset(); }
    juce::String stored (int module, const juce::String& key);
    void setStored (int module, const juce::String& key, const juce::String& value);
    /** positions[m]: the chain slot ("x") of module m. */
    using ChainPositions = std::array<int, ModuleIndex::count>;
    void setChain (const ChainPositions& positions);
    ChainPositions storedChain();

    std::unique_ptr<ScopedCatalogue> catalogue;
    std::unique_ptr<ScopedPresetManager> presets;

private:
    size_t sentSeen = 0;
};
