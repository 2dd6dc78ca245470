/*
 * Plays the firmware loader on top of an emulated device, checking what the editor sends. Each
 * loader message is classified by its fourth byte, counted, and met with the behaviour planned for
 * that step. In the answering behaviours takeIn checks the message and updates the sections, then
 * answerFor or refusalFor builds the reply. Replies go into the device's queue, or are held until
 * releaseLateReplies. What takeIn finds wrong is collected as error texts, and a restart command
 * switches the probe reply to normal mode.
 */
#include "support/EmulatedLoader.h"

#include "support/MessageBytes.h"
#include "wire/DeviceCommands.h"

#include <juce_events/juce_events.h>

namespace
{
using Step = EmulatedLoader::Step;

// answerFor overwrites byte 5 with the packet number when it acknowledges a packet.
const Bytes ack { 0xF0, 0x7E, 0x48, 0x03, 0x7F, 0x00, 0xF7 };
const Bytes refusal { 0xF0, 0x7E, 0x48, 0x03, 0x00, 0x7F, 0xF7 };
const Bytes noAck { 0xF0, 0x7E, 0x48, 0x03, 0x7E, 0x00, 0xF7 };

// Reads eight bytes, high nibble first: 00 00 00 00 00 01 02 0C gives 0x12C, or 300. The caller
// must have checked that all eight exist.
juce::uint32 readNibbles32 (const Bytes& bytes, size_t from)
{
    juce::uint32 value = 0;
    for (size_t i = 0; i < 8; ++i)
        value = (value << 4) | (bytes[from + i] & 0x0F);
    return value;
}

// Splits each byte into two, high nibble first, so that the values stay below 0x80 as SysEx data
// requires: 0x5A becomes 05 0A.
Bytes challengeReply (const Bytes& challengeBytes)
{
    Bytes reply { 0xF0, 0x7E, 0x48, 0x07 };
    for (auto b : challengeBytes)
    {
        reply.push_back ((juce::uint8) (b >> 4));
        reply.push_back ((juce::uint8) (b & 0x0F));
    }
    reply.push_back (0xF7);
    return reply;
}

std::optional<Step> stepOf (const Bytes& bytes)
{
    // Five bytes is the shortest message handled here: F0 7E 48, the step byte and F7.
    if (bytes.size() < 5)
        return std::nullopt;
    switch (bytes[3])
    {
    case 0x01:
        return Step::query;
    case 0x7F:
        return Step::sectionStart;
    case 0x02:
        return Step::sectionHeader;
    case 0x04:
        return Step::packet;
    case 0x05:
        return Step::sectionEnd;
    case 0x07:
        return Step::challenge;
    case 0x08:
        return Step::handshake;
    default:
        return std::nullopt;
    }
}
} // namespace

EmulatedLoader::EmulatedLoader (EmulatedDevice& d, const HandshakeSecrets& s)
    : device (d)
    , secrets (s)
{
    // Until a restart command arrives, the probe reports device mode 0, waiting for firmware.
    device.setProbeReply (0, 0);
    // Both handlers capture this, so the destructor has to remove them; the device must outlive
    // this object.
    device.setLoaderHandler ([this] (EmulatedDevice&, const juce::MidiMessage& message)
                             { receive (message); });
    device.setHandler ((juce::uint32) CMD_RESTART,
                       [this] (EmulatedDevice&, const DeviceFrame&) { takeRestart(); });
}

void EmulatedLoader::takeRestart()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        restarted = true;
    }
    // Called after the loader's own lock is released, as the device takes its own. From now on the
    // probe reports mode 1. No reply to the restart itself is queued.
    device.setProbeReply (1, 0);
}

EmulatedLoader::~EmulatedLoader()
{
    // Empty handlers replace the ones that point here. The device goes on recording these
    // messages, and the probe reply stays as last set.
    device.setLoaderHandler ({});
    device.setHandler ((juce::uint32) CMD_RESTART, {});
}

void EmulatedLoader::setPacketSize (int bytesPerPacket)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Must be above zero, because takeIn divides by it. Up to 255 fits the two nibbles of the
    // query reply.
    packetSize = bytesPerPacket;
}

void EmulatedLoader::setChallenge (const LoaderChallenge& c)
{
    const std::lock_guard<std::mutex> guard (lock);
    challenge = c;
}

void EmulatedLoader::setBehaviour (Step step, Behaviour behaviour, int times, int after)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Replaces an earlier plan for the step. The first `after` messages are answered normally,
    // then the behaviour applies `times` times; zero or less means without end.
    behaviours[step] = { behaviour, times, juce::jmax (0, after) };
}

