/*
 * Calls a listener's operations through a base-class pointer and compares the text its overrides
 * wrote with the calls made, so a call that misses its override shows as a gap in the log. The log
 * is read while the listener still exists. Deletion through the base pointer is then checked with
 * a flag that outlives the object.
 */
#include "device/dispatch/MIDIListener.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
struct RecordingListener : MIDIListener
{
    explicit RecordingListener (bool& destroyedFlag)
        : destroyed (destroyedFlag)
    {
    }
    ~RecordingListener() override { destroyed = true; }

    void presetNameReceived (int slot) override { log << "name " << slot << ";"; }
    void moduleStateReceived (const juce::String& name, int state) override
    {
        log << "state " << name << " " << state << ";";
    }
    void spareK (Bytes bytes) override { log << "spareK " << (int) bytes.size() << ";"; }
    void firmwareReplyReceived (const juce::MidiMessage& message) override
    {
        log << "firmware " << message.getRawDataSize() << ";";
    }
    void userIRRenamed (juce::String name, int slot) override { log << "ir " << name << " " << slot << ";"; }
    void linkInterrupted() override { log << "interrupted;"; }

    juce::String log;
    bool& destroyed;
};
} // namespace

TEST (MIDIListenerTest, OverridesAreReachedThroughTheBaseAndTheRestDoNothing)
{
    bool destroyed = false;
    auto recorder = std::make_unique<RecordingListener> (destroyed);
    // Taken before release() empties the owning pointer. It stays valid until the reset below
    // deletes the listener.
    auto* recorderLog = &recorder->log;
    std::unique_ptr<MIDIListener> listener (recorder.release());
    const auto message = juce::MidiMessage::createSysExMessage ("\x7E\x48\x01", 3);

    listener->presetSelectedByDevice();
    listener->presetNameReceived (7);
    listener->presetNotesReceived ("notes");
    listener->ctrlExpSettingReceived (3, -1);
    listener->moduleStateReceived ("AMP", 1);
    listener->spareD ("text");
    listener->spareK ({ 1, 2, 3 });
    listener->firmwareReplyReceived (message);
    listener->syncReplyReceived (message);
    listener->presetUploadAckReceived (message);
    listener->tapTempoSettingReceived (7, 2);
    listener->userIRRenamed ("Room", 4);
    listener->userIRCleared (4);
    listener->linkInterrupted();

    // The frame adds F0 and F7 to the three bytes given, hence "firmware 5". Operations without an
    // override leave no text.
    EXPECT_EQ (*recorderLog, "name 7;state AMP 1;spareK 3;firmware 5;ir Room 4;interrupted;");

    listener.reset();
    EXPECT_TRUE (destroyed);
}
