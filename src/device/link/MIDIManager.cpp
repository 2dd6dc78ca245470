/*
 * Turns timer ticks and the program's sends into events on the link. Requests, writes and channel
 * messages end up as Send events, and the link's table decides whether they go out.
 */
#include "device/link/MIDIManager.h"

#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

JUCE_IMPLEMENT_SINGLETON (MIDIManager)

MIDIManager::MIDIManager()
{
    DeviceSender::install (this);
}

MIDIManager::~MIDIManager()
{
    DeviceSender::uninstall (this);
    stopTimer();
    clearSingletonInstance();
}

void MIDIManager::timerCallback()
{
    link.fire (LinkEvent::Tick);
    // Read after the tick, so a tick that finds and opens the ports also sends the first probe.
    // Any message from the input moves the link out of Opened, which ends the probing.
    if (link.getState() == LinkState::Opened)
    {
        const auto probe = createRequestMsg (CMD_PROBE, {}, 0);
        link.fire (LinkEvent::Send, &probe);
    }
}

void MIDIManager::sendMessage (juce::MidiMessage message)
{
    if (link.isEnabled())
        link.fire (LinkEvent::Send, &message);
}

void MIDIManager::sendToDevice (const juce::MidiMessage& message)
{
    sendMessage (message);
}

void MIDIManager::sendRequest (int command, const Bytes& data, int count)
{
    const auto message = createRequestMsg (command, data, count);
    link.fire (LinkEvent::Send, &message);
}

void MIDIManager::sendWrite (int command, const Bytes& data, int count)
{
    sendMessage (createWriteMsg (command, data, count));
}

void MIDIManager::sendControlChange (int controller, int value)
{
    sendMessage (DeviceCommands::controlChange (controller, value));
}

void MIDIManager::sendProgramChange (int program)
{
    sendMessage (DeviceCommands::programChange (program));
}

void MIDIManager::requestClose()
{
    link.requestClose();
}
