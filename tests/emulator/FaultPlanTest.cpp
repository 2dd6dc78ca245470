/*
 * Exercises the queue of faults that tests plan per message key: add() queues a rule with a number
 * of uses and of messages to let pass, and take() yields the fault for the next message.
 */
#include "support/FaultPlan.h"

#include <gtest/gtest.h>

TEST (FaultPlan, RulesCountTheirUsesAfterLettingSomePass)
{
    FaultPlan plan;
    // Two uses after one pass.
    plan.add (7, DeviceFault::silent, 2, 1);
    const DeviceFault expected[] = { DeviceFault::none, DeviceFault::silent, DeviceFault::silent,
                                     DeviceFault::none };
    for (auto fault : expected)
        EXPECT_EQ (plan.take (7), fault);
    EXPECT_EQ (plan.applied (7), 2);
    EXPECT_FALSE (plan.isPending (7));
    EXPECT_EQ (plan.take (8), DeviceFault::none);
}

TEST (FaultPlan, AlwaysLastsUntilCleared)
{
    FaultPlan plan;
    plan.add (7, DeviceFault::late, FaultPlan::always);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (plan.take (7), DeviceFault::late);
    plan.clear (7);
    EXPECT_EQ (plan.take (7), DeviceFault::none);
}

TEST (FaultPlan, RulesApplyInOrderAndSkipMessagesThatCannotCarryThem)
{
    FaultPlan plan;
    plan.add (7, DeviceFault::corruptCrc);
    plan.add (7, DeviceFault::refuse);
    auto noCrc = [] (DeviceFault f) { return f != DeviceFault::corruptCrc; };
    // The predicate rejects the first rule, which is stepped over but stays queued for the later
    // unfiltered take().
    EXPECT_EQ (plan.take (7, noCrc), DeviceFault::refuse);
    EXPECT_EQ (plan.take (7, noCrc), DeviceFault::none);
    EXPECT_EQ (plan.take (7), DeviceFault::corruptCrc);
}
