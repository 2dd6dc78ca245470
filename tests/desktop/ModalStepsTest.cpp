// Acting inside modal loops: steps run in the windows a blocking call opens, nested ones included,
// and a window nobody closes fails the test instead of hanging it.
#include "support/ModalSteps.h"
#include "support/InputDriver.h"
#include "support/TestHostWindow.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace
{
/** A modal window as the tool windows are: its close button deletes it. */
class SelfDeletingWindow : public juce::DocumentWindow
{
public:
    explicit SelfDeletingWindow (const juce::String& name)
        : DocumentWindow (name, juce::Colours::darkgrey, DocumentWindow::closeButton, true)
    {
        setUsingNativeTitleBar (false);
        setContentOwned (new juce::Component(), false);
        centreWithSize (300, 200);
    }

    // Ends the window's modal loop too, since JUCE leaves the loop when its component is deleted.
    void closeButtonPressed() override { delete this; }
};

/** Opens a window and returns once its modal loop has ended. */
void openModal (const juce::String& name)
{
    // Held by a plain pointer because the window deletes itself when closed. Once runModalLoop
    // returns, the pointer must not be used.
    auto* window = new SelfDeletingWindow (name);
    window->setVisible (true);
    window->runModalLoop();
}

class ModalStepsTest : public ::testing::Test
{
protected:
    TestHostWindow host;
    InputDriver player;
};

TEST_F (ModalStepsTest, AStepActsInTheWindowWhileTheCallIsBlocked)
{
    ASSERT_TRUE (host.isReady());
    bool returned = false;
    juce::Component::SafePointer<juce::Component> seen;
    ModalSteps steps;
    // This just queues the step. It runs later, inside the loop that openModal starts, so it has
    // to be queued before that blocking call.
    steps.then (
        [&] (juce::Component& window)
        {
            seen = &window;
            EXPECT_FALSE (returned);
            EXPECT_EQ (window.getName(), "first");
            EXPECT_TRUE (window.getPeer()->isFocused());
            player.click (*dynamic_cast<juce::DocumentWindow&> (window).getCloseButton());
        });
    openModal ("first");
    returned = true;
    EXPECT_TRUE (steps.allRan());
    // A SafePointer becomes null when its component is deleted, so this proves the window is
    // really gone and not merely hidden.
    EXPECT_EQ (seen, nullptr);
}

TEST_F (ModalStepsTest, TheNextStepActsInAWindowOpenedInsideAStep)
{
    ASSERT_TRUE (host.isReady());
    std::vector<juce::String> order;
    ModalSteps steps;
    steps
        .then (
            [&] (juce::Component& window)
            {
                order.push_back ("outer " + window.getName());
                // Blocks this step in a second modal loop. The next step has to run inside that
                // loop; if steps waited for the previous one to finish, the inner window would
                // never be closed.
                openModal ("inner");
                order.push_back ("inner returned");
                dynamic_cast<juce::DocumentWindow&> (window).closeButtonPressed();
            })
        .then (
            [&] (juce::Component& window)
            {
                order.push_back ("inner " + window.getName());
                // The outer window is still modal beneath the inner one.
                EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 2);
                dynamic_cast<juce::DocumentWindow&> (window).closeButtonPressed();
            });
    openModal ("outer");
    EXPECT_EQ (order, (std::vector<juce::String> { "outer outer", "inner inner", "inner returned" }));
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (ModalStepsTest, AWindowLeftOpenFailsTheTestAndIsClosedOnTime)
{
    ASSERT_TRUE (host.isReady());
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_NONFATAL_FAILURE (
        {
            ModalSteps steps (1500);
            steps.then ([] (juce::Component&) {});
            openModal ("forgotten");
        },
        "were not done within 1500 ms");
    // The bound is far above the 1500 ms limit to allow for slow machines. Unsigned subtraction
    // stays correct if the counter wraps round.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 10000u);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (ModalStepsTest, AStepWhoseWindowNeverOpensFailsTheTest)
{
    ASSERT_TRUE (host.isReady());
    EXPECT_NONFATAL_FAILURE (
        {
            ModalSteps steps;
            steps.then ([] (juce::Component&) {});
        },
        "0 of 1 modal window steps ran");
}
} // namespace
