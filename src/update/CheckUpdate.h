#pragma once

#include "update/CheckUpdateThread.h"

#include <functional>
#include <memory>
#include <mutex>

/**
    The program's one update check per run: it asks the update service on a thread of its own,
    keeps the answer in the version catalogue, offers a newer program version, and then reports the
    status once to its owner, who starts looking for the device from that report.

    The offer is a two-button box through the ModalSeam, shown on the message thread while the check
    thread waits for the answer; "Download" opens the offered release's address through the Opener.
    One record decides the offer (VersionsManager::getOfferRecord): the version it names and the
    address it opens. The owner's report comes after the box has been answered.

    Stopping (or deleting) never hangs: the request in progress is ended, a box on screen is
    dismissed, the thread gets a time limit, and no report comes after stop has returned.

        check.onStatus = [this] (int status) { startDeviceSearch(); }; // before start
        check.start();
*/
class CheckUpdate : private CheckUpdateThread::Listener
{
public:
    using StatusCallback = std::function<void (int status)>;

    explicit CheckUpdate (HttpGet::Limits limits = {});
    ~CheckUpdate() override;

    /** Called once per check with the status, on the check thread; set it before start. */
    StatusCallback onStatus;
    void setStatusCallback (StatusCallback callback) { onStatus = std::move (callback); }

    /** Starts the check thread; a second call does nothing. */
    void start();
    /** Ends the check for good; returns within the thread's time limit. Message thread. */
    void stop();

    bool isRunning() const { return thread.isThreadRunning(); }

private:
    struct PendingOffer;

    void updateStatusChanged (int status, const juce::var& value) override;
    void offerNewVersion();
    void askAndWait (const juce::String& version, const juce::String& address);
    static void showOffer (std::shared_ptr<PendingOffer> pending, const juce::String& version,
                           const juce::String& address);
    static void openDownload (const juce::String& address);

    CheckUpdateThread thread;
    std::mutex offerLock;
    std::shared_ptr<PendingOffer> currentOffer; // guarded by offerLock
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (CheckUpdate)
};