void EmulatedLoader::setReplyOnce (Step step, Bytes reply)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Used up by the next message of this step, even if that message meets the silent behaviour
    // and gets no reply.
    replyOnce[step] = std::move (reply);
}

int EmulatedLoader::releaseLateReplies()
{
    std::deque<juce::MidiMessage> held;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Emptied under the lock and queued outside it, in the order in which the replies were
        // held.
        held.swap (late);
    }
    for (const auto& reply : held)
        device.queueReply (reply);
    return (int) held.size();
}

int EmulatedLoader::count (Step step) const
{
    const std::lock_guard<std::mutex> guard (lock);
    auto found = counts.find (step);
    return found != counts.end() ? found->second : 0;
}

std::vector<EmulatedLoader::Section> EmulatedLoader::getSections() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return sections;
}

std::vector<std::string> EmulatedLoader::getErrors() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return errors;
}

// Builds the list of packets due from the section headers and compares it with the packets noted
// on arrival. A repeated, missing or swapped packet makes the lists differ. With no sections and
// no packets the result is true.
bool EmulatedLoader::tookEveryPacketOnceInOrder() const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<PacketSeen> due;
    for (size_t s = 0; s < sections.size(); ++s)
    {
        if (! sections[s].ended || (juce::uint32) sections[s].packetsTaken != sections[s].announcedPackets)
            return false;
        // Packet numbers have seven bits, so in a section of 130 packets the last two are due as 0
        // and 1.
        for (juce::uint32 index = 0; index < sections[s].announcedPackets; ++index)
            due.push_back ({ (int) s, (int) (index & 0x7F) });
    }
    // The form with both end iterators also returns false when the lengths differ.
    return std::equal (due.begin(), due.end(), packetsSeen.begin(), packetsSeen.end(),
                       [] (const PacketSeen& a, const PacketSeen& b)
                       { return a.section == b.section && a.index == b.index; });
}

bool EmulatedLoader::isHandshakeAccepted() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return handshakeAccepted;
}

bool EmulatedLoader::isRestarted() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return restarted;
}

bool EmulatedLoader::allArrivedOnMessageThread() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return onMessageThread;
}

// Each answer byte starts as the inverted challenge byte and is XORed with one inverted key byte
// per round, picked through table[k * i]. For a challenge of n bytes the table needs an entry at
// (n - 1) * (n - 1), and each entry read must be a valid index into the key.
LoaderChallenge EmulatedLoader::expectedAnswer (const LoaderChallenge& c, const HandshakeSecrets& s)
{
    LoaderChallenge answer {};
    for (size_t i = 0; i < c.size(); ++i)
    {
        juce::uint8 v = (juce::uint8) (0xFF - c[i]);
        for (size_t k = 0; k < c.size(); ++k)
            v = (juce::uint8) (v ^ (0xFF - s.key[s.table[k * i]]));
        answer[i] = v;
    }
    return answer;
}

void EmulatedLoader::receive (const juce::MidiMessage& message)
{
    const auto bytes = bytesOf (message);
    Bytes reply;
    bool hold = false;
    const auto step = stepOf (bytes);
    {
        const std::lock_guard<std::mutex> guard (lock);
        // One message from another thread clears the flag, and later messages do not set it again.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            onMessageThread = false;
        // An unknown message is noted as an error and gets no reply. After this check step can be
        // dereferenced.
        if (! step)
        {
            errors.push_back ("unknown loader message of " + std::to_string (bytes.size()) + " bytes");
            return;
        }
    }

    Behaviour behaviour;
    std::optional<Bytes> fixedReply;
    {
        const std::lock_guard<std::mutex> guard (lock);
        ++counts[*step];
        behaviour = takeBehaviour (*step);
        if (auto found = replyOnce.find (*step); found != replyOnce.end())
        {
            fixedReply = found->second;
            replyOnce.erase (found);
        }
    }

    switch (behaviour)
    {
    case Behaviour::silent:
        return;
    // Refuse and corrupt skip notePacket and takeIn, so the section stays as it was and the same
    // packet is still due when the editor repeats it.
    case Behaviour::refuse:
        reply = refusalFor (*step);
        break;
    case Behaviour::corrupt:
        reply = corruptFor (*step);
        break;
    case Behaviour::answer:
    case Behaviour::late:
    case Behaviour::twice:
        // Noted before the check, so a packet that takeIn then refuses still counts as seen.
        if (*step == Step::packet)
            notePacket (bytes);
        reply = takeIn (*step, message) ? answerFor (*step, message) : refusalFor (*step);
        hold = behaviour == Behaviour::late;
        break;
    }
    // Replaces only the reply; whatever takeIn has changed stays in force.
    if (fixedReply)
        reply = *fixedReply;

    // The message has already been taken in; only its reply is held back.
    if (hold)
    {
        const std::lock_guard<std::mutex> guard (lock);
        late.push_back (messageOf (reply));
        return;
    }
    device.queueReply (messageOf (reply));
    if (behaviour == Behaviour::twice)
        device.queueReply (messageOf (reply));
}

