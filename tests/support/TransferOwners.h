#pragma once

#include "device/transfers/RequestPreset.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** An owner that only records the command messages posted to it, in order. */
class CommandRecorder : public juce::Component
{
public:
    void handleCommandMessage (int id) override;

    int count (int id) const;
    void clear() { ids.clear(); }

    std::vector<int> ids;
    /** Runs after each record. */
    std::function<void (int)> onCommand;
};

/** The connect-time sync's owner, answering its command messages as the main component does:
    242 shows the progress and asks for the next step, 244 restarts, 259 ends the sync and asks for
    the update state, 260, 261 and 262 end it with their message (261 also closes the link). An end
    that arrives once the sync is deleted is stale and ignored. */
class SyncOwner : public juce::Component
{
public:
    ~SyncOwner() override;

    /** Creates the sync when there is none and resets it. */
    void startPresetSync();
    /** startPresetSync, then RequestPreset::start; the first 242 asks for step 0. */
    void beginSync();
    void stopPresetSync();

    void handleCommandMessage (int id) override;

    RequestPreset* getSync() const noexcept { return sync.get(); }

    /** 259 to 262 in the order they came, for the sync the owner holds. */
    std::vector<int> results;
    /** Every 259 to 262 that reached the owner, also those that came once the sync was deleted. */
    std::vector<int> endsPosted;
    /** The message box text of the last error ("Request error!", ...). */
    juce::String lastMessage;
    /** One entry per 242: the step and the progress the window showed. */
    std::vector<std::pair<int, double>> progressShown;
    int restarts = 0;

private:
    std::unique_ptr<RequestPreset> sync;
};
