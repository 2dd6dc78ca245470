#include "device/transfers/RequstPresetPerPackage.h"

#include "device/transfers/TransferMessages.h"
#include "foundation/SharedKeys.h"
#include "support/DeviceMessages.h"
#include "support/DevicePresetRecord.h"
#include "support/ExpectedFrames.h"
#include "support/TransferFixture.h"
#include "support/TransferOwners.h"
#include "support/TransferStageCodes.h"
#include "wire/SysExFrame.h"

using namespace ExpectedFrames;
using namespace TransferStageCodes;

namespace
{
class PresetDownloadTest : public TransferFixture
{
protected:
    void SetUp() override
    {
        TransferFixture::SetUp();
        download = std::make_unique<RequstPresetPerPackage> (owner);
    }

    void TearDown() override
    {
        download.reset();
        TransferFixture::TearDown();
    }

    /** Hands a message of the device to the editor now and runs the message loop. */
    void deliver (const juce::MidiMessage& message)
    {
        device->send (message);
        dispatch();
    }

    CommandRecorder owner;
    std::unique_ptr<RequstPresetPerPackage> download;
};
} // namespace

TEST_F (PresetDownloadTest, StoredPresetIsAcknowledgedStageByStageAndStored)
{
    download->request (1, 7, 0);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    EXPECT_EQ (recordOf (*model().getPreset (1, 7)), whole().state().banks[1][7]);
    EXPECT_FALSE (model().getPreset (1, 7)->modified);

    const auto sent = takeSent();
    ASSERT_EQ (sent.size(), 27u) << "request, header acknowledgement, 25 data acknowledgements";
    EXPECT_EQ (sent[0], frame (requestKind, storedRequest, { 1, 7 }));
    EXPECT_EQ (sent[1], frame (writeKind, storedHeaderAck, { 1, 7, 1 }));
    for (int n = 0; n < 25; ++n)
        EXPECT_EQ (sent[(size_t) n + 2], frame (writeKind, storedDataAck, { 1, 7, 0, n, 1 })) << n;

    EXPECT_EQ (download->getTotalNibbles(), 1564);
    EXPECT_EQ (download->getPacketSize(), 64);
    EXPECT_EQ (download->getPacketCount(), 25);
    EXPECT_EQ (download->getNibbles().size(), 1564u);
    EXPECT_EQ (download->getStage(), 2);
}

TEST_F (PresetDownloadTest, RecordGoesToThePlaceOfItsOwnPatchNumber)
{
    // Bank 1 slot 7 of the device holds a record numbered as bank 0 slot 3.
    auto record = DevicePresetRecord::makeStored (0, 3);
    DevicePresetRecord::writeText (record, DevicePresetRecord::nameOffset, 12, "Moved");
    whole().state().banks[1][7] = record;
    const auto bank1Before = recordOf (*model().getPreset (1, 7));

    download->request (1, 7, 0);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    EXPECT_EQ (model().getPreset (0, 3)->getStringValue (SharedKeys::ppName), "Moved");
    EXPECT_EQ (recordOf (*model().getPreset (0, 3)), record);
    EXPECT_EQ (recordOf (*model().getPreset (1, 7)), bank1Before);
}

TEST_F (PresetDownloadTest, CurrentPresetIsAddressedByItsHeaderAndBecomesTheCurrentPreset)
{
    auto& state = whole().state();
    state.currentBank = 1;
    state.currentSlot = 3;
    state.currentPreset = state.banks[1][3];
    DevicePresetRecord::writeText (state.currentPreset, DevicePresetRecord::nameOffset, 12, "Edited");
    model().deviceModified = 1;

    download->request (0, 0, 1);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    auto& current = *model().getCurrentPreset();
    EXPECT_EQ (recordOf (current), state.currentPreset);
    EXPECT_TRUE (current.modified) << "the device's edited word";
    EXPECT_EQ (model().globalParam.getIntValue (SharedKeys::gBank), 1);
    EXPECT_EQ (model().globalParam.getIntValue (SharedKeys::gPatch), 3);

    const auto sent = takeSent();
    ASSERT_EQ (sent.size(), 27u);
    EXPECT_EQ (sent[0], frame (requestKind, currentRequest, { 0, 0 }));
    EXPECT_EQ (sent[1], frame (writeKind, currentHeaderAck, { 1, 3, 1 })) << "the place the header named";
    EXPECT_EQ (sent[26], frame (writeKind, currentDataAck, { 1, 3, 0, 24, 1 }));
}

