/*
 * Plays the device's side of the conversation with the editor on top of an EmulatedDevice. Frames
 * for the installed codes arrive in handleFrame, which gives them to the preset transfers, then to
 * answerRequest, and last to applyWrite; other messages arrive in handleOther. Changes made on the
 * device itself mostly go through applyAndNotify, which applies the outgoing message with the same
 * applyWrite before sending it, so state and notice agree. One recursive lock guards deviceState
 * across both directions. A restart switches between normal work and waiting for firmware, and
 * leaves the device unplugged until comeBack is called.
 */
#include "support/DeviceBehaviour.h"

#include "support/DeviceMessages.h"
#include "support/DevicePresetRecord.h"
#include "wire/SysExFrame.h"

namespace Record = DevicePresetRecord;

namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

// The device's command codes, written out here rather than taken from the editor.
constexpr juce::uint32 selectPresetCode = 0x20000;
constexpr juce::uint32 tapTempoCode = 0x20009;
constexpr juce::uint32 presetNameCode = 0x11000000;
constexpr juce::uint32 nameEntryCode = 0x11000008;
constexpr juce::uint32 updateStateCode = 0x12000001;
constexpr juce::uint32 savePresetCode = 0x12000002;
constexpr juce::uint32 userIrNameCode = 0x12001000;
constexpr juce::uint32 userIrClearCode = 0x12001001;
constexpr juce::uint32 userIrDataCode = 0x12001002;
constexpr juce::uint32 cloneInfoCode = 0x12001012;
constexpr juce::uint32 cloneDataCode = 0x12001013;
constexpr juce::uint32 cloneClearCode = 0x12001014;
constexpr juce::uint32 cloneNameCode = 0x12001015;
constexpr juce::uint32 globalStateCode = 0x13000000;
constexpr juce::uint32 currentStateCode = 0x13020007;
constexpr juce::uint32 restartCode = 0x12002000;
constexpr int moduleOnOffController = 48;
constexpr int moduleOffValue = 127;

// The mask leaves out the target byte and the low four bits, which are checked on their own.
// 0x13010006 passes (target 1, step 6), while 0x13020007 fails on its step 7 and so stays an
// ordinary request for the current state.
bool isTransferCode (juce::uint32 command)
{
    const auto target = (command >> 16) & 0xFF;
    return (command & 0xFF00FFF0u) == 0x13000000u && (target == 1 || target == 2) && (command & 0xF) <= 6;
}

// The module number sits in bits 16 to 23 and counts from 1; the low two bits choose what is
// written. 0x10090002 passes as module 9, kind 2; 0x10000000 fails because there is no module 0.
bool isModuleCode (juce::uint32 command)
{
    const auto module = (command >> 16) & 0xFF;
    return (command & 0xFF00FFFCu) == 0x10000000u && module >= 1 && module <= 9 && (command & 0x3) <= 2;
}

std::vector<juce::uint32> handledCodes()
{
    std::vector<juce::uint32> codes;
    // Both ends are included: range (0x0, 0x5) adds six codes.
    auto range = [&codes] (juce::uint32 first, juce::uint32 last)
    {
        for (auto code = first; code <= last; ++code)
            codes.push_back (code);
    };
    range (0x0, 0x5);
    range (0x1000, 0x100E);
    range (0x10201, 0x10205);
    range (0x20000, 0x2000B);
    // Three codes for each module, for example 0x10030000 to 0x10030002 for module 3.
    for (juce::uint32 module = 1; module <= 9; ++module)
        range (0x10000000u | (module << 16), 0x10000002u | (module << 16));
    range (0x11000000, 0x11000008);
    range (0x12000001, 0x12000003);
    range (0x12001000, 0x12001002);
    range (0x12001012, 0x12001015);
    codes.push_back (globalStateCode);
    range (0x13010000, 0x13010006);
    range (0x13020000, 0x13020007);
    return codes;
}

Bytes joinNibbles (const Bytes& body)
{
    Bytes data;
    // Testing i + 1 rather than size() - 1 keeps an empty body from wrapping round, and drops an
    // odd nibble at the end: 1, 2, 3 gives the single byte 0x12.
    for (size_t i = 0; i + 1 < body.size(); i += 2)
        data.push_back ((juce::uint8) (((body[i] & 0x0F) << 4) | (body[i + 1] & 0x0F)));
    return data;
}

/** Printable characters from `from` up to the first 0 or the end. */
juce::String rawTextOf (const Bytes& body, size_t from)
{
    juce::String text;
    // Unprintable bytes are skipped without ending the text: 'A', 0x01, 'B', 0, 'C' gives "AB". A
    // start beyond the end gives an empty string.
    for (auto i = from; i < body.size() && body[i] != 0; ++i)
        if (body[i] >= 0x20 && body[i] <= 0x7E)
            text += (juce::juce_wchar) body[i];
    return text;
}

