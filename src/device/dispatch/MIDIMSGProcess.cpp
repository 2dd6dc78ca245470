/*
 * Sorts each message from the device and turns it into model updates and listener calls.
 * messageReceived looks at the status byte first: program changes go to handleProgramChange,
 * firmware-loader messages straight to the listeners, and command frames to dispatchCommand. There
 * routeOf picks a destination from the command and the length alone, and routeLocked runs the
 * matching decoder or passes the message on, under the message-thread lock. These paths share one
 * listener list, and unlockedWalkLock guards it during the loader walk, which runs without the
 * message-thread lock.
 */
#include "device/dispatch/MIDIMSGProcess.h"

#include "device/dispatch/CtrlExpDecoder.h"
#include "device/dispatch/DrumDecoder.h"
#include "device/dispatch/GlobalSettingDecoder.h"
#include "device/dispatch/ModuleDecoder.h"
#include "device/dispatch/PresetInfoDecoder.h"
#include "device/dispatch/SystemReplyDecoder.h"
#include "device/dispatch/UserIRDecoder.h"
#include "device/link/MIDIManager.h"
#include "foundation/ConstVar.h"
#include "foundation/Trace.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "wire/DeviceCommands.h"

#include <string>

JUCE_IMPLEMENT_SINGLETON (MIDIMSGProcess)

namespace
{
// A frame whose kind byte holds this value is dropped before routing.
constexpr juce::uint8 requestKind = 0x11;
constexpr int kindOffset = 8;
// Bytes 0 to 8 are the header and 9 to 12 the command; the trace puts a gap after each group.
constexpr int lastHeaderByte = 8;
constexpr int lastCommandByte = 12;

// Byte 0 is not tested because messageReceived has already turned away every status below 0xF0.
// The size test comes first so that bytes 1 and 2 are read only when they exist.
bool isFirmwareLoaderMessage (const juce::uint8* raw, int size)
{
    return size >= 3 && raw[1] == 0x7E && raw[2] == 0x48;
}

void traceReceived (const juce::uint8* raw, int size)
{
    // Leaves before any text is built, since this runs for every non-empty message.
    if (! Trace::isOn())
        return;
    std::string line = "recived:";
    // Room for the prefix, three characters per byte, the two gaps and the newline, so that the
    // loop need not grow the string: 13 bytes reserve 9 + 39 + 5 = 53.
    line.reserve ((size_t) (9 + 3 * size + 5));
    for (int i = 0; i < size; ++i)
    {
        Trace::appendHex (line, raw[i]);
        line += ' ';
        if (i == lastHeaderByte || i == lastCommandByte)
            line += "  ";
    }
    line += '\n';
    Trace::write (line);
}

// The mask blanks the module number in bits 16 to 23, so one comparison covers all modules:
// 0x10030001 becomes 0x10000001, which is kind 1, and its module number is 3. Numbers on the wire
// start at 1, so 0 is refused.
bool isModuleCommand (juce::uint32 command, int kind)
{
    const auto moduleNumber = (int) ((command >> 16) & 0xFF);
    return (command & 0xFF00FFFF) == (juce::uint32) (CMD_MODULE_STATE + kind) && moduleNumber >= 1 &&
           moduleNumber <= DeviceCommands::moduleCount;
}

// Tries the three stages for both transfer targets, so the stored and the current preset share one
// route.
bool isXferStage (juce::uint32 command, int first, int second, int third)
{
    for (int target : { XFER_STORED, XFER_CURRENT })
        for (int stage : { first, second, third })
            if (command == (juce::uint32) DeviceCommands::presetXferCode (target, stage))
                return true;
    return false;
}

// The model the decoders write, resolved here so that they need not.
PresetManager& presets()
{
    return *PresetManager::getInstance();
}

DataManager& catalogue()
{
    return *DataManager::getInstance();
}

ConstVar& constants()
{
    return *ConstVar::getInstance();
}
} // namespace

MIDIMSGProcess::MIDIMSGProcess()
{
    MIDIManager::getInstance()->getLink().addMessageListener (this);
}

// Leaves the link before the list is cleared, so that the link keeps no pointer to this object.
// The manager is fetched without creating it, because at shutdown it may already be gone and must
// not be built again.
MIDIMSGProcess::~MIDIMSGProcess()
{
    if (auto* manager = MIDIManager::getInstanceWithoutCreating())
        manager->getLink().removeMessageListener (this);
    {
        const juce::ScopedLock sl (unlockedWalkLock);
        listeners.clear();
    }
    clearSingletonInstance();
}

void MIDIMSGProcess::addListener (MIDIListener* listener)
{
    listeners.add (listener);
}

// The lock is re-entrant, so a removal made from inside the loader walk, on the same thread, does
// not block on itself.
void MIDIMSGProcess::removeListener (MIDIListener* listener)
{
    const juce::ScopedLock sl (unlockedWalkLock);
    listeners.remove (listener);
}

