#include "support/DeviceFixture.h"

namespace juce
{
// The framework's own step of its message loop: dispatches what is pending without waiting.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int quietRounds = 2;
constexpr int maxMessagesPerRound = 100000;

/** Dispatches the posted messages until none is pending; true when there was one. */
bool dispatchPendingMessages()
{
    int dispatched = 0;
    while (dispatched < maxMessagesPerRound && juce::dispatchNextMessageOnSystemQueue (true))
        ++dispatched;
    return dispatched > 0;
}
} // namespace

void DeviceFixture::SetUp()
{
    LinkFixture::SetUp();
    behaviour = std::make_unique<DeviceBehaviour> (*device);
}

void DeviceFixture::TearDown()
{
    behaviour.reset();
    LinkFixture::TearDown();
}

int DeviceFixture::exchange (int maxRounds)
{
    int delivered = 0;
    int quiet = 0;
    for (int round = 0; round < maxRounds && quiet < quietRounds; ++round)
    {
        const int seenBefore = behaviour->getMessagesSeen();
        const int pumped = device->pumpReplies();
        delivered += pumped;
        const bool dispatched = dispatchPendingMessages();
        const bool active = dispatched || pumped > 0 || behaviour->getMessagesSeen() != seenBefore ||
                            device->getPendingReplyCount() > 0;
        quiet = active ? 0 : quiet + 1;
    }
    return delivered;
}

std::vector<juce::MidiMessage> DeviceFixture::deliverReplies()
{
    const auto before = listener.messages.size();
    device->pumpReplies();
    return std::vector<juce::MidiMessage> (listener.messages.begin() + (long) before,
                                           listener.messages.end());
}

std::vector<juce::MidiMessage> DeviceFixture::ask (const juce::MidiMessage& message)
{
    manager().sendMessage (message);
    return deliverReplies();
}