int field16 (const Bytes& data, int offset)
{
    return Record::read16 (data, offset);
}

/** The value as the record field keeps it: its low 16 bits. */
int unsigned16 (const Bytes& data, int offset)
{
    return field16 (data, offset) & 0xFFFF;
}

/** Takes a sound data packet into the slot's upload when it comes in order: packet 0 starts an
    upload, then the packets come in turn, or the last one taken comes again (its acknowledgement
    was lost and the editor sent it once more). The last packet rebuilds the image, and the slot
    takes the name of its name field. */
template <typename Slot>
bool takePacketInOrder (Slot& slot, int index, const Bytes& packet)
{
    // Worked out before a packet 0 resets nextPacket, since the count of completed uploads below
    // depends on it.
    const bool next = index == slot.nextPacket;
    if (index == 0)
    {
        // Packet 0 is taken at any time and wipes what came before, so an abandoned upload can't
        // leak nibbles into the next one.
        slot.incoming.assign ((size_t) Slot::nibbleCount, 0);
        slot.nextPacket = 0;
    }
    else if (slot.incoming.empty() || index >= Slot::packetCount || (! next && index != slot.nextPacket - 1))
    {
        // With nextPacket at 5, packets 5 and 4 are taken, while 3 and 6 are refused. Once the
        // last packet is in, nextPacket equals packetCount, and the bound refuses anything beyond
        // it.
        return false;
    }
    // The place follows from the index alone, so a repeated packet overwrites its own nibbles. The
    // loop also stops at the end of the upload, which cuts off any filling in the last packet.
    const auto first = (size_t) index * (size_t) Slot::packetNibbles;
    for (size_t i = 0; i < packet.size() && first + i < slot.incoming.size(); ++i)
        slot.incoming[first + i] = packet[i];
    // After a repeat this gives the value nextPacket already had, so the sequence does not move
    // back.
    slot.nextPacket = index + 1;
    // Counts repeats too, unlike uploadsCompleted.
    ++slot.packetsAccepted;
    if (index == Slot::packetCount - 1)
    {
        slot.image = joinNibbles (slot.incoming);
        // The name field is the first 32 bytes of the image, so a Slot type needs a nibbleCount of
        // at least 64.
        slot.name = rawTextOf (Bytes (slot.image.begin(), slot.image.begin() + 32), 0);
        // A repeated last packet rebuilds the same image but is not a second upload.
        if (next)
            ++slot.uploadsCompleted;
    }
    return true;
}

/** The checksum the device reports for a clone it stored: its own, from the stored image, with
    each byte kept below 0x80 since it travels raw. */
juce::uint32 storedCloneChecksum (const Bytes& image)
{
    // Clears the top bit of each of the four bytes: 0xFF8012C3 becomes 0x7F001243.
    return calcCrc32 (image, image.size()) & 0x7F7F7F7Fu;
}
} // namespace

DeviceBehaviour::DeviceBehaviour (EmulatedDevice& device)
    : emulated (device)
    , outbox (device, plan)
    , transfers (deviceState, outbox)
{
    // The list is kept so that the destructor can take back exactly the handlers set here.
    installed = handledCodes();
    for (auto code : installed)
        emulated.setHandler (code,
                             [this] (EmulatedDevice&, const DeviceFrame& frame) { handleFrame (frame); });
    emulated.setOtherMessageHandler ([this] (EmulatedDevice&, const juce::MidiMessage& message)
                                     { handleOther (message); });
    // The restart code is not in the installed list: it has its own handler, which works whether
    // or not the device is active.
    emulated.setHandler (restartCode, [this] (EmulatedDevice&, const DeviceFrame&) { restart(); });
}

DeviceBehaviour::~DeviceBehaviour()
{
    // The handlers capture this, so they must be gone before the object is.
    for (auto code : installed)
        emulated.setHandler (code, {});
    emulated.setOtherMessageHandler ({});
    firmwareLoader = nullptr;
    // Cleared after the loader is destroyed, so the restart code ends up without a handler
    // whatever the loader's own teardown does with it.
    emulated.setHandler (restartCode, {});
}

// The version given here shows up only when the device restarts out of its wait for firmware. A
// negative major leaves the reported version as it was.
void DeviceBehaviour::acceptFirmware (const HandshakeSecrets& secrets, int newMajor, int newMinor)
{
    makeLoader (secrets);
    const Lock guard (lock);
    newFirmwareMajor = newMajor;
    newFirmwareMinor = newMinor;
}

