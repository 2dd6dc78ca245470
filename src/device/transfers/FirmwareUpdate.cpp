/*
 * Runs a firmware update as a state machine: a message goes out, one reply is taken, and the owner
 * is asked for the next step. A start loads the image, turns its sections into nibbles and sends
 * the query. Replies are queued under a lock and reach handleReply on the message thread, which
 * picks the handling by state. That usually records an OwnerStep and posts a command; the owner's
 * matching call uses up the step and sends the next message. The generation number keeps posts and
 * replies of one update apart from those of another.
 */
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
    // Unregistered before the pending update is cancelled, so no new reply can trigger another one
    // afterwards; asking without creating avoids bringing the singleton back during shutdown.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
    cancelPendingUpdate();
}

void FirmwareUpdate::reset()
{
    // Only a running update moves the number on. After an end the outcome may still be waiting for
    // delivery, and a reset in answer to MSG_ABORT must not drop it.
    if (current.running)
        ++generation;
    clearTransfer();
}

void FirmwareUpdate::clearTransfer()
{
    stopTimer (watchdogTimer);
    current = Transfer {};
    const juce::ScopedLock sl (queueLock);
    replies.clear();
}

void FirmwareUpdate::start (const juce::File& file)
{
    reset();
    // Moved on even when nothing was running, so an undelivered outcome of an earlier update
    // cannot be taken for one of this update.
    ++generation;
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
    // Loaded here only to learn whether it works; sendHandshake loads the secrets again when it
    // needs them.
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
    // Set before the query, as send drops messages while nothing runs. The returns above leave it
    // false, so they need only post their outcome.
    current.running = true;
    current.state = FwQuery;
    Trace::write ("createDeviceQueryMsg\n");
    send (createLoaderQueryMsg());
    current.silentTicks = 0;
    restartWatchdog();
}

void FirmwareUpdate::sendSectionStart()
{
    if (takeOwnerStep (OwnerStep::sectionStart))
        sendStartOfSection();
}

// The first section is started straight from the query's reply; later ones come through
// sendSectionStart, after the owner has been asked.
void FirmwareUpdate::sendStartOfSection()
{
    current.state = FwSectionStart;
    send (createSectionStartMsg (current.sectionId));
}

void FirmwareUpdate::sendSectionHeader()
{
    if (! takeOwnerStep (OwnerStep::sectionHeader))
        return;
    current.state = FwSectionHeader;
    current.packetIndex = 0;

    auto position = currentPosition();
    // Sections without packets are passed over: with counts 5, 0, 0, 3 and position 1 current, the
    // search stops at position 3, whose id is 16. The range test comes first so that neither -1
    // nor 4 is used as an index.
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
    if (! takeOwnerStep (OwnerStep::nextPacket))
        return;
    current.state = FwPacket;
    const auto position = currentPosition();
    const bool valid = juce::isPositiveAndBelow (position, FirmwareHeader::sectionCount);
    const int count = valid ? current.packetCounts[(size_t) position] : 0;
    if (current.packetIndex >= count)
    {
        current.packetIndex = 0;
        current.state = FwSectionEnd;
        // The id moves on before the section end is answered, so handleReply can tell from it
        // whether another section follows. After position 3, sectionIdAt (4) gives fwSectionsDone.
        current.sectionId = valid ? FirmwareFile::sectionIdAt (position + 1) : fwSectionsDone;
        send (createSectionEndMsg());
        return;
    }
    send (createFirmwarePacketMsg (current.sectionNibbles[(size_t) position], current.packetSize,
                                   current.packetIndex));
}

void FirmwareUpdate::sendSectionEnd() {}

void FirmwareUpdate::requestChallenge()
{
    if (! takeOwnerStep (OwnerStep::challenge))
        return;
    current.state = FwChallenge;
    send (createChallengeRequestMsg());
}

void FirmwareUpdate::sendHandshake()
{
    if (! takeOwnerStep (OwnerStep::handshake))
        return;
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
    if (! takeOwnerStep (OwnerStep::finish))
        return;
    stopTimer (watchdogTimer);
    current.state = FwFinish;
    // Sent before endWith, since send does nothing once running is false. As endWith also clears
    // awaitingReply, a reply to the restart is ignored.
    send (createWriteMsg (CMD_RESTART, {}, 0));
    endWith ({ MSG_TRANSFER_DONE });
}

