// The transfers' progress window on the test desktop: what its bar and status line show as the owner
// writes its counters, the ways it ends and what each tells the owner, and how it looks.
#include "views/ProgressThread.h"

#include "device/transfers/TransferMessages.h"
#include "support/ApplicationLook.h"
#include "support/InputDriver.h"
#include "support/ProgressWindowProbe.h"
#include "support/ScreenCase.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
/** The owner: keeps the command messages it hears. */
struct Owner : juce::Component
{
    // JUCE delivers posted command messages on the message thread, which also runs the checks, so
    // the list needs no lock.
    void handleCommandMessage (int commandId) override { heard.push_back (commandId); }
    std::vector<int> heard;
};

/** Runs the message loop until the condition holds or 5 s have passed; whether it held. */
bool runUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // Dispatching in 5 ms slices, rather than sleeping, lets queued messages, timers and
        // repaints run on this thread while it waits.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Long enough for several polls of the window's thread and two of the framework's refreshes. */
void letItRefresh()
{
    const auto until = juce::Time::getMillisecondCounter() + 250;
    while (juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

class ProgressThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (host.isReady()); }
    void TearDown() override
    {
        // A window a failed check left open ends here, before its owner goes.
        if (window != nullptr && ProgressThread::getLiveCount() > 0)
            window->signalThreadShouldExit();
        // The live count is shared by all windows, so it must be back at zero before the next test
        // relies on it.
        EXPECT_TRUE (runUntil ([] { return ProgressThread::getLiveCount() == 0; }));
    }

    // The settings and the callback go in before launchThread, so the window's thread starts with
    // them in place. Nothing in these tests deletes the window: it goes by itself when it ends,
    // and the live count falling to zero shows that.
    ProgressThread& open (bool showCount = true)
    {
        owner = std::make_unique<Owner>();
        host.add (*owner, host.getView().getLocalBounds());
        window = new ProgressThread (owner.get(), "Updating...");
        window->showCount = showCount;
        window->onComplete = [this] { ++completions; };
        window->launchThread();
        player.settle();
        return *window;
    }

    juce::AlertWindow& box() { return *window->getAlertWindow(); }

    TestHostWindow host;
    InputDriver player;
    std::unique_ptr<Owner> owner;
    // Not owned. Once the window has ended this dangles, so tests that end it set it to null, and
    // TearDown looks at the live count before using it.
    ProgressThread* window = nullptr;
    int completions = 0;
};
} // namespace

TEST_F (ProgressThreadTest, TheCountShowsOnlyOnceTheTotalIsSetAndFollowsThePackets)
{
    auto& progress = open();
    EXPECT_EQ (InputDriver::currentModalComponent(), &box()) << "modal over the owner's window";
    EXPECT_EQ (box().getName(), "Updating...");
    EXPECT_EQ (box().getNumButtons(), 1);
    EXPECT_NE (InputDriver::findInModal ("Cancel"), nullptr);

    progress.current = 3; // a count without a total shows nothing yet
    progress.fraction = 0.5f;
    letItRefresh();
    // A JUCE progress bar draws a value below zero as indeterminate, so the 0.5 written above must
    // not reach it yet.
    EXPECT_EQ (ProgressWindowProbe::barValue (box()), -1.0) << "indeterminate until the total is set";
    EXPECT_EQ (ProgressWindowProbe::statusLine (box()), " ");

    // The total goes last because it is what switches the count on. Written first, it would let a
    // poll in between show "3/295" from the earlier count.
    progress.current = 12;
    progress.fraction = 12.0f / 295.0f;
    progress.total = 295;
    EXPECT_TRUE (runUntil ([this] { return ProgressWindowProbe::statusLine (box()) == "12/295"; }))
        << ProgressWindowProbe::statusLine (box());
    // The fraction was divided in float and the expected value in double, so the tolerance covers
    // a tiny rounding difference. There is no second wait, so the bar must already be right when
    // the text is.
    EXPECT_NEAR (ProgressWindowProbe::barValue (box()), 12.0 / 295.0, 1.0e-6);

    progress.current = 294;
    progress.fraction = 294.0f / 295.0f;
    EXPECT_TRUE (runUntil ([this] { return ProgressWindowProbe::statusLine (box()) == "294/295"; }))
        << ProgressWindowProbe::statusLine (box());
    EXPECT_NEAR (ProgressWindowProbe::barValue (box()), 294.0 / 295.0, 1.0e-6);
    EXPECT_TRUE (owner->heard.empty());
}

