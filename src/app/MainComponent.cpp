/*
 * Switches the main window between its screens and drives the exchange with the device behind
 * them. Device events mostly post command messages; handleCommandMessage routes these by
 * deviceMode and updateIdle, either to the preset sync of mode 1 or to the firmware transfer. A
 * normal connection runs through the global state request, the version checks, the sync and then
 * the editor. Questions to the user are answered later through callbacks, so those of the firmware
 * offer first check that the component and the same connection still stand. Losing the link
 * returns to the disconnected screen and raises connectionGeneration, which voids such answers.
 */
#include "app/MainComponent.h"

#include "app/UpdateStartupCheck.h"
#include "controls/ModalSeam.h"
#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "device/transfers/FirmwareFile.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/ConstVar.h"
#include "foundation/DebugLog.h"
#include "foundation/Opener.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "foundation/Trace.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "settings/UpdateConfirmation.h"
#include "update/VersionText.h"
#include "update/VersionsManager.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <iostream>
#include <string>

namespace
{
constexpr int leadingBytes = 13;        // F0, the device header and the command
constexpr int globalStateNibbles = 152; // the 76-byte record, one nibble per byte
constexpr int crcTrailer = 9;           // 8 CRC nibbles and F7
// 13 + 152 + 9 = 174 bytes, the least a reply must have to be accepted.
constexpr int globalStateReplySize = leadingBytes + globalStateNibbles + crcTrailer;
constexpr int commandOffset = 9;

// Reads bytes 9 to 12 with the highest byte first and checks no length itself, so the caller must
// have made sure the message is long enough.
bool carriesGlobalStateCommand (const juce::uint8* raw)
{
    const juce::uint32 command = ((juce::uint32) raw[commandOffset] << 24) |
                                 ((juce::uint32) raw[commandOffset + 1] << 16) |
                                 ((juce::uint32) raw[commandOffset + 2] << 8) | raw[commandOffset + 3];
    return command == (juce::uint32) CMD_GLOBAL_STATE;
}

MIDIUSBFsm& deviceLink()
{
    return MIDIManager::getInstance()->getLink();
}

const char* const firmwareOfferText =
    "TK-370 firmware has new version, would you want to download the latest Version(";
const char* const updateNowText =
    "Click the 'Update Now' button below and select the firmware file you need to "
    "update in the pop-up window.\nYou can start the update; click Cancel to enter "
    "the software homepage.";
const char* const incompatibleFirmwareText = "The firmware file is not compatible with your device.";

/** The device's firmware as a.b read by parseVersionNumber: major x 10 + minor, kept to 8 bits. */
int deviceFirmwareNumber()
{
    const int version = PresetManager::getInstance()->firmwareVersion;
    // A version of 0x0103 gives 1 * 10 + 3 = 13. The remainder keeps the result below 256.
    return ((version >> 8) * 10 + (version & 0xFF)) % 256;
}

int readUpdateTipsSetting()
{
    auto settings = openSettings();
    auto* store = settings->getUserSettings();
    // Without a settings store the answer is 0, the value that lets checkFirmwareVersion make its
    // offer.
    return store != nullptr ? store->getIntValue (SharedKeys::doNotShowUpdateTips, 0) : 0;
}

void rememberFirmwareFile (const juce::File& file)
{
    auto settings = openSettings();
    if (auto* store = settings->getUserSettings())
    {
        // The path stored is that of the file itself; firmwareStartLocation hands it back as the
        // place where the next file chooser opens.
        store->setValue (SharedKeys::firmwareDir, file.getFullPathName());
        if (! store->saveIfNeeded())
            DebugLog::getInstance().logInfo (
                "The firmware folder could not be written to the settings file.");
    }
}
} // namespace

MainComponent::MainComponent()
    : MainComponent (std::make_unique<UpdateStartupCheck>())
{
}

// Construction order counts here: the look comes before the views, both views come before the
// first layout, and the check is started only when the screens its report can lead to exist.
MainComponent::MainComponent (std::unique_ptr<StartupCheck> check)
    : updateCheck (std::move (check))
{
    jassert (updateCheck != nullptr);

    // The look settles the interface language before any screen shows a text.
    appLookAndFeel = std::make_unique<DefaultLookAndFeel>();
    appLookAndFeel->makeDesktopDefault();
    // Components already on the desktop are told that the default look has changed, so that they
    // take up the new one as well.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = juce::Desktop::getInstance().getComponent (i))
            window->sendLookAndFeelChange();

    setSize (1000, 636);

    // Its construction creates the dispatcher and the link, on this thread.
    firmwareUpdate = new FirmwareUpdate (*this);

    // After the look, whose buttons its Skip button takes; placed only once a sync has ended.
    tipsOverlay = std::make_unique<DemoVersionTip>();

    connectedView = std::make_unique<ConnectedView>();
    addAndMakeVisible (*connectedView);
    // Hidden until a device connects; the disconnected screen is the one the window opens with.
    connectedView->setVisible (false);
    connectedView->setBounds (0, 0, getWidth(), getHeight());

    disconnectedView = std::make_unique<DisconnectedView>();
    addAndMakeVisible (*disconnectedView);

    layoutViews();

    // In place before the check starts: it may report at once.
    updateCheck->setStatusCallback ([this] (int status) { onUpdateCheckFinished (status); });
    updateCheck->start();

    connectedView->onUpdate = [this] { onUpdateButton(); };

    DataManager::getInstance()->loadAlgorithms();
    PresetManager::getInstance();
    deviceMode = -1;
}

