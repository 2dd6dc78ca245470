#include "foundation/ReverseListenerList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
struct Probe
{
    int id = 0;
    std::function<void()> onCall;
};

/** Walks the list, calling each probe's own action; returns the ids in the order called. */
std::vector<int> walk (ReverseListenerList<Probe>& list)
{
    std::vector<int> order;
    list.callReverse (
        [&] (Probe& p)
        {
            order.push_back (p.id);
            if (p.onCall)
                p.onCall();
        });
    return order;
}
} // namespace

TEST (ReverseListenerListTest, LastRegisteredFirstWithoutNullsOrDuplicates)
{
    Probe a { 1 }, b { 2 }, c { 3 };
    ReverseListenerList<Probe> list;
    list.add (&a);
    list.add (nullptr);
    list.add (&b);
    list.add (&a);
    list.add (&c);
    EXPECT_EQ (list.size(), 3);

    EXPECT_EQ (walk (list), (std::vector<int> { 3, 2, 1 }));

    list.remove (&b);
    EXPECT_EQ (walk (list), (std::vector<int> { 3, 1 }));
}

TEST (ReverseListenerListTest, ListenersMayLeaveOrJoinDuringAWalk)
{
    Probe a { 1 }, b { 2 }, c { 3 }, d { 4 };
    ReverseListenerList<Probe> list;
    for (auto* p : { &a, &b, &c })
        list.add (p);

    // c removes itself and adds d: the walk goes on with b and a, and d waits for the next walk.
    c.onCall = [&]
    {
        list.remove (&c);
        list.add (&d);
    };
    EXPECT_EQ (walk (list), (std::vector<int> { 3, 2, 1 }));

    // b removes an entry already called and itself: a is still called.
    b.onCall = [&]
    {
        list.remove (&d);
        list.remove (&b);
    };
    EXPECT_EQ (walk (list), (std::vector<int> { 4, 2, 1 }));
    EXPECT_EQ (list.size(), 1);
}

TEST (ReverseListenerListTest, ARemovalOfAnEarlierEntryNeitherRepeatsNorSkipsTheOthers)
{
    Probe a { 1 }, b { 2 }, c { 3 }, d { 4 };
    ReverseListenerList<Probe> list;
    for (auto* p : { &a, &b, &c, &d })
        list.add (p);

    // d removes b, which has not been called yet: b is left out and d is not called again.
    d.onCall = [&] { list.remove (&b); };
    EXPECT_EQ (walk (list), (std::vector<int> { 4, 3, 1 }));
}

// A listener that deletes the list's owner (a window closed from its own notice): the walk asks
// whether the owner lives before it touches the list again, and ends.
TEST (ReverseListenerListTest, AWalkEndsWhenAListenerDeletesTheListsOwner)
{
    struct Owner
    {
        ReverseListenerList<Probe> list;
    };
    Probe a { 1 }, b { 2 }, c { 3 };
    auto owner = std::make_unique<Owner>();
    for (auto* p : { &a, &b, &c })
        owner->list.add (p);

    std::vector<int> order;
    b.onCall = [&] { owner.reset(); };
    auto& list = owner->list;
    list.callReverseWhile ([&] { return owner != nullptr; },
                           [&] (Probe& p)
                           {
                               order.push_back (p.id);
                               if (p.onCall)
                                   p.onCall();
                           });
    EXPECT_EQ (order, (std::vector<int> { 3, 2 }));
    EXPECT_EQ (owner, nullptr);
}