TEST_F (PresetDownloadTest, DataAcknowledgementsCountPacketsInTwoSevenBitBytes)
{
    whole().setDownloadPacketSize (8); // 196 packets
    download->request (0, 40, 0);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    EXPECT_EQ (download->getPacketCount(), 196);
    const auto acks = takeSentWith (storedDataAck);
    ASSERT_EQ (acks.size(), 196u);
    EXPECT_EQ (acks[0], frame (writeKind, storedDataAck, { 0, 40, 0x00, 0x00, 1 }));
    EXPECT_EQ (acks[129], frame (writeKind, storedDataAck, { 0, 40, 0x01, 0x01, 1 }))
        << "after the 130th packet";
    EXPECT_EQ (recordOf (*model().getPreset (0, 40)), whole().state().banks[0][40]);
}

TEST_F (PresetDownloadTest, HeaderForAnotherPlaceAsksAgain)
{
    whole().faults().add (storedHeader, DeviceFault::misaddress);
    download->request (1, 7, 0);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    const auto requests = takeSentWith (storedRequest);
    EXPECT_EQ (requests, (std::vector<Bytes> (2, frame (requestKind, storedRequest, { 1, 7 }))));
}

TEST_F (PresetDownloadTest, OutOfOrderPacketIsDroppedAndItsRepetitionTaken)
{
    whole().faults().add (storedData, DeviceFault::misnumber, 1, 2); // packet 2 numbered 3
    download->request (0, 5, 0);
    exchange();

    EXPECT_TRUE (owner.ids.empty());
    EXPECT_EQ (download->getPacketsReceived(), 2);
    EXPECT_EQ (takeSentWith (storedDataAck).size(), 2u) << "no acknowledgement for it";

    ASSERT_TRUE (whole().repeatUnacknowledged());
    exchange();
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    EXPECT_EQ (recordOf (*model().getPreset (0, 5)), whole().state().banks[0][5]);
}

TEST_F (PresetDownloadTest, RepeatedTailReportsOnce)
{
    whole().faults().add (storedTail, DeviceFault::duplicate);
    download->request (0, 8, 0);
    exchange();
    EXPECT_EQ (whole().faults().applied (storedTail), 1);
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE })) << "one preset, one result";
}

TEST_F (PresetDownloadTest, HeaderArrivingBehindAGoodTailDoesNotUndoTheDownload)
{
    // A late copy of the header, handled before the message loop has taken the good tail's result,
    // starts the transfer afresh: the record that was checked is still the one stored.
    whole().faults().add (0x13010005, DeviceFault::late);
    download->request (0, 5, 0);
    exchange();
    ASSERT_EQ (whole().releaseHeld(), 1);
    ASSERT_EQ (device->pumpReplies(), 1);
    device->send (DeviceMessages::xferHeader (1, 0, 5, 1564, 64));
    dispatch();
    dispatch();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    EXPECT_EQ (recordOf (*model().getPreset (0, 5)), whole().state().banks[0][5]);
}

TEST_F (PresetDownloadTest, TailWithAWrongCrcKeepsTheNibblesAndStoresNothing)
{
    const auto before = recordOf (*model().getPreset (1, 20));
    whole().faults().add (storedData, DeviceFault::corruptCrc);
    download->request (1, 20, 0);
    exchange();

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_FAILED }));
    EXPECT_EQ (download->getNibbles().size(), 1564u);
    EXPECT_EQ (download->getSilentTicks(), 1) << "a failed tail counts as a silent tick";
    EXPECT_EQ (recordOf (*model().getPreset (1, 20)), before);
}

TEST_F (PresetDownloadTest, HeaderWithPacketSizeZeroIsRefused)
{
    device->setSilent (storedRequest, true);
    download->request (1, 7, 0);
    deliver (DeviceMessages::xferHeader (1, 1, 7, 1564, 0));

    EXPECT_EQ (takeSentWith (storedHeaderAck),
               (std::vector<Bytes> { frame (writeKind, storedHeaderAck, { 1, 7, 0 }) }));
    EXPECT_EQ (download->getStage(), 2);
    EXPECT_EQ (download->getPacketCount(), 0);
    EXPECT_EQ (download->getPacketSize(), 0);

    // The device's current preset gets the same answer at the place it names.
    download.reset();
    device->setSilent (currentRequest, true);
    RequstPresetPerPackage current (owner);
    current.request (0, 0, 1);
    deliver (DeviceMessages::xferHeader (2, 1, 4, 1564, 0));
    EXPECT_EQ (takeSentWith (currentHeaderAck),
               (std::vector<Bytes> { frame (writeKind, currentHeaderAck, { 1, 4, 0 }) }));
    EXPECT_EQ (current.getPacketCount(), 0);
    EXPECT_TRUE (owner.ids.empty());
}