void DeviceBehaviour::makeLoader (const HandshakeSecrets& secrets)
{
    // Building the loader has to come first, because the two settings after it replace what the
    // loader claimed for itself.
    firmwareLoader = std::make_unique<EmulatedLoader> (emulated, secrets);
    // The loader takes the restart write and the probe for itself; this device decides by its mode.
    emulated.setHandler (restartCode, [this] (EmulatedDevice&, const DeviceFrame&) { restart(); });
    // The first value is 0 while the device waits for firmware and 1 in normal work.
    emulated.setProbeReply (waitingForFirmware ? 0 : 1, 0);
}

// Each restart flips the mode: from normal work into waiting for firmware, and from waiting back
// into normal work with the new version, if one was set. Either way the device ends unplugged.
void DeviceBehaviour::restart()
{
    ++restarts;
    if (waitingForFirmware)
    {
        // waitForFirmware makes sure there is a loader before it raises the flag tested above.
        firmwareLoader->takeRestart();
        const Lock guard (lock);
        if (newFirmwareMajor >= 0)
        {
            deviceState.globals.firmwareMajor = newFirmwareMajor;
            deviceState.globals.firmwareMinor = newFirmwareMinor;
        }
        waitingForFirmware = false;
        active = true;
    }
    else
    {
        waitForFirmware();
    }
    offForRestart = true;
    emulated.unplug();
}

void DeviceBehaviour::waitForFirmware()
{
    // Made before the flag goes up, so a new loader starts with the probe reply for normal work;
    // the call at the end of this method then changes it.
    if (firmwareLoader == nullptr)
        makeLoader ({});
    waitingForFirmware = true;
    // From here handleFrame answers only the update state request, and handleOther drops
    // everything.
    active = false;
    emulated.setProbeReply (0, 0);
}

void DeviceBehaviour::comeBack()
{
    // Lowered before plugging in, so whatever the plug sets off already finds the restart over.
    offForRestart = false;
    emulated.plug();
}

DeviceState DeviceBehaviour::snapshot() const
{
    // The caller gets a copy made under the lock, so later messages don't change it while a test
    // looks at it.
    const Lock guard (lock);
    return deviceState;
}

int DeviceBehaviour::releaseHeld (int count)
{
    return outbox.releaseHeld (count);
}

int DeviceBehaviour::getHeldCount() const
{
    return outbox.getHeldCount();
}

bool DeviceBehaviour::repeatUnacknowledged()
{
    const Lock guard (lock);
    return transfers.repeatUnacknowledged();
}

void DeviceBehaviour::setDownloadPacketSize (int nibbles)
{
    const Lock guard (lock);
    transfers.setPacketSize (nibbles);
}

std::vector<PresetTransferResponder::StoredUpload> DeviceBehaviour::getStoredUploads() const
{
    const Lock guard (lock);
    return transfers.getStoredUploads();
}

int DeviceBehaviour::getCompletedDownloads() const
{
    const Lock guard (lock);
    return transfers.getCompletedDownloads();
}

// Replies ---------------------------------------------------------------------------------------

juce::MidiMessage DeviceBehaviour::globalStateReply() const
{
    // answerRequest gets here with the lock already held; this second locking on the same thread
    // works only because the mutex is recursive.
    const Lock guard (lock);
    return DeviceMessages::globalState (deviceState.globalStateRecord());
}

juce::MidiMessage DeviceBehaviour::currentStateReply() const
{
    const Lock guard (lock);
    return DeviceMessages::currentState (deviceState.currentStateRecord());
}

juce::MidiMessage DeviceBehaviour::userIrInfoReply (int slot) const
{
    const Lock guard (lock);
    // A slot out of range is answered with an empty name instead of reading past the table.
    const bool valid = juce::isPositiveAndBelow (slot, DeviceState::userIrCount);
    return DeviceMessages::userIrInfo (slot,
                                       valid ? deviceState.userIrs[(size_t) slot].name : juce::String());
}

// Takes the same slot and name as userIrInfoReply. A rename therefore changes the result, while
// new image data under the same name does not.
juce::uint32 DeviceBehaviour::userIrChecksum (int slot) const
{
    const Lock guard (lock);
    const bool valid = juce::isPositiveAndBelow (slot, DeviceState::userIrCount);
    return DeviceMessages::userIrInfoCrc (slot,
                                          valid ? deviceState.userIrs[(size_t) slot].name : juce::String());
}

juce::MidiMessage DeviceBehaviour::cloneInfoReply (int slot) const
{
    const Lock guard (lock);
    // A slot that doesn't exist is reported with checksum 0 and no name.
    if (! juce::isPositiveAndBelow (slot, DeviceState::cloneCount))
        return DeviceMessages::cloneInfo (slot, 0, {});
    const auto& clone = deviceState.clones[(size_t) slot];
    return DeviceMessages::cloneInfo (slot, clone.checksum, clone.name);
}

