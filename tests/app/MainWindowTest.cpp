/*
 * Takes a TK370Application through initialise, checks of its main window and size rules, a press
 * of close, shutdown and deletion, and turns the outcome into a process exit code. Failed checks
 * are printed and added to one shared counter rather than raised as gtest assertions, so a run
 * carries on past them. The run ends the process itself, so the test wraps it in a child process
 * and judges that by its exit code and its output.
 */
#include "app/MainComponent.h"
#include "app/TK370Application.h"
#include "support/DesktopTurn.h"
#include "support/StartupWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Counted in the child process only; the parent test learns the result from the exit code and the
// text on stderr.
int failures = 0;

// Reports and carries on, so one run can list several failures. It does not protect the code after
// it: a pointer that is checked here still needs its own null test before use.
void expect (bool condition, const char* what)
{
    if (! condition)
    {
        ++failures;
        std::fprintf (stderr, "FAILED: %s\n", what);
    }
}

// JUCE takes the process for a standalone program when a factory pointer is registered. The
// function has nothing to build, because the test constructs the application itself.
juce::JUCEApplicationBase* noFactory()
{
    return nullptr;
}

/** The application object driven as the framework drives it, from initialise to its deletion.
    Closing asks the message loop to end for good, so this runs in a process of its own. */
void runApplicationLifecycle()
{
    StartupWorld world; // the link searches the in-memory ports, not the system's
    DesktopTurn turn;
    // The application base insists on running as the program (a factory is registered).
    juce::JUCEApplicationBase::createInstance = &noFactory;
    // Must follow the registration above, which the base class constructor checks for in debug
    // builds.
    auto app = std::make_unique<TK370Application>();
    app->initialise ({});

    auto* window = app->getMainWindow();
    expect (window != nullptr, "initialise makes the main window");
    // What follows dereferences the window, so the run stops here with a code that fails the death
    // test.
    if (window == nullptr)
        std::_Exit (1);

    // Counts on instead of stopping at the first match, so a second window with the same title
    // fails too.
    int titled = 0;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (juce::Desktop::getInstance().getComponent (i)->getName() == "Strovane V1.1.1")
            ++titled;
    expect (titled == 1, "one window titled \"Strovane V1.1.1\" on the desktop");
    expect (window->isOnDesktop() && window->isVisible(), "the window shows");
    expect (! window->isUsingNativeTitleBar(), "the program draws its own title bar");
    expect (window->getTitleBarHeight() == 44, "title bar 44 high");
    expect (window->getCloseButton() != nullptr && window->getMinimiseButton() != nullptr &&
                window->getMaximiseButton() == nullptr,
            "close and minimise buttons only");
    auto* content = dynamic_cast<MainComponent*> (window->getContentComponent());
    expect (content != nullptr, "the content is the main component");
    expect (content != nullptr && content->getWidth() == 1000 && content->getHeight() == 636,
            "the content is 1000 x 636");
    const auto edges = window->getBorderThickness();
    // With a border of 1 on each side, for example, the window would be 1002 x 682.
    expect (window->getWidth() == 1000 + edges.getLeftAndRight() &&
                window->getHeight() == 636 + 44 + edges.getTopAndBottom(),
            "the window is its content and its title bar");
    expect (window->isResizable(), "the window is resizable");
    expect (window->getBackgroundColour() == juce::Colour (0xff242424), "background 0xff242424");
    expect (&window->getLookAndFeel() == &content->getLook(), "the window draws in the application look");

    auto* rules = window->getConstrainer();
    expect (rules != nullptr, "the window has its size rules");
    if (rules != nullptr)
    {
        expect (rules->getMinimumWidth() == 800 && rules->getMinimumHeight() == 544, "minimum 800 x 544");
        // The opening size obeys the same ratio once the title bar is counted: 1000 / (636 + 44) =
        // 1000 / 680 = 800 / 544, about 1.4706.
        expect (std::abs (rules->getFixedAspectRatio() - 800.0 / 544.0) < 1.0e-12, "ratio 800:544");

        // What a drag of the corner to a tiny size gives.
        auto small = juce::Rectangle<int> (window->getX(), window->getY(), 300, 200);
        // The flags stand for the top, left, bottom and right edges; the last two are set, as for
        // a drag of the bottom right corner.
        rules->checkBounds (small, window->getBounds(), window->getParentMonitorArea(), false, false, true,
                            true);
        expect (small.getWidth() >= 800 && small.getHeight() >= 544, "no smaller than 800 x 544");
        // Whole pixels cannot hit the ratio exactly: near a height of 544, one pixel of width
        // shifts it by about 0.002.
        expect (std::abs ((double) small.getWidth() / small.getHeight() - 800.0 / 544.0) < 0.01,
                "the smallest size keeps the ratio");

        // What a move half off the screen gives.
        const auto screen = window->getParentMonitorArea();
        auto moved = window->getBounds().withPosition (screen.getRight() - 200, screen.getBottom() - 100);
        // With no edge being stretched this counts as a move, so the rules have to shift the
        // rectangle back.
        rules->checkBounds (moved, window->getBounds(), screen, false, false, false, false);
        expect (screen.contains (moved), "the window stays entirely on the screen");
    }

    // Becomes null when the component is deleted. The raw window pointer dangles after the close
    // and must not be used again.
    juce::Component::SafePointer<juce::Component> watched (window);
    window->closeButtonPressed();
    expect (watched == nullptr && app->getMainWindow() == nullptr,
            "closing deletes the window at once, before the loop ends");
    expect (juce::MessageManager::getInstance()->hasStopMessageBeenSent(), "closing asks the loop to end");
    // Returns false once the quit message has been handled, and true if the 100 ms merely run out.
    expect (! juce::MessageManager::getInstance()->runDispatchLoopUntil (100), "the loop ends after it");

    app->shutdown();
    app->timerCallback(); // the timer's deletion finds nothing
    expect (app->getMainWindow() == nullptr, "nothing comes back");
    // Deleted by hand because _Exit runs no destructors, so this one would otherwise go untested.
    app = nullptr; // nor does the destructor's

    std::fprintf (stderr, failures == 0 ? "lifecycle passed\n" : "lifecycle failed\n");
    std::fflush (stderr);
    std::_Exit (failures == 0 ? 0 : 1);
}
} // namespace

// The threadsafe style runs the test program afresh for the child instead of continuing from a
// fork. Both conditions must hold: exit code 0 and the passing line on stderr.
TEST (MainWindowDeathTest, BuiltAsTheProgramShowsItAndDeletedOnceOnClosing)
{
    ::testing::GTEST_FLAG (death_test_style) = "threadsafe";
    EXPECT_EXIT (runApplicationLifecycle(), ::testing::ExitedWithCode (0), "lifecycle passed");
}
