#include "device/transfers/FirmwareUpdate.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/Trace.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

namespace
{
constexpr int refusedMark = 0x7F;
constexpr int queryKind = 0x01;
constexpr int challengeKind = 0x07;
constexpr int longQueryReply = 26; // longer replies count as answers whatever their byte 3
constexpr int refusalsBeforeGivingUp = 2;
constexpr int silentPeriodsAllowed = 3;
constexpr int queryResendsAllowed = 3;

int byteAt (const juce::MidiMessage& message, int index)
{
    return juce::isPositiveAndBelow (index, message.getRawDataSize()) ? message.getRawData()[index] : 0;
}
} // namespace

FirmwareUpdate::FirmwareUpdate (juce::Component& ownerToTell)
    : owner (ownerToTell)
{
    MIDIMSGProcess::getInstance()->addListener (this);
    reset();
}

FirmwareUpdate::~FirmwareUpdate()
{
    stopTimer (watchdogTimer);
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    cancelPendingUpdate();
}

void FirmwareUpdate::reset()
{
    stopTimer (watchdogTimer);
    current = Transfer {};
    const juce::ScopedLock sl (queueLock);
    replies.clear();
}

void FirmwareUpdate::start (const juce::File& file)
{
    reset();
    lastError.clear();

    const auto firmware = FirmwareFile::load (file);
    header = firmware.getHeader();
    post (MSG_FW_UPDATE_STARTED);
    if (! firmware.isAcceptable())
    {
        post (MSG_FW_FILE_INCOMPATIBLE);
        return;
    }
    for (int position = 0; position < FirmwareHeader::sectionCount; ++position)
    {
        const auto bytes = firmware.getSectionBytes (position);
        current.sectionNibbles[(size_t) position] = toNibbles (bytes, (int) bytes.size());
    }
    current.sectionId = fwSection0;

    // Sending a whole image that could not be unlocked at its end would leave the device waiting.
    juce::String error;
    if (! HandshakeSecrets::load (error))
    {
        lastError = error;
        post (MSG_TRANSFER_ERROR);
        return;
    }

    if (MIDIManager::getInstance()->getLink().getState() == LinkState::Searching)
    {
        post (MSG_DEVICE_NOT_FOUND);
        return;
    }
    current.state = FwQuery;
    Trace::write ("createDeviceQueryMsg\n");
    send (createLoaderQueryMsg());
    current.silentTicks = 0;
    restartWatchdog();
}

void FirmwareUpdate::sendSectionStart()
{
    current.state = FwSectionStart;
    send (createSectionStartMsg (current.sectionId));
}

void FirmwareUpdate::sendSectionHeader()
{
    current.state = FwSectionHeader;
    current.packetIndex = 0;

    auto position = currentPosition();
    while (juce::isPositiveAndBelow (position, FirmwareHeader::sectionCount) &&
           current.packetCounts[(size_t) position] == 0)
        ++position;
    if (! juce::isPositiveAndBelow (position, FirmwareHeader::sectionCount))
    {
        current.sectionId = fwSectionsDone;
        current.state = FwSectionEnd;
        send (createSectionEndMsg());
        return;
    }
    current.sectionId = FirmwareFile::sectionIdAt (position);
    send (createSectionHeaderMsg (header.sections[(size_t) position].length,
                                  (juce::uint32) current.packetCounts[(size_t) position]));
}

void FirmwareUpdate::sendNextPacket()
{
    current.state = FwPacket;
    const auto position = currentPosition();
    const bool valid = juce::isPositiveAndBelow (position, FirmwareHeader::sectionCount);
    const int count = valid ? current.packetCounts[(size_t) position] : 0;
    if (current.packetIndex >= count)
    {
        current.packetIndex = 0;
        current.state = FwSectionEnd;
        current.sectionId = valid ? FirmwareFile::sectionIdAt (position + 1) : fwSectionsDone;
        send (createSectionEndMsg());
        return;
    }
    send (createFirmwarePacketMsg (current.sectionNibbles[(size_t) position], current.packetSize,
                                   current.packetIndex));
}

void FirmwareUpdate::sendSectionEnd()
{
    send (createSectionEndMsg());
}

void FirmwareUpdate::requestChallenge()
{
    current.state = FwChallenge;
    send (createChallengeRequestMsg());
}

void FirmwareUpdate::sendHandshake()
{
    current.state = FwHandshake;
    if (! current.challenge)
    {
        fail ("The device's loader has sent no challenge to answer.");
        return;
    }
    juce::String error;
    const auto secrets = HandshakeSecrets::load (error);
    if (! secrets)
    {
        fail (error);
        return;
    }
    send (createHandshakeMsg (*current.challenge, *secrets));
}

void FirmwareUpdate::finish()
{
    stopTimer (watchdogTimer);
    current.state = FwFinish;
    send (createWriteMsg (CMD_RESTART, {}, 0));
    post (MSG_TRANSFER_DONE);
}

void FirmwareUpdate::firmwareReplyReceived (const juce::MidiMessage& message)
{
    if (! isLoaderReply (message))
        return;
    {
        const juce::ScopedLock sl (queueLock);
        replies.push_back (message);
    }
    triggerAsyncUpdate();
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleUpdateNowIfNeeded();
}

void FirmwareUpdate::handleAsyncUpdate()
{
    std::deque<juce::MidiMessage> waiting;
    {
        const juce::ScopedLock sl (queueLock);
        waiting.swap (replies);
    }
    for (const auto& reply : waiting)
        handleReply (reply);
}