void MIDIMSGProcess::messageReceived (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    if (raw == nullptr || size <= 0)
        return;

    // Traced before any filter, so that messages dropped below still show up in the trace.
    traceReceived (raw, size);

    // The low four bits of a channel message are its channel; masking them off treats all channels
    // alike, so 0xB3 is dropped just like 0xB0.
    const auto status = raw[0];
    if ((status & 0xF0) == 0xB0)
        return;
    if ((status & 0xF0) == 0xC0)
    {
        handleProgramChange (message);
        return;
    }
    if (status < 0xF0)
        return;

    // The loader test needs only three bytes and goes first; byte 8 may be read only once the size
    // is known to reach minFrameSize.
    if (isFirmwareLoaderMessage (raw, size))
        notifyFirmwareReply (message);
    else if (size >= minFrameSize && raw[kindOffset] != requestKind)
        dispatchCommand (message);
}

// The listeners are called directly on the calling thread, without taking a lock here. A number
// that is none of the three events is traced and otherwise ignored.
void MIDIMSGProcess::connectEvent (int event)
{
    Trace::format ("conectevent event :%d\n", event);
    switch ((ConnectionEvent) event)
    {
    case ConnectionEvent::Connected:
        callListeners ([] (MIDIListener& l) { l.deviceConnected(); });
        break;
    case ConnectionEvent::Disconnected:
        callListeners ([] (MIDIListener& l) { l.deviceDisconnected(); });
        break;
    case ConnectionEvent::Interrupted:
        callListeners ([] (MIDIListener& l) { l.linkInterrupted(); });
        break;
    default:
        break;
    }
}

// Depends on nothing but its arguments. Ranges and masked codes are tested before the switch,
// which can only match exact codes.
InboundRoute MIDIMSGProcess::routeOf (juce::uint32 command, int messageSize)
{
    using R = InboundRoute;
    const auto c = (int) command;
    const bool slotInfo = messageSize >= slotInfoMinSize;

    // Compared unsigned: as a signed number, a command with its top bit set would be negative and
    // pass as a CTRL item.
    if (command <= (juce::uint32) (CMD_CTRL_ASSIGN + DeviceCommands::ctrlAssignItemCount - 1))
        return R::ctrlCommand;
    if ((c >= CMD_EXP_TARGET && c <= CMD_EXP_VOLUME_MAX) || c == CMD_EXP_SELECT || c == CMD_EXP_VOLUME)
        return R::expCommand;
    if (c == CMD_SELECT_PRESET || DeviceCommands::isGlobalValueCode (c) || c == CMD_TAP_TEMPO ||
        c == CMD_PRESET_VOLUME)
        return R::globalCommand;
    if (isModuleCommand (command, 0))
        return R::moduleState;
    if (isModuleCommand (command, 1))
        return R::moduleEffect;
    if (isModuleCommand (command, 2))
        return R::moduleParams;
    if (isXferStage (command, XFER_HEADER, XFER_DATA, XFER_TAIL))
        return R::presetPacket;
    if (isXferStage (command, XFER_HEADER_ACK, XFER_DATA_ACK, XFER_TAIL_ACK))
        return R::presetUploadAck;

    switch (c)
    {
    case CMD_DRUM_PATTERN:
    case CMD_DRUM_BPM:
    case CMD_DRUM_VOLUME:
    case CMD_DRUM_STATE:
        return R::drumCommand;

    case CMD_PRESET_NAME:
        return R::presetIdentity;
    case CMD_MODULE_ORDER:
    case CMD_PRESET_BPM:
    case CMD_PRESET_AUTHOR:
    case CMD_PRESET_TYPE:
    case CMD_STYLE_NAMES:
    case CMD_PRESET_NOTES:
        return R::presetInfo;
    case CMD_NAME_ENTRY:
        return R::syncReply;

    case CMD_PROBE:
    case CMD_UPDATE_STATE:
    case CMD_SAVE_PRESET:
    case CMD_FACTORY_RESET:
    case CMD_DEVICE_NOTICE:
        return R::systemCommand;
    case CMD_USER_IR_NAME:
    case CMD_USER_IR_CLEAR:
        return R::userIRCommand;
    case CMD_USER_IR_DATA:
        // One command serves two replies that only the length tells apart: 19 bytes are a slot's
        // info, 18 an acknowledgement.
        return slotInfo ? R::syncReply : R::irAck;
    case CMD_CLONE_INFO:
    case CMD_CLONE_DATA:
        return slotInfo ? R::syncReply : R::cloneAck;
    case CMD_RESTART:
    case CMD_RESTART + 1:
    case CMD_RESTART + 2:
        return R::firmwareReply;

    case CMD_GLOBAL_STATE:
        return R::globalState;
    case CMD_PRESET_XFER | (XFER_STORED << 16):
    case CMD_CURRENT_STATE:
        return R::syncReply;

    default:
        return R::ignored;
    }
}

