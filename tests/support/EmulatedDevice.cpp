/*
 * Plays the device's side of a MIDI connection. A message from the editor arrives through the
 * backend's output callback, is recorded, and goes to the loader handler, a command handler or the
 * handler for other messages. Replies made by queueReply wait until a pump call sends them to the
 * editor's input. One mutex guards the record, the queue and the handlers, and it is released
 * before a handler or the backend is called, so both may call back into this object.
 */
#include "support/EmulatedDevice.h"

#include "foundation/ConstVar.h"
#include "wire/DeviceCommands.h"

#include <ctime>
#include <thread>

namespace
{
const Bytes deviceHeader { 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2' };
// The seven bytes of deviceHeader plus the kind byte.
constexpr int headerSize = 8;
constexpr int commandSize = 4;
} // namespace

std::optional<DeviceFrame> DeviceFrame::parse (const juce::MidiMessage& message)
{
    if (! message.isSysEx())
        return std::nullopt;
    const auto* raw = message.getRawData();
    const int size = message.getRawDataSize();

    DeviceFrame frame;
    // Skips the leading F0.
    int offset = 1;
    // The shortest full frame has 14 bytes: F0, 8 header bytes, 4 command bytes and F7. The size
    // is tested first, so the comparison stays inside the message.
    frame.hasHeader = size >= 1 + headerSize + commandSize + 1 &&
                      std::equal (deviceHeader.begin(), deviceHeader.end(), raw + 1);
    if (frame.hasHeader)
    {
        frame.kind = raw[headerSize];
        offset += headerSize;
    }
    // The extra 1 is the closing F7, so a header-less frame needs at least 6 bytes.
    if (size < offset + commandSize + 1)
        return std::nullopt;
    // The command is sent high byte first: 12 34 56 78 gives 0x12345678.
    for (int i = 0; i < commandSize; ++i)
        frame.command = (frame.command << 8) | raw[offset + i];
    frame.body.assign (raw + offset + commandSize, raw + size - 1);
    return frame;
}

EmulatedDevice::EmulatedDevice (InMemoryMidiBackend& b)
    : EmulatedDevice (b, Config {})
{
}

EmulatedDevice::EmulatedDevice (InMemoryMidiBackend& b, Config c)
    : backend (b)
    , config (std::move (c))
{
    // The probe is answered by default; setHandler with the same command replaces this.
    handlers[(juce::uint32) CMD_PROBE] = [] (EmulatedDevice& device, const DeviceFrame& frame)
    { device.answerProbe (frame); };
}

EmulatedDevice::~EmulatedDevice()
{
    unplug();
}

void EmulatedDevice::plug()
{
    if (plugged)
        return;
    plugged = true;
    backend.addOutput (config.outputName, config.outputIdentifier,
                       [this] (const juce::MidiMessage& message) { receive (message); });
    backend.addInput (config.inputName, config.inputIdentifier);
}

void EmulatedDevice::unplug()
{
    if (! plugged)
        return;
    // Cleared before the ports go, so send refuses from here on.
    plugged = false;
    backend.removeInput (config.inputIdentifier);
    backend.removeOutput (config.outputIdentifier);
}

bool EmulatedDevice::isPlugged() const
{
    return plugged;
}

std::vector<juce::MidiMessage> EmulatedDevice::getReceived() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return received;
}

void EmulatedDevice::clearReceived()
{
    const std::lock_guard<std::mutex> guard (lock);
    received.clear();
}

int EmulatedDevice::countReceived (juce::uint32 command) const
{
    int count = 0;
    // Counts over a copy, so the lock is not held while parsing.
    for (const auto& message : getReceived())
        if (auto frame = DeviceFrame::parse (message); frame && frame->command == command)
            ++count;
    return count;
}

void EmulatedDevice::setHandler (juce::uint32 command, Handler handler)
{
    const std::lock_guard<std::mutex> guard (lock);
    // An empty handler is allowed: the command is then recorded but gets no answer.
    handlers[command] = std::move (handler);
}

void EmulatedDevice::setOtherMessageHandler (MessageHandler handler)
{
    const std::lock_guard<std::mutex> guard (lock);
    otherMessageHandler = std::move (handler);
}

void EmulatedDevice::setSilent (juce::uint32 command, bool isSilent)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (isSilent)
        silent.insert (command);
    else
        silent.erase (command);
}