TEST_F (ProgressThreadTest, WithoutTheCountTheBarFollowsTheFractionAndTheStatusLineIsTheOwners)
{
    // With showCount off the bar needs no total to leave its indeterminate state: 0.25 shows
    // although only the fraction has been written.
    auto& progress = open (false);
    progress.fraction = 0.25f;
    EXPECT_TRUE (
        runUntil ([this] { return std::abs (ProgressWindowProbe::barValue (box()) - 0.25) < 1.0e-6; }));
    // Counting mode would turn these into "7/9". The line should stay as it is, so there is no
    // change to wait for, only a fixed time.
    progress.current = 7;
    progress.total = 9;
    letItRefresh();
    EXPECT_EQ (ProgressWindowProbe::statusLine (box()), " ") << "no count text";

    progress.setStatusMessage ("Sending");
    EXPECT_TRUE (runUntil ([this] { return ProgressWindowProbe::statusLine (box()) == "Sending"; }));
    progress.fraction = 0.99f;
    EXPECT_TRUE (
        runUntil ([this] { return std::abs (ProgressWindowProbe::barValue (box()) - 0.99) < 1.0e-6; }));
}

TEST (ProgressThreadCount, TheStatusLineReadsCurrentSlashTotal)
{
    EXPECT_EQ (ProgressThread::countText (12, 295), "12/295");
    EXPECT_EQ (ProgressThread::countText (0, 295), "0/295");
    EXPECT_EQ (ProgressThread::countText (295, 295), "295/295");
}

namespace
{
enum class Ending
{
    ownerAsksThreadToExit, // signalThreadShouldExit
    playerCancels,         // the Cancel button
    ownerCancels           // threadComplete (true) on the message thread
};

// The name becomes part of the test's name, so GoogleTest needs it unique and made of letters,
// digits or underscores. The message is the one command id the owner should hear.
struct EndingCase
{
    const char* name;
    Ending how;
    int message;
};

// ProgressThreadTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class ProgressThreadEnding : public ProgressThreadTest, public ::testing::WithParamInterface<EndingCase>
{
protected:
    // The first two routes may return while the window is still up, so callers wait for the live
    // count afterwards. threadComplete has removed the window by the time it returns.
    void end()
    {
        switch (GetParam().how)
        {
        case Ending::ownerAsksThreadToExit:
            window->signalThreadShouldExit();
            break;
        case Ending::playerCancels:
            if (auto* cancel = InputDriver::findInModal ("Cancel"))
                player.click (*cancel);
            else
                ADD_FAILURE() << "no Cancel button";
            break;
        case Ending::ownerCancels:
            window->threadComplete (true);
            // Gone at once, the owner told before onComplete ran; the message comes from the queue.
            EXPECT_EQ (ProgressThread::getLiveCount(), 0);
            EXPECT_EQ (completions, 1);
            EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
            break;
        }
    }
};
} // namespace

TEST_P (ProgressThreadEnding, TellsTheOwnerOnceRunsOnCompleteAndGoes)
{
    auto& progress = open();
    progress.total = 295;
    progress.current = 40;
    end();
    EXPECT_TRUE (runUntil ([] { return ProgressThread::getLiveCount() == 0; }));
    // The live count can reach zero while the message to the owner is still queued, so the queue
    // must run before heard is compared.
    player.settle();
    EXPECT_EQ (owner->heard, (std::vector<int> { GetParam().message }));
    EXPECT_EQ (completions, 1);
    EXPECT_EQ (InputDriver::currentModalComponent(), nullptr) << "the owner's window takes input again";
    window = nullptr;
}

