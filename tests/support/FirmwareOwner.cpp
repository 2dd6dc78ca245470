/*
 * Each posted id is recorded, then mapped to one call on the attached driver or to a value the
 * tests read. The driver's own posts thus drive it from step to step: a progress message sends the
 * next packet, for instance, and a finished handshake calls finish.
 */
#include "support/FirmwareOwner.h"

#include "device/transfers/TransferMessages.h"

void FirmwareOwner::handleCommandMessage (int commandId)
{
    // Recorded before the check below, so ids are kept even with no driver attached.
    posted.push_back (commandId);
    if (! answering || driver == nullptr)
        return;

    switch (commandId)
    {
    case MSG_FW_UPDATE_STARTED:
        progressWindowValue = 0.0;
        break;
    case MSG_FW_SEND_SECTION_TABLE:
        driver->sendSectionHeader();
        break;
    case MSG_PROGRESS:
        // The snapshot is taken before the next packet is asked for, so it shows the driver's
        // state as this message found it.
        progress.push_back ({ driver->packetsDone(), driver->totalPackets(), driver->progress() });
        progressWindowValue = driver->progress();
        driver->sendNextPacket();
        break;
    case MSG_FW_SEND_SECTION_END:
        driver->sendSectionEnd();
        break;
    case MSG_ABORT:
        driver->reset();
        break;
    case MSG_FW_NEXT_SECTION:
        driver->sendSectionStart();
        break;
    case MSG_FW_FILE_INCOMPATIBLE:
        incompatibleShown = true;
        break;
    case MSG_FW_SEND_FINISH:
        driver->requestChallenge();
        break;
    case MSG_FW_SEND_HANDSHAKE:
        driver->sendHandshake();
        break;
    case MSG_FW_HANDSHAKE_OK:
        driver->finish();
        break;
    case MSG_TRANSFER_DONE:
    case MSG_TRANSFER_ERROR:
    case MSG_TRANSFER_TIMEOUT:
    case MSG_DEVICE_NOT_FOUND:
        outcome = commandId;
        if (resetsOnEnd)
            driver->reset();
        break;
    default:
        break;
    }
}