// Takes things apart in the reverse sense of their use: first whatever can call in (the check, the
// timer, the device events), then the windows, the screens and the loader, and the look at the
// very end.
MainComponent::~MainComponent()
{
    // Stopped first, so that no report registers this component while it is being taken apart.
    updateCheck = nullptr;
    stopTimer();

    // Device events reach nothing half-destroyed from here on.
    if (auto* dispatcher = MIDIMSGProcess::getInstanceWithoutCreating())
        dispatcher->removeListener (this);

    // A window still open would tell a component that is gone.
    closeSyncWindow (false);
    if (auto* window = std::exchange (firmwareWindow, nullptr))
        window->threadComplete (true);
    mainView = nullptr;
    connectedView = nullptr;
    disconnectedView = nullptr;
    // A running sequencer posts to its owner: it goes with it.
    syncSequencer = nullptr;
    // The pointer held does not own the loader, so it is deleted by hand, and only if it still
    // exists.
    if (auto* loader = firmwareUpdate.getComponent())
        delete loader;
    tipsOverlay = nullptr;

    firmwareUpdate = nullptr;
    // Handing the desktop back its own look repaints the windows: this one is no longer part of them.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    // Last: every component that could draw with it is gone.
    appLookAndFeel = nullptr;
}

// Draws nothing. Layout is done at paint time instead of in resized, so a switch to another screen
// is also picked up by the next repaint.
void MainComponent::paint (juce::Graphics&)
{
    layoutViews();
}

void MainComponent::resized() {}

void MainComponent::layoutViews()
{
    // The two views are created and destroyed one after the other, so a call can come while one of
    // them is absent.
    if (disconnectedView == nullptr || connectedView == nullptr)
        return;
    const auto w = getWidth();
    // At the starting width of 1000 this is 1000 * 680 / 1000 - 44 = 636, the height the
    // constructor sets.
    const auto h = w * 680 / 1000 - 44;
    if (mainView != nullptr && mainView->isVisible())
    {
        mainView->setBounds (0, 0, w, h);
        // The overlay follows the editor's size, so it keeps covering the whole of it.
        tipsOverlay->setBounds (0, 0, mainView->getWidth(), mainView->getHeight());
        return;
    }
    if (disconnectedView->isVisible())
        disconnectedView->setSize (w, h);
    else if (connectedView->isVisible())
        connectedView->setSize (w, h);
}

// The status makes no difference: whatever the check found, the search for a device begins.
// Listening starts before the timer does, so that an event raised by its first tick finds this
// component registered.
void MainComponent::onUpdateCheckFinished (int status)
{
    juce::ignoreUnused (status);
    checkReported = true;
    MIDIMSGProcess::getInstance()->addListener (this);
    MIDIManager::getInstance()->startTimer (MIDIManager::tickPeriodMs);
}

void MainComponent::onUpdateButton()
{
    connectedView->getUpdateButton().setVisible (false);
    // In mode 0 the device is asked for its update state, and updateStateReceived decides what
    // follows. In mode 1 the click starts the global state request again, and with it the way to
    // the sync. The unknown mode -1 ends in the notice.
    switch (deviceMode.load())
    {
    case 0:
        MIDIManager::getInstance()->sendRequest (CMD_UPDATE_STATE, {}, 0);
        break;
    case 1:
        postCommandMessage (MSG_REQUEST_GLOBAL_STATE);
        break;
    default:
        tell ("Connect error!");
        break;
    }
}

// Reuses a sequencer that exists and resets it. Asking for the steps is left to start and
// requestNextStep.
void MainComponent::startPresetSync()
{
    if (syncSequencer == nullptr)
        syncSequencer = std::make_unique<RequestPreset> (*this);
    syncSequencer->reset();
}

// A null sequencer is the sign that no sync is running. The handlers of progress, transfer end and
// timeout test for it, which is how messages still queued from an ended sync are dropped.
void MainComponent::stopPresetSync()
{
    syncSequencer = nullptr;
}

FirmwareUpdate* MainComponent::getFirmwareUpdate() const noexcept
{
    return firmwareUpdate.getComponent();
}

//==============================================================================
// The global state

void MainComponent::requestGlobalState()
{
    // A fresh request gets the full number of retries. The timer repeats through
    // sendGlobalStateRequest instead, which leaves the count alone.
    globalStateRetries = 0;
    sendGlobalStateRequest();
}

void MainComponent::sendGlobalStateRequest()
{
    const auto request = DeviceCommands::globalStateRequest();
    Trace::requestHead ("请求全局:", request.getRawData(), (size_t) request.getRawDataSize(), 0);
    // The flag and the timer are set before the message goes out, so a reply finds its request
    // marked as awaited however soon it comes.
    globalStateAwaited = true;
    startTimer (globalStateTimeOutMs);
    MIDIManager::getInstance()->sendMessage (request);
}

// The checksum covers what lies between the 13 leading bytes and the 9-byte trailer. In a 174-byte
// reply that is 174 - 9 - 13 = 152 bytes from offset 13, and the expected value is read at offset
// 165. Shorter messages than 22 bytes have no room for both ends and are refused before any
// subtraction.
bool MainComponent::checkGlobalStateCrc (const juce::MidiMessage& reply)
{
    const int size = reply.getRawDataSize();
    if (size < leadingBytes + crcTrailer)
        return false;
    const auto* raw = reply.getRawData();
    const auto computed = calcCrc32 (raw + leadingBytes, (size_t) (size - crcTrailer - leadingBytes));
    return computed == readCrcNibbles (raw + size - crcTrailer);
}

