/*
 * Runs one preset upload against the emulated device, with fuzz input bytes choosing what happens.
 * start picks the place, works out the record and packet count that later checks compare with,
 * plans faults and begins the upload; each step then spends bytes on one action, such as a
 * delivery, a timer call or a made-up acknowledgement. sent and injecting note what went out and
 * what came from outside, and uploadResult and checkAll judge by those notes, so the observers
 * must be set before start sends the header.
 */
#include "fuzz/UploadRun.h"

#include "device/transfers/TransferMessages.h"
#include "fuzz/FuzzSupport.h"
#include "support/DeviceMessages.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

namespace
{
constexpr int slotsPerBank = DeviceState::slotsPerBank;
constexpr int crcNibbles = 8;

juce::uint32 xferCode (int stage)
{
    return (juce::uint32) DeviceCommands::presetXferCode (XFER_STORED, stage);
}

/** The upload's header, data packets and tail. */
TransferTraffic::Role uploadRole (const juce::MidiMessage& message)
{
    const auto command = readFrameCommand (message);
    if (! command || message.getRawData()[0] != 0xF0)
        return TransferTraffic::Role::other;
    // Both targets count, so that a header, packet or tail sent for the wrong target is still held
    // to one request in flight.
    for (int target : { XFER_STORED, XFER_CURRENT })
        for (int stage : { XFER_HEADER, XFER_DATA, XFER_TAIL })
            if (*command == (juce::uint32) DeviceCommands::presetXferCode (target, stage))
                return TransferTraffic::Role::request;
    return TransferTraffic::Role::other;
}

bool isUploadResult (int id)
{
    return id == MSG_UPLOAD_OK || id == MSG_UPLOAD_FAILED || id == MSG_TRANSFER_TIMEOUT ||
           id == MSG_DEVICE_NOT_FOUND;
}

/** The device's acknowledgements, whose messages a fault may hit. */
const juce::uint32 faultableCodes[] = { xferCode (XFER_HEADER_ACK), xferCode (XFER_DATA_ACK),
                                        xferCode (XFER_TAIL_ACK) };
} // namespace

UploadRun::UploadRun (WatchedPresets& presets, TransferWorld& w, FuzzInput& input)
    : TransferRun (w, input, uploadRole)
    , model (presets)
{
    owner.onCommand = [this] (int id) { uploadResult (id); };
    traffic.observe ([this] (const juce::MidiMessage& message) { sent (message); });
}

UploadRun::~UploadRun() = default;

void UploadRun::start()
{
    const int a = in.byte();
    const int b = in.byte();
    slot = b % slotsPerBank;
    // A quarter of the values of a give a bank from 2 to 4: 14 has bits 1 and 2 set, and 2 + (14
    // >> 3) % 3 is bank 3.
    bank = (a & 6) == 6 ? 2 + (a >> 3) % 3 : a & 1; // now and then a bank the device does not have
    record = model.presets->serializePreset (slot);
    // Each record byte goes out as two nibbles and the CRC adds 8, so 100 bytes make 208. The
    // division below rounds up because a last packet that is only partly filled still counts.
    const int nibbles = 2 * (int) record.size() + crcNibbles;
    packetCount = (nibbles + UploadOnePreset::defaultPacketSize - 1) / UploadOnePreset::defaultPacketSize;
    // Faults for the first acknowledgement too: the device answers the header as it arrives.
    for (int faults = in.byte() % 4; --faults >= 0;)
        planFault();
    upload = std::make_unique<UploadOnePreset> (owner);
    if (bank == 0 && (a & 8) != 0)
        upload->startUploadBank0 (slot);
    else
        upload->startUpload (bank, slot);
    runLoop();
}

void UploadRun::step()
{
    const int op = in.byte() % 16;
    trace ("step", nullptr, op);
    if (sharedStep (op))
        return;
    switch (op)
    {
    case 5:
        fireTimer();
        runLoop();
        break;
    case 6:
        fireTimer(); // while the message loop is busy
        checkAll();
        break;
    case 7:
        world.behaviour->releaseHeld (1 + in.byte() % 3);
        break;
    case 8:
        planFault();
        break;
    case 9:
        injectAcknowledgement();
        break;
    case 12:
        injectRaw();
        break;
    case 13:
        if (in.byte() % 8 == 0)
            abandon();
        runLoop();
        break;
    default:
        deliverAndRunLoop();
        break;
    }
}

void UploadRun::releaseAllHeld()
{
    world.behaviour->releaseHeld();
}

void UploadRun::fireTimer()
{
    // A timer that is not running cannot call back, so no callback is made for it here either.
    if (upload == nullptr || ! upload->isTimerRunning (UploadOnePreset::timerId))
        return;
    timerFired();
    upload->timerCallback (UploadOnePreset::timerId);
}

