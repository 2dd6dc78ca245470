#pragma once

#include "update/HttpGet.h"

#include <atomic>

/**
    The update check's thread: one request to the update service, the answer stored in the version
    catalogue, and at most one status to its listener, on this thread; then it ends.

    Every outcome reports (no network included) unless a stop was asked for: then nothing is
    reported. A stop also ends a request in progress, so the thread ends soon.
*/
class CheckUpdateThread : public juce::Thread
{
public:
    enum Status
    {
        CHECK_UPDATE_FAILED = 0x1000,   // no answer, a bad answer, or an answer not JSON
        CHECK_UPDATE_REFUSED = 0x1001,  // JSON whose "code" is not 200
        CHECK_UPDATE_STOPPED = 0x1002,  // never reported: a stop suppresses every report
        CHECK_UPDATE_FINISHED = 0x1003, // the answer's records stored and the catalogue reloaded
    };

    class Listener
    {
    public:
        virtual ~Listener();
        /** On the check thread. The value carries nothing to use. */
        virtual void updateStatusChanged (int status, const juce::var& value) = 0;
    };

    /** The service's path and query, written exactly so (the query's slashes unescaped). */
    static constexpr const char* requestPath = "/software_info/tp5/public/index.php?s=/getAppInfo/8";

    explicit CheckUpdateThread (Listener& listener, HttpGet::Limits limits = {});
    /** Stops the thread (within stopTimeLimitMs) when it is still running. */
    ~CheckUpdateThread() override;

    /** Raises the stop flag and ends the request in progress; any thread. */
    void requestStop();
    bool isStopRequested() const noexcept { return stopRequested; }
    /** requestStop, then waits for the thread to end, at most stopTimeLimitMs. */
    void stop();

    static constexpr int stopTimeLimitMs = 5000;

    void run() override;

private:
    int check();
    void report (int status);

    Listener& listener;
    HttpGet http;
    std::atomic<bool> stopRequested { false };

    JUCE_DECLARE_NON_COPYABLE (CheckUpdateThread)
};
