/*
 * Sets up and tears down the emulated device around each test and moves messages between it and
 * the link. A message goes out through the manager, its replies wait in the device until pumped,
 * and the listener's growing log then yields what arrived. The exchange loop instead runs both
 * sides until they settle.
 */
#include "support/DeviceFixture.h"

#include "support/MessageBytes.h"
#include "support/MessageLoop.h"

namespace
{
constexpr int quietRounds = 2;
} // namespace

void DeviceFixture::SetUp()
{
    LinkFixture::SetUp();
    behaviour = std::make_unique<DeviceBehaviour> (*device);
}

void DeviceFixture::TearDown()
{
    // The behaviour holds a reference to the device, so it goes before the base tears down.
    behaviour.reset();
    LinkFixture::TearDown();
}

int DeviceFixture::exchange (int maxRounds)
{
    int delivered = 0;
    int quiet = 0;
    for (int round = 0; round < maxRounds && quiet < quietRounds; ++round)
    {
        // Read before pumping, so that a message the editor sends in answer to a reply counts as
        // activity.
        const int seenBefore = behaviour->getMessagesSeen();
        const int pumped = device->pumpReplies();
        delivered += pumped;
        const bool dispatched = MessageLoop::dispatchPending() > 0;
        const bool active = dispatched || pumped > 0 || behaviour->getMessagesSeen() != seenBefore ||
                            device->getPendingReplyCount() > 0;
        quiet = active ? 0 : quiet + 1;
    }
    return delivered;
}

std::vector<juce::MidiMessage> DeviceFixture::deliverReplies()
{
    // A count, not an iterator, since the log may reallocate as it grows.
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

std::vector<Bytes> DeviceFixture::repliesTo (const juce::MidiMessage& message)
{
    std::vector<Bytes> replies;
    for (const auto& reply : ask (message))
        replies.push_back (bytesOf (reply));
    return replies;
}

Bytes DeviceFixture::only (const juce::MidiMessage& message)
{
    const auto replies = repliesTo (message);
    return replies.size() == 1 ? replies.front() : Bytes();
}

std::vector<Bytes> DeviceFixture::delivered()
{
    std::vector<Bytes> result;
    for (const auto& message : deliverReplies())
        result.push_back (bytesOf (message));
    return result;
}
