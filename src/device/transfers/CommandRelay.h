#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A stand-in owner for a transfer that reports with command messages: hands each message posted
    to it to a function. Deleting the relay drops the messages still queued for it, which is how an
    owner disowns a transfer it has replaced: nothing that transfer posted reaches the owner later.
*/
class CommandRelay : public juce::Component
{
public:
    explicit CommandRelay (std::function<void (int)> onCommand);

    /** May delete the relay. */
    void handleCommandMessage (int id) override;

private:
    std::function<void (int)> onCommand;

    JUCE_DECLARE_NON_COPYABLE (CommandRelay)
};
