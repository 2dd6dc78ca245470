#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <utility>
#include <vector>

/** A list of listener pointers (not owned) that is told from the last registered entry to the first.

    A walk calls each listener registered when it starts once, unless the listener has been removed by
    the time its turn comes; so a listener may remove itself or others from inside a call, and nobody
    is skipped or called twice for it. A listener added during a walk waits for the next one. The lock
    guards only the list itself, never a call, so a listener may block or re-enter freely.
*/
template <typename Listener>
class ReverseListenerList
{
public:
    /** Appends the listener; null and listeners already in the list are ignored. */
    void add (Listener* listener)
    {
        const juce::ScopedLock sl (lock);
        if (listener != nullptr && std::find (items.begin(), items.end(), listener) == items.end())
            items.push_back (listener);
    }

    /** Removes the first entry equal to the listener, keeping the order of the rest. */
    void remove (Listener* listener)
    {
        const juce::ScopedLock sl (lock);
        auto found = std::find (items.begin(), items.end(), listener);
        if (found == items.end())
            return;
        items.erase (found);
        if (items.size() < items.capacity() / 2)
            items.shrink_to_fit();
    }

    bool contains (Listener* listener) const
    {
        const juce::ScopedLock sl (lock);
        return std::find (items.begin(), items.end(), listener) != items.end();
    }

    int size() const
    {
        const juce::ScopedLock sl (lock);
        return (int) items.size();
    }

    void clear()
    {
        const juce::ScopedLock sl (lock);
        items.clear();
        items.shrink_to_fit();
    }

    /** Calls callback (Listener&) on every entry, last registered first. */
    template <typename Callback>
    void callReverse (Callback&& callback)
    {
        callReverseWhile ([] { return true; }, std::forward<Callback> (callback));
    }

    /** The same for a list whose owner a listener may delete: ownerAlive () is asked before the
        list is touched again after a call, and once it answers false the walk ends there. */
    template <typename Alive, typename Callback>
    void callReverseWhile (Alive&& ownerAlive, Callback&& callback)
    {
        std::vector<Listener*> atStart;
        {
            const juce::ScopedLock sl (lock);
            atStart = items;
        }
        for (auto listener = atStart.rbegin(); listener != atStart.rend(); ++listener)
        {
            if (! ownerAlive())
                return;
            if (contains (*listener))
                callback (**listener);
        }
    }

private:
    std::vector<Listener*> items;
    juce::CriticalSection lock;
};
