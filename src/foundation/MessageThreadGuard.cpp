/*
 * Checks access once, on construction; a lock taken then is held until the guard is destroyed, so
 * the guard must outlive the model access it covers.
 */
#include "foundation/MessageThreadGuard.h"

MessageThreadGuard::MessageThreadGuard()
{
    if (callerHasAccess())
        return;
    jassertfalse; // an off-thread caller must already hold the message-thread lock
    lastResort = std::make_unique<juce::MessageManagerLock>();
}

MessageThreadGuard::~MessageThreadGuard() = default;

bool MessageThreadGuard::callerHasAccess() noexcept
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->currentThreadHasLockedMessageManager();
}