juce::MidiMessage DeviceBehaviour::nameEntryReply (int index) const
{
    const Lock guard (lock);
    const bool valid = juce::isPositiveAndBelow (index, DeviceState::styleNameCount);
    return DeviceMessages::nameEntry (index, valid ? deviceState.styleNames[(size_t) index] : juce::String());
}

// Incoming --------------------------------------------------------------------------------------

void DeviceBehaviour::handleFrame (const DeviceFrame& frame)
{
    // Counted before the mode is looked at, so messages the device then ignores are included.
    ++messagesSeen;
    // The one request still answered while waiting for firmware. It must be tested before the
    // active flag, which is down in that mode.
    if (waitingForFirmware && frame.command == updateStateCode)
    {
        const Lock guard (lock);
        outbox.sendPlanned (DeviceMessages::updateState (deviceState.updatePending));
        return;
    }
    if (! active)
        return;
    const Lock guard (lock);
    // The order matters: applyWrite sees only what is neither a transfer nor a request. Its result
    // is not needed here, as a code it doesn't know changes nothing and gets no reply.
    if (isTransferCode (frame.command))
        transfers.handle (frame);
    else if (! answerRequest (frame))
        applyWrite (frame.command, frame.body);
}

void DeviceBehaviour::handleOther (const juce::MidiMessage& message)
{
    ++messagesSeen;
    if (! active)
        return;
    // The editor switches modules with a control change: controller 48 + module, 0 on, 127 off.
    if (! message.isController())
        return;
    const int module = message.getControllerNumber() - moduleOnOffController;
    // Controllers below 48 give a negative module and are dropped here along with those past the
    // last module.
    if (! juce::isPositiveAndBelow (module, ModuleIndex::count))
        return;
    const Lock guard (lock);
    // The record holds the opposite sense to the controller: 1 for on, 0 for off. Controller 50
    // with value 127 writes 0 at stateOffset + 4; any value but 127 counts as on.
    Record::write16 (deviceState.currentPreset, Record::stateOffset + 2 * module,
                     message.getControllerValue() == moduleOffValue ? 0 : 1);
    deviceState.editedWord = 1;
}

// Returns true for each code it owns, even when the body is malformed and nothing is sent, so that
// such a frame is never tried as a write.
bool DeviceBehaviour::answerRequest (const DeviceFrame& frame)
{
    const auto& body = frame.body;
    switch (frame.command)
    {
    case currentStateCode:
        outbox.sendPlanned (currentStateReply());
        return true;
    case globalStateCode:
        outbox.sendPlanned (globalStateReply());
        return true;
    case updateStateCode:
        outbox.sendPlanned (DeviceMessages::updateState (deviceState.updatePending));
        return true;
    case userIrDataCode:
        // A one-byte body asks for a slot's info; longer ones carry IR data.
        if (body.size() == 1 && body[0] < DeviceState::userIrCount)
            outbox.sendPlanned (userIrInfoReply (body[0]), DeviceMessages::payloadOffset + 1);
        else if (body.size() > 1)
            acknowledgeSlotPacket (frame.command, body);
        return true;
    case cloneDataCode:
        acknowledgeSlotPacket (frame.command, body);
        return true;
    case cloneInfoCode:
        // A wrong length or an unknown slot gets silence, not an empty reply.
        if (body.size() == 1 && body[0] < DeviceState::cloneCount)
            outbox.sendPlanned (cloneInfoReply (body[0]), 25);
        return true;
    case nameEntryCode:
    {
        // The index travels as nibbles and is joined before it is read.
        const int index = field16 (joinNibbles (body), 0);
        if (juce::isPositiveAndBelow (index, DeviceState::styleNameCount))
            outbox.sendPlanned (nameEntryReply (index), 17);
        return true;
    }
    // A save changes state but also needs its own reply, so it is dealt with here and not in
    // applyWrite.
    case savePresetCode:
        save (joinNibbles (body));
        return true;
    default:
        return false;
    }
}

