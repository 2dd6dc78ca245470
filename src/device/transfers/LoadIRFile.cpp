/*
 * Packs a name and the WAV reader's sample bytes into one fixed-size image and hands it to the
 * inherited packet upload. prepareUpload restarts the transfer state, turns away a missing sample
 * area or a bad slot, and only then launches the image. Acknowledgements coming in through
 * irAckReceived go straight to the base class, which carries the transfer on.
 */
#include "device/transfers/LoadIRFile.h"

#include "device/transfers/TransferMessages.h"
#include "wire/DeviceCommands.h"

namespace
{
constexpr const char* imageLabel = "IR Data:\n ";
constexpr const char* packetLabel = "发送IR数据:";
} // namespace

LoadIRFile::LoadIRFile (juce::Component& ownerToTell)
    : SlotPacketUpload (ownerToTell, { (juce::uint32) CMD_USER_IR_DATA, (juce::uint32) CMD_USER_IR_DATA,
                                       slotCount, imageLabel, packetLabel })
{
}

void LoadIRFile::prepareUpload (int slotNumber, const juce::File& file,
                                const std::optional<Bytes>& sampleArea)
{
    // Must come before the checks: isSlotInRange takes no argument and judges the slot stored
    // here.
    restart (slotNumber, irNameOf (file));
    if (! sampleArea.has_value())
    {
        refuse (MSG_FILE_REFUSED);
        return;
    }
    if (! isSlotInRange())
    {
        refuse (MSG_TRANSFER_ERROR);
        return;
    }
    launch (buildImage (getName(), *sampleArea));
}

void LoadIRFile::irAckReceived (const juce::MidiMessage& message)
{
    takeAcknowledgement (message);
}

juce::String LoadIRFile::irNameOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

Bytes LoadIRFile::buildImage (const juce::String& irName, const Bytes& sampleArea)
{
    auto bytes = nameFieldOf (irName);
    bytes.resize ((size_t) imageSize, 0);
    // The smaller size wins: 5000 bytes are cut to 4096, while 3000 leave 1096 of the zeros from
    // resize behind them.
    const auto samples = juce::jmin (sampleArea.size(), (size_t) sampleAreaSize);
    std::copy (sampleArea.begin(), sampleArea.begin() + (long) samples, bytes.begin() + nameFieldSize);
    return bytes;
}

juce::MidiMessage LoadIRFile::createIRPacketMsg (const Bytes& stream, int size, int packetIndex,
                                                 int slotNumber)
{
    return createPacketMsg ((juce::uint32) CMD_USER_IR_DATA, packetLabel, stream, size, packetIndex,
                            slotNumber);
}
