/*
 * Keeps the account of one transfer's messages. Each header or data packet heard adds a credit
 * under the acknowledgement that would answer it, and check spends a credit for each
 * acknowledgement the device received. Requests are counted against one per round plus the extras.
 * The caller has to run check before loopRan, or requests covered by an extra are judged without
 * it.
 */
#include "fuzz/TransferTraffic.h"

#include "fuzz/FuzzSupport.h"
#include "fuzz/TransferRun.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

namespace
{
// Clears bits 16 to 23, the target, and the lowest four, the stage, so commands that differ only
// there compare equal.
constexpr juce::uint32 stageMask = 0xFF00FFF0u;

/** Target and stage of a preset transfer frame; none for any other message. */
std::optional<std::pair<int, int>> transferStageOf (const juce::MidiMessage& message)
{
    const auto command = readFrameCommand (message);
    if (! command || (*command & stageMask) != (juce::uint32) CMD_PRESET_XFER)
        return std::nullopt;
    const int target = (int) ((*command >> 16) & 0xFF);
    const int stage = (int) (*command & 0x0F);
    if ((target != XFER_STORED && target != XFER_CURRENT) || stage > XFER_TAIL_ACK)
        return std::nullopt;
    return std::make_pair (target, stage);
}

/** A field as an acknowledgement can repeat it: the 7 bits a data byte carries. */
int field (const Bytes& payload, size_t at)
{
    return payload[at] & 0x7F;
}

int number14 (const Bytes& payload, size_t at)
{
    // High seven bits first: bytes 1 and 3 give 131, and the largest number is 16383.
    return field (payload, at) * 128 + field (payload, at + 1);
}
} // namespace

TransferTraffic::TransferTraffic (EmulatedDevice& d, Classifier classifier)
    : device (d)
    , classify (std::move (classifier))
{
}

void TransferTraffic::beginRound() noexcept
{
    sentInRound = 0;
}

void TransferTraffic::loopRan() noexcept
{
    // Takes off only what the extras covered: 3 sent with 2 extras leaves 1 counted, so the
    // round's own request stays used. With 1 sent and 2 extras it stops at 0, and unused extras
    // are not carried over.
    sentInRound = juce::jmax (0, sentInRound - extra);
    extra = 0;
}

void TransferTraffic::heard (const juce::MidiMessage& message)
{
    const auto stage = transferStageOf (message);
    if (! stage)
        return;
    const auto [target, kind] = *stage;
    const auto payload = readFramePayload (message);
    // A frame too short for its fields earns no credit, so acknowledging it fails the check. One
    // heard twice earns two.
    if (kind == XFER_HEADER && payload.size() >= 2)
        ++unacknowledged[{ XFER_HEADER_ACK, target, field (payload, 0), field (payload, 1), 0 }];
    else if (kind == XFER_DATA && payload.size() >= 4)
        ++unacknowledged[{ XFER_DATA_ACK, target, field (payload, 0), field (payload, 1),
                           number14 (payload, 2) }];
}

void TransferTraffic::check()
{
    const auto sent = device.getReceived();
    device.clearReceived();
    for (const auto& message : sent)
    {
        const auto role = classify (message);
        if (role == Role::other)
            continue;
        TransferRun::trace ("sent", &message);
        if (onMessage)
            onMessage (message);
        // Tested after the observer ran, so an observer that marks the end on a message makes that
        // same message fail.
        fuzzExpect (! ended, "nothing is sent once the transfer has ended");
        if (role == Role::acknowledgement)
        {
            checkAcknowledgement (message);
            continue;
        }
        ++requests;
        fuzzExpect (++sentInRound <= 1 + extra, "one request of a transfer is in flight at a time");
    }
}

void TransferTraffic::checkAcknowledgement (const juce::MidiMessage& message)
{
    const auto stage = transferStageOf (message);
    const auto payload = readFramePayload (message);
    // The lines below rely on fuzzExpect not returning on failure: they dereference the stage and
    // index the payload.
    fuzzExpect (stage && payload.size() >= 3, "an acknowledgement names what it acknowledges");
    const auto [target, kind] = *stage;
    const bool data = kind == XFER_DATA_ACK;
    fuzzExpect (! data || payload.size() >= 5, "an acknowledgement names what it acknowledges");
    // The first two bytes are looked up unmasked, so an acknowledgement with one above 0x7F
    // matches nothing and fails.
    auto found =
        unacknowledged.find ({ kind, target, payload[0], payload[1], data ? number14 (payload, 2) : 0 });
    fuzzExpect (found != unacknowledged.end() && found->second > 0,
                "the editor acknowledges only a header or packet the device sent");
    --found->second;
    // A header acknowledgement with another value here still spends its credit but is not counted
    // as accepted.
    if (! data && payload[2] == 1)
        ++acceptedHeaders;
}