void DeviceBehaviour::acknowledgeSlotPacket (juce::uint32 command, const Bytes& body)
{
    // Slot, index (2 x 7 bits), 28 nibbles, their 8-bit sum as two nibbles.
    constexpr size_t nibbleCount = 28;
    // Without slot and index there is nothing to acknowledge, so no reply goes out.
    if (body.size() < 3)
        return;
    const int slot = body[0];
    // Seven bits a byte, high part first: 2 and 5 give packet 261.
    const int index = body[1] * 128 + body[2];
    const bool isClone = command == cloneDataCode;
    const int slotCount = isClone ? DeviceState::cloneCount : DeviceState::userIrCount;
    int sum = 0;
    // Also bounded by the body, since a short packet reaches this point before its length is
    // judged.
    for (size_t i = 3; i < 3 + nibbleCount && i < body.size(); ++i)
        sum += body[i];
    // 33 bytes in all: 3 of header, 28 nibbles and 2 for the sum.
    const bool whole = body.size() == 3 + nibbleCount + 2;
    const auto fault = outbox.nextFault (command);
    // The length is tested first because the sum is read from bytes 31 and 32. Nibbles adding up
    // to 300 need the sum 300 & 0xFF = 44, sent as 2 and 12.
    bool accepted = whole && juce::isPositiveAndBelow (slot, slotCount) && fault != DeviceFault::refuse &&
                    ((body[3 + nibbleCount] << 4) | body[4 + nibbleCount]) == (sum & 0xFF);
    if (accepted)
    {
        const Bytes packet (body.begin() + 3, body.begin() + 3 + (long) nibbleCount);
        if (isClone)
        {
            auto& clone = deviceState.clones[(size_t) slot];
            accepted = takePacketInOrder (clone, index, packet);
            // The checksum can be worked out only once takePacketInOrder has rebuilt the image,
            // which happens on the last packet.
            if (accepted && index == DeviceCloneSlot::packetCount - 1)
                clone.checksum = storedCloneChecksum (clone.image);
        }
        else
        {
            accepted = takePacketInOrder (deviceState.userIrs[(size_t) slot], index, packet);
        }
    }
    // A refusal is already expressed by the 0 in the reply, so it is not passed on as a fault as
    // well. Other faults touch only the reply: the packet has been taken by then, and the editor's
    // repeat is accepted as the previous one.
    outbox.send (DeviceMessages::slotPacketAck (command, slot, index, accepted ? 1 : 0),
                 fault == DeviceFault::refuse ? DeviceFault::none : fault, 16);
}

void DeviceBehaviour::save (const Bytes& data)
{
    // Data too short to hold a slot gives -1, which fails the range test below and appears in the
    // reply as 255.
    const int slot = data.size() >= 3 ? data[2] : -1;
    const auto fault = outbox.nextFault (savePresetCode);
    if (! juce::isPositiveAndBelow (slot, DeviceState::slotsPerBank) || fault == DeviceFault::refuse)
    {
        // Anything but (0, 0, slot) tells the editor the save did not happen.
        outbox.send (DeviceMessages::saveReply (1, 0, slot & 0xFF));
        return;
    }
    auto& current = deviceState.currentPreset;
    // The record's first word is its slot. It is set before the copy, so the stored and the
    // current preset both carry it.
    Record::write16 (current, 0, slot);
    // Saves land in bank 0 whichever bank the preset was loaded from, and bank 0 becomes the
    // current one.
    deviceState.banks[0][(size_t) slot] = current;
    deviceState.currentBank = 0;
    deviceState.currentSlot = slot;
    deviceState.editedWord = 0;
    // Any fault left here affects the reply alone; the preset is already stored.
    outbox.send (DeviceMessages::presetSaved (slot), fault);
}

bool DeviceBehaviour::applyWrite (juce::uint32 command, const Bytes& body)
{
    // Numbers are read from the joined bytes; texts travel as raw characters and are read from
    // body.
    const auto data = joinNibbles (body);
    auto& globals = deviceState.globals;
    switch (command)
    {
    case selectPresetCode:
        applySelect (field16 (data, 0), field16 (data, 2));
        return true;
    case tapTempoCode:
        // A module out of range changes nothing, yet the code still counts as handled.
        if (data.size() >= 2 && data[0] < ModuleIndex::count)
            globals.tapTempo[data[0]] = data[1];
        return true;
    case 0x10201:
        globals.drumPattern = field16 (data, 0);
        return true;
    case 0x10203:
        globals.drumBpm = field16 (data, 0);
        return true;
    case 0x10204:
        globals.drumVolume = field16 (data, 0);
        return true;
    case 0x10205:
        deviceState.drumState = unsigned16 (data, 0);
        return true;
    // Naming and clearing differ only in the text stored. The first four body bytes are the slot's
    // nibbles, so a name starts at byte 4. Clearing empties the name and leaves the image in
    // place.
    case userIrNameCode:
    case userIrClearCode:
    {
        const int slot = field16 (data, 0);
        if (juce::isPositiveAndBelow (slot, DeviceState::userIrCount))
            deviceState.userIrs[(size_t) slot].name =
                command == userIrNameCode ? rawTextOf (body, 4) : juce::String();
        return true;
    }
    case cloneNameCode:
    case cloneClearCode:
    {
        // As for the IR slots, only the name changes; the clone's image and checksum stay.
        const int slot = field16 (data, 0);
        if (juce::isPositiveAndBelow (slot, DeviceState::cloneCount))
            deviceState.clones[(size_t) slot].name =
                command == cloneNameCode ? rawTextOf (body, 4) : juce::String();
        return true;
    }
    default:
        break;
    }
    // Global values return before the edited mark is set, as they belong to the device and not to
    // the preset.
    if (command == 0x20001 || (command >= 0x20003 && command <= 0x2000B && command != tapTempoCode))
    {
        applyGlobalValue ((int) command, field16 (data, 0));
        return true;
    }
    if (applyPresetWrite (command, data, body))
    {
        // Set only when the write changed the preset itself. A select, a save or
        // storeCurrentPreset clears it again.
        deviceState.editedWord = 1;
        return true;
    }
    return false;
}

