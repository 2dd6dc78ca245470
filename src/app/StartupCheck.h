#pragma once

#include <functional>

/**
    The one check the program makes at start-up before it looks for the device (the update check).
    The main component installs its status callback, then starts the check; the check reports
    exactly once, whatever its outcome, on whichever thread it runs, and the device search begins
    from that report. Deleting the check stops it: no report comes after the destructor has returned.
*/
class StartupCheck
{
public:
    using StatusCallback = std::function<void (int status)>;

    virtual ~StartupCheck();

    /** Set before start(): a check may report at once. */
    virtual void setStatusCallback (StatusCallback callback) = 0;
    virtual void start() = 0;
};
