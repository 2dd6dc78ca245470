// The test framework comes before the X headers, whose macros (None) it would not survive.
#include <gtest/gtest.h>

// The framework's own X symbols, to ask the desktop about a window as the framework does.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/DesktopEvents.h"
#include "support/TestHostWindow.h"

// The framework asks about windows by number (the focus and drag-and-drop code walk the window
// tree); a window closed a moment before gets an error report from the desktop, which the editor
// ignores. A test program must not end on it.
TEST (DesktopEvents, AQueryAboutAWindowJustClosedEndsNothing)
{
    TestHostWindow host;
    ASSERT_TRUE (host.isReady());
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);

    ::Window gone = 0;
    {
        juce::Component window;
        window.setSize (120, 80);
        window.addToDesktop (0);
        gone = (::Window) window.getWindowHandle();
        ASSERT_NE (gone, 0u);
    }
    DesktopEvents::deliverAll();

    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    auto* x = juce::X11Symbols::getInstance();
    EXPECT_EQ (x->xQueryTree (display, gone, &root, &parent, &children, &count), 0);
    if (children != nullptr)
        x->xFree (children);
    x->xSync (display, False);
    DesktopEvents::deliverAll();
}
