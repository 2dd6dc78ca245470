/*
 * Lets the base Opener judge each request but replaces the last step, the launch, with a note of
 * the target. The open methods wrap the base call in record, which pairs the text asked for with
 * the outcome and the target that launch noted. The query methods filter copies of that list.
 */
#include "support/RecordingOpener.h"

RecordingOpener::RecordingOpener()
    : installation (*this)
{
}

RecordingOpener::RecordingOpener (OpenRules ownRules)
    : givenRules (std::move (ownRules))
    , installation (*this)
{
}

RecordingOpener::~RecordingOpener() = default;

OpenRules RecordingOpener::rules() const
{
    return givenRules.has_value() ? *givenRules : Opener::rules();
}

// The target is noted even when a failure is simulated; record then leaves it out.
bool RecordingOpener::launch (const juce::String& target)
{
    std::lock_guard<std::recursive_mutex> guard (lock);
    launchedTarget = target;
    return ! launchesFail;
}

template <typename Open>
Opener::Outcome RecordingOpener::record (const juce::String& asked, Open&& open)
{
    // Held across the whole request so another thread cannot overwrite launchedTarget midway;
    // recursive because launch locks again on this thread.
    std::lock_guard<std::recursive_mutex> guard (lock);
    // A refused request never reaches launch and would otherwise see the previous target.
    launchedTarget = {};
    const auto outcome = open();
    recorded.push_back ({ asked, outcome, outcome.wasOpened() ? launchedTarget : juce::String() });
    return outcome;
}

Opener::Outcome RecordingOpener::openWebPage (const juce::String& address)
{
    return record (address, [&] { return Opener::openWebPage (address); });
}

Opener::Outcome RecordingOpener::openDocument (const juce::String& documentName)
{
    return record (documentName, [&] { return Opener::openDocument (documentName); });
}

std::vector<RecordingOpener::Request> RecordingOpener::requests() const
{
    std::lock_guard<std::recursive_mutex> guard (lock);
    return recorded;
}

juce::StringArray RecordingOpener::opened() const
{
    juce::StringArray targets;
    for (const auto& request : requests())
        if (request.outcome.wasOpened())
            targets.add (request.target);
    return targets;
}

// A launch that failed is neither opened nor refused, so it shows up in requests alone.
juce::StringArray RecordingOpener::refused() const
{
    juce::StringArray texts;
    for (const auto& request : requests())
        if (request.outcome.kind == Outcome::Kind::refused)
            texts.add (request.asked);
    return texts;
}

void RecordingOpener::failLaunches (bool shouldFail)
{
    std::lock_guard<std::recursive_mutex> guard (lock);
    launchesFail = shouldFail;
}
