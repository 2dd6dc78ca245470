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

/** Makes the desktop's error reports harmless, as they are in the editor. The framework installs
    its own handler (which ignores them) only in an application; in a test program the client
    library's default handler would end the process on a report as ordinary as a query about a
    window that has just been closed. Call once the framework is initialised. */
void ignoreErrorReportsAsTheEditorDoes();
} // namespace DesktopEvents
