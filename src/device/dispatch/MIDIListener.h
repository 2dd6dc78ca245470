#pragma once

#include "device/dispatch/MIDIListenerItems.h"
#include "foundation/Bytes.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The application-wide device-event interface. The dispatcher updates the model and then calls one
    operation on every registered listener; each has an empty body, so a listener overrides only what
    it needs. Unless noted, calls come from the MIDI input thread while the message thread is locked.
    16-bit values arrive sign-extended.
*/
class MIDIListener
{
public:
    virtual ~MIDIListener();

    /** A preset was selected on the device; the current preset is already a copy of that slot. */
    virtual void presetSelectedByDevice() {}
    /** A preset name arrived; the current preset carries it and was stored in bank 0 at the slot. */
    virtual void presetNameReceived (int slot) { juce::ignoreUnused (slot); }
    /** The current preset's author arrived. */
    virtual void presetAuthorReceived() {}
    /** The current preset's style type arrived. */
    virtual void presetTypeReceived (int type) { juce::ignoreUnused (type); }
    /** A preset style name was replaced. */
    virtual void styleNameReceived() {}
    /** The current preset's notes arrived. */
    virtual void presetNotesReceived (juce::String notes) { juce::ignoreUnused (notes); }
    /** The device sent the preset volume; the preset is marked modified but the volume not yet stored. */
    virtual void presetVolumeReceived (int volume) { juce::ignoreUnused (volume); }
    /** Never called by the dispatcher. */
    virtual void spareA() {}
    /** The current preset's tempo arrived. */
    virtual void presetBpmReceived() {}
    /** Never called by the dispatcher. */
    virtual void spareB() {}
    /** Never called by the dispatcher. */
    virtual void spareC() {}
    /** A CTRL target (items 0-5) or an EXP value (items 6-18) arrived and is stored; see CtrlExpItem. */
    virtual void ctrlExpSettingReceived (int item, int value) { juce::ignoreUnused (item, value); }
    /** A module (0-8) got a new effect from the device; its parameters are reset. */
    virtual void moduleEffectReceived (int moduleIndex) { juce::ignoreUnused (moduleIndex); }
    /** Never called by the dispatcher; carries a module's on/off state by its name. */
    virtual void moduleStateReceived (const juce::String& moduleName, int state)
    {
        juce::ignoreUnused (moduleName, state);
    }
    /** Never called by the dispatcher. */
    virtual void spareD (juce::String text) { juce::ignoreUnused (text); }
    /** Never called by the dispatcher. */
    virtual void spareE() {}
    /** The drum machine's on/off state arrived. */
    virtual void drumStateReceived() {}
    /** The drum pattern arrived (low byte of the value). */
    virtual void drumPatternReceived (int pattern) { juce::ignoreUnused (pattern); }
    /** The drum volume arrived (low byte of the value). */
    virtual void drumVolumeReceived (int volume) { juce::ignoreUnused (volume); }
    /** The drum tempo arrived; the argument is always 0. */
    virtual void drumBpmReceived (int unused) { juce::ignoreUnused (unused); }
    /** Never called by the dispatcher. */
    virtual void spareF() {}
    /** Never called by the dispatcher. */
    virtual void spareG() {}
    /** A global setting arrived and is stored; the id is one of GlobalSettingId. */
    virtual void globalSettingReceived (int settingId) { juce::ignoreUnused (settingId); }
    /** A device notice arrived; the argument is byte 13 of the message. */
    virtual void deviceNoticeReceived (int notice) { juce::ignoreUnused (notice); }
    /** Never called by the dispatcher. */
    virtual void spareH (int value) { juce::ignoreUnused (value); }
    /** Never called by the dispatcher. */
    virtual void spareI (int value) { juce::ignoreUnused (value); }
    /** Never called by the dispatcher. */
    virtual void spareJ (int value) { juce::ignoreUnused (value); }
    /** Never called by the dispatcher. */
    virtual void spareK (Bytes bytes) { juce::ignoreUnused (bytes); }
    /** The link opened both ports; called on the message thread. */
    virtual void deviceConnected() {}
    /** The link closed both ports; called on the message thread. */
    virtual void deviceDisconnected() {}
    /** The probe reply gave the device mode: 0 waits for firmware, 1 normal. */
    virtual void deviceModeReceived (int mode) { juce::ignoreUnused (mode); }
    /** The update-state reply arrived (flag 0 or 1). */
    virtual void updateStateReceived (int flag) { juce::ignoreUnused (flag); }
    /** A firmware-loader message (called without the message-thread lock) or a restart reply. */
    virtual void firmwareReplyReceived (const juce::MidiMessage& message) { juce::ignoreUnused (message); }
    /** A reply of the connect-time sync arrived. */
    virtual void syncReplyReceived (const juce::MidiMessage& message) { juce::ignoreUnused (message); }
    /** The device acknowledged a user IR data packet. */
    virtual void irAckReceived (const juce::MidiMessage& message) { juce::ignoreUnused (message); }
    /** The device acknowledged a clone data packet. */
    virtual void cloneAckReceived (const juce::MidiMessage& message) { juce::ignoreUnused (message); }
    /** The global-state reply arrived, not yet decoded or checked. */
    virtual void globalStateReceived (const juce::MidiMessage& message) { juce::ignoreUnused (message); }
    /** A header, data or tail packet of a preset download arrived. */
    virtual void presetPacketReceived (const juce::MidiMessage& message) { juce::ignoreUnused (message); }
    /** The device saved a preset; the slot is the third decoded byte. */
    virtual void presetSavedReceived (int slot) { juce::ignoreUnused (slot); }
    /** Never called by the dispatcher. */
    virtual void spareL() {}
    /** A factory reset progressed to a percentage. */
    virtual void factoryResetProgress (int percent) { juce::ignoreUnused (percent); }
    /** The device acknowledged a header, data or tail packet of a preset upload. */
    virtual void presetUploadAckReceived (const juce::MidiMessage& message) { juce::ignoreUnused (message); }
    /** Never called by the dispatcher. */
    virtual void spareM() {}
    /** Never called by the dispatcher. */
    virtual void spareN() {}
    /** Never called by the dispatcher. */
    virtual void spareO() {}
    /** Never called by the dispatcher. */
    virtual void spareP() {}
    /** Never called by the dispatcher. */
    virtual void spareQ() {}
    /** Never called by the dispatcher. */
    virtual void spareR() {}
    /** The module chain order arrived; every module's position is stored. */
    virtual void moduleOrderReceived() {}
    /** A module's tap-tempo setting arrived and is stored. */
    virtual void tapTempoSettingReceived (int moduleIndex, int setting)
    {
        juce::ignoreUnused (moduleIndex, setting);
    }
    /** A user IR slot was renamed; its CAB algorithm carries the new name. */
    virtual void userIRRenamed (juce::String name, int slot) { juce::ignoreUnused (name, slot); }
    /** A user IR slot was cleared; its CAB algorithm's name is empty. */
    virtual void userIRCleared (int slot) { juce::ignoreUnused (slot); }
    /** A close was requested while the link was active; called on the message thread. */
    virtual void linkInterrupted() {}
};
