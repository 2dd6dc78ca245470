// Feeds arbitrary bytes, as one message from the device, through the link and the dispatcher, whose
// decoders write a loaded model, and reads every field of the frame through the decoders' accessors and
// the firmware loader's reply readers. Any out-of-bounds read, overflow or other undefined behaviour is
// caught by the sanitizers.

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "fuzz/FuzzSupport.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "support/DevicePresetRecord.h"
#include "support/EmulatedDevice.h"
#include "support/InMemoryMidiBackend.h"
#include "wire/InboundFrame.h"
#include "wire/LoaderMessages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
/** Checks that raw routes hand the listeners the message unchanged. */
class CheckingListener : public MIDIListener
{
public:
    void expect (const juce::uint8* bytes, size_t count)
    {
        expected = bytes;
        expectedSize = count;
    }

    void firmwareReplyReceived (const juce::MidiMessage& m) override { check (m); }
    void syncReplyReceived (const juce::MidiMessage& m) override { check (m); }
    void irAckReceived (const juce::MidiMessage& m) override { check (m); }
    void cloneAckReceived (const juce::MidiMessage& m) override { check (m); }
    void globalStateReceived (const juce::MidiMessage& m) override { check (m); }
    void presetPacketReceived (const juce::MidiMessage& m) override { check (m); }
    void presetUploadAckReceived (const juce::MidiMessage& m) override { check (m); }

private:
    void check (const juce::MidiMessage& m) const
    {
        if ((size_t) m.getRawDataSize() != expectedSize ||
            std::memcmp (m.getRawData(), expected, expectedSize) != 0)
            std::abort();
    }

    const juce::uint8* expected = nullptr;
    size_t expectedSize = 0;
};

/** The shipped catalogue and template, the current preset filled from a device record (with its
    footswitch and pedal trees), so that the decoders reach every part of the model. */
void loadModel()
{
    const auto dataFolder = juce::File (STROVANE_SOURCE_DIR).getChildFile ("resources/File");
    DataManager::getInstance()->loadAlgorithms (dataFolder.getChildFile ("algorithm.xml"));
    auto* presets = PresetManager::createInstance (dataFolder.getChildFile ("preset.xml"));
    if (const auto record = PresetDump::fromBytes (DevicePresetRecord::makeStored (0, 3)))
        presets->applyCurrentPresetDump (*record);
}

struct Harness
{
    Harness()
    {
        juce::MessageManager::getInstance();
        loadModel();
        backend = std::make_shared<InMemoryMidiBackend>();
        MidiPortBackend::install (backend);
        device = std::make_unique<EmulatedDevice> (*backend);
        device->plug();
        MIDIMSGProcess::getInstance()->addListener (&listener);
        MIDIManager::getInstance()->timerCallback(); // finds and opens the device
        device->pumpReplies();                       // its probe reply
    }

    ~Harness()
    {
        MIDIMSGProcess::deleteInstance();
        MIDIManager::deleteInstance();
        device.reset();
        MidiPortBackend::install (nullptr);
        shutDownFramework();
    }

    std::shared_ptr<InMemoryMidiBackend> backend;
    std::unique_ptr<EmulatedDevice> device;
    CheckingListener listener;
};

std::unique_ptr<Harness> harness;

void readEveryField (const juce::MidiMessage& message)
{
    const InboundFrame frame (message);
    juce::uint32 sum = frame.getCommand() + (juce::uint32) frame.getPayloadSize();
    const int end = frame.getSize() + 4;
    for (int i = -2; i < end; ++i)
        sum += (juce::uint32) (frame.rawByte (i) + frame.decodedByte (i) + frame.decodedInt16 (i)) +
               frame.decodedUint32 (i) + (frame.decodedFloat (i) != 0.0f ? 1u : 0u);
    for (int from : { 13, 17, 19, 21 })
        sum += (juce::uint32) (frame.rawText (from).length() + frame.rawTextUpToZero (from).length());
    sum += (juce::uint32) MIDIMSGProcess::routeOf (frame.getCommand(), frame.getSize());
    // The firmware loader's reply readers, over the same bytes.
    sum += (isLoaderReply (message) ? 1u : 0u) + (isLoaderAck (message) ? 2u : 0u);
    if (const auto challenge = readLoaderChallenge (message))
        sum += (*challenge)[7];
    volatile juce::uint32 sink = sum; // keeps the reads
    juce::ignoreUnused (sink);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    prepareFuzzProcess();
    harness = std::make_unique<Harness>();
    std::atexit ([] { harness.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (! isDeliverable (data, size) || size > 65536)
        return 0;
    const juce::MidiMessage message (data, (int) size);
    harness->listener.expect (data, size);
    harness->device->send (message);
    readEveryField (message);
    return 0;
}
