// The framework's own X symbols: the one place the tests look below the framework's windows.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/DesktopEvents.h"

#include "support/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr int passes = 5;
constexpr juce::uint32 waitMilliseconds = 2000;

::Display* programDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr && windowSystem->isX11Available() ? windowSystem->getDisplay() : nullptr;
}

::Window anyProgramWindow()
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            return (::Window) peer->getNativeHandle();
    return 0;
}

/** An event of no meaning sent to the program itself: its arrival makes the connection readable,
    and the framework then handles everything queued before it. */
void sendWakeUp (::Display* display, ::Window window)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type =
        juce::X11Symbols::getInstance()->xInternAtom (display, "STROVANE_TEST_WAKE_UP", False);
    event.xclient.format = 32;
    juce::X11Symbols::getInstance()->xSendEvent (display, window, False, NoEventMask, &event);
    juce::X11Symbols::getInstance()->xFlush (display);
}

int queuedEvents (::Display* display)
{
    return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
}

int ignoreErrorReport (::Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void DesktopEvents::deliverAll()
{
    MessageLoop::dispatchPending();
    auto* display = programDisplay();
    if (display == nullptr)
        return;

    for (int pass = 0; pass < passes; ++pass)
    {
        // After the sync the server has sent everything for the requests made so far.
        juce::X11Symbols::getInstance()->xSync (display, False);
        const auto window = anyProgramWindow();
        if (queuedEvents (display) == 0 || window == 0)
            break;
        // Handlers may make round trips of their own and queue more: wake the framework again
        // until the queue stays empty (at most once a millisecond).
        const auto start = juce::Time::getMillisecondCounter();
        auto lastWakeUp = start - 1;
        while (queuedEvents (display) > 0 && juce::Time::getMillisecondCounter() - start < waitMilliseconds)
        {
            if (juce::Time::getMillisecondCounter() != lastWakeUp)
            {
                sendWakeUp (display, window);
                lastWakeUp = juce::Time::getMillisecondCounter();
            }
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::yield();
        }
        MessageLoop::dispatchPending();
    }
}

void DesktopEvents::ignoreErrorReportsAsTheEditorDoes()
{
    if (juce::XWindowSystem::getInstance()->isX11Available())
        juce::X11Symbols::getInstance()->xSetErrorHandler (ignoreErrorReport);
}