bool MainComponent::isGoodGlobalStateReply (const juce::MidiMessage& reply)
{
    const int size = reply.getRawDataSize();
    // The length has to be tested first: the command is read at fixed offsets without a check of
    // its own. A longer message passes this test and is then judged by its checksum, which is
    // looked for at its end.
    if (size < globalStateReplySize)
        return false;
    const auto* raw = reply.getRawData();
    return raw[0] == 0xF0 && carriesGlobalStateCommand (raw) && checkGlobalStateCrc (reply);
}

void MainComponent::globalStateReceived (const juce::MidiMessage& message)
{
    // Held until the function returns, so the retry timer on the message thread cannot send
    // another request while this reply is being judged and parsed.
    const juce::MessageManagerLock screens;
    // A copy of a reply already taken, or one nobody asked for, would overwrite what the device has
    // reported since.
    if (! globalStateAwaited)
        return;
    const juce::MidiMessage reply (message);
    // A damaged reply is dropped without ending the wait: the timer keeps running and repeats the
    // request.
    if (! isGoodGlobalStateReply (reply))
        return;
    stopWaitingForGlobalState();
    // Parsed before the message is posted, so that its handler finds the new state in the
    // PresetManager.
    PresetManager::getInstance()->parseGlobalState (reply);
    postCommandMessage (MSG_GLOBAL_STATE_RECEIVED);
}

// Works as a one-shot timer: it stops itself, and sending again restarts it. As the first request
// is not counted as a retry, the request goes out maxGlobalStateRetries + 1 times before it is
// given up.
void MainComponent::timerCallback()
{
    stopTimer();
    if (! globalStateAwaited)
        return;
    if (globalStateRetries >= maxGlobalStateRetries)
    {
        giveUpGlobalState();
        return;
    }
    ++globalStateRetries;
    sendGlobalStateRequest();
}

void MainComponent::stopWaitingForGlobalState()
{
    globalStateAwaited = false;
    globalStateRetries = 0;
    stopTimer();
}

// Waiting ends first, so no further retry is sent while the rest is closed. The cancelled message
// is posted only if a sync window was open; the notice is left to closeLinkThenTell, because
// closing the link would dismiss a box shown now.
void MainComponent::giveUpGlobalState()
{
    stopWaitingForGlobalState();
    closeSyncWindow (true);
    stopPresetSync();
    closeLinkThenTell ("Request error!");
    closeToolWindows();
}

bool MainComponent::checkSoftwareCompatibility()
{
    const auto version = ConstVar::formatFirmwareVersion (PresetManager::getInstance()->firmwareVersion);
    if (VersionsManager::getInstance()->isFirmwareSupported (version))
        return true;
    tell ("The TK-370 software version is not compatible with your device.",
          juce::MessageBoxIconType::WarningIcon);
    // In mode 1 this message closes a sync window that may be open and drops the sequencer.
    postCommandMessage (MSG_PROGRESS_CANCELLED);
    return false;
}

// True means the sync may start now. False means either that the device's firmware is not
// supported or that an offer has been put to the user; in that case the answer resumes the sync
// through continueSyncAfterOffer.
bool MainComponent::checkFirmwareVersion()
{
    const auto* latest = VersionsManager::getInstance()->getLatestFirmware();
    // A device at 0x0103 counts as 13: a latest version of 1.4 counts as 14 and is offered, while
    // 1.3 is not. A nonzero setting suppresses the offer but not the compatibility check.
    if (latest == nullptr || parseVersionNumber (latest->version) <= deviceFirmwareNumber() ||
        readUpdateTipsSetting() != 0)
        return checkSoftwareCompatibility();
    offerFirmware (latest->version, latest->fileURL);
    return false;
}

//==============================================================================
// The offer of a newer firmware

bool MainComponent::offerStands (juce::uint32 generation) const noexcept
{
    // A question asked in generation 3 is void once the link is lost and the count is 4, even if
    // the device is back in mode 1 by the time the answer comes.
    return generation == connectionGeneration && deviceMode == 1;
}

// Making the offer skipped the compatibility check, so it is made up for here before the sync
// starts.
void MainComponent::continueSyncAfterOffer()
{
    if (checkSoftwareCompatibility())
        startSync();
}

void MainComponent::offerFirmware (const juce::String& version, const juce::String& fileURL)
{
    ModalSeam::Question question;
    question.message = TRANS (firmwareOfferText) + version + TRANS (")?");
    question.firstButton = TRANS ("Download");
    question.secondButton = TRANS ("Cancel");
    question.parent = this;
    ModalSeam::current().ask (
        question,
        [safe = SafePointer<MainComponent> (this), generation = connectionGeneration, fileURL] (bool download)
        {
            if (safe == nullptr || ! safe->offerStands (generation))
                return;
            if (! download)
            {
                safe->continueSyncAfterOffer();
                return;
            }
            // A page that does not open is only logged; the Update Now question follows in both
            // cases.
            if (! Opener::current().openWebPage (fileURL).wasOpened())
                DebugLog::getInstance().logInfo ("The firmware address was not opened.");
            safe->offerUpdateNow();
        });
}

void MainComponent::offerUpdateNow()
{
    ModalSeam::Question question;
    question.message = TRANS (updateNowText);
    question.firstButton = TRANS ("Update Now");
    question.secondButton = TRANS ("Cancel");
    question.parent = this;
    ModalSeam::current().ask (
        question,
        [safe = SafePointer<MainComponent> (this), generation = connectionGeneration] (bool updateNow)
        {
            if (safe == nullptr || ! safe->offerStands (generation))
                return;
            if (! updateNow)
            {
                safe->continueSyncAfterOffer();
                return;
            }
            // The generation taken when the question was asked is passed on to the file choice, so
            // a file picked after a reconnection is ignored too.
            safe->chooseFirmwareFile (
                [safe, generation] (const juce::File& file)
                {
                    if (safe != nullptr && safe->offerStands (generation))
                        safe->takeOfferedFile (file);
                });
        });
}

