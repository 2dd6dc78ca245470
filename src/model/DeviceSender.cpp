/*
 * Routes static sends to one process-wide sender held in an atomic pointer; the sender is not
 * owned, so it must uninstall itself before it dies.
 */
#include "model/DeviceSender.h"

#include <atomic>

namespace
{
std::atomic<DeviceSender*> installedSender { nullptr };
} // namespace

void DeviceSender::send (const juce::MidiMessage& message)
{
    if (auto* sender = installedSender.load())
        sender->sendToDevice (message);
}

void DeviceSender::install (DeviceSender* sender) noexcept
{
    installedSender.store (sender);
}

void DeviceSender::uninstall (DeviceSender* sender) noexcept
{
    // A failed exchange overwrites its first argument, hence the local copy.
    auto* expected = sender;
    installedSender.compare_exchange_strong (expected, nullptr);
}

DeviceSender* DeviceSender::getInstalled() noexcept
{
    return installedSender.load();
}
