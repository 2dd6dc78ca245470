/*
 * Fetches the update service's answer on a thread of its own, brings the version catalogue up to
 * date and passes a status to the listener. run leaves the work to check and the result to report,
 * and a stop seen between the two suppresses the report. Each way out of check loads the catalogue
 * first, so stored records are read in even after a failed request.
 */
#include "update/CheckUpdateThread.h"

#include "foundation/DebugLog.h"
#include "foundation/WebAddresses.h"
#include "update/UpdateAnswer.h"
#include "update/VersionsManager.h"

CheckUpdateThread::Listener::~Listener() = default;

CheckUpdateThread::CheckUpdateThread (Listener& listenerToUse, HttpGet::Limits limits)
    : juce::Thread (juce::String())
    , listener (listenerToUse)
    , http (limits)
{
}

CheckUpdateThread::~CheckUpdateThread()
{
    stop();
}

void CheckUpdateThread::requestStop()
{
    // Raised before the request is cancelled, so that run finds it set when the fetch returns
    // early.
    stopRequested = true;
    signalThreadShouldExit();
    http.cancel();
}

void CheckUpdateThread::stop()
{
    requestStop();
    stopThread (stopTimeLimitMs);
}

void CheckUpdateThread::run()
{
    const int status = check();
    if (stopRequested)
        return;
    report (status);
}

int CheckUpdateThread::check()
{
    const auto addresses = WebAddresses::fromSettings();
    const auto response = http.fetch (addresses.updateServiceHost() + requestPath);
    auto& catalogue = *VersionsManager::getInstance();

    // An empty body counts as a failure too, but then the response holds no reason to log.
    if (! response.succeeded() || response.body.isEmpty())
    {
        if (! response.succeeded())
            DebugLog::getInstance().logInfo ("The update check got no usable answer: " + response.failure);
        catalogue.load();
        return CHECK_UPDATE_FAILED;
    }

    auto answer = UpdateAnswer::read (response.body, addresses.makerHomePage());
    if (answer.kind == UpdateAnswer::Kind::malformed)
    {
        DebugLog::getInstance().logInfo (
            "The update service's answer is malformed; the stored catalogue stays.");
        catalogue.load();
        return CHECK_UPDATE_FAILED;
    }
    if (answer.kind == UpdateAnswer::Kind::refused)
    {
        catalogue.load();
        return CHECK_UPDATE_REFUSED;
    }

    // The records are moved out, so the answer's list is not to be read after this loop.
    for (auto& record : answer.records)
        catalogue.addSoftware (std::move (record));
    catalogue.save();
    catalogue.load();
    return CHECK_UPDATE_FINISHED;
}

void CheckUpdateThread::report (int status)
{
    listener.updateStatusChanged (status, status == CHECK_UPDATE_FINISHED ? juce::var() : juce::var (false));
}
