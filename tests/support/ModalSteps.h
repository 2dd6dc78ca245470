#pragma once

#include "support/DesktopTurn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    What the player does inside windows that run a modal loop, for tests that call a blocking
    opener (one that returns only once its window has closed). The test lists the steps first and
    then calls the opener; each step runs once a new window is the current modal component, showing
    in its place on the desktop with the keyboard focus, and gets that window. A step may close the
    window, open another one (whose loop then runs inside the step, and the next step acts there),
    or leave it open for the opener's caller to close.

    Steps run from the message loop of the innermost modal window, never from a timer callback, so
    the program's timers and device events keep running while a step waits or opens a window.

    A hang fails the test instead of stopping it: when the steps have not all run, or a window is
    still modal, once the time-out is over, the test fails and the open modal components are closed
    (a document window through its close button, anything else by ending its modal state), front
    first, so that every opener returns. A step that never ran fails the test when the object goes.

        ModalSteps steps;
        steps.then ([&] (juce::Component& window)
                    {
                        EXPECT_FALSE (returned);
                        player.pressKey (juce::KeyPress::escapeKey);
                    });
        view.showExpSettingsWindow();   // returns once Escape has closed the window
        returned = true;
        EXPECT_TRUE (steps.allRan());

    Holds the process's DesktopTurn.
*/
class ModalSteps
{
public:
    using Step = std::function<void (juce::Component& window)>;

    explicit ModalSteps (int timeoutMilliseconds = 30000);
    ~ModalSteps();

    /** Adds a step for the next window; the steps run in the order they were added. */
    ModalSteps& then (Step step);

    int stepsRun() const noexcept;
    bool allRan() const noexcept;
    /** The time-out passed with steps left or a window still modal. */
    bool timedOut() const noexcept;

    /** The top-level window that is modal now (the innermost one), or null. */
    static juce::TopLevelWindow* modalWindow();

private:
    struct State;
    struct Poller;

    DesktopTurn turn;
    std::shared_ptr<State> state;
    std::unique_ptr<Poller> poller;

    JUCE_DECLARE_NON_COPYABLE (ModalSteps)
};
