/*
 * Turns device callbacks into a list that tests can query. Each callback passes its own name and
 * arguments to record, which builds a ListenerCall, appends it under the mutex and then runs
 * onCall with the mutex released. The query methods work on copies, so a test can read while other
 * threads still deliver events. The mutex guards the list but not onCall, so set onCall before
 * events can arrive from another thread.
 */
#include "support/RecordingMIDIListener.h"

#include "support/MessageBytes.h"

#include <juce_events/juce_events.h>

#include <algorithm>

// Returns a copy made under the lock: the caller can walk it while later events are appended, and
// won't see those events in it.
std::vector<ListenerCall> RecordingMIDIListener::getCalls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return calls;
}

// Takes no lock of its own, because getCalls does; the mutex is not recursive, so locking here as
// well would deadlock.
std::vector<std::string> RecordingMIDIListener::getOperations() const
{
    std::vector<std::string> operations;
    for (const auto& call : getCalls())
        operations.push_back (call.operation);
    return operations;
}

// Matches the whole name, case included, so a misspelt operation counts 0 instead of failing.
// After two drum state events, count ("drumStateReceived") is 2.
int RecordingMIDIListener::count (const std::string& operation) const
{
    const auto all = getOperations();
    return (int) std::count (all.begin(), all.end(), operation);
}

// Forgets the calls so far but leaves onCall in place; an event arriving during the call lands
// either before the clearing, and is lost, or after it, and is kept.
void RecordingMIDIListener::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    calls.clear();
}

// Builds the whole entry before taking the lock, so the mutex is held just for the append.
// Arguments an event lacks keep their defaults: no values, empty text, no message bytes.
void RecordingMIDIListener::record (std::string operation, std::vector<int> values, juce::String text,
                                    const juce::MidiMessage* message)
{
    ListenerCall call;
    call.operation = std::move (operation);
    call.values = std::move (values);
    call.text = std::move (text);
    // Stores bytes instead of the pointer, which refers to the caller's message and may dangle
    // once the callback returns.
    if (message != nullptr)
        call.message = bytesOf (*message);
    // Both questions are about the calling thread, so they must be asked here and not when a test
    // reads the entry. Without a MessageManager both are false, and asking does not create one.
    call.onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    call.holdsMessageLock = juce::MessageManager::existsAndIsLockedByCurrentThread();
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Copied, not moved, because onCall still needs the entry below.
        calls.push_back (call);
    }
    // Runs outside the lock so that the hook can call getCalls, count or clear, or set off another
    // event that is recorded in turn; with the mutex held any of these would deadlock. An empty
    // std::function would throw when called, hence the test.
    if (onCall)
        onCall (call);
}

// clang-format off
void RecordingMIDIListener::presetSelectedByDevice() { record ("presetSelectedByDevice"); }
// Integer arguments go into the values list: slot 5 is recorded as { 5 }.
void RecordingMIDIListener::presetNameReceived (int slot) { record ("presetNameReceived", { slot }); }
void RecordingMIDIListener::presetAuthorReceived() { record ("presetAuthorReceived"); }
void RecordingMIDIListener::presetTypeReceived (int type) { record ("presetTypeReceived", { type }); }
void RecordingMIDIListener::styleNameReceived() { record ("styleNameReceived"); }
// The empty braces stand for "no values" and keep the notes in the text position.
void RecordingMIDIListener::presetNotesReceived (juce::String notes) { record ("presetNotesReceived", {}, notes); }
void RecordingMIDIListener::presetVolumeReceived (int volume) { record ("presetVolumeReceived", { volume }); }
void RecordingMIDIListener::presetBpmReceived() { record ("presetBpmReceived"); }
// Item first, then value: tests compare the list in this order.
void RecordingMIDIListener::ctrlExpSettingReceived (int item, int value) { record ("ctrlExpSettingReceived", { item, value }); }
void RecordingMIDIListener::moduleEffectReceived (int moduleIndex) { record ("moduleEffectReceived", { moduleIndex }); }
void RecordingMIDIListener::drumStateReceived() { record ("drumStateReceived"); }
void RecordingMIDIListener::drumPatternReceived (int pattern) { record ("drumPatternReceived", { pattern }); }
void RecordingMIDIListener::drumVolumeReceived (int volume) { record ("drumVolumeReceived", { volume }); }
void RecordingMIDIListener::drumBpmReceived (int unused) { record ("drumBpmReceived", { unused }); }
void RecordingMIDIListener::globalSettingReceived (int settingId) { record ("globalSettingReceived", { settingId }); }
void RecordingMIDIListener::deviceNoticeReceived (int notice) { record ("deviceNoticeReceived", { notice }); }
void RecordingMIDIListener::deviceConnected() { record ("deviceConnected"); }
void RecordingMIDIListener::deviceDisconnected() { record ("deviceDisconnected"); }
void RecordingMIDIListener::deviceModeReceived (int mode) { record ("deviceModeReceived", { mode }); }
void RecordingMIDIListener::updateStateReceived (int flag) { record ("updateStateReceived", { flag }); }
// Passing the address is enough, since record has copied the bytes by the time it returns.
void RecordingMIDIListener::firmwareReplyReceived (const juce::MidiMessage& m) { record ("firmwareReplyReceived", {}, {}, &m); }
void RecordingMIDIListener::syncReplyReceived (const juce::MidiMessage& m) { record ("syncReplyReceived", {}, {}, &m); }
void RecordingMIDIListener::irAckReceived (const juce::MidiMessage& m) { record ("irAckReceived", {}, {}, &m); }
void RecordingMIDIListener::cloneAckReceived (const juce::MidiMessage& m) { record ("cloneAckReceived", {}, {}, &m); }
void RecordingMIDIListener::globalStateReceived (const juce::MidiMessage& m) { record ("globalStateReceived", {}, {}, &m); }
void RecordingMIDIListener::presetPacketReceived (const juce::MidiMessage& m) { record ("presetPacketReceived", {}, {}, &m); }
void RecordingMIDIListener::presetSavedReceived (int slot) { record ("presetSavedReceived", { slot }); }
void RecordingMIDIListener::factoryResetProgress (int percent) { record ("factoryResetProgress", { percent }); }
void RecordingMIDIListener::presetUploadAckReceived (const juce::MidiMessage& m) { record ("presetUploadAckReceived", {}, {}, &m); }
void RecordingMIDIListener::moduleOrderReceived() { record ("moduleOrderReceived"); }
void RecordingMIDIListener::tapTempoSettingReceived (int moduleIndex, int setting) { record ("tapTempoSettingReceived", { moduleIndex, setting }); }
// Values and text are kept apart, so the argument order is not preserved: ("Cab", 3) gives values
// { 3 } and text "Cab".
void RecordingMIDIListener::userIRRenamed (juce::String name, int slot) { record ("userIRRenamed", { slot }, name); }
void RecordingMIDIListener::userIRCleared (int slot) { record ("userIRCleared", { slot }); }
void RecordingMIDIListener::linkInterrupted() { record ("linkInterrupted"); }
// clang-format on