void FirmwareUpdate::firmwareReplyReceived (const juce::MidiMessage& message)
{
    if (! isLoaderReply (message))
        return;
    {
        const juce::ScopedLock sl (queueLock);
        replies.push_back ({ generation.load(), message });
    }
    triggerAsyncUpdate();
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleUpdateNowIfNeeded();
}

void FirmwareUpdate::handleAsyncUpdate()
{
    std::deque<QueuedReply> waiting;
    {
        const juce::ScopedLock sl (queueLock);
        // Swapped out so that the lock is not held while replies are handled, and so that
        // clearTransfer, which empties the queue, cannot disturb the loop below.
        waiting.swap (replies);
    }
    // Replies that arrived before a reset or a new start belong to the update that was stopped.
    for (const auto& reply : waiting)
        if (reply.generation == generation.load())
            handleReply (reply.message);
}

void FirmwareUpdate::handleReply (const juce::MidiMessage& reply)
{
    // Unasked: after an end, a repeat of the reply just taken, or one come too late.
    if (! current.running || ! current.awaitingReply || answersAnotherStep (reply))
        return;
    // Cleared before the handlers run, because the query handler sends the next message itself and
    // sets the flag again.
    current.awaitingReply = false;

    // Must come before the switch: a handler that ends the update stops the timer, and a later
    // restart would set it going again.
    restartWatchdog();
    // In FwPacket the same counter holds refusals, which handlePacketReply keeps itself.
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
            askOwner (OwnerStep::sectionHeader, MSG_FW_SEND_SECTION_TABLE);
        break;
    case FwSectionHeader:
        if (isLoaderAck (reply))
        {
            askOwner (OwnerStep::nextPacket, MSG_PROGRESS);
        }
        else
        {
            clearTransfer();
            endWith ({ MSG_TRANSFER_ERROR });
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
            askOwner (OwnerStep::challenge, MSG_FW_SEND_FINISH);
        }
        else
        {
            askOwner (OwnerStep::sectionStart, MSG_FW_NEXT_SECTION);
        }
        break;
    case FwChallenge:
        handleChallengeReply (reply);
        break;
    case FwHandshake:
        if (isLoaderAck (reply))
            askOwner (OwnerStep::finish, MSG_FW_HANDSHAKE_OK);
        else
            fail ({});
        break;
    case FwFinish:
    case FwIdle:
        break;
    }
}

bool FirmwareUpdate::answersAnotherStep (const juce::MidiMessage& reply) const
{
    // The query's own acceptance rule judges every reply while it is outstanding.
    if (current.state == FwQuery)
        return false;
    // After a resent query two answers can arrive. The first moves the state to FwSectionStart,
    // and a second one of kind 0x01 is passed over here instead of being read as the reply to the
    // section start.
    const int kind = byteAt (reply, 3);
    return kind == queryKind || (kind == challengeKind && current.state != FwChallenge);
}

void FirmwareUpdate::handleQueryReply (const juce::MidiMessage& reply)
{
    if (reply.getRawDataSize() <= longQueryReply && byteAt (reply, 3) != queryKind)
    {
        fail ({});
        return;
    }
    // The size comes in two parts, the high one first: 8 and 4 give 8 * 16 + 4 = 132. A reply too
    // short to hold them gives 0 and fails the update.
    const int size = byteAt (reply, 22) * 16 + byteAt (reply, 23);
    if (size <= 0)
    {
        fail ("The device's loader gave a packet size of 0.");
        return;
    }

    current.packetSize = size;
    // Two nibbles stand for one byte, so both sides are counted in nibbles and rounded up: 1000
    // bytes at size 128 give (2000 + 255) / 256 = 8 packets.
    const auto perPacket = (size_t) (2 * size);
    for (size_t k = 0; k < current.packetCounts.size(); ++k)
        current.packetCounts[k] = (int) ((current.sectionNibbles[k].size() + perPacket - 1) / perPacket);
    sendStartOfSection();
}

void FirmwareUpdate::handlePacketReply (const juce::MidiMessage& reply)
{
    // Tested before the reply is looked at: three refusals in a row bring the counter to 3, and
    // the next reply ends the update whatever it says.
    if (current.silentTicks > refusalsBeforeGivingUp)
    {
        endWith ({ MSG_ABORT, MSG_TRANSFER_ERROR });
        return;
    }
    if (isLoaderAck (reply))
    {
        ++current.packetIndex;
        current.silentTicks = 0;
        const auto total = totalPackets();
        // With counts 5, 0, 0, 3 and two packets of the last section taken, this is 2 + 5 = 7 of
        // 8, a progress of 0.875.
        current.packetsDone =
            juce::jlimit (0, total, current.packetIndex + packetsBefore (currentPosition()));
        current.progress = total > 0 ? juce::jlimit (0.0, 1.0, (double) current.packetsDone / total) : 0.0;
    }
    else
    {
        ++current.silentTicks; // a refusal: the owner's next send repeats the packet
    }
    askOwner (OwnerStep::nextPacket, MSG_PROGRESS);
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
    askOwner (OwnerStep::handshake, MSG_FW_SEND_HANDSHAKE);
}

