#pragma once

#include "device/transfers/FirmwareUpdate.h"
#include "fuzz/TransferRun.h"
#include "support/FirmwareOwner.h"

#include <memory>
#include <vector>

/**
    A firmware update against the emulated loader: one of a few images, sent in packets of one of a
    few sizes, with the loader's replies, its behaviours (silent, late, refusing, corrupt, repeated)
    and loader messages from outside arriving while it runs, and the watchdog firing. The owner answers
    as the main component does and ends the update (resets it) at its first end. Checked after every
    delivery and every run of the message loop:
    - the update tells its owner one end (259, 260, 261, 262 or 248);
    - the device is restarted once, only when the loader has taken every packet of every section once
      and in order and accepted the handshake (unless a loader acknowledgement was put in from outside:
      it may tell of what the loader never took), never before the handshake went out, and nothing goes
      to the loader after the restart; a 259 comes only after the restart;
    - at most one request in flight, and nothing sent once the update has ended (TransferTraffic);
    - progress never passes 1.0, nor the packets done their total.
*/
class FirmwareRun : public TransferRun
{
public:
    /** Writes the images and stores the handshake secrets in the settings, once for the process. */
    static void prepare (const juce::File& folder);
    static const HandshakeSecrets& secrets();

    FirmwareRun (TransferWorld& world, FuzzInput& input);
    ~FirmwareRun() override;

    void start() override;
    void step() override;

protected:
    void checkAll() override;
    void injecting (const juce::MidiMessage& message) override;

private:
    class EndingOwner;
    struct Image;

    void updateEnded (int id);
    void sent (const juce::MidiMessage& message);
    void checkFlashed() const;
    void fireWatchdog();
    void abandon() override;
    void releaseAllHeld() override;
    void endTransfer();
    void setBehaviour();
    void injectReply();
    void injectLoaderBytes();

    static std::vector<Image>& images();

    std::unique_ptr<EndingOwner> owner;
    std::unique_ptr<FirmwareUpdate> update;
    const Image* image = nullptr;
    int results = 0;
    bool restarted = false;
    bool handshakeSent = false;
    bool onlyTheLoaderAcknowledged = true;
};