bool DeviceBehaviour::applyPresetWrite (juce::uint32 command, const Bytes& data, const Bytes& body)
{
    auto& record = deviceState.currentPreset;
    // The command is the item number: 0x3 writes the word at ctrlOffset + 6.
    if (command <= 0x5)
    {
        Record::write16 (record, Record::ctrlOffset + 2 * (int) command, field16 (data, 0));
        return true;
    }
    if (command >= 0x1000 && command <= 0x1008)
    {
        // Nine codes make three assignments of three fields: target, minimum, maximum. 0x1005
        // gives k = 5 / 3 = 1 and field 5 % 3 = 2, the maximum of the second assignment.
        const int k = (int) (command - 0x1000) / 3;
        switch ((command - 0x1000) % 3)
        {
        case 0:
            Record::write16 (record, Record::expModuleOffset + 2 * k, field16 (data, 0));
            Record::write32 (record, Record::expCodeOffset + 4 * k, Record::read32 (data, 2));
            Record::write16 (record, Record::expIndexOffset + 2 * k, field16 (data, 6));
            break;
        case 1:
            Record::writeFloat (record, Record::expMinOffset + 4 * k, Record::readFloat (data, 0));
            break;
        default:
            Record::writeFloat (record, Record::expMaxOffset + 4 * k, Record::readFloat (data, 0));
            break;
        }
        return true;
    }
    if (isModuleCode (command))
    {
        // Codes count modules from 1, the record from 0: 0x10030001 gives m = 2 and writes at
        // codeOffset + 8.
        const int m = (int) ((command >> 16) & 0xFF) - 1;
        switch (command & 0x3)
        {
        case 0:
            Record::write16 (record, Record::stateOffset + 2 * m, field16 (data, 0));
            break;
        case 1:
            Record::write32 (record, Record::codeOffset + 4 * m, Record::read32 (data, 0));
            break;
        default:
        {
            const int id = field16 (data, 4);
            // A parameter write carries its effect code (byte 0), parameter id (byte 4) and value
            // (byte 6). The code is stored even when the id is out of range and the value is
            // dropped.
            Record::write32 (record, Record::codeOffset + 4 * m, Record::read32 (data, 0));
            // Each module has 60 bytes of parameters, 4 to a value: m = 2 with id 3 lies 120 + 12
            // = 132 bytes after paramOffset.
            if (juce::isPositiveAndBelow (id, Record::paramsPerModule))
                Record::writeFloat (record, Record::paramOffset + 60 * m + 4 * id,
                                    Record::readFloat (data, 6));
            break;
        }
        }
        return true;
    }
    switch (command)
    {
    case 0x1009:
        Record::writeFloat (record, Record::expVolumeMinOffset, Record::readFloat (data, 0));
        return true;
    case 0x100A:
        Record::writeFloat (record, Record::expVolumeMaxOffset, Record::readFloat (data, 0));
        return true;
    case 0x100D:
        Record::write16 (record, Record::expTargetOffset, field16 (data, 0));
        return true;
    case 0x100E:
        Record::write16 (record, Record::expVolumeOffset, field16 (data, 0));
        return true;
    case presetNameCode:
        // Bank and slot as nibbles (message bytes 13 to 20), then the name as raw text.
        Record::writeText (record, Record::nameOffset, Record::nameLength, rawTextOf (body, 8));
        return true;
    case 0x11000001:
        // One word for each module, in the same order as in the message.
        for (int m = 0; m < ModuleIndex::count; ++m)
            Record::write16 (record, Record::positionOffset + 2 * m, field16 (data, 2 * m));
        return true;
    case 0x11000002:
        Record::write16 (record, Record::bpmOffset, field16 (data, 0));
        return true;
    case 0x11000003:
        Record::write16 (record, Record::volumeOffset, field16 (data, 0));
        return true;
    case 0x11000004:
        Record::writeText (record, Record::authorOffset, Record::authorLength, rawTextOf (body, 0));
        return true;
    case 0x11000005:
        Record::write16 (record, Record::typeOffset, field16 (data, 0));
        return true;
    case 0x11000006:
    {
        // Only the first four bytes are nibbles; the rest is the name and must not be joined. The
        // jmin keeps a shorter body from being read past its end.
        const int index = field16 (
            joinNibbles (Bytes (body.begin(), body.begin() + juce::jmin<long> (4, (long) body.size()))), 0);
        if (juce::isPositiveAndBelow (index, DeviceState::styleNameCount))
            deviceState.styleNames[(size_t) index] = rawTextOf (body, 4);
        return false; // the style table is not part of the preset
    }
    case 0x11000007:
        Record::writeText (record, Record::notesOffset, Record::notesLength, rawTextOf (body, 0));
        return true;
    default:
        return false;
    }
}