void UploadRun::abandon()
{
    if (upload == nullptr)
        return;
    // The end is marked before the upload is destroyed, so a message sent during its destruction
    // counts as sent too late.
    endTransfer();
    upload.reset();
}

void UploadRun::endTransfer()
{
    traffic.check();
    traffic.markEnd();
}

void UploadRun::planFault()
{
    const auto code = faultableCodes[(size_t) in.byte() % std::size (faultableCodes)];
    const auto fault = faultFrom (in.byte());
    const int count = in.byte();
    // The count byte packs two numbers: 0x16 has low bits 2, giving 3 as the third argument, and
    // (0x16 >> 2) & 7 gives 5 as the fourth. Low bits of 0 and 3 both give 1, and the top bit
    // replaces the third argument by always.
    world.behaviour->faults().add (code, fault, (count & 0x80) != 0 ? FaultPlan::always : 1 + (count & 3) % 3,
                                   (count >> 2) & 7);
}

/** An acknowledgement of the header, a packet or the tail, for the upload's place or another. */
void UploadRun::injectAcknowledgement()
{
    const int choice = in.byte();
    // Relies on the three acknowledgement stages lying two apart.
    const int stage = XFER_HEADER_ACK + 2 * (choice % 3);
    const bool elsewhere = (choice & 0x10) != 0;
    const int ackBank = elsewhere ? in.byte() & 0x7F : bank;
    const int ackSlot = elsewhere ? in.byte() & 0x7F : slot;
    const int number = in.byte();
    const juce::uint8 ok = (choice & 0x20) != 0 ? 0 : 1;
    Bytes payload { (juce::uint8) ackBank, (juce::uint8) ackSlot };
    if (stage != XFER_HEADER_ACK)
    {
        // SysEx data bytes hold seven bits, so the number goes high part first: 200 becomes 1 and
        // 72. A header acknowledgement carries no number, though its byte has been read from the
        // input.
        payload.push_back ((juce::uint8) ((number >> 7) & 0x7F));
        payload.push_back ((juce::uint8) (number & 0x7F));
    }
    payload.push_back (ok);
    inject (DeviceMessages::frame (xferCode (stage), payload));
}

void UploadRun::uploadResult (int id)
{
    trace ("owner gets", nullptr, id);
    if (! isUploadResult (id))
        return;
    fuzzExpect (++results == 1, "an upload tells its owner one result");
    traffic.check();
    if (id == MSG_UPLOAD_OK)
        fuzzExpect (tailSent && (int) packetsSent.size() == packetCount,
                    "an upload reports done only once every packet and the tail have gone out");
    if (id == MSG_UPLOAD_OK && onlyTheDeviceAcknowledged)
    {
        const auto stored = world.behaviour->getStoredUploads();
        fuzzExpect (! stored.empty(), "an upload reported done has its record stored in the device");
        // The place is tested first, so that a bank the device does not have never indexes its
        // banks.
        fuzzExpect (DeviceState::isValidPlace (bank, slot) &&
                        world.behaviour->state().banks[(size_t) bank][(size_t) slot] == record,
                    "an upload reported done has its record stored in the device");
    }
    // The upload stays until the input abandons it: it must keep quiet meanwhile.
    endTransfer();
}

void UploadRun::sent (const juce::MidiMessage& message)
{
    const auto command = readFrameCommand (message);
    const auto payload = readFramePayload (message);
    // A packet sent again does not raise the count, as the set holds each number once; 1 and 72
    // read back as 200.
    if (command == xferCode (XFER_DATA) && payload.size() >= 4)
        packetsSent.insert (payload[2] * 128 + payload[3]);
    else if (command == xferCode (XFER_TAIL))
        tailSent = true;
}

void UploadRun::injecting (const juce::MidiMessage& message)
{
    const auto command = readFrameCommand (message);
    // An acknowledgement for another place, or one that says failure, clears the flag too, since
    // only the code is compared; it stays cleared for the rest of the run.
    for (int stage : { XFER_HEADER_ACK, XFER_DATA_ACK, XFER_TAIL_ACK })
        if (command == xferCode (stage))
            onlyTheDeviceAcknowledged = false;
}

void UploadRun::checkStored() const
{
    for (const auto& stored : world.behaviour->getStoredUploads())
        fuzzExpect (stored.target == XFER_STORED && stored.bank == bank && stored.slot == slot &&
                        stored.record == record,
                    "the device stores only the record sent, where it was sent");
}

void UploadRun::checkAll()
{
    traffic.check();
    checkStored();
    if (upload != nullptr && upload->getStage() != UploadOnePreset::idle)
        fuzzExpect (upload->getPacketsAcked() <= upload->getPacketCount(),
                    "an upload has no more packets acknowledged than it sends");
    fuzzExpect (model.takeChanged().empty(), "an upload leaves the model as it was");
}