void EmulatedDevice::setProbeReply (int deviceMode, int variantByte)
{
    const std::lock_guard<std::mutex> guard (lock);
    probeDeviceMode = deviceMode;
    probeVariantByte = variantByte;
}

void EmulatedDevice::queueReply (const juce::MidiMessage& reply)
{
    const std::lock_guard<std::mutex> guard (lock);
    pendingReplies.push_back (reply);
}

int EmulatedDevice::getPendingReplyCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) pendingReplies.size();
}

int EmulatedDevice::pumpReplies()
{
    std::deque<juce::MidiMessage> replies;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Taking the whole queue at once lets the lock go before delivery. A reply queued during
        // delivery waits for the next pump.
        replies.swap (pendingReplies);
    }
    int delivered = 0;
    // A reply that cannot be delivered, for example while unplugged, is dropped and not counted.
    for (const auto& reply : replies)
        if (send (reply))
            ++delivered;
    return delivered;
}

int EmulatedDevice::pumpRepliesOnInputThread()
{
    int delivered = 0;
    std::thread inputThread ([this, &delivered] { delivered = pumpReplies(); });
    // The join must come before delivered is read, since it is a plain int written by the other
    // thread.
    inputThread.join();
    return delivered;
}

bool EmulatedDevice::send (const juce::MidiMessage& message)
{
    return plugged && backend.deliver (config.inputIdentifier, message);
}

juce::MidiMessage EmulatedDevice::makeReply (juce::uint32 command, const Bytes& payload)
{
    Bytes body;
    ConstVar::appendFrameHeader (body, 1);
    // High byte first, the order in which DeviceFrame::parse reads it back.
    for (int shift = 24; shift >= 0; shift -= 8)
        body.push_back ((juce::uint8) (command >> shift));
    body.insert (body.end(), payload.begin(), payload.end());
    // createSysExMessage adds F0 and F7 itself, so body must not contain them.
    return juce::MidiMessage::createSysExMessage (body.data(), (int) body.size());
}

void EmulatedDevice::setLoaderHandler (LoaderHandler handler)
{
    const std::lock_guard<std::mutex> guard (lock);
    loaderHandler = std::move (handler);
}

namespace
{
// Counts only the calling thread's CPU time, so time spent blocked is left out.
std::int64_t threadCpuNanos()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (std::int64_t) now.tv_sec * 1000000000 + now.tv_nsec;
}
} // namespace

void EmulatedDevice::receive (const juce::MidiMessage& message)
{
    if (! timingAnswers)
    {
        answer (message);
        return;
    }
    const auto before = threadCpuNanos();
    answer (message);
    // Adds to the running total, which is atomic because messages may come from several threads.
    answeringCpuNanos += threadCpuNanos() - before;
}

void EmulatedDevice::answer (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    // Must come before parsing, because parse would take a loader message for a header-less frame:
    // F0 7E 48 05 7B F7 would read as command 0x7E48057B with an empty body.
    if (message.getRawDataSize() >= 3 && raw[0] == 0xF0 && raw[1] == 0x7E && raw[2] == 0x48)
    {
        LoaderHandler handler;
        {
            const std::lock_guard<std::mutex> guard (lock);
            received.push_back (message);
            // Copied under the lock and called after it is released, since the handler may call
            // queueReply, which takes the same lock.
            handler = loaderHandler;
        }
        if (handler)
            handler (*this, message);
        return;
    }

    Handler handler;
    MessageHandler other;
    const auto frame = DeviceFrame::parse (message);
    {
        const std::lock_guard<std::mutex> guard (lock);
        received.push_back (message);
        // At most one of other and handler gets set. A silent command, or one without a handler,
        // sets neither and is only recorded.
        if (! frame)
            other = otherMessageHandler;
        else if (silent.count (frame->command) == 0)
        {
            if (auto found = handlers.find (frame->command); found != handlers.end())
                handler = found->second;
        }
    }
    if (other)
        other (*this, message);
    if (handler)
        handler (*this, *frame);
}

void EmulatedDevice::answerProbe (const DeviceFrame&)
{
    Bytes payload;
    {
        // The lock covers only the two values; queueReply below locks again, and the mutex is not
        // recursive.
        const std::lock_guard<std::mutex> guard (lock);
        payload = { (juce::uint8) probeDeviceMode, (juce::uint8) probeVariantByte };
    }
    queueReply (makeReply ((juce::uint32) CMD_PROBE, payload));
}
