/*
 * Drives one transfer through its input's steps. A delivery opens a round in the traffic record,
 * pumps the device's replies and checks the invariants; a loop run dispatches, checks, and only
 * then closes the round's extra allowances. What the link hears meanwhile reaches the traffic
 * record through a callback installed for the run's lifetime. Repeated and raw messages both go
 * through inject, which drops those that could change the presets.
 */
#include "fuzz/TransferRun.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "fuzz/FuzzSupport.h"
#include "support/MessageBytes.h"
#include "support/MessageLoop.h"
#include "wire/InboundFrame.h"

#include <cstdio>
#include <cstdlib>

namespace
{
/** What the dispatcher hands on unchanged (or ignores), as opposed to what it decodes into the model. */
bool leavesModelAlone (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();
    if (size <= 0)
        return false;
    // Masking off the channel makes 0xC0 to 0xCF all count as program changes, while a note-on
    // such as 0x93 passes.
    if (raw[0] < 0xF0)
        return (raw[0] & 0xF0) != 0xC0; // a program change selects a preset
    // From F0 up the link hands any message on as a frame.
    if (size < MIDIMSGProcess::minFrameSize || raw[8] == 0x11 ||
        (size >= 3 && raw[1] == 0x7E && raw[2] == 0x48))
        return true;
    switch (MIDIMSGProcess::routeOf (InboundFrame (message).getCommand(), size))
    {
    // A route that is not listed falls to the default and is kept out, so a new one must be shown
    // to leave the presets alone before it is added here.
    case InboundRoute::ignored:
    case InboundRoute::syncReply:
    case InboundRoute::irAck:
    case InboundRoute::cloneAck:
    case InboundRoute::firmwareReply:
    case InboundRoute::globalState:
    case InboundRoute::presetPacket:
    case InboundRoute::presetUploadAck:
        return true;
    default:
        return false;
    }
}
/** The faults by the input's byte: the first ten in the order the seeds know them, then the others. */
constexpr DeviceFault plannableFaults[] = { DeviceFault::none,
                                            DeviceFault::silent,
                                            DeviceFault::late,
                                            DeviceFault::refuse,
                                            DeviceFault::corruptData,
                                            DeviceFault::corruptCrc,
                                            DeviceFault::truncate,
                                            DeviceFault::misaddress,
                                            DeviceFault::misnumber,
                                            DeviceFault::duplicate,
                                            DeviceFault::repeatedLate,
                                            DeviceFault::strayHeader,
                                            DeviceFault::packetPastCount,
                                            DeviceFault::packetAfterTail };

bool isTracing()
{
    // Read once per process: changing the variable later has no effect.
    static const bool tracing = std::getenv ("STROVANE_FUZZ_TRACE") != nullptr;
    return tracing;
}
} // namespace

void TransferRun::trace (const char* what, const juce::MidiMessage* message, int number)
{
    if (! isTracing())
        return;
    std::fprintf (stderr, "%s", what);
    if (number >= 0)
        std::fprintf (stderr, " %d", number);
    if (message != nullptr)
        for (auto b : bytesOf (*message))
            std::fprintf (stderr, " %02X", b);
    std::fprintf (stderr, "\n");
}

TransferRun::TransferRun (TransferWorld& w, FuzzInput& input, TransferTraffic::Classifier classify)
    : world (w)
    , in (input)
    , traffic (*w.device, std::move (classify))
{
    // The callback captures this run, so the destructor has to remove it.
    world.onHeard (
        [this] (const juce::MidiMessage& message)
        {
            trace ("heard", &message);
            traffic.heard (message);
        });
}

TransferRun::~TransferRun()
{
    // The world outlives the run and dispatches pending messages again as it closes; a callback
    // left behind would then reach a destroyed run.
    world.onHeard ({});
}

DeviceFault TransferRun::faultFrom (int byte)
{
    // The remainder wraps over 14 entries: byte 3 and byte 17 both give refuse. Adding or moving
    // an entry changes what existing inputs mean.
    return plannableFaults[(size_t) byte % std::size (plannableFaults)];
}

void TransferRun::deliver()
{
    // The round opens before the pump, so a request sent while replies arrive counts in the new
    // round.
    traffic.beginRound();
    world.device->pumpReplies();
    checkAll();
}

void TransferRun::runLoop()
{
    MessageLoop::dispatchPending();
    // The check comes before loopRan, which clears the allowances. With one timer fired, two
    // requests are allowed; were the allowance cleared first, the second would abort the run.
    checkAll();
    traffic.loopRan();
}

void TransferRun::deliverAndRunLoop()
{
    deliver();
    runLoop();
}

bool TransferRun::sharedStep (int op)
{
    switch (op)
    {
    case 3:
        deliver();
        return true;
    case 4:
        // Gives 1 to 32 rounds: byte 0 runs one, byte 31 runs 32, byte 32 one again.
        for (int rounds = 1 + in.byte() % 32; --rounds >= 0;)
            deliverAndRunLoop();
        return true;
    case 10:
    case 11:
        repeatHeard (op == 11);
        return true;
    default:
        return false;
    }
}

void TransferRun::inject (const juce::MidiMessage& message)
{
    if (! leavesModelAlone (message))
        return;
    // The allowance is made first, because a request this message causes may already be waiting
    // when checkAll runs below.
    traffic.allowAnother();
    injecting (message);
    world.device->send (message);
    checkAll();
}

void TransferRun::repeatHeard (bool changeOneByte)
{
    const auto& heard = world.heard();
    // All three bytes are read even when nothing was heard or no byte will change, so the step
    // uses the same amount of input either way and later steps keep their meaning.
    const int back = in.byte();
    const int offset = in.byte();
    const int value = in.byte();
    if (heard.empty())
        return;
    // Counts back from the newest: with 5 messages heard, 0 picks index 4 and 7 picks index 2, as
    // 7 % 5 is 2.
    auto bytes = bytesOf (heard[heard.size() - 1 - (size_t) back % heard.size()]);
    if (changeOneByte && ! bytes.empty())
        bytes[(size_t) offset % bytes.size()] = (juce::uint8) value;
    // The changed byte can be one that frames the message, so the result is tested again before it
    // goes in.
    if (isDeliverable (bytes.data(), bytes.size()))
        inject (juce::MidiMessage (bytes.data(), (int) bytes.size()));
}

void TransferRun::injectRaw()
{
    const auto bytes = in.bytes ((size_t) in.byte());
    if (isDeliverable (bytes.data(), bytes.size()))
        inject (juce::MidiMessage (bytes.data(), (int) bytes.size()));
}

void TransferRun::finish()
{
    runLoop();
    abandon();
    for (int round = 0; round < 3; ++round)
    {
        // Released after the transfer was abandoned, so late replies meet an ended transfer.
        // Releasing in every round also lets out what an earlier round caused to be held.
        releaseAllHeld();
        deliverAndRunLoop();
    }
    checkFinished();
}