// Stores values as they come, without a range check. A code not listed changes nothing.
void DeviceBehaviour::applyGlobalValue (int code, int value)
{
    auto& g = deviceState.globals;
    switch (code)
    {
    case 0x20001:
        g.workMode = value;
        break;
    case 0x20003:
        g.volume = value;
        break;
    case 0x20004:
        g.input = value;
        break;
    case 0x20005:
        g.usbRecordLevel = value;
        break;
    case 0x20006:
        g.usbMonitorVolume = value;
        break;
    case 0x20007:
        g.usbAudioLeft = value;
        break;
    case 0x20008:
        g.usbAudioRight = value;
        break;
    case 0x2000A:
        g.noCabLeft = value;
        break;
    case 0x2000B:
        g.noCabRight = value;
        break;
    default:
        break;
    }
}

void DeviceBehaviour::applySelect (int bank, int slot)
{
    // Any bank but 1 counts as bank 0, so bank 7 selects from bank 0.
    const int chosenBank = bank == 1 ? 1 : 0;
    if (! juce::isPositiveAndBelow (slot, DeviceState::slotsPerBank))
        return;
    deviceState.currentBank = chosenBank;
    deviceState.currentSlot = slot;
    // The stored copy replaces the working one, so edits that were not saved are gone.
    deviceState.currentPreset = deviceState.banks[(size_t) chosenBank][(size_t) slot];
    deviceState.editedWord = 0;
}

// Notices ---------------------------------------------------------------------------------------

void DeviceBehaviour::notify (const juce::MidiMessage& message)
{
    // Goes through the outbox, and so under the test's plan, like the replies do.
    outbox.sendPlanned (message);
}

void DeviceBehaviour::sendRaw (const juce::MidiMessage& message)
{
    // Skips the outbox and its plan: the message is queued just as it is given.
    emulated.queueReply (message);
}

void DeviceBehaviour::selectPreset (int bank, int slot)
{
    const Lock guard (lock);
    // The state changes before the notice goes out, and the lock covers both, so an editor that
    // asks at once gets the new preset. A slot out of range changes nothing but is still
    // announced.
    applySelect (bank, slot);
    notify (DeviceMessages::selectPreset (bank, slot));
}

void DeviceBehaviour::storeCurrentPreset (int slot, const juce::String& name)
{
    const Lock guard (lock);
    if (juce::isPositiveAndBelow (slot, DeviceState::slotsPerBank))
    {
        // Name and slot go into the working record first, so that the stored copy has them too.
        auto& current = deviceState.currentPreset;
        Record::writeText (current, Record::nameOffset, Record::nameLength, name);
        Record::write16 (current, 0, slot);
        deviceState.banks[0][(size_t) slot] = current;
        deviceState.currentBank = 0;
        deviceState.currentSlot = slot;
        deviceState.editedWord = 0;
    }
    // Sent even for a slot out of range, when nothing was stored.
    notify (DeviceMessages::presetName (0, slot, name));
}

void DeviceBehaviour::announcePatch (int patch)
{
    const Lock guard (lock);
    // Announces the current preset's name under the given patch number; neither bank nor slot
    // changes here.
    notify (DeviceMessages::presetName (
        1, patch, Record::readText (deviceState.currentPreset, Record::nameOffset, Record::nameLength)));
}

void DeviceBehaviour::sendProgramChange (int program)
{
    notify (DeviceMessages::programChange (program));
}

void DeviceBehaviour::applyAndNotify (const juce::MidiMessage& message)
{
    // The device reports most changes in the layout of the editor's own write of that value.
    const Lock guard (lock);
    // Calls applyWrite directly, so the change isn't counted as a message seen and works even when
    // the device is inactive. A message that doesn't parse as a frame is sent without any change
    // of state.
    if (const auto frame = DeviceFrame::parse (message))
        applyWrite (frame->command, frame->body);
    notify (message);
}

void DeviceBehaviour::setModuleState (int moduleIndex, int onOff)
{
    applyAndNotify (DeviceMessages::moduleState (moduleIndex, onOff));
}

