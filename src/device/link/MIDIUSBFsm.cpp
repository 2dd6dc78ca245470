/*
 * Fills the transition table and implements its actions. Ticks drive the search, the presence
 * check and the back-off, while incoming messages and sends pass through Active and return to Idle
 * when the action finishes. Actions fire further events themselves, so one tick can lead from
 * searchPorts through PortsFound to openPorts. A close requested during Active is kept in
 * closePending and fired again once the state has left Active, on the message thread.
 */
#include "device/link/MIDIUSBFsm.h"

namespace
{
constexpr int toInt (LinkState state)
{
    return (int) state;
}
constexpr int toInt (LinkEvent event)
{
    return (int) event;
}
} // namespace

MIDIUSBFsm::MIDIUSBFsm()
    : ports (std::make_unique<DevicePorts> (*this))
{
    buildTable();
}

MIDIUSBFsm::~MIDIUSBFsm()
{
    cancelPendingUpdate();
    ports->closeOutput();
    ports->closeInput();
    ports.reset();
    messageListeners.clear();
}

// A pair not added here keeps an empty action, so its event is dropped and the state stays as it
// is. A CloseRequest in Searching or BackOff, for example, does nothing.
void MIDIUSBFsm::buildTable()
{
    using S = LinkState;
    using E = LinkEvent;
    auto add = [this] (S from, E event, S next, Action action)
    { addTransition (toInt (from), toInt (event), toInt (next), std::move (action)); };
    // Counts as a transition, with nothing to do.
    const Action nothing = [] (MIDIUSBFsm*, const juce::MidiMessage*) {};

    const Action search = [] (MIDIUSBFsm* link, const juce::MidiMessage*) { link->searchPorts(); };
    const Action open = [] (MIDIUSBFsm* link, const juce::MidiMessage*) { link->openPorts(); };
    const Action check = [] (MIDIUSBFsm* link, const juce::MidiMessage*) { link->checkPresence(); };
    const Action deliver = [] (MIDIUSBFsm* link, const juce::MidiMessage* m) { link->deliverMessage (m); };
    const Action send = [] (MIDIUSBFsm* link, const juce::MidiMessage* m) { link->sendNow (m); };
    const Action close = [] (MIDIUSBFsm* link, const juce::MidiMessage*) { link->closePorts(); };
    const Action interrupted = [] (MIDIUSBFsm* link, const juce::MidiMessage*) { link->notifyInterrupted(); };
    const Action backOff = [] (MIDIUSBFsm* link, const juce::MidiMessage*) { link->backOffTick(); };

    add (S::Searching, E::PortsFound, S::Opened, open);
    add (S::Searching, E::Tick, S::Searching, search);

    add (S::Opened, E::PortsLost, S::BackOff, close);
    add (S::Opened, E::CloseRequest, S::BackOff, close);
    add (S::Opened, E::MessageIn, S::Active, deliver);
    // Sending alone does not leave Opened: only a received message shows that the device answers.
    // The ActionDone that sendNow asks for is skipped here, since finishAction requires Active.
    add (S::Opened, E::Send, S::Opened, send);
    add (S::Opened, E::Tick, S::Opened, check);

    add (S::Active, E::CloseRequest, S::Active, interrupted);
    add (S::Active, E::MessageIn, S::Active, deliver);
    add (S::Active, E::Send, S::Active, send);
    add (S::Active, E::ActionDone, S::Idle, nothing);
    // The check may fire PortsLost, which has no cell in Active and is dropped. A later tick in
    // Idle checks again and closes the ports then.
    add (S::Active, E::Tick, S::Active, check);

    add (S::Idle, E::PortsLost, S::BackOff, close);
    add (S::Idle, E::CloseRequest, S::BackOff, close);
    add (S::Idle, E::MessageIn, S::Active, deliver);
    add (S::Idle, E::Send, S::Active, send);
    add (S::Idle, E::Tick, S::Idle, check);

    add (S::BackOff, E::ActionDone, S::Searching, nothing);
    add (S::BackOff, E::Tick, S::BackOff, backOff);
}

void MIDIUSBFsm::fire (LinkEvent event, const juce::MidiMessage* message)
{
    dispatch (toInt (event), this, message);
}

