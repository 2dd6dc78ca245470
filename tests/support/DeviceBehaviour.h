#pragma once

#include "foundation/ModuleIndex.h"
#include "support/DeviceOutbox.h"
#include "support/DeviceState.h"
#include "support/EmulatedDevice.h"
#include "support/EmulatedLoader.h"
#include "support/FaultPlan.h"
#include "support/PresetTransferResponder.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

/** The emulated device in its normal mode, as a whole device.

    Attached to an EmulatedDevice, it answers the editor from its own DeviceState: the sync
    requests (current state, user IR and clone slot info, style-name entries), the global-state
    and update-state requests, saves, both preset transfers, and acknowledges user IR and clone
    data packets (status 1 when the packet's sum is right); it applies the editor's writes
    to its state. User IR and clone packets are taken in order only (packet 0 starts an upload, the
    last one taken may come again); the last of the 295 (IR) or 588 (clone) rebuilds the slot's
    4128- or 8224-byte image, and the slot takes the image's name for its info reply; a clone slot
    also reports a checksum of its own for what it stored. Its notices change its state and tell the editor,
   as the device does when the player works its controls. Every message it sends passes its FaultPlan; held
   ("late") messages wait until releaseHeld. Replies wait in the device's queue until the test pumps them.

    A restart write (CMD_RESTART) in normal mode takes the device off the ports, as its restart
    does; when it comes back (comeBack) it waits for firmware: its probe says update mode, the
    loader (EmulatedLoader) answers and the update-state request is answered, nothing else. The
    loader's restart after the handshake takes it off again, and it comes back normal at the version
    acceptFirmware gave, which its global state then reports.

    The probe stays with EmulatedDevice (setProbeReply, setSilent).
*/
class DeviceBehaviour
{
public:
    explicit DeviceBehaviour (EmulatedDevice& device);
    ~DeviceBehaviour();

    /** The device's state, for a test to set up or read while no exchange runs on another thread. */
    DeviceState& state() noexcept { return deviceState; }
    /** A copy taken under the device's lock. */
    DeviceState snapshot() const;
    FaultPlan& faults() noexcept { return plan; }
    EmulatedDevice& device() noexcept { return emulated; }

    /** While inactive (e.g. while the device waits for firmware) the behaviour ignores the editor. */
    void setActive (bool isActive) noexcept { active = isActive; }

    // Late and lost messages.
    /** Queues up to `count` held messages (all when negative); returns how many. */
    int releaseHeld (int count = -1);
    int getHeldCount() const;
    /** The device's own resend timer in a download: repeats the message awaiting acknowledgement. */
    bool repeatUnacknowledged();

    // Transfers.
    void setDownloadPacketSize (int nibbles);
    std::vector<PresetTransferResponder::StoredUpload> getStoredUploads() const;
    int getCompletedDownloads() const;

    // The replies the device gives, built from its state now (not sent).
    juce::MidiMessage globalStateReply() const;
    juce::MidiMessage currentStateReply() const;
    juce::MidiMessage userIrInfoReply (int slot) const;
    juce::MidiMessage cloneInfoReply (int slot) const;
    juce::MidiMessage nameEntryReply (int index) const;
    /** The checksum the editor should keep for a user IR slot: the CRC of its info reply. */
    juce::uint32 userIrChecksum (int slot) const;

    // Notices: the device changes its state and tells the editor.
    void selectPreset (int bank, int slot);
    /** Renames the current preset, stores it into bank 0 at `slot` and selects it (flag 0). */
    void storeCurrentPreset (int slot, const juce::String& name);
    /** Reports the patch only (flag 1); the state is unchanged. */
    void announcePatch (int patch);
    /** A program change; the state is unchanged, since which bank the editor takes is its choice. */
    void sendProgramChange (int program);
    void setModuleState (int moduleIndex, int onOff);
    void setModuleEffect (int moduleIndex, juce::uint32 effectCode);
    /** Parameters 0 to 14 are kept in the record; the message goes out for any id. */
    void setModuleParam (int moduleIndex, int parameterId, float value);
    void setModuleOrder (const std::array<int, ModuleIndex::count>& positions);
    void setPresetBpm (int bpm);
    void setPresetVolume (int volume);
    void setPresetAuthor (const juce::String& author);
    void setPresetType (int type);
    void setPresetNotes (const juce::String& notes);
    void setStyleName (int index, const juce::String& name);
    /** One of the nine global-value codes. */
    void setGlobalValue (int code, int value);
    void setTapTempo (int moduleIndex, int setting);
    void setDrumState (int value);
    void setDrumPattern (int value);
    void setDrumBpm (int value);
    void setDrumVolume (int value);
    void setCtrlAssign (int item, int target);
    void setExpTarget (int assignment, int moduleId, juce::uint32 effectCode, int parameterIndex);
    void setExpMin (int assignment, float value);
    void setExpMax (int assignment, float value);
    void setExpVolumeMin (float value);
    void setExpVolumeMax (float value);
    void setExpSelect (int target);
    void setExpVolume (int volume);
    void renameUserIr (int slot, const juce::String& name);
    void clearUserIr (int slot);
    void reportFactoryReset (int percent);
    void sendNotice (int value);

    // Firmware.
    /** The loader's table and key, and the version a finished update brings. */
    void acceptFirmware (const HandshakeSecrets& secrets, int newMajor, int newMinor);
    /** The loader of the update mode; null until acceptFirmware or the first restart made it. */
    EmulatedLoader* loader() noexcept { return firmwareLoader.get(); }
    bool isWaitingForFirmware() const noexcept { return waitingForFirmware; }
    /** From now on the device waits for firmware, as after a restart (its loader made when missing). */
    void waitForFirmware();
    /** Off the ports since a restart, until comeBack. */
    bool isOffForRestart() const noexcept { return offForRestart; }
    /** Plugs the device in again after a restart. */
    void comeBack();
    /** Restarts in normal mode (into the update mode) and in the update mode (into the new firmware). */
    int getRestarts() const noexcept { return restarts; }

    /** Messages from the editor that reached this behaviour (all but the probe). */
    int getMessagesSeen() const noexcept { return messagesSeen; }

    /** Any message straight to the reply queue, past the fault plan (malformed variants). */
    void sendRaw (const juce::MidiMessage& message);

private:
    void handleFrame (const DeviceFrame& frame);
    void handleOther (const juce::MidiMessage& message);
    bool answerRequest (const DeviceFrame& frame);
    void acknowledgeSlotPacket (juce::uint32 command, const Bytes& body);
    void save (const Bytes& data);
    bool applyWrite (juce::uint32 command, const Bytes& body);
    bool applyPresetWrite (juce::uint32 command, const Bytes& data, const Bytes& body);
    void applyGlobalValue (int code, int value);
    void applySelect (int bank, int slot);
    void notify (const juce::MidiMessage& message);
    void applyAndNotify (const juce::MidiMessage& message);
    void makeLoader (const HandshakeSecrets& secrets);
    void restart();

    EmulatedDevice& emulated;
    FaultPlan plan;
    DeviceOutbox outbox;
    mutable std::recursive_mutex lock;
    DeviceState deviceState;
    PresetTransferResponder transfers;
    std::vector<juce::uint32> installed;
    std::atomic<int> messagesSeen { 0 };
    std::atomic<bool> active { true };
    std::unique_ptr<EmulatedLoader> firmwareLoader;
    int newFirmwareMajor = -1, newFirmwareMinor = -1;
    std::atomic<bool> waitingForFirmware { false };
    std::atomic<bool> offForRestart { false };
    std::atomic<int> restarts { 0 };
};
