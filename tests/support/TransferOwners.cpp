/*
 * Lets command messages drive a sync from start to end and records what happened. Progress asks
 * for the next step, an abort starts over, and an end deletes the sync. Whether a sync is held
 * decides if an end counts as a result.
 */
#include "support/TransferOwners.h"

#include "device/link/MIDIManager.h"
#include "device/transfers/TransferMessages.h"
#include "wire/DeviceCommands.h"

#include <algorithm>

void CommandRecorder::handleCommandMessage (int id)
{
    ids.push_back (id);
    if (onCommand)
        onCommand (id);
}

int CommandRecorder::count (int id) const
{
    return (int) std::count (ids.begin(), ids.end(), id);
}

SyncOwner::~SyncOwner()
{
    stopPresetSync();
}

void SyncOwner::startPresetSync()
{
    if (sync == nullptr)
        sync = std::make_unique<RequestPreset> (*this);
    // A sync already held is reset and used again, so a restart keeps the same object.
    sync->reset();
}

void SyncOwner::beginSync()
{
    startPresetSync();
    sync->start();
}

void SyncOwner::stopPresetSync()
{
    sync.reset();
}

void SyncOwner::handleCommandMessage (int id)
{
    // One range test covers the ends because their ids run from 259 to 262. It comes before the
    // null checks, so stale ends are recorded too.
    if (id >= MSG_TRANSFER_DONE && id <= MSG_DEVICE_NOT_FOUND)
        endsPosted.push_back (id);
    switch (id)
    {
    case MSG_PROGRESS:
        if (sync != nullptr)
        {
            // Recorded before the next step is requested, so the entry holds the values current
            // when the message came.
            progressShown.emplace_back (sync->step, sync->progress);
            sync->requestNextStep();
        }
        break;
    case MSG_ABORT:
        ++restarts;
        beginSync();
        break;
    case MSG_TRANSFER_DONE:
        // An end that comes once the sync is deleted is stale.
        if (sync == nullptr)
            break;
        results.push_back (id);
        // With the sync gone, a second end message is stale, so one sync adds at most one result.
        stopPresetSync();
        MIDIManager::getInstance()->sendMessage (DeviceCommands::updateStateRequest());
        break;
    case MSG_TRANSFER_ERROR:
    case MSG_TRANSFER_TIMEOUT:
    case MSG_DEVICE_NOT_FOUND:
        if (sync == nullptr)
            break;
        results.push_back (id);
        stopPresetSync();
        lastMessage = id == MSG_TRANSFER_ERROR     ? "Request error!"
                      : id == MSG_TRANSFER_TIMEOUT ? "Request timeout!"
                                                   : "Device not found!";
        if (id == MSG_TRANSFER_TIMEOUT)
            MIDIManager::getInstance()->requestClose();
        break;
    default:
        break;
    }
}