juce::File MainComponent::firmwareStartLocation()
{
    auto settings = openSettings();
    auto* store = settings->getUserSettings();
    const auto stored = store != nullptr ? store->getValue (SharedKeys::firmwareDir, {}) : juce::String();
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // Relative paths are turned away before a juce::File is made from them, since its constructor
    // expects an absolute one. A stored path that no longer exists also falls back to the
    // documents folder.
    if (stored.isEmpty() || ! juce::File::isAbsolutePath (stored))
        return documents;
    const juce::File start (stored);
    return start.exists() ? start : documents;
}

void MainComponent::chooseFirmwareFile (std::function<void (const juce::File&)> chosen)
{
    ModalSeam::FileChoice choice;
    choice.initialLocation = firmwareStartLocation();
    choice.wildcard = "*.bin";
    ModalSeam::current().chooseFile (choice, std::move (chosen));
}

void MainComponent::takeOfferedFile (const juce::File& file)
{
    // An empty File counts as no choice: the sync goes on as if the offer had been declined.
    if (file == juce::File())
    {
        continueSyncAfterOffer();
        return;
    }
    if (! file.existsAsFile())
    {
        connectedView->getUpdateButton().setVisible (true);
        tell ("Wrong file path");
        continueSyncAfterOffer();
        return;
    }
    rememberFirmwareFile (file);
    // Two confirmations are asked for before the device is restarted.
    confirmFirmwareUpdate (file, 2);
}

// Asks again with remaining lowered by one after each yes: 2, then 1, then the restart. A no at
// either question returns to the sync, and a lost connection in between drops the answer.
void MainComponent::confirmFirmwareUpdate (const juce::File& file, int remaining)
{
    auto question = UpdateConfirmation::question (remaining);
    question.parent = this;
    ModalSeam::current().ask (question,
                              [safe = SafePointer<MainComponent> (this), generation = connectionGeneration,
                               file, remaining] (bool confirmed)
                              {
                                  if (safe == nullptr || ! safe->offerStands (generation))
                                      return;
                                  if (! confirmed)
                                      safe->continueSyncAfterOffer();
                                  else if (remaining > 1)
                                      safe->confirmFirmwareUpdate (file, remaining - 1);
                                  else
                                      safe->restartIntoUpdateMode (file);
                              });
}

void MainComponent::restartIntoUpdateMode (const juce::File& file)
{
    // Checked before the restart: a refused file would leave the device waiting for nothing.
    if (! FirmwareFile::load (file).isAcceptable())
    {
        PresetManager::getInstance()->clearPendingFirmware();
        tell (incompatibleFirmwareText);
        continueSyncAfterOffer();
        return;
    }
    // Stored before the restart because it has to outlast the connection: when the device comes
    // back in mode 0, deviceModeReceived looks for this file to decide how to go on.
    PresetManager::getInstance()->setPendingFirmware (file);
    if (deviceMode == 1)
    {
        MIDIManager::getInstance()->sendWrite (CMD_RESTART, {}, 0);
        // Cleared so that the device's return counts as a new connection and brings up the
        // connected screen again.
        connectedShown = false;
        MIDIManager::getInstance()->requestClose();
    }
}

//==============================================================================
// Command messages

void MainComponent::handleCommandMessage (int commandId)
{
    // These three mean the same in every mode and are dealt with before the routing below.
    switch (commandId)
    {
    case MSG_SHOW_CONNECTED:
        showConnectedScreen();
        return;
    case MSG_FACTORY_RESET_STARTED:
        startFactoryReset();
        return;
    case MSG_FACTORY_RESET_DONE:
        finishFactoryReset();
        return;
    default:
        break;
    }

    // The mode counts at the time of handling, not of posting. Shared commands such as
    // MSG_PROGRESS therefore act on the sync in mode 1 and on the update side otherwise, the
    // unknown mode -1 included.
    if (deviceMode == 1)
        handleSyncCommand (commandId);
    else
        handleFirmwareCommand (commandId);
}

void MainComponent::handleSyncCommand (int commandId)
{
    switch (commandId)
    {
    case MSG_REQUEST_GLOBAL_STATE:
        connectedView->getUpdateButton().setVisible (false);
        requestGlobalState();
        break;
    case MSG_GLOBAL_STATE_RECEIVED:
        // The reply that follows a factory reset goes on to the sync without the version checks
        // and their offer. The flag is used up here, so the next reply is checked as usual.
        if (factoryResetDone)
        {
            factoryResetDone = false;
            if (syncWindow == nullptr)
                startSync();
            break;
        }
        if (checkFirmwareVersion() && checkSoftwareCompatibility())
            startSync();
        break;
    case MSG_PROGRESS:
        showProgress();
        break;
    case MSG_TRANSFER_DONE:
        // An end that comes once its sync is gone is stale.
        if (syncSequencer != nullptr)
            endSync();
        break;
    case MSG_PROGRESS_DONE:
        showEditor();
        break;
    case MSG_PROGRESS_CANCELLED:
        closeSyncWindow (false);
        stopPresetSync();
        break;
    case MSG_ABORT:
        startPresetSync();
        break;
    case MSG_TRANSFER_ERROR:
        endSyncWithError (commandId);
        break;
    case MSG_TRANSFER_TIMEOUT:
    // Without a sequencer these two are leftovers of a sync already ended and are ignored, while
    // MSG_TRANSFER_ERROR above is reported regardless.
    case MSG_DEVICE_NOT_FOUND:
        if (syncSequencer != nullptr)
            endSyncWithError (commandId);
        break;
    default:
        break;
    }
}