void EmulatedLoader::notePacket (const Bytes& bytes)
{
    const std::lock_guard<std::mutex> guard (lock);
    const bool inSection = ! sections.empty() && ! sections.back().ended;
    // Section -1 marks a packet that came outside an open section; it can never match one that was
    // due.
    packetsSeen.push_back (
        { inSection ? (int) sections.size() - 1 : -1, bytes.size() > 4 ? (int) bytes[4] : -1 });
}

// The caller must hold the lock. With after 2 and times 1, two messages are answered, the third
// gets the planned behaviour, and the plan is then erased, so later ones are answered again.
EmulatedLoader::Behaviour EmulatedLoader::takeBehaviour (Step step)
{
    auto found = behaviours.find (step);
    if (found == behaviours.end())
        return Behaviour::answer;
    auto& plan = found->second;
    if (plan.passesLeft > 0)
    {
        --plan.passesLeft;
        return Behaviour::answer;
    }
    const auto result = plan.behaviour;
    // A plan whose times is zero or less is never counted down and stays in place.
    if (plan.times > 0 && --plan.times == 0)
        behaviours.erase (found);
    return result;
}

// Returns whether the message is accepted; on false, receive sends the refusal. A packet changes
// its section only after passing all checks, so a refused one can be sent again.
bool EmulatedLoader::takeIn (Step step, const juce::MidiMessage& message)
{
    const auto bytes = bytesOf (message);
    const std::lock_guard<std::mutex> guard (lock);
    // Returns false so that a check can record its error and leave in one statement. It relies on
    // the lock already held here.
    auto fail = [this] (const std::string& what)
    {
        errors.push_back (what);
        return false;
    };

    switch (step)
    {
    case Step::query:
        if (bytes != Bytes { 0xF0, 0x7E, 0x48, 0x01, 0xF7 })
            return fail ("malformed query");
        return true;

    case Step::sectionStart:
        if (bytes.size() != 6)
            return fail ("malformed section start");
        // Kept until the section header arrives, which is what creates the section.
        lastStartedId = bytes[4];
        return true;

    case Step::sectionHeader:
    {
        // F0 7E 48 02, two numbers of 8 nibble bytes, F7.
        if (bytes.size() != 21)
            return fail ("malformed section header");
        Section section;
        section.startedAs = lastStartedId;
        section.announcedLength = readNibbles32 (bytes, 4);
        section.announcedPackets = readNibbles32 (bytes, 12);
        // Rounds up to whole packets: 300 bytes at 128 per packet give (300 + 127) / 128 = 3.
        const auto needed =
            (section.announcedLength + (juce::uint32) packetSize - 1) / (juce::uint32) packetSize;
        if (section.announcedPackets != needed)
            return fail ("section header announces " + std::to_string (section.announcedPackets) +
                         " packets for " + std::to_string (section.announcedLength) + " bytes");
        sections.push_back (section);
        return true;
    }

    case Step::packet:
    {
        if (sections.empty() || sections.back().ended)
            return fail ("packet outside a section");
        auto& section = sections.back();
        // Each data byte travels as two nibbles. The other 8 bytes are F0 7E 48 04, the packet
        // number, two sum nibbles and F7.
        const auto perPacket = (size_t) (2 * packetSize);
        if (bytes.size() != perPacket + 8)
            return fail ("packet of " + std::to_string (bytes.size()) + " bytes");
        // The number wraps after 127, so the 129th packet of a section carries 0.
        if (bytes[4] != (section.packetsTaken & 0x7F))
            return fail ("packet " + std::to_string (bytes[4]) + " where " +
                         std::to_string (section.packetsTaken & 0x7F) + " was due");
        // The sum of the nibbles modulo 256, sent as two nibbles: a total of 0x1A4 is kept as 0xA4
        // and sent as 0A 04.
        juce::uint8 sum = 0;
        for (size_t i = 5; i < 5 + perPacket; ++i)
        {
            if (bytes[i] > 0x0F)
                return fail ("packet byte above 0x0F");
            sum = (juce::uint8) (sum + bytes[i]);
        }
        if (bytes[5 + perPacket] != (sum >> 4) || bytes[6 + perPacket] != (sum & 0x0F))
            return fail ("packet sum");
        section.nibbles.insert (section.nibbles.end(), bytes.begin() + 5,
                                bytes.begin() + 5 + (std::ptrdiff_t) perPacket);
        ++section.packetsTaken;
        return true;
    }

    case Step::sectionEnd:
    {
        if (bytes != Bytes { 0xF0, 0x7E, 0x48, 0x05, 0x7B, 0xF7 })
            return fail ("malformed section end");
        if (sections.empty() || sections.back().ended)
            return true; // the end after the last section
        auto& section = sections.back();
        // Set before the checks, so the section is closed even when its end is refused, and
        // further packets need a new header.
        section.ended = true;
        if ((juce::uint32) section.packetsTaken != section.announcedPackets)
            return fail ("section ended after " + std::to_string (section.packetsTaken) + " packets");
        // The last packet is filled up with 0x0F. With 300 bytes in 3 packets of 128 there are 768
        // nibbles, 600 of data and 168 of fill.
        const auto dataNibbles = (size_t) section.announcedLength * 2;
        for (size_t i = dataNibbles; i < section.nibbles.size(); ++i)
            if (section.nibbles[i] != 0x0F)
                return fail ("fill other than 0x0F");
        // Joins the nibbles, high one first: 05 0A gives 0x5A. The matching packet count
        // guarantees enough nibbles. After a failed end, bytes stays empty.
        for (size_t i = 0; i + 1 < dataNibbles; i += 2)
            section.bytes.push_back ((juce::uint8) (section.nibbles[i] * 16 + section.nibbles[i + 1]));
        return true;
    }

    case Step::challenge:
        return bytes == Bytes { 0xF0, 0x7E, 0x48, 0x07, 0xF7 } || fail ("malformed challenge request");

    case Step::handshake:
    {
        // The length is checked first because the comparisons below index straight into the
        // message.
        if (bytes.size() != 149)
            return fail ("handshake of " + std::to_string (bytes.size()) + " bytes");
        // Worked out from the challenge set now, so changing it between the challenge reply and
        // the handshake makes a correct answer fail.
        const auto answer = expectedAnswer (challenge, secrets);
        for (size_t i = 0; i < answer.size(); ++i)
            if (bytes[4 + 2 * i] != (answer[i] >> 4) || bytes[5 + 2 * i] != (answer[i] & 0x0F))
                return fail ("wrong handshake answer");
        // The key is compared from byte 20 as whole bytes, not as nibble pairs like the answer.
        if (! std::equal (secrets.key.begin(), secrets.key.end(), bytes.begin() + 20))
            return fail ("wrong handshake key");
        handshakeAccepted = true;
        return true;
    }
    }
    return false;
}