void DeviceBehaviour::setModuleEffect (int moduleIndex, juce::uint32 effectCode)
{
    applyAndNotify (DeviceMessages::moduleEffect (moduleIndex, effectCode));
}

void DeviceBehaviour::setModuleParam (int moduleIndex, int parameterId, float value)
{
    const Lock guard (lock);
    // The message must name the module's effect, and applying it writes that code back, so the
    // current one is read first. Holding the lock until the notice is sent keeps the editor from
    // changing the effect in between.
    const auto code = Record::read32 (deviceState.currentPreset, Record::codeOffset + 4 * moduleIndex);
    applyAndNotify (DeviceMessages::moduleParam (moduleIndex, code, parameterId, value));
}

void DeviceBehaviour::setModuleOrder (const std::array<int, ModuleIndex::count>& positions)
{
    applyAndNotify (DeviceMessages::moduleOrder (positions));
}

void DeviceBehaviour::setPresetBpm (int bpm)
{
    applyAndNotify (DeviceMessages::presetBpm (bpm));
}

void DeviceBehaviour::setPresetVolume (int volume)
{
    applyAndNotify (DeviceMessages::presetVolume (volume));
}

void DeviceBehaviour::setPresetAuthor (const juce::String& author)
{
    applyAndNotify (DeviceMessages::presetAuthor (author));
}

void DeviceBehaviour::setPresetType (int type)
{
    applyAndNotify (DeviceMessages::presetType (type));
}

void DeviceBehaviour::setPresetNotes (const juce::String& notes)
{
    applyAndNotify (DeviceMessages::presetNotes (notes));
}

void DeviceBehaviour::setStyleName (int index, const juce::String& name)
{
    // Changes the device's style table without marking the preset as edited.
    applyAndNotify (DeviceMessages::styleName (index, name));
}

void DeviceBehaviour::setGlobalValue (int code, int value)
{
    applyAndNotify (DeviceMessages::globalValue (code, value));
}

void DeviceBehaviour::setTapTempo (int moduleIndex, int setting)
{
    applyAndNotify (DeviceMessages::tapTempo (moduleIndex, setting));
}

void DeviceBehaviour::setDrumState (int value)
{
    applyAndNotify (DeviceMessages::drumState (value));
}

void DeviceBehaviour::setDrumPattern (int value)
{
    applyAndNotify (DeviceMessages::drumPattern (value));
}

void DeviceBehaviour::setDrumBpm (int value)
{
    applyAndNotify (DeviceMessages::drumBpm (value));
}

void DeviceBehaviour::setDrumVolume (int value)
{
    applyAndNotify (DeviceMessages::drumVolume (value));
}

void DeviceBehaviour::setCtrlAssign (int item, int target)
{
    applyAndNotify (DeviceMessages::ctrlAssign (item, target));
}

void DeviceBehaviour::setExpTarget (int assignment, int moduleId, juce::uint32 effectCode, int parameterIndex)
{
    applyAndNotify (DeviceMessages::expTarget (assignment, moduleId, effectCode, parameterIndex));
}

void DeviceBehaviour::setExpMin (int assignment, float value)
{
    applyAndNotify (DeviceMessages::expMin (assignment, value));
}

void DeviceBehaviour::setExpMax (int assignment, float value)
{
    applyAndNotify (DeviceMessages::expMax (assignment, value));
}

void DeviceBehaviour::setExpVolumeMin (float value)
{
    applyAndNotify (DeviceMessages::expVolumeMin (value));
}

void DeviceBehaviour::setExpVolumeMax (float value)
{
    applyAndNotify (DeviceMessages::expVolumeMax (value));
}

void DeviceBehaviour::setExpSelect (int target)
{
    applyAndNotify (DeviceMessages::expSelect (target));
}

void DeviceBehaviour::setExpVolume (int volume)
{
    applyAndNotify (DeviceMessages::expVolume (volume));
}

void DeviceBehaviour::renameUserIr (int slot, const juce::String& name)
{
    const Lock guard (lock);
    // Stored directly and not through applyWrite, so the name is kept exactly as given, without
    // the printable character filter.
    if (juce::isPositiveAndBelow (slot, DeviceState::userIrCount))
        deviceState.userIrs[(size_t) slot].name = name;
    notify (DeviceMessages::userIrName (slot, name));
}

void DeviceBehaviour::clearUserIr (int slot)
{
    // Takes the same path as the editor's own clear.
    applyAndNotify (DeviceMessages::userIrClear (slot));
}

void DeviceBehaviour::reportFactoryReset (int percent)
{
    // Only a report: no preset, name or setting is reset here.
    notify (DeviceMessages::factoryResetProgress (percent));
}

void DeviceBehaviour::sendNotice (int value)
{
    // Sends the value alone and leaves the device's state untouched.
    notify (DeviceMessages::deviceNotice (value));
}
