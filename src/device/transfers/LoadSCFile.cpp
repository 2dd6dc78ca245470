/*
 * Builds a clone image from a name field and the form bytes and sends it through the inherited
 * packet upload. prepareUpload restarts the transfer state before it checks the slot, then
 * launches the image; cloneAckReceived passes each acknowledgement to the base class.
 * failWrongNamFile is the other way out, for a capture that yields no form.
 */
#include "device/transfers/LoadSCFile.h"

#include "controls/ModalSeam.h"
#include "device/transfers/TransferMessages.h"
#include "wire/DeviceCommands.h"

namespace
{
constexpr const char* imageLabel = "Nam Data:\n ";
constexpr const char* packetLabel = "发送nam数据:";
} // namespace

LoadSCFile::LoadSCFile (juce::Component& ownerToTell)
    : SlotPacketUpload (ownerToTell,
                        // The dispatcher hands short replies of both clone commands on as acknowledgements.
                        { (juce::uint32) CMD_CLONE_DATA, (juce::uint32) CMD_CLONE_INFO, slotCount, imageLabel,
                          packetLabel })
{
}

void LoadSCFile::prepareUpload (int slotNumber, const Bytes& form, const juce::String& cloneName)
{
    // The slot has to be stored first, since isSlotInRange reads it from the object.
    restart (slotNumber, cloneName);
    if (! isSlotInRange())
    {
        refuse (MSG_TRANSFER_ERROR);
        return;
    }
    launch (buildImage (cloneName, form));
}

void LoadSCFile::failWrongNamFile()
{
    // The transfer is dropped before the notice goes up, so the old one does not carry on behind
    // it.
    reset();
    ModalSeam::Notice notice;
    notice.message = TRANS ("Wrong nam file!");
    notice.button = TRANS ("OK");
    ModalSeam::current().tell (notice);
}

void LoadSCFile::cloneAckReceived (const juce::MidiMessage& message)
{
    takeAcknowledgement (message);
}

Bytes LoadSCFile::buildImage (const juce::String& cloneName, const Bytes& form)
{
    auto bytes = nameFieldOf (cloneName);
    bytes.resize ((size_t) imageSize, 0);
    // Caps the copy at the form area: a 4744-byte form is copied whole and keeps 3448 zeros behind
    // it.
    const auto formBytes = juce::jmin (form.size(), (size_t) formAreaSize);
    std::copy (form.begin(), form.begin() + (long) formBytes, bytes.begin() + nameFieldSize);
    return bytes;
}

juce::MidiMessage LoadSCFile::createClonePacketMsg (const Bytes& stream, int size, int packetIndex,
                                                    int slotNumber)
{
    return createPacketMsg ((juce::uint32) CMD_CLONE_DATA, packetLabel, stream, size, packetIndex,
                            slotNumber);
}