// Commands that start or prepare an update come first and work whether or not a transfer runs. The
// remaining ones carry different meanings for a running transfer and an idle one, and updateIdle
// tells these apart.
void MainComponent::handleFirmwareCommand (int commandId)
{
    if (handleUpdateModeCommand (commandId))
        return;
    if (updateIdle)
        handleIdleUpdateCommand (commandId);
    else
        handleRunningUpdateCommand (commandId);
}

bool MainComponent::handleUpdateModeCommand (int commandId)
{
    switch (commandId)
    {
    case MSG_CHOOSE_FIRMWARE:
        chooseFirmwareAndStart();
        return true;
    case MSG_ASK_UPDATE_STATE:
        askUpdateState();
        return true;
    case MSG_SHOW_UPDATE_SCREEN:
        showUpdateScreen();
        return true;
    case MSG_START_PENDING_FIRMWARE:
        startPendingFirmware();
        return true;
    default:
        return false;
    }
}

void MainComponent::handleRunningUpdateCommand (int commandId)
{
    auto* loader = getFirmwareUpdate();
    if (loader == nullptr)
        return;
    // Most steps of a transfer are one message here and one call on the loader, so the message
    // thread is free for other work between packets.
    switch (commandId)
    {
    case MSG_FW_UPDATE_STARTED:
        if (firmwareWindow != nullptr)
            firmwareWindow->fraction = 0.0f;
        break;
    case MSG_FW_SEND_SECTION_TABLE:
        loader->sendSectionHeader();
        break;
    case MSG_PROGRESS:
        // Without the window no packet follows: the loader's watchdog ends the transfer.
        if (firmwareWindow != nullptr)
        {
            firmwareWindow->current = loader->packetsDone();
            firmwareWindow->total = loader->totalPackets();
            firmwareWindow->fraction = (float) loader->progress();
            loader->sendNextPacket();
        }
        break;
    case MSG_ABORT:
        loader->reset();
        break;
    case MSG_FW_NEXT_SECTION:
        loader->sendSectionStart();
        break;
    case MSG_FW_FILE_INCOMPATIBLE:
        endFirmwareTransfer();
        tell (incompatibleFirmwareText);
        showUpdateButtonInUpdateMode();
        break;
    case MSG_FW_SEND_FINISH:
        loader->requestChallenge();
        break;
    case MSG_FW_SEND_HANDSHAKE:
        loader->sendHandshake();
        break;
    case MSG_FW_HANDSHAKE_OK:
        loader->finish();
        break;
    case MSG_PROGRESS_DONE:
        firmwareWindow = nullptr;
        PresetManager::getInstance()->clearPendingFirmware();
        loader->reset();
        updateIdle = true;
        break;
    case MSG_PROGRESS_CANCELLED:
        firmwareWindow = nullptr;
        updateIdle = true;
        loader->reset();
        PresetManager::getInstance()->clearPendingFirmware();
        connectedView->getUpdateButton().setVisible (true);
        break;
    case MSG_TRANSFER_DONE:
        // The device restarts into its new firmware; the link's cycle begins again.
        endFirmwareTransfer();
        break;
    case MSG_TRANSFER_ERROR:
        connectedShown = false;
        // Open boxes go before the error is reported further down, otherwise the new notice would
        // be dismissed with them.
        dismissEveryModal();
        endFirmwareTransfer();
        // With the mode set to 0 here, the button shown next leads to the update state request,
        // and a later report of mode 0 changes nothing.
        deviceMode = 0;
        connectedView->getUpdateButton().setVisible (true);
        reportOwnLoaderError();
        break;
    case MSG_TRANSFER_TIMEOUT:
        // Ending the transfer comes first: it resets the loader and marks the update side as idle
        // before the user can press the button again.
        endFirmwareTransfer();
        showUpdateButtonInUpdateMode();
        tell ("Update timeout!");
        break;
    case MSG_DEVICE_NOT_FOUND:
        endFirmwareTransfer();
        showUpdateButtonInUpdateMode();
        tell ("Device not found!");
        break;
    default:
        break;
    }
}

void MainComponent::handleIdleUpdateCommand (int commandId)
{
    switch (commandId)
    {
    case MSG_PROGRESS:
        // Progress drives the sync onward: each message asks for one more step, as long as a
        // sequencer is there.
        if (syncSequencer != nullptr)
            syncSequencer->requestNextStep();
        break;
    case MSG_ABORT:
        startPresetSync();
        break;
    case MSG_PROGRESS_DONE:
        firmwareWindow = nullptr;
        stopPresetSync();
        MIDIManager::getInstance()->sendRequest (CMD_UPDATE_STATE, {}, 0);
        break;
    case MSG_PROGRESS_CANCELLED:
        stopPresetSync();
        firmwareWindow = nullptr;
        break;
    case MSG_TRANSFER_DONE:
        stopPresetSync();
        // The member is emptied before the window is told to finish, so code reached from that
        // call no longer sees a window as open.
        if (auto* window = std::exchange (firmwareWindow, nullptr))
            window->threadComplete (false);
        break;
    case MSG_TRANSFER_ERROR:
        stopPresetSync();
        firmwareWindow = nullptr;
        tell ("Request error!");
        break;
    case MSG_TRANSFER_TIMEOUT:
        stopPresetSync();
        firmwareWindow = nullptr;
        tell ("Request timeout!");
        MIDIManager::getInstance()->requestClose();
        break;
    case MSG_DEVICE_NOT_FOUND:
        stopPresetSync();
        firmwareWindow = nullptr;
        tell ("Device not found!");
        break;
    default:
        break;
    }
}

