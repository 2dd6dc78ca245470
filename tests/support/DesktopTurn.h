#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    This test process's turn at the desktop. Test processes run side by side on one display, and the
    windows of one would take the keyboard focus, the pop-up menus and the pointer of another. From
    a process's first DesktopTurn object until the process ends, no other process gets one for that
    display: the others wait (up to 480 s, then the test fails). The test host window and the input
    driver each hold one; holding several in one process, or one after another, is one turn.
*/
class DesktopTurn
{
public:
    DesktopTurn();
    ~DesktopTurn();

    bool isHeld() const noexcept;

private:
    struct Lock;
    std::shared_ptr<Lock> lock;

    JUCE_DECLARE_NON_COPYABLE (DesktopTurn)
};
