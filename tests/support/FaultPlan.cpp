/*
 * Rules are kept in the order added, and take walks them under the lock to choose the fault for
 * one message. The counts of applied faults are kept apart from the rules, so they outlast a rule
 * that is used up or removed by clear; clearAll drops both.
 */
#include "support/FaultPlan.h"

#include <algorithm>

void FaultPlan::add (juce::uint32 command, DeviceFault fault, int times, int after)
{
    const std::lock_guard<std::mutex> guard (lock);
    // A rule stored with 0 times would drop to -1 on its first use, which equals always, and would
    // never run out.
    if (times != 0)
        rules.push_back ({ command, fault, times, juce::jmax (0, after) });
}

void FaultPlan::clear (juce::uint32 command)
{
    const std::lock_guard<std::mutex> guard (lock);
    rules.erase (std::remove_if (rules.begin(), rules.end(),
                                 [command] (const Rule& r) { return r.command == command; }),
                 rules.end());
}

void FaultPlan::clearAll()
{
    const std::lock_guard<std::mutex> guard (lock);
    rules.clear();
    appliedCounts.clear();
}

DeviceFault FaultPlan::take (juce::uint32 command, const std::function<bool (DeviceFault)>& canCarry)
{
    const std::lock_guard<std::mutex> guard (lock);
    for (auto rule = rules.begin(); rule != rules.end(); ++rule)
    {
        if (rule->command != command || (canCarry && ! canCarry (rule->fault)))
            continue;
        // A pass ends the search, so later rules for this code do not see the message. With times
        // 2 and after 1, the first message passes and the next two get the fault.
        if (rule->passesLeft > 0)
        {
            --rule->passesLeft;
            return DeviceFault::none;
        }
        const auto fault = rule->fault;
        // Erasing invalidates the iterator, which is why the fault was copied out first.
        if (rule->times != always && --rule->times == 0)
            rules.erase (rule);

        auto counted = std::find_if (appliedCounts.begin(), appliedCounts.end(),
                                     [command] (const auto& entry) { return entry.first == command; });
        if (counted == appliedCounts.end())
            appliedCounts.emplace_back (command, 1);
        else
            ++counted->second;
        return fault;
    }
    return DeviceFault::none;
}

int FaultPlan::applied (juce::uint32 command) const
{
    const std::lock_guard<std::mutex> guard (lock);
    for (const auto& entry : appliedCounts)
        if (entry.first == command)
            return entry.second;
    return 0;
}

bool FaultPlan::isPending (juce::uint32 command) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return std::any_of (rules.begin(), rules.end(),
                        [command] (const Rule& r) { return r.command == command; });
}