//==============================================================================
// The firmware transfer

void MainComponent::showUpdateButtonInUpdateMode()
{
    // In mode 1, or with no device, the button stays as it is.
    if (deviceMode == 0)
        connectedView->getUpdateButton().setVisible (true);
}

void MainComponent::askUpdateState()
{
    MIDIManager::getInstance()->sendRequest (CMD_UPDATE_STATE, {}, 0);
    if (mainView != nullptr)
    {
        mainView->refreshAll();
        mainView->updateWorkModeCombo();
    }
}

void MainComponent::showUpdateScreen()
{
    setSize (updateScreenWidth, updateScreenHeight);
    dismissEveryModal();
    if (mainView != nullptr)
        mainView->setVisible (false);
    connectedView->setVisible (true);
    disconnectedView->setVisible (false);
    // The mode is read again because this runs from a posted message, and the device may have
    // reported another mode since.
    connectedView->getUpdateButton().setVisible (deviceMode == 0);
    // Comes after the visibility changes, because layoutViews sizes only the screen that is
    // visible.
    layoutViews();
}

void MainComponent::chooseFirmwareAndStart()
{
    // Hidden while the chooser is open, so a second one cannot be started from the button.
    // Cancelling brings it back if the device is still in mode 0.
    connectedView->getUpdateButton().setVisible (false);
    chooseFirmwareFile (
        [safe = SafePointer<MainComponent> (this)] (const juce::File& file)
        {
            if (safe == nullptr)
                return;
            if (file == juce::File())
            {
                safe->showUpdateButtonInUpdateMode();
                return;
            }
            if (! file.existsAsFile())
            {
                safe->connectedView->getUpdateButton().setVisible (true);
                safe->tell ("Update error!");
                return;
            }
            rememberFirmwareFile (file);
            safe->startFirmware (file);
        });
}

// A window that is already open is reused, and its thread is launched only if it is not running.
void MainComponent::openFirmwareWindow()
{
    if (firmwareWindow == nullptr)
        firmwareWindow = new ProgressThread (this, "Updating...");
    if (! firmwareWindow->isThreadRunning())
        firmwareWindow->launchThread (juce::Thread::Priority::normal);
}

void MainComponent::startFirmware (const juce::File& file)
{
    openFirmwareWindow();
    if (auto* loader = getFirmwareUpdate())
    {
        // The reset clears away an earlier transfer before the new file is taken.
        loader->reset();
        loader->start (file);
    }
    // Messages the loader posts are handled after this function has returned, so they find
    // updateIdle false and reach handleRunningUpdateCommand.
    updateIdle = false;
}

void MainComponent::startPendingFirmware()
{
    connectedView->getUpdateButton().setVisible (false);
    openFirmwareWindow();
    // The command can be posted by both the mode report and the update state report. The second
    // one finds the transfer running and leaves it alone instead of starting the file over.
    if (updateIdle)
        if (auto* loader = getFirmwareUpdate())
        {
            loader->reset();
            loader->start (juce::File (PresetManager::getInstance()->firmwareFilePath));
        }
    updateIdle = false;
}

void MainComponent::closeFirmwareWindow()
{
    if (auto* window = std::exchange (firmwareWindow, nullptr))
        window->threadComplete (true);
    updateIdle = true;
}

// The common end of a transfer, good or bad: the window closes, the update side becomes idle, and
// the pending file is forgotten, so a reconnecting device does not start it again.
void MainComponent::endFirmwareTransfer()
{
    closeFirmwareWindow();
    PresetManager::getInstance()->clearPendingFirmware();
    // Whatever ended it: the loader sends and posts nothing more.
    if (auto* loader = getFirmwareUpdate())
        loader->reset();
}

void MainComponent::reportOwnLoaderError()
{
    auto* loader = getFirmwareUpdate();
    // An empty text means the loader recorded no failure of its own, and then nothing is told.
    if (loader == nullptr || loader->getLastError().isEmpty())
        return;
    DebugLog::getInstance().logInfo ("The firmware update stopped: " + loader->getLastError());
    tell ("Update error!");
}

//==============================================================================
// The sync

void MainComponent::openSyncWindow (const juce::String& title)
{
    // Overwrites the pointer without looking at it, so callers make sure no window is open:
    // startSync returns early, and startFactoryReset closes the old one first.
    syncWindow = new GetPresetsThread (this, title, {});
    syncWindow->launchThread (juce::Thread::Priority::normal);
}

void MainComponent::closeSyncWindow (bool postCancelled)
{
    if (syncWindow == nullptr)
        return;
    // Posting only queues the message: by the time it is handled, the window is deleted and the
    // member is null.
    if (postCancelled)
        postCommandMessage (MSG_PROGRESS_CANCELLED);
    delete std::exchange (syncWindow, nullptr);
}

void MainComponent::startSync()
{
    // A second good reply while a sync runs starts nothing.
    if (syncWindow != nullptr)
        return;
    openSyncWindow (TRANS ("Updating..."));
    // Has to come before start, as it creates the sequencer that start is called on.
    startPresetSync();
    // Its first 242 asks for step 0: one path for every step.
    syncSequencer->start();
}

void MainComponent::showProgress()
{
    if (syncSequencer == nullptr)
        return;
    if (syncWindow != nullptr)
    {
        syncWindow->current = syncSequencer->step;
        syncWindow->fraction = (float) syncSequencer->progress;
    }
    // The next step is requested even without a window, so the sync does not depend on one being
    // shown.
    syncSequencer->requestNextStep();
}

