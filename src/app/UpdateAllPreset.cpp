/*
 * Sends the user bank to the device as a chain of single transfers driven by command messages.
 * uploadNext starts the transfer for the current index and returns; its result arrives in
 * handleCommandMessage, which either advances the index and calls uploadNext again or ends the run
 * through fail. A timer beside the chain counts ticks since the last confirmed preset and fails a
 * run that stalls. The index also marks the border between confirmed and unconfirmed slots, so
 * restoring the bank has to happen before clearRun sets it to 0.
 */
#include "app/UpdateAllPreset.h"

#include "controls/ModalSeam.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "device/transfers/TransferMessages.h"
#include "device/transfers/UploadOnePreset.h"
#include "foundation/ConstVar.h"
#include "model/PresetManager.h"
#include "model/PresetModel.h"
#include "views/ProgressThread.h"

#include <utility>

UpdateAllPreset::UpdateAllPreset (juce::Component& ownerToTell)
    : owner (ownerToTell)
{
    MIDIMSGProcess::getInstance()->addListener (this);
}

UpdateAllPreset::~UpdateAllPreset()
{
    stopTimer (watchdogTimer);
    endTransfer();
    closeProgressWindow (true);
    // Asking without creating keeps a dispatcher that is already gone at shutdown from being made
    // again just to unregister.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);
}

void UpdateAllPreset::start()
{
    // A run still going ends here without a result; the bank copy is this run's.
    endTransfer();
    // closeProgressWindow clears the pointer before the new window is stored, so the old window
    // cannot be taken for this run's.
    closeProgressWindow (true);
    clearRun();
    successToTell = false;

    auto* window = new ProgressThread (this, "Importing...", false);
    window->onComplete = [this, window]
    {
        // The comparison matters when an earlier window completes late: it must not clear the
        // pointer to the window of a newer run.
        if (progressWindow == window)
            progressWindow = nullptr;
    };
    progressWindow = window;
    window->launchThread();

    total = ConstVar::presetsPerBank;
    index = 0;
    window->current = 0;
    window->total = total;

    // active has to be set before the first transfer starts, because isCurrentResult rejects every
    // result of an inactive run.
    active = true;
    uploadNext();
    startTimer (watchdogTimer, watchdogIntervalMs);
}

void UpdateAllPreset::reset()
{
    // Restoring reads index, so it comes before clearRun. An inactive run has nothing to put back.
    if (active)
        restoreUnconfirmedSlots();
    endTransfer();
    clearRun();
    closeProgressWindow (true);
}

void UpdateAllPreset::clearRun()
{
    stopTimer (watchdogTimer);
    active = false;
    index = 0;
    total = 0;
    retries = 0;
}

void UpdateAllPreset::uploadNext()
{
    // The finished transfer is destroyed before the next is made, so at most one exists. When the
    // last slot is done, none is left.
    endTransfer();
    showProgress();
    if (index < total)
    {
        transfer = std::make_unique<UploadOnePreset> (*this);
        transfer->startUploadBank0 (index);
        return;
    }

    // Every slot confirmed: the device holds the whole bank.
    active = false;
    // A copy kept past this point could let a later failing run put old presets over those the
    // device has just confirmed.
    forgetUserBankCopy();
    // Set before the window closes, because the MSG_PROGRESS_DONE handler announces the success
    // only when it finds this flag. Without a window the message is posted directly.
    successToTell = true;
    if (progressWindow != nullptr)
        closeProgressWindow (false);
    else
        postCommandMessage (MSG_PROGRESS_DONE);
    owner.postCommandMessage (MSG_TRANSFER_DONE);
}

void UpdateAllPreset::showProgress()
{
    // The check on total also guards the division below. With index 33 of 99 the bar stands at a
    // third.
    if (progressWindow == nullptr || total <= 0)
        return;
    progressWindow->current = index;
    progressWindow->total = total;
    progressWindow->fraction = (float) index / (float) total;
}

bool UpdateAllPreset::isCurrentResult() const
{
    // A transfer tells its result only once it has stopped; one that still runs is not the sender.
    return active && transfer != nullptr && ! transfer->isRunning();
}

