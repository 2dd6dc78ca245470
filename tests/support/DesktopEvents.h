#pragma once

/**
    Handing the program what the desktop has sent it. The framework reads the X connection only when
    the connection has something new to read; events that a round trip (a focus query, a window
    property read, a sync) has already pulled into the client library's queue wait there until
    something else arrives. A player's desktop sends something all the time; a test's does not, so a
    focus change or a window move could stay unhandled for seconds.
*/
namespace DesktopEvents
{
/** Runs the message loop until every event the desktop has sent for the requests made so far has
    been handled, and the messages they posted have been dispatched. Without a desktop it only runs
    the message loop. */
void deliverAll();
} // namespace DesktopEvents