void MainComponent::endSync()
{
    if (syncWindow != nullptr)
    {
        // This message is what brings up the editor. Without a window it is not posted, and an
        // editor that exists is merely refreshed below.
        postCommandMessage (MSG_PROGRESS_DONE);
        delete std::exchange (syncWindow, nullptr);
    }
    stopPresetSync();
    MIDIManager::getInstance()->sendRequest (CMD_UPDATE_STATE, {}, 0);
    if (mainView != nullptr)
    {
        mainView->refreshAll();
        mainView->updateWorkModeCombo();
    }
}

void MainComponent::showEditor()
{
    // Every end that tells 257 has nulled the window already; one opened since stays.
    if (mainView == nullptr)
    {
        mainView = std::make_unique<MainView>();
        addAndMakeVisible (*mainView);
    }
    else
    {
        MIDIManager::getInstance()->sendRequest (CMD_UPDATE_STATE, {}, 0);
    }
    stopPresetSync();
    // Needs the editor to exist, since the overlay takes its size and may become its child.
    placeTipsOverlay();

    connectedView->setVisible (false);
    disconnectedView->setVisible (false);
    mainView->setVisible (true);
    mainView->refreshAll();
    mainView->updateWorkModeCombo();
    layoutViews();

    if (getParentComponent() != nullptr)
        getTopLevelComponent()->setTopLeftPosition (mainWindowX, mainWindowY);
    tipsOverlay->setBounds (0, 0, mainView->getWidth(), mainView->getHeight());
}

void MainComponent::placeTipsOverlay()
{
    auto settings = openSettings();
    auto* store = settings->getUserSettings();
    const auto marker = store != nullptr ? store->getValue (SharedKeys::license, {}) : juce::String();
    // The marker has three cases: the shown value ends here, an empty one puts the overlay above
    // all screens, and another text places it inside the editor, where it is hidden together with
    // it. Without a settings store the marker reads as empty.
    if (marker == SharedKeys::licenseTipsShown)
        return;

    // Written before the tips show: neither a crash nor Skip brings them back at the next start.
    if (store != nullptr)
    {
        store->setValue (SharedKeys::license, SharedKeys::licenseTipsShown);
        if (! store->saveIfNeeded())
            DebugLog::getInstance().logInfo (
                "The first-run marker could not be written to the settings file.");
    }
    tipsOverlay->setBounds (0, 0, mainView->getWidth(), mainView->getHeight());
    if (marker.isEmpty())
        addAndMakeVisible (*tipsOverlay);
    else
        mainView->addAndMakeVisible (*tipsOverlay);
}

void MainComponent::endSyncWithError (int commandId)
{
    if (commandId == MSG_DEVICE_NOT_FOUND)
    {
        // Ends as cancelled: it posts 258 itself.
        if (auto* window = std::exchange (syncWindow, nullptr))
            window->threadComplete (true);
    }
    else
    {
        closeSyncWindow (true);
    }
    stopPresetSync();

    // Only a timeout closes the link as well, and its notice has to wait for that. The other two
    // errors leave the link open and are told at once.
    if (commandId == MSG_TRANSFER_TIMEOUT)
        closeLinkThenTell ("Request timeout!");
    else
        tell (commandId == MSG_TRANSFER_ERROR ? "Request error!" : "Device not found!");
    closeToolWindows();
}

void MainComponent::closeToolWindows()
{
    if (mainView != nullptr)
        mainView->closeToolWindows();
}

//==============================================================================
// Factory reset

void MainComponent::startFactoryReset()
{
    closeToolWindows();
    PresetManager::getInstance()->getCurrentPreset()->setModified (false);
    startPresetSync();
    // Closed without the cancelled message: that would be handled after this function and take
    // down the new window and the sequencer just prepared.
    closeSyncWindow (false);
    openSyncWindow (TRANS ("Factory Reseting"));
}

void MainComponent::finishFactoryReset()
{
    // Set before the request goes out, so that its reply is recognised as the one that follows the
    // reset.
    factoryResetDone = true;
    // Ends as finished: it posts 257, which shows the editor.
    if (auto* window = std::exchange (syncWindow, nullptr))
        window->threadComplete (false);
    requestGlobalState();
}

//==============================================================================
// Device events

void MainComponent::deviceConnected()
{
    // The exchange tests and sets in one step, so repeated reports of one connection post a single
    // message. The flag is cleared when the device leaves or restarts.
    if (! connectedShown.exchange (true))
        postCommandMessage (MSG_SHOW_CONNECTED);
}

void MainComponent::deviceModeReceived (int mode)
{
    // Other values are no mode: nothing changes.
    if (mode != 0 && mode != 1)
        return;
    if (deviceMode == mode)
        return;
    // Stored before anything is posted, because handleCommandMessage routes by this value.
    deviceMode = mode;
    if (mode == 1)
    {
        postCommandMessage (MSG_REQUEST_GLOBAL_STATE);
        return;
    }
    auto* presets = PresetManager::getInstance();
    // Mode 0 has three ways on: no file chosen shows the update screen, a chosen file with an
    // empty path asks the device for its update state, and a path starts that file.
    if (! presets->firmwareFileChosen)
    {
        postCommandMessage (MSG_SHOW_UPDATE_SCREEN);
    }
    else if (presets->firmwareFilePath.isEmpty())
    {
        postCommandMessage (MSG_ASK_UPDATE_STATE);
    }
    else
    {
        std::cout << updateWithFileLine << std::endl;
        postCommandMessage (MSG_START_PENDING_FIRMWARE);
    }
}