void UpdateAllPreset::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
    case MSG_UPLOAD_OK:
        if (! isCurrentResult())
            return;
        // Only a confirmed slot moves the index on and gives the watchdog a fresh count, so the
        // count is per preset and not per run.
        ++index;
        retries = 0;
        uploadNext();
        return;
    case MSG_UPLOAD_FAILED:
    // An unreachable device is reported to the owner as a failed upload; only the time-out keeps
    // its own code.
    case MSG_DEVICE_NOT_FOUND:
        if (isCurrentResult())
            fail (MSG_UPLOAD_FAILED);
        return;
    case MSG_TRANSFER_TIMEOUT:
        if (isCurrentResult())
            fail (MSG_TRANSFER_TIMEOUT);
        return;
    case MSG_PROGRESS_DONE:
        // Reading and clearing the flag in one step makes a second done message, or one from a run
        // that did not succeed, show nothing.
        if (! std::exchange (successToTell, false))
            return;
        tell ("Load success!");
        owner.postCommandMessage (MSG_UPLOAD_OK);
        return;
    case MSG_PROGRESS_CANCELLED:
        // An earlier run's window, closed by that run: this run goes on.
        if (active && progressWindow != nullptr)
            return;
        // The window went while the run needed it: the run cannot go on unseen.
        if (active)
            reset();
        // Comes after reset, which sets index to 0. With 1000 here, uploadNext would find no slot
        // left below total.
        index = endedIndex;
        owner.postCommandMessage (MSG_TRANSFER_DONE);
        return;
    default:
        return;
    }
}

void UpdateAllPreset::timerCallback (int timerID)
{
    if (timerID != watchdogTimer || ! active)
        return;
    // Ticks one to five raise retries to 5 and the sixth fails the run. The timer is not restarted
    // for each preset, so the limit falls between five and six seconds after the last
    // confirmation.
    if (retries >= watchdogPatience)
        fail (MSG_UPLOAD_FAILED);
    else
        ++retries;
}

void UpdateAllPreset::fail (int result)
{
    // The order counts: the restore needs index, which clearRun resets, and the transfer must be
    // gone before the owner hears the result.
    restoreUnconfirmedSlots();
    endTransfer();
    clearRun();
    closeProgressWindow (true);
    owner.postCommandMessage (result);
}

void UpdateAllPreset::endTransfer()
{
    // Its timer and its listening go with it, and what it posted to itself is dropped.
    transfer.reset();
}

void UpdateAllPreset::closeProgressWindow (bool cancelled)
{
    // The pointer is nulled before the call, so anything the closing window triggers finds no
    // window here and cannot close it twice.
    if (auto* window = std::exchange (progressWindow, nullptr))
        window->threadComplete (cancelled);
}

void UpdateAllPreset::keepUserBankForRestore()
{
    forgetUserBankCopy();
    auto* manager = PresetManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    // Both arrays get one entry for each slot, a null preset included, so position n in either one
    // belongs to slot n.
    for (auto* preset : manager->getBank (0))
    {
        bankBefore.add (new PresetModel (preset));
        modifiedBefore.add (preset != nullptr && preset->modified);
    }
}

void UpdateAllPreset::forgetUserBankCopy()
{
    bankBefore.clear();
    modifiedBefore.clear();
}

void UpdateAllPreset::restoreUnconfirmedSlots()
{
    auto* manager = PresetManager::getInstanceWithoutCreating();
    if (bankBefore.isEmpty() || manager == nullptr)
    {
        forgetUserBankCopy();
        return;
    }
    // Slots below index were confirmed by the device; the rest may hold what it never took.
    const int firstUnconfirmed = juce::jlimit (0, ConstVar::presetsPerBank, index);
    for (int slot = firstUnconfirmed; slot < bankBefore.size(); ++slot)
    {
        if (auto* target = manager->getPreset (0, slot))
        {
            target->copyFrom (bankBefore[slot]);
            // Set after copyFrom, so the flag saved with the slot is the one that stays.
            target->setModified (modifiedBefore[slot]);
        }
    }
    // Dropped before the callback, so a callback that leads back here finds no copy and restores
    // nothing twice.
    forgetUserBankCopy();
    if (onBankRestored != nullptr)
        onBankRestored();
}

void UpdateAllPreset::tell (const juce::String& text)
{
    ModalSeam::Notice notice;
    notice.icon = juce::MessageBoxIconType::NoIcon;
    notice.message = TRANS (text);
    notice.button = TRANS ("OK");
    notice.parent = &owner;
    ModalSeam::current().tell (notice);
}
