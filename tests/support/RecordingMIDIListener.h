#pragma once

#include "device/dispatch/MIDIListener.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

/** One device event as a listener received it. */
struct ListenerCall
{
    std::string operation;
    std::vector<int> values; // the integer arguments, in order
    juce::String text;       // the text argument, if any
    Bytes message;           // the raw message of the raw operations
    bool onMessageThread = false;
    bool holdsMessageLock = false; // the message thread, or a thread holding its lock
};

/** Records every device event it is told, from any thread. `onCall` runs after each record, on the
    calling thread, so a test can act inside a walk (unregister, register another, ...). */
class RecordingMIDIListener : public MIDIListener
{
public:
    std::vector<ListenerCall> getCalls() const;
    std::vector<std::string> getOperations() const;
    int count (const std::string& operation) const;
    void clear();

    std::function<void (const ListenerCall&)> onCall;

    void presetSelectedByDevice() override;
    void presetNameReceived (int slot) override;
    void presetAuthorReceived() override;
    void presetTypeReceived (int type) override;
    void styleNameReceived() override;
    void presetNotesReceived (juce::String notes) override;
    void presetVolumeReceived (int volume) override;
    void presetBpmReceived() override;
    void ctrlExpSettingReceived (int item, int value) override;
    void moduleEffectReceived (int moduleIndex) override;
    void drumStateReceived() override;
    void drumPatternReceived (int pattern) override;
    void drumVolumeReceived (int volume) override;
    void drumBpmReceived (int unused) override;
    void globalSettingReceived (int settingId) override;
    void deviceNoticeReceived (int notice) override;
    void deviceConnected() override;
    void deviceDisconnected() override;
    void deviceModeReceived (int mode) override;
    void updateStateReceived (int flag) override;
    void firmwareReplyReceived (const juce::MidiMessage& message) override;
    void syncReplyReceived (const juce::MidiMessage& message) override;
    void irAckReceived (const juce::MidiMessage& message) override;
    void cloneAckReceived (const juce::MidiMessage& message) override;
    void globalStateReceived (const juce::MidiMessage& message) override;
    void presetPacketReceived (const juce::MidiMessage& message) override;
    void presetSavedReceived (int slot) override;
    void factoryResetProgress (int percent) override;
    void presetUploadAckReceived (const juce::MidiMessage& message) override;
    void moduleOrderReceived() override;
    void tapTempoSettingReceived (int moduleIndex, int setting) override;
    void userIRRenamed (juce::String name, int slot) override;
    void userIRCleared (int slot) override;
    void linkInterrupted() override;

private:
    void record (std::string operation, std::vector<int> values = {}, juce::String text = {},
                 const juce::MidiMessage* message = nullptr);

    mutable std::mutex lock;
    std::vector<ListenerCall> calls;
};
