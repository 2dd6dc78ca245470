#pragma once

#include "device/dispatch/MIDIMSGProcess.h"
#include "support/DeviceFixture.h"
#include "support/ModelFixtures.h"
#include "support/RecordingMIDIListener.h"

#include <memory>
#include <string>
#include <vector>

/** Everything the device's messages may change in the model, copied so that a later state can be
    compared with it. Taking one also takes (and so resets) the preset manager's change notices. */
struct ModelSnapshot
{
    static ModelSnapshot take();

    /** Empty when both hold the same; otherwise the parts that differ. */
    static std::string differences (const ModelSnapshot& before, const ModelSnapshot& after);

    juce::ValueTree current;
    bool currentModified = false;
    juce::ValueTree globals;
    juce::ValueTree drum;
    std::vector<juce::ValueTree> bank0;
    std::vector<juce::ValueTree> bank1;
    juce::StringArray styleNames;
    juce::StringArray userIrNames;
    int deviceVariant = 0;
    std::vector<int> notices; // last changed module, then the effect and parameter flags per module
};

/** The whole emulated device connected through the real link to the dispatcher, over a catalogue
    holding the effect codes of the device's records and the shipped template, the current preset read from
   the device's own record (as the connect-time sync leaves it: CTRL and EXP trees present, nothing assigned).
   `recorder` is registered on the dispatcher; what it recorded while connecting is cleared. */
class InboundModelFixture : public DeviceFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Three algorithms with two parameters per module, under the codes of the device's records,
        and the 20 user IR entries of the cabinet. */
    static juce::String deviceShapedCatalogue();

    MIDIMSGProcess& dispatcher() { return *MIDIMSGProcess::getInstance(); }
    PresetManager& presets() { return *PresetManager::getInstance(); }
    PresetModel& current() { return *presets().getCurrentPreset(); }

    juce::String ctrlValue (const juce::String& key);
    juce::String expValue (const juce::String& key);
    juce::String expSlotValue (int slot, const juce::String& key);
    juce::String moduleValue (int moduleIndex, const juce::String& key);
    juce::String globalValue (const juce::String& key);
    juce::String drumValue (const juce::String& key);
    /** The catalogue name of a user IR slot's CAB entry. */
    juce::String userIrName (int slot);

    /** The device's message (through its fault-free queue, whatever its form) reaches the editor. */
    void deviceSends (const juce::MidiMessage& message);

    /** After each recorded call, `observe` is run and its text kept: what the model held at the call. */
    void observeAtEachCall (std::function<juce::String()> observe);
    std::vector<juce::String> observedAtCalls;

    RecordingMIDIListener recorder;

private:
    std::unique_ptr<ScopedCatalogue> catalogue;
    std::unique_ptr<ScopedPresetManager> presetManager;
};
