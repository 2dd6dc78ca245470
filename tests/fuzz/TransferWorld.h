#pragma once

#include "support/DeviceBehaviour.h"
#include "support/EmulatedDevice.h"
#include "support/EmulatedLoader.h"
#include "support/InMemoryMidiBackend.h"

#include <deque>
#include <functional>
#include <memory>

/** A connected emulated device on a fresh link and dispatcher, for one input: the whole device in
    its normal mode, or, given the loader's secrets, the device waiting for firmware. */
class TransferWorld
{
public:
    explicit TransferWorld (const HandshakeSecrets* loaderSecrets = nullptr);
    ~TransferWorld();

    /** The messages the link heard from the device lately, oldest first. */
    const std::deque<juce::MidiMessage>& heard() const noexcept;
    /** Called with every message the link hears from the device. */
    void onHeard (std::function<void (const juce::MidiMessage&)> listener);

    std::shared_ptr<InMemoryMidiBackend> backend;
    std::unique_ptr<EmulatedDevice> device;
    std::unique_ptr<DeviceBehaviour> behaviour;
    std::unique_ptr<EmulatedLoader> loader;

private:
    class Heard;
    std::unique_ptr<Heard> listener;
};