void MainComponent::updateStateReceived (int pending)
{
    // Zero means there is nothing to do, and in mode 1 the firmware commands would not be handled.
    if (pending == 0 || deviceMode == 1)
        return;
    postCommandMessage (PresetManager::getInstance()->firmwareFilePath.isNotEmpty()
                            ? MSG_START_PENDING_FIRMWARE
                            : MSG_CHOOSE_FIRMWARE);
}

void MainComponent::factoryResetProgress (int percent)
{
    // Only the two ends matter: 0 opens the reset window and 100 finishes it, while a value such
    // as 50 posts nothing.
    if (percent == 0)
        postCommandMessage (MSG_FACTORY_RESET_STARTED);
    else if (percent == 100)
        postCommandMessage (MSG_FACTORY_RESET_DONE);
}

void MainComponent::deviceDisconnected()
{
    withScreens ([this] { handleDisconnection(); });
}

void MainComponent::linkInterrupted()
{
    withScreens ([this] { handleInterruption(); });
}

// Device events can come from another thread, and components may be touched there only with the
// message manager locked. If the lock is not gained, the work is dropped.
template <typename Work>
void MainComponent::withScreens (Work&& work)
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        work();
        return;
    }
    const juce::MessageManagerLock screens;
    if (screens.lockWasGained())
        work();
}

void MainComponent::showConnectedScreen()
{
    connectedView->setVisible (true);
    connectedView->setBounds (connectedView->getX(), connectedView->getY(), getWidth(), getHeight());
    disconnectedView->setVisible (false);
    // A sequencer left from an earlier connection must not go on with this one.
    stopPresetSync();
}

void MainComponent::showDisconnectedScreen()
{
    connectedShown = false;
    connectedView->setVisible (false);
    disconnectedView->setVisible (true);
    disconnectedView->setBounds (0, 0, getWidth(), getHeight());
    // Back to unknown, so the next report of either 0 or 1 counts as a change and is acted on.
    deviceMode = -1;
}

void MainComponent::leaveDeviceScreens()
{
    // Raised before the callers dismiss the open questions, so an answer caused by the dismissal
    // already fails offerStands.
    ++connectionGeneration;
    showDisconnectedScreen();
    stopWaitingForGlobalState();
    if (mainView != nullptr)
    {
        mainView->closeToolWindows();
        mainView->setVisible (false);
    }
    if (tipsOverlay->isVisible())
        tipsOverlay->setVisible (false);
}

void MainComponent::dismissEveryModal()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    ModalSeam::current().dismissAll();
}

void MainComponent::handleDisconnection()
{
    leaveDeviceScreens();
    // Left to end themselves as cancelled once their modal state is gone, each telling 258.
    syncWindow = nullptr;
    firmwareWindow = nullptr;
    // A transfer cut off by the loss sends nothing more; a file waiting for the restart stays.
    if (! updateIdle)
    {
        updateIdle = true;
        PresetManager::getInstance()->clearPendingFirmware();
        if (auto* loader = getFirmwareUpdate())
            loader->reset();
    }
    stopPresetSync();
    dismissEveryModal();
    // In the link's back-off, which it is in now, this has no effect.
    MIDIManager::getInstance()->requestClose();
    // After the dismissal, which would otherwise take this notice away as well.
    tellNoticeAfterClose();
}

void MainComponent::handleInterruption()
{
    leaveDeviceScreens();
    closeSyncWindow (true);
    stopPresetSync();
    dismissEveryModal();
    // Not from here: the busy link answers a close request with this same notification.
    juce::MessageManager::callAsync (
        [safe = SafePointer<MainComponent> (this)]
        {
            if (safe != nullptr)
                safe->closeWhenLinkIsFree();
        });
}

void MainComponent::closeWhenLinkIsFree()
{
    // While the link is Active the check is posted again instead of looping here, so the message
    // thread goes on handling other messages in between.
    if (deviceLink().getState() == LinkState::Active)
    {
        juce::MessageManager::callAsync (
            [safe = SafePointer<MainComponent> (this)]
            {
                if (safe != nullptr)
                    safe->closeWhenLinkIsFree();
            });
        return;
    }
    MIDIManager::getInstance()->requestClose();
}

//==============================================================================
// Notices

void MainComponent::tell (const juce::String& text, juce::MessageBoxIconType icon)
{
    ModalSeam::Notice notice;
    notice.icon = icon;
    // Callers pass the untranslated English text; the translation is looked up here.
    notice.message = juce::translate (text);
    notice.button = TRANS ("OK");
    notice.parent = this;
    ModalSeam::current().tell (notice);
}

void MainComponent::closeLinkThenTell (const juce::String& text)
{
    // Closing dismisses every modal box: the notice comes after it.
    noticeAfterClose = text;
    // The text is stored before this call because handleDisconnection may run as a result of it
    // and shows the notice from there.
    MIDIManager::getInstance()->requestClose();
    // Nothing to close (searching, backing off): no dismissal is coming. Busy: it comes once the
    // running action has ended.
    if (deviceLink().getState() != LinkState::Active)
        tellNoticeAfterClose();
}

void MainComponent::tellNoticeAfterClose()
{
    if (noticeAfterClose.isEmpty())
        return;
    // Taking the text empties the member, so a notice is told once even when both
    // closeLinkThenTell and handleDisconnection get here.
    const auto text = std::exchange (noticeAfterClose, {});
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        tell (text);
        return;
    }
    juce::MessageManager::callAsync (
        [safe = SafePointer<MainComponent> (this), text]
        {
            if (safe != nullptr)
                safe->tell (text);
        });
}
