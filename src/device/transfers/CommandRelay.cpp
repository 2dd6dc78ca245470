#include "device/transfers/CommandRelay.h"

CommandRelay::CommandRelay (std::function<void (int)> function)
    : onCommand (std::move (function))
{
}

void CommandRelay::handleCommandMessage (int id)
{
    // A copy: the function may delete this relay, and with it the member.
    const auto call = onCommand;
    if (call)
        call (id);
}