TEST_F (PresetDownloadTest, ShortTransferWithAValidCrcIsNotStored)
{
    const auto before = recordOf (*model().getPreset (0, 0));
    device->setSilent (storedRequest, true);
    download->request (0, 0, 0);

    Bytes stream (16, 0);
    appendCrcNibbles (stream, calcCrc32 (stream, stream.size()));
    deliver (DeviceMessages::xferHeader (1, 0, 0, (int) stream.size(), 64));
    deliver (DeviceMessages::xferData (1, 0, 0, 0, stream));
    deliver (DeviceMessages::xferTail (1, 0, 0, 1));

    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_FAILED }));
    EXPECT_TRUE (download->checkCrc()) << "the CRC itself is right";
    download->storePreset();
    EXPECT_EQ (recordOf (*model().getPreset (0, 0)), before);
}

TEST_F (PresetDownloadTest, FourthSilentSecondEndsTheWait)
{
    download->request (1, 2, 0);
    exchange();
    ASSERT_EQ (owner.ids, (std::vector<int> { MSG_DOWNLOAD_DONE }));
    owner.clear();

    for (int tick = 1; tick <= 3; ++tick)
    {
        download->timerCallback (RequstPresetPerPackage::timerId);
        EXPECT_EQ (download->getSilentTicks(), tick);
    }
    download->timerCallback (RequstPresetPerPackage::timerId - 1);
    EXPECT_EQ (download->getSilentTicks(), 3) << "other timers are not counted";
    dispatch();
    EXPECT_TRUE (owner.ids.empty());

    download->timerCallback (RequstPresetPerPackage::timerId);
    dispatch();
    EXPECT_EQ (owner.ids, (std::vector<int> { MSG_TRANSFER_TIMEOUT }));
    EXPECT_FALSE (download->isTimerRunning (RequstPresetPerPackage::timerId));
    EXPECT_EQ (download->getStage(), 2);
    EXPECT_EQ (download->getCurrent(), 0);
    EXPECT_EQ (download->getBank(), 0);
    EXPECT_EQ (download->getSlot(), 0);
    EXPECT_EQ (download->getPacketCount(), 0);
    EXPECT_EQ (download->getTotalNibbles(), 0);
    EXPECT_EQ (download->getPacketsReceived(), 0);
    EXPECT_EQ (download->getSilentTicks(), 0);
}

TEST_F (PresetDownloadTest, AcceptedPacketsResetTheSilentTicks)
{
    device->setSilent (storedRequest, true);
    download->request (0, 9, 0);
    download->timerCallback (RequstPresetPerPackage::timerId);
    download->timerCallback (RequstPresetPerPackage::timerId);
    deliver (DeviceMessages::xferHeader (1, 0, 9, 1564, 64));
    EXPECT_EQ (download->getSilentTicks(), 0);
    download->timerCallback (RequstPresetPerPackage::timerId);
    deliver (DeviceMessages::xferData (1, 0, 9, 0, Bytes (64, 1)));
    EXPECT_EQ (download->getSilentTicks(), 0);
    deliver (DeviceMessages::xferData (1, 0, 9, 5, Bytes (64, 1)));
    EXPECT_EQ (download->getPacketsReceived(), 1) << "packet 5 is not the next one";
}

TEST_F (PresetDownloadTest, CutMessagesAreReadWithinTheirBytes)
{
    device->setSilent (storedRequest, true);
    download->request (0, 9, 0);
    const juce::MidiMessage whole[] = { DeviceMessages::xferHeader (1, 0, 9, 1564, 64),
                                        DeviceMessages::xferData (1, 0, 9, 0, Bytes (64, 1)),
                                        DeviceMessages::xferTail (1, 0, 9, 25) };
    for (const auto& message : whole)
        for (int length = 2; length < message.getRawDataSize(); ++length)
            deliver (DeviceMessages::truncated (message, length));

    EXPECT_EQ (download->getStage(), 2);
    EXPECT_EQ (download->getPacketCount(), 0);
    EXPECT_TRUE (download->getNibbles().empty());
    EXPECT_TRUE (owner.ids.empty());
}