// The route is chosen before locking, so an unknown command never makes the input thread wait for
// the message thread. The work holds the frame by reference, so it must have run or been dropped
// by the time runUnderMessageLock returns.
void MIDIMSGProcess::dispatchCommand (const juce::MidiMessage& message)
{
    const InboundFrame frame (message);
    const auto destination = routeOf (frame.getCommand(), frame.getSize());
    if (destination != InboundRoute::ignored)
        runUnderMessageLock ([this, destination, &frame] { routeLocked (destination, frame); });
}

// A message without its program byte is dropped. The number is copied, so the work refers to
// nothing in the message.
void MIDIMSGProcess::handleProgramChange (const juce::MidiMessage& message)
{
    if (message.getRawDataSize() < 2)
        return;
    const int program = message.getRawData()[1];
    runUnderMessageLock ([this, program]
                         { GlobalSettingDecoder (presets(), notifier()).handleProgramChange (program); });
}

// Must run under the message-thread lock. Each decoder is a temporary built for one frame, so
// nothing kept in a decoder object survives to the next message.
void MIDIMSGProcess::routeLocked (InboundRoute destination, const InboundFrame& frame)
{
    const auto& message = frame.getMessage();
    switch (destination)
    {
    case InboundRoute::ctrlCommand:
        CtrlExpDecoder (presets(), notifier()).handleCtrlCommand (frame);
        break;
    case InboundRoute::expCommand:
        CtrlExpDecoder (presets(), notifier()).handleExpCommand (frame);
        break;
    case InboundRoute::drumCommand:
        DrumDecoder (presets(), notifier()).handleDrumCommand (frame);
        break;
    case InboundRoute::globalCommand:
        GlobalSettingDecoder (presets(), notifier()).handleGlobalCommand (frame);
        break;
    case InboundRoute::moduleState:
        ModuleDecoder (presets(), catalogue(), notifier()).handleModuleState (frame);
        break;
    case InboundRoute::moduleEffect:
        ModuleDecoder (presets(), catalogue(), notifier()).handleModuleEffect (frame);
        break;
    case InboundRoute::moduleParams:
        ModuleDecoder (presets(), catalogue(), notifier()).handleModuleParams (frame);
        break;
    case InboundRoute::presetIdentity:
        PresetInfoDecoder (presets(), constants(), notifier()).handlePresetIdentity (frame);
        break;
    case InboundRoute::presetInfo:
        PresetInfoDecoder (presets(), constants(), notifier()).handlePresetInfo (frame);
        break;
    case InboundRoute::systemCommand:
        SystemReplyDecoder (constants(), notifier()).handleSystemCommand (frame);
        break;
    case InboundRoute::userIRCommand:
        UserIRDecoder (catalogue(), notifier()).handleUserIRCommand (frame);
        break;

    case InboundRoute::syncReply:
        // The message is lent for the duration of the call; a listener that needs it later has to
        // copy it.
        callListeners ([&message] (MIDIListener& l) { l.syncReplyReceived (message); });
        break;
    case InboundRoute::irAck:
        callListeners ([&message] (MIDIListener& l) { l.irAckReceived (message); });
        break;
    case InboundRoute::cloneAck:
        callListeners ([&message] (MIDIListener& l) { l.cloneAckReceived (message); });
        break;
    case InboundRoute::firmwareReply:
        // notifyFirmwareReply calls this same operation without the message-thread lock, so its
        // listeners must cope with both.
        callListeners ([&message] (MIDIListener& l) { l.firmwareReplyReceived (message); });
        break;
    case InboundRoute::globalState:
        callListeners ([&message] (MIDIListener& l) { l.globalStateReceived (message); });
        break;
    case InboundRoute::presetPacket:
        callListeners ([&message] (MIDIListener& l) { l.presetPacketReceived (message); });
        break;
    case InboundRoute::presetUploadAck:
        callListeners ([&message] (MIDIListener& l) { l.presetUploadAckReceived (message); });
        break;

    case InboundRoute::ignored:
        break;
    }
}

// The lock is held for the whole walk. A listener must not wait for the message thread here: that
// thread may itself be waiting in removeListener for this lock.
void MIDIMSGProcess::notifyFirmwareReply (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (unlockedWalkLock);
    callListeners ([&message] (MIDIListener& l) { l.firmwareReplyReceived (message); });
}

// The notifier refers to this object's list and must not outlive it.
ListenerNotifier MIDIMSGProcess::notifier()
{
    return ListenerNotifier (listeners);
}

// The work may not run at all, so callers must not count on its effects afterwards.
void MIDIMSGProcess::runUnderMessageLock (const std::function<void()>& work)
{
    // Messages come only through the link; without it there is no input to have sent them.
    if (auto* manager = MIDIManager::getInstanceWithoutCreating())
        manager->getLink().getInputGate().runLocked (work);
}
