#pragma once

#include "device/transfers/UploadOnePreset.h"
#include "fuzz/TransferRun.h"
#include "fuzz/WatchedPresets.h"
#include "support/TransferOwners.h"

#include <memory>
#include <set>

/**
    The upload of one bank 0 preset into a device slot (bank 0 or 1, or a bank the device does not
    have), with the device's acknowledgements, its faults and messages from outside arriving while it
    runs, and timer 8 firing. Checked after every delivery and every run of the message loop:
    - the upload tells its owner one result (283, 284, 261 or 262);
    - the device stores only the record sent, where it was sent, and a 283 leaves it there (unless an
      acknowledgement was put in from outside: it may tell of a success the device never had), and
      comes only once every packet and the tail have gone out;
    - at most one request in flight, and nothing sent once the owner has its result or has ended the
      upload (TransferTraffic);
    - no more packets acknowledged than the record has; the model is never changed.
*/
class UploadRun : public TransferRun
{
public:
    UploadRun (WatchedPresets& presets, TransferWorld& world, FuzzInput& input);
    ~UploadRun() override;

    void start() override;
    void step() override;

protected:
    void checkAll() override;
    void injecting (const juce::MidiMessage& message) override;

private:
    void uploadResult (int id);
    void sent (const juce::MidiMessage& message);
    void checkStored() const;
    void fireTimer();
    void abandon() override;
    void releaseAllHeld() override;
    void endTransfer();
    void planFault();
    void injectAcknowledgement();

    WatchedPresets& model;
    CommandRecorder owner;
    std::unique_ptr<UploadOnePreset> upload;
    Bytes record;
    int packetCount = 0;
    int bank = 0;
    int slot = 0;
    int results = 0;
    bool onlyTheDeviceAcknowledged = true;
    std::set<int> packetsSent;
    bool tailSent = false;
};