void FirmwareUpdate::timerCallback (int timerID)
{
    if (timerID != watchdogTimer)
        return;
    if (! current.running)
    {
        stopTimer (watchdogTimer);
        return;
    }

    switch (current.state)
    {
    case FwIdle:
    case FwFinish:
        break;
    case FwPacket:
        endWith ({ MSG_TRANSFER_ERROR }); // the state stays for what the owner shows
        break;
    case FwQuery:
        if (current.queryResends < queryResendsAllowed)
        {
            send (createLoaderQueryMsg()); // answers to either copy are alike: the first one is taken
            ++current.queryResends;
        }
        else
        {
            clearTransfer();
            endWith ({ MSG_TRANSFER_ERROR });
        }
        break;
    default:
        // Silence raises the count at 10, 20 and 30 seconds after the last reply taken, and the
        // fourth period ends the update.
        if (current.silentTicks < silentPeriodsAllowed)
        {
            ++current.silentTicks;
        }
        else
        {
            clearTransfer();
            endWith ({ MSG_TRANSFER_TIMEOUT });
        }
        break;
    }
}

int FirmwareUpdate::totalPackets() const noexcept
{
    return packetsBefore (FirmwareHeader::sectionCount);
}

bool FirmwareUpdate::takeOwnerStep (OwnerStep step)
{
    if (! current.running || current.ownerStep != step)
        return false;
    // Used up before the caller sends, so a second call for the same reply does nothing.
    current.ownerStep = OwnerStep::none;
    return true;
}

void FirmwareUpdate::askOwner (OwnerStep step, int commandId)
{
    current.ownerStep = step;
    post (commandId, true);
}

void FirmwareUpdate::send (const juce::MidiMessage& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! current.running)
        return;
    // Set before the message goes out, as a reply delivered on this thread could be handled before
    // sendMessage returns.
    current.awaitingReply = true;
    MIDIManager::getInstance()->sendMessage (message);
}

void FirmwareUpdate::post (int commandId, bool onlyWhileRunning)
{
    // Delivered as Component::postCommandMessage would, unless the update has been reset or started
    // again meanwhile, or, for a step, has ended.
    juce::MessageManager::callAsync (
        [self = juce::Component::SafePointer<FirmwareUpdate> (this),
         target = juce::Component::SafePointer<juce::Component> (&owner), postedIn = generation.load(),
         commandId, onlyWhileRunning]
        {
            if (self == nullptr || target == nullptr || self->generation.load() != postedIn)
                return;
            if (! onlyWhileRunning || self->current.running)
                target->handleCommandMessage (commandId);
        });
}

void FirmwareUpdate::fail (const juce::String& reason)
{
    if (reason.isNotEmpty())
        lastError = reason;
    endWith ({ MSG_TRANSFER_ERROR, MSG_ABORT });
}

void FirmwareUpdate::endWith (std::initializer_list<int> commandIds)
{
    stopTimer (watchdogTimer);
    // Once this is false, steps already posted are dropped on delivery; the outcomes below are
    // posted without that condition and still arrive.
    current.running = false;
    current.awaitingReply = false;
    current.ownerStep = OwnerStep::none;
    for (auto id : commandIds)
        post (id);
}

void FirmwareUpdate::restartWatchdog()
{
    startTimer (watchdogTimer, watchdogPeriodMs);
}

int FirmwareUpdate::currentPosition() const noexcept
{
    // The table does not hold fwSectionsDone, so that id gives -1, which callers must test before
    // indexing.
    for (int position = 0; position < FirmwareHeader::sectionCount; ++position)
        if (fwSectionOrder[(size_t) position] == current.sectionId)
            return position;
    return -1;
}

int FirmwareUpdate::packetsBefore (int position) const noexcept
{
    int count = 0;
    // A position of -1 gives 0, and 4 gives the total of all sections.
    for (int k = 0; k < juce::jmin (position, FirmwareHeader::sectionCount); ++k)
        count += current.packetCounts[(size_t) k];
    return count;
}
