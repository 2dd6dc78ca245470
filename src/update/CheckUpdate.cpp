/*
 * Runs the update check and, when it finishes with a release to offer, asks the user about the
 * download before the owner hears the status. updateStatusChanged runs on the check thread, which
 * posts showOffer to the message thread and blocks until the offer is answered. Both sides and
 * stop share one PendingOffer, kept alive by whoever still holds it. A stop marks it abandoned and
 * signals it, which releases the wait.
 */
#include "update/CheckUpdate.h"

#include "controls/ModalSeam.h"
#include "foundation/Opener.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "update/VersionText.h"
#include "update/VersionsManager.h"

struct CheckUpdate::PendingOffer
{
    // Manual reset: once signalled it stays so, and a signal given before the wait begins still
    // counts.
    juce::WaitableEvent answered { true };
    std::atomic<bool> abandoned { false };
    std::atomic<bool> showing { false };
};

CheckUpdate::CheckUpdate (HttpGet::Limits limits)
    : thread (*this, limits)
{
}

CheckUpdate::~CheckUpdate()
{
    // The thread has to be stopped first, since it reads onStatus.
    stop();
    onStatus = nullptr;
}

void CheckUpdate::start()
{
    // exchange returns the old value, so only the first call passes. The flag is not reset by
    // stop, so a stopped check cannot be started again.
    if (std::exchange (started, true))
        return;
    thread.startThread();
}

void CheckUpdate::stop()
{
    // The stop flag goes up before the lock is taken. askAndWait tests it under the same lock, so
    // either it sees the flag and offers nothing, or its offer is found here.
    thread.requestStop();
    std::shared_ptr<PendingOffer> pending;
    {
        const std::lock_guard<std::mutex> held (offerLock);
        pending = currentOffer;
    }
    if (pending != nullptr)
    {
        // Set before the box is dismissed, so that an answer caused by the dismissal opens no
        // page.
        pending->abandoned = true;
        if (pending->showing && juce::MessageManager::getInstance()->isThisTheMessageThread())
            ModalSeam::current().dismissAll();
        pending->answered.signal();
    }
    thread.stop();
}

void CheckUpdate::updateStatusChanged (int status, const juce::var&)
{
    if (status == CheckUpdateThread::CHECK_UPDATE_FINISHED)
        offerNewVersion();
    // Tested after the offer, because a stop may have ended that wait.
    if (! thread.isStopRequested() && onStatus)
        onStatus (status);
}

void CheckUpdate::offerNewVersion()
{
    const auto settings = openSettings();
    const int doNotShow =
        versionPieceToInt (settings->getUserSettings()->getValue (SharedKeys::doNotShowUpdateTips, "0"));
    const auto* record = VersionsManager::getInstance()->getOfferRecord();
    if (record == nullptr || doNotShow != 0)
        return;
    askAndWait (record->version, record->fileURL);
}

void CheckUpdate::askAndWait (const juce::String& version, const juce::String& address)
{
    auto pending = std::make_shared<PendingOffer>();
    {
        const std::lock_guard<std::mutex> held (offerLock);
        if (thread.isStopRequested())
            return;
        currentOffer = pending;
    }
    // The wait has no time limit, so it is entered only when the message was posted; otherwise
    // nobody might ever signal it.
    if (juce::MessageManager::callAsync ([pending, version, address]
                                         { showOffer (pending, version, address); }))
        pending->answered.wait (-1);

    const std::lock_guard<std::mutex> held (offerLock);
    currentOffer = nullptr;
}

void CheckUpdate::showOffer (std::shared_ptr<PendingOffer> pending, const juce::String& version,
                             const juce::String& address)
{
    // A stop may have come between the posting and this call.
    if (pending->abandoned)
    {
        pending->answered.signal();
        return;
    }
    ModalSeam::Question question;
    question.message = SharedKeys::productName +
                       TRANS (" has new version, would you want to download the latest Version(") + version +
                       TRANS (")?");
    question.firstButton = TRANS ("Download");
    question.secondButton = TRANS ("Cancel");
    pending->showing = true;
    ModalSeam::current().ask (question,
                              [pending, address] (bool download)
                              {
                                  pending->showing = false;
                                  if (download && ! pending->abandoned)
                                      openDownload (address);
                                  // Signalled last, after the page was opened or refused, because
                                  // this lets the check thread go on to its report.
                                  pending->answered.signal();
                              });
}

void CheckUpdate::openDownload (const juce::String& address)
{
    if (Opener::current().openWebPage (address).wasOpened())
        return;
    ModalSeam::Notice notice;
    notice.message = TRANS ("The page could not be opened.");
    notice.button = TRANS ("OK");
    ModalSeam::current().tell (notice);
}