void FirmwareUpdate::handleReply (const juce::MidiMessage& reply)
{
    // A finished update only confirms itself again; its watchdog stays off.
    if (current.state == FwIdle)
        return;
    if (current.state == FwFinish)
    {
        post (MSG_TRANSFER_DONE);
        return;
    }

    restartWatchdog();
    if (current.state != FwPacket)
        current.silentTicks = 0;

    switch (current.state)
    {
    case FwQuery:
        handleQueryReply (reply);
        break;
    case FwSectionStart:
        if (byteAt (reply, 5) == refusedMark)
            fail ({});
        else
            post (MSG_FW_SEND_SECTION_TABLE);
        break;
    case FwSectionHeader:
        if (isLoaderAck (reply))
        {
            post (MSG_PROGRESS);
        }
        else
        {
            reset();
            post (MSG_TRANSFER_ERROR);
        }
        break;
    case FwPacket:
        handlePacketReply (reply);
        break;
    case FwSectionEnd:
        if (! isLoaderAck (reply))
        {
            fail ({});
        }
        else if (current.sectionId == fwSectionsDone)
        {
            current.silentTicks = 0;
            post (MSG_FW_SEND_FINISH);
        }
        else
        {
            post (MSG_FW_NEXT_SECTION);
        }
        break;
    case FwChallenge:
        handleChallengeReply (reply);
        break;
    case FwHandshake:
        if (isLoaderAck (reply))
            post (MSG_FW_HANDSHAKE_OK);
        else
            fail ({});
        break;
    case FwFinish:
    case FwIdle:
        break;
    }
}

void FirmwareUpdate::handleQueryReply (const juce::MidiMessage& reply)
{
    if (reply.getRawDataSize() <= longQueryReply && byteAt (reply, 3) != queryKind)
    {
        fail ({});
        return;
    }
    const int size = byteAt (reply, 22) * 16 + byteAt (reply, 23);
    if (size <= 0)
    {
        fail ("The device's loader gave a packet size of 0.");
        return;
    }

    current.packetSize = size;
    const auto perPacket = (size_t) (2 * size);
    for (size_t k = 0; k < current.packetCounts.size(); ++k)
        current.packetCounts[k] = (int) ((current.sectionNibbles[k].size() + perPacket - 1) / perPacket);
    sendSectionStart();
}

void FirmwareUpdate::handlePacketReply (const juce::MidiMessage& reply)
{
    if (current.silentTicks > refusalsBeforeGivingUp)
    {
        post (MSG_ABORT);
        post (MSG_TRANSFER_ERROR);
        return;
    }
    if (isLoaderAck (reply))
    {
        ++current.packetIndex;
        current.silentTicks = 0;
        current.packetsDone = current.packetIndex + packetsBefore (currentPosition());
        const auto total = totalPackets();
        current.progress = total > 0 ? (double) current.packetsDone / total : 0.0;
    }
    else
    {
        ++current.silentTicks; // a refusal: the owner's next send repeats the packet
    }
    post (MSG_PROGRESS);
}

void FirmwareUpdate::handleChallengeReply (const juce::MidiMessage& reply)
{
    if (byteAt (reply, 3) != challengeKind)
    {
        fail ({});
        return;
    }
    const auto received = readLoaderChallenge (reply);
    if (! received)
    {
        fail ("The device's challenge is not the 8 bytes the handshake answers.");
        return;
    }
    current.challenge = received;
    post (MSG_FW_SEND_HANDSHAKE);
}

void FirmwareUpdate::timerCallback (int timerID)
{
    if (timerID != watchdogTimer)
        return;

    switch (current.state)
    {
    case FwIdle:
    case FwFinish:
        break;
    case FwPacket:
        post (MSG_TRANSFER_ERROR); // again after every silent period, until the owner resets
        break;
    case FwQuery:
        if (current.queryResends < queryResendsAllowed)
        {
            send (createLoaderQueryMsg());
            ++current.queryResends;
        }
        else
        {
            reset();
            post (MSG_TRANSFER_ERROR);
        }
        break;
    default:
        if (current.silentTicks < silentPeriodsAllowed)
        {
            ++current.silentTicks;
        }
        else
        {
            stopTimer (watchdogTimer);
            post (MSG_TRANSFER_TIMEOUT);
            reset();
        }
        break;
    }
}

int FirmwareUpdate::totalPackets() const noexcept
{
    return packetsBefore (FirmwareHeader::sectionCount);
}

void FirmwareUpdate::send (const juce::MidiMessage& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    MIDIManager::getInstance()->sendMessage (message);
}

void FirmwareUpdate::post (int commandId)
{
    owner.postCommandMessage (commandId);
}

void FirmwareUpdate::fail (const juce::String& reason)
{
    if (reason.isNotEmpty())
        lastError = reason;
    post (MSG_TRANSFER_ERROR);
    post (MSG_ABORT);
}

void FirmwareUpdate::restartWatchdog()
{
    startTimer (watchdogTimer, watchdogPeriodMs);
}

int FirmwareUpdate::currentPosition() const noexcept
{
    for (int position = 0; position < FirmwareHeader::sectionCount; ++position)
        if (fwSectionOrder[(size_t) position] == current.sectionId)
            return position;
    return -1;
}

int FirmwareUpdate::packetsBefore (int position) const noexcept
{
    int count = 0;
    for (int k = 0; k < juce::jmin (position, FirmwareHeader::sectionCount); ++k)
        count += current.packetCounts[(size_t) k];
    return count;
}