TEST_P (ProgressThreadEnding, WithTheOwnerGoneOnlyOnCompleteRuns)
{
    auto& progress = open();
    owner.reset(); // a message to it now would reach freed memory
    progress.total = 3;
    end();
    EXPECT_TRUE (runUntil ([] { return ProgressThread::getLiveCount() == 0; }));
    player.settle();
    // The callback captures the fixture, not the owner, so it can still count after the owner has
    // been destroyed.
    EXPECT_EQ (completions, 1);
    EXPECT_EQ (InputDriver::currentModalComponent(), nullptr);
    window = nullptr;
}

// Each ending runs through both parameterised tests, six runs in all. A thread asked to exit
// reports done even at 40 of 295 packets; both ways of cancelling report cancelled.
INSTANTIATE_TEST_SUITE_P (
    Endings, ProgressThreadEnding,
    ::testing::Values (EndingCase { "ThreadAskedToExit", Ending::ownerAsksThreadToExit, MSG_PROGRESS_DONE },
                       EndingCase { "PlayerCancels", Ending::playerCancels, MSG_PROGRESS_CANCELLED },
                       EndingCase { "OwnerCancels", Ending::ownerCancels, MSG_PROGRESS_CANCELLED }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ProgressThreadTest, TheExitAskedForBeforeTheTotalEndsTheWaitAsDone)
{
    open();
    // Gives the thread time to be waiting for a total, which never comes here, so the exit request
    // has to break that wait.
    letItRefresh();
    window->signalThreadShouldExit();
    EXPECT_TRUE (runUntil ([] { return ProgressThread::getLiveCount() == 0; }));
    player.settle();
    EXPECT_EQ (owner->heard, (std::vector<int> { MSG_PROGRESS_DONE }));
    window = nullptr;
}

//==============================================================================
namespace
{
class ProgressWindowScreens : public ::testing::TestWithParam<ScreenCase>
{
};
} // namespace

TEST_P (ProgressWindowScreens, IndeterminateThenAtPacket12Of295)
{
    const auto& c = GetParam();
    // Declared first, so the case's language is chosen before any text is made and this object
    // outlives the other locals.
    ScopedApplicationLook look (c.language);
    TestHostWindow host (c.scale);
    ASSERT_TRUE (host.isReady());
    InputDriver player;
    Owner owner;
    host.add (owner, host.getView().getLocalBounds());

    auto* progress = new ProgressThread (&owner, "Updating...");
    progress->launchThread();
    letItRefresh();
    auto& box = *progress->getAlertWindow();
    // The title was passed in untranslated and must come out in the case's language.
    EXPECT_EQ (box.getName(), TRANS ("Updating..."));
    EXPECT_TRUE (host.getView().getScreenBounds().contains (box.getScreenBounds()))
        << "over the owner's window";
    EXPECT_EQ (ProgressWindowProbe::barValue (box), -1.0);
    host.screenshot ("progress-indeterminate-" + caseName (c));

    progress->current = 12;
    progress->fraction = 12.0f / 295.0f;
    progress->total = 295;
    EXPECT_TRUE (runUntil ([&box] { return ProgressWindowProbe::statusLine (box) == "12/295"; }));
    letItRefresh(); // the bar's own animation catches up
    host.screenshot ("progress-12-of-295-" + caseName (c));

    progress->signalThreadShouldExit();
    // The owner and the host are locals, so the window must be gone before the test returns.
    EXPECT_TRUE (runUntil ([] { return ProgressThread::getLiveCount() == 0; }));
    player.settle();
    EXPECT_EQ (owner.heard, (std::vector<int> { MSG_PROGRESS_DONE }));
}

INSTANTIATE_TEST_SUITE_P (LanguagesAndScales, ProgressWindowScreens, everyScreenCase(), screenCaseTestName);