void MIDIUSBFsm::addMessageListener (MIDIMessageListener* listener)
{
    messageListeners.add (listener);
}

void MIDIUSBFsm::removeMessageListener (MIDIMessageListener* listener)
{
    messageListeners.remove (listener);
}

void MIDIUSBFsm::requestClose()
{
    fire (LinkEvent::CloseRequest);
}

void MIDIUSBFsm::handleIncomingMidiMessage (const juce::String& sourceIdentifier,
                                            const juce::MidiMessage& message)
{
    // The identifier check also drops a late message from an input that is no longer the one held.
    if (ports != nullptr && ports->isHeldInput (sourceIdentifier))
        fire (LinkEvent::MessageIn, &message);
}

void MIDIUSBFsm::searchPorts()
{
    if (ports->findPorts())
        fire (LinkEvent::PortsFound);
}

void MIDIUSBFsm::openPorts()
{
    // A close request left over from an earlier connection must not close the new one.
    closePending = false;
    ports->openOutput();
    ports->openInput();
    tell (ConnectionEvent::Connected);
}

void MIDIUSBFsm::checkPresence()
{
    if (! ports->isPresent())
        fire (LinkEvent::PortsLost);
}

void MIDIUSBFsm::deliverMessage (const juce::MidiMessage* message)
{
    // Listeners run while the state is still Active, so a close that one of them requests is
    // deferred until the delivery has finished.
    if (message != nullptr)
        messageListeners.callReverse ([message] (MIDIMessageListener& l) { l.messageReceived (*message); });
    // The order matters: completePendingClose returns at once while the state is Active. The
    // action is finished even for a null message, or the link would stay Active.
    finishAction();
    completePendingClose();
}

void MIDIUSBFsm::sendNow (const juce::MidiMessage* message)
{
    if (message != nullptr && ports->hasInput() && ports->hasOutput())
        ports->sendNow (*message);
    finishAction();
    completePendingClose();
}

// Active periods are not counted: when a send and a delivery overlap, the first to finish moves
// the link to Idle and the other's ActionDone is ignored.
void MIDIUSBFsm::finishAction()
{
    // Only an Active period ends here. An action that ran alongside one that led to a close must
    // not end the back-off that follows (ActionDone in BackOff means the back-off is over).
    dispatchIn ((int) LinkState::Active, (int) LinkEvent::ActionDone, this, nullptr);
}

void MIDIUSBFsm::closePorts()
{
    closePending = false;
    // The back-off starts from zero, whatever an earlier one had counted.
    backOffCounter = 0;
    ports->closeOutput();
    ports->closeInput();
    tell (ConnectionEvent::Disconnected);
}

void MIDIUSBFsm::notifyInterrupted()
{
    // A listener answers Interrupted by requesting a close again while still Active: absorb that.
    if (closePending.exchange (true))
        return;
    tell (ConnectionEvent::Interrupted);
    // The running action may have finished meanwhile, on another thread, without seeing the request.
    completePendingClose();
}

void MIDIUSBFsm::backOffTick()
{
    // Compares before incrementing: ticks 1 to 25 see 0 to 24 and keep the ports closed, and tick
    // 26 sees 25 and returns the link to Searching. With a 200 ms tick that is about 5.2 seconds,
    // and the search itself begins on the following tick.
    if (backOffCounter++ == backOffTicks)
    {
        backOffCounter = 0;
        fire (LinkEvent::ActionDone);
        return;
    }
    ports->closeOutput();
    ports->closeInput();
}

void MIDIUSBFsm::tell (ConnectionEvent event)
{
    messageListeners.callReverse ([event] (MIDIMessageListener& l) { l.connectEvent ((int) event); });
}

void MIDIUSBFsm::completePendingClose()
{
    if (! closePending || getState() == LinkState::Active)
        return;

    // Ports are opened and closed on the message thread only: an input callback must not delete its input.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Taking the flag with an exchange lets one pending request fire a single CloseRequest,
        // even when a queued update is also on its way.
        if (closePending.exchange (false))
            requestClose();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void MIDIUSBFsm::handleAsyncUpdate()
{
    // The flag may have been taken or cleared since the update was queued. If a new message has
    // made the link Active again, the request becomes pending once more through notifyInterrupted.
    if (closePending.exchange (false))
        requestClose();
}