Bytes EmulatedLoader::answerFor (Step step, const juce::MidiMessage& message) const
{
    const std::lock_guard<std::mutex> guard (lock);
    switch (step)
    {
    case Step::query:
    {
        Bytes reply { 0xF0, 0x7E, 0x48, 0x01 };
        // Fills bytes 4 to 21, which puts the packet size at bytes 22 and 23: 128 is sent as 08
        // 00.
        for (int i = 4; i < 22; ++i)
            reply.push_back ((juce::uint8) (i & 0x0F)); // loader information the editor does not read
        reply.push_back ((juce::uint8) (packetSize >> 4));
        reply.push_back ((juce::uint8) (packetSize & 0x0F));
        reply.push_back (0xF7);
        return reply;
    }
    case Step::packet:
    {
        auto reply = ack;
        // Echoes the packet's number, so the acknowledgement shows which packet it belongs to.
        reply[5] = message.getRawData()[4];
        return reply;
    }
    case Step::challenge:
        return challengeReply (Bytes (challenge.begin(), challenge.end()));
    case Step::sectionStart:
    case Step::sectionHeader:
    case Step::sectionEnd:
    case Step::handshake:
        return ack;
    }
    return ack;
}

Bytes EmulatedLoader::refusalFor (Step) const
{
    return refusal;
}

Bytes EmulatedLoader::corruptFor (Step step) const
{
    switch (step)
    {
    case Step::query:
    {
        Bytes reply { 0xF0, 0x7E, 0x48, 0x01 };
        reply.insert (reply.end(), 20, 0x00); // packet size 0 in bytes 22 and 23
        reply.push_back (0xF7);
        return reply;
    }
    case Step::challenge:
        // 64 bytes become 128 nibbles, giving a well-framed reply of 133 bytes whatever the
        // challenge set.
        return challengeReply (Bytes (64, 0x5A));
    case Step::sectionStart:
        // Differs from the acknowledgement only in its third byte, 0x49 in place of 0x48.
        return { 0xF0, 0x7E, 0x49, 0x03, 0x7F, 0x00, 0xF7 };
    case Step::sectionHeader:
    case Step::packet:
    case Step::sectionEnd:
    case Step::handshake:
        // Has the frame of an acknowledgement, but 0x7E where that has 0x7F.
        return noAck;
    }
    return noAck;
}
