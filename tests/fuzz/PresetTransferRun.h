#pragma once

#include "device/transfers/RequstPresetPerPackage.h"
#include "fuzz/TransferRun.h"
#include "fuzz/WatchedPresets.h"
#include "support/TransferOwners.h"

#include <memory>

/**
    A preset download (a stored preset or the device's current one) or the connect-time sync (from its
    start or from a chosen step), with the device's replies, its faults and messages from outside
    arriving while it runs. Checked after every delivery and every run of the message loop:
    - a preset changes only in a run of the message loop in which a download completed, and then
      holds one of the device's records;
    - a download reported complete holds, as its tail checked it, a whole record whose CRC checks,
      one of the device's, and the model now holds that record (stored again, it changes nothing);
    - a download tells its owner one result (278, 279, 260 or 261), a tail's (278, 279) only after
      it accepted a header; the sync tells its owner one end (259 to 262), and its 259 leaves every
      preset of its download steps holding the device's record;
    - at most one request in flight, only what the device sent is acknowledged, and nothing is sent
      once the owner has its result or has ended the transfer (TransferTraffic);
    - the sync's progress never passes 1.0, a download never takes more packets than announced.
    A failed or abandoned transfer thus leaves the presets as they were.
*/
class PresetTransferRun : public TransferRun
{
public:
    enum class Scenario
    {
        storedDownload,
        currentDownload,
        syncAtStep,
        wholeSync
    };

    PresetTransferRun (WatchedPresets& presets, TransferWorld& world, FuzzInput& input, Scenario scenario);
    ~PresetTransferRun() override;

    void start() override;
    void step() override;

protected:
    void checkAll() override;
    /** Runs the message loop, where downloads complete, and checks what changed in it. */
    void runLoop() override;

private:
    class CountingSyncOwner;

    void startDownload (int bank, int slot, int current);
    RequstPresetPerPackage* runningDownload() const;
    void abandon() override;
    void releaseAllHeld() override;
    void checkFinished() override;
    void endTransfer();
    void fireDownloadTimer();
    void fireSyncTimer();

    void downloadResult (int id);
    void syncEnded (int id);
    void checkCompleted (const Bytes& checkedNibbles, bool current);
    void checkSyncStored() const;
    bool isDeviceRecord (const Bytes& record) const;
    bool holds (PresetModel& preset, const Bytes& record) const;
    bool holdsDeviceRecord (int index) const;
    void checkNoChange();
    void checkProgress() const;
    int syncStep() const;

    void injectTransferFrame();
    void injectSyncReply();
    void planFault();

    WatchedPresets& model;
    Scenario scenario;
    int firstSyncStep = 0;

    CommandRecorder downloadOwner;
    std::unique_ptr<RequstPresetPerPackage> download;
    std::unique_ptr<CountingSyncOwner> syncOwner;

    bool completedNow = false;
    int completions = 0;
    int results = 0;
};
