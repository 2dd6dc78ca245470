/*
 * Gives each input a fresh editor joined to an emulated device through an in-memory backend, and
 * takes it all down afterwards. The singletons are deleted at both ends, so no state passes from
 * one input to the next.
 */
#include "fuzz/TransferWorld.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "foundation/ConstVar.h"
#include "support/MessageLoop.h"

class TransferWorld::Heard : public MIDIMessageListener
{
public:
    void messageReceived (const juce::MidiMessage& message) override
    {
        messages.push_back (message);
        // The list keeps the newest 64: the 65th message pushes out the first.
        if (messages.size() > 64)
            messages.pop_front();
        if (onMessage)
            onMessage (message);
    }
    void connectEvent (int) override {}

    std::deque<juce::MidiMessage> messages;
    std::function<void (const juce::MidiMessage&)> onMessage;
};

TransferWorld::TransferWorld (const HandshakeSecrets* loaderSecrets)
    : listener (std::make_unique<Heard>())
{
    MIDIMSGProcess::deleteInstance();
    MIDIManager::deleteInstance();
    ConstVar::deleteInstance();
    backend = std::make_shared<InMemoryMidiBackend>();
    // Installed before getInstance makes the new manager below.
    MidiPortBackend::install (backend);
    device = std::make_unique<EmulatedDevice> (*backend);
    behaviour = std::make_unique<DeviceBehaviour> (*device);
    if (loaderSecrets != nullptr)
    {
        // The device waits for firmware: its loader answers, the normal device stays out of the way.
        behaviour->setActive (false);
        loader = std::make_unique<EmulatedLoader> (*device, *loaderSecrets);
    }
    // Added before the device is plugged in, so messages of the connection are heard too and can
    // be repeated later.
    MIDIManager::getInstance()->getLink().addMessageListener (listener.get());
    MIDIMSGProcess::getInstance();
    device->plug();
    MIDIManager::getInstance()->timerCallback();
    device->pumpReplies();
    MessageLoop::dispatchPending();
    // Drops what the editor sent while connecting, so the first check sees only what follows.
    device->clearReceived();
}

TransferWorld::~TransferWorld()
{
    // Pending callbacks run while the objects they may use still exist.
    MessageLoop::dispatchPending();
    MIDIMSGProcess::deleteInstance();
    MIDIManager::deleteInstance();
    // The loader and the behaviour were built on the device, so they go before it. The listener is
    // a member and outlives the manager deleted above, whose link was given its plain pointer.
    loader.reset();
    behaviour.reset();
    device.reset();
    MidiPortBackend::install (nullptr);
    backend.reset();
    ConstVar::deleteInstance();
}

const std::deque<juce::MidiMessage>& TransferWorld::heard() const noexcept
{
    return listener->messages;
}

void TransferWorld::onHeard (std::function<void (const juce::MidiMessage&)> callback)
{
    // Holds one callback at a time; an empty one stops the calls.
    listener->onMessage = std::move (callback);
}
