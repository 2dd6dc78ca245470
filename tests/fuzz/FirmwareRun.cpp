/*
 * Drives one firmware update against the emulated loader, with each choice taken from the fuzz
 * input, and aborts when a rule about the update's conduct is broken. The prepare step must come
 * first: it stores the handshake secrets and writes the images that a run picks from. A run then
 * starts the update and takes steps that deliver, delay, inject or time out. Each message sent
 * passes through an observer that records the handshake and the restart, and the owner's callback
 * closes the run at the first end message. At the restart, the loader's record is compared with
 * the chosen image.
 */
#include "fuzz/FirmwareRun.h"

#include "device/transfers/TransferMessages.h"
#include "foundation/Resources.h"
#include "foundation/SharedKeys.h"
#include "fuzz/FuzzSupport.h"
#include "support/FirmwareImageBuilder.h"
#include "support/MessageBytes.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <array>

namespace
{
using Step = EmulatedLoader::Step;
using Behaviour = EmulatedLoader::Behaviour;

// The section lengths in prepare() line up with these numbers by position.
constexpr int loaderOrder[] = { 0, 1, 2, 16 };
constexpr int packetSizes[] = { 16, 32, 64, 100 };
constexpr juce::uint8 handshakeKind = 0x08;

bool isLoaderMessage (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    // The size is tested first, and the minimum of 4 lets callers read byte 3 of a loader message
    // without a test of their own.
    return message.getRawDataSize() >= 4 && raw[0] == 0xF0 && raw[1] == 0x7E && raw[2] == 0x48;
}

bool isRestart (const juce::MidiMessage& message)
{
    // Only a message that starts as a system exclusive one is read for a frame command.
    return message.getRawData()[0] == 0xF0 && readFrameCommand (message) == (juce::uint32) CMD_RESTART;
}

/** Every loader message and the restart. */
TransferTraffic::Role firmwareRole (const juce::MidiMessage& message)
{
    return isLoaderMessage (message) || isRestart (message) ? TransferTraffic::Role::request
                                                            : TransferTraffic::Role::other;
}

bool isFirmwareEnd (int id)
{
    return id == MSG_TRANSFER_DONE || id == MSG_TRANSFER_ERROR || id == MSG_TRANSFER_TIMEOUT ||
           id == MSG_DEVICE_NOT_FOUND || id == MSG_FW_FILE_INCOMPATIBLE;
}

// Gives the same bytes on every run, and a different start for each seed used here, so swapped
// sections show up. With seed 4 the first bytes are 124, 131 and 138; size 0 gives no bytes.
Bytes pattern (size_t size, int seed)
{
    Bytes bytes;
    for (size_t i = 0; i < size; ++i)
        bytes.push_back ((juce::uint8) ((i * 7 + (size_t) seed * 31) & 0xFF));
    return bytes;
}

/** The table and key the editor (in the settings) and the emulated loader share. */
HandshakeSecrets makeSecrets (juce::String& tableHex, juce::String& keyText)
{
    // Both texts are appended to, so they must come in empty. Nothing here is random: prepare()
    // and secrets() each call this and get the same secrets without sharing them. The table values
    // stay below 128, two hex digits each, and the key characters lie between 33 and 126, so none
    // is a space or a control character.
    for (int i = 0; i < HandshakeSecrets::tableSize; ++i)
        tableHex << juce::String::toHexString ((i * 53 + 7) % 128).paddedLeft ('0', 2);
    for (int i = 0; i < HandshakeSecrets::keySize; ++i)
        keyText << juce::String::charToString ((juce::juce_wchar) (0x21 + (i * 37 + 5) % 94));
    juce::String error;
    auto secrets = HandshakeSecrets::fromText (tableHex, keyText, error);
    fuzzExpect (secrets.has_value(), "the loader's secrets are well formed");
    return *secrets;
}
} // namespace

struct FirmwareRun::Image
{
    juce::File file;
    /** The sections with bytes, in the loader's order; none for a file the editor refuses. */
    std::vector<Bytes> sections;
};

/** The main component while the device waits for firmware: answers every command message the update
    posts, and at an end also ends the update. */
class FirmwareRun::EndingOwner : public FirmwareOwner
{
public:
    explicit EndingOwner (std::function<void (int)> endCallback)
        : onEnd (std::move (endCallback))
    {
    }

    void handleCommandMessage (int id) override
    {
        // The base class handles the message first, because the callback then resets the update.
        FirmwareOwner::handleCommandMessage (id);
        if (isFirmwareEnd (id))
            onEnd (id);
    }

private:
    std::function<void (int)> onEnd;
};

// Filled by prepare() and picked from by start(), which divides by its size, so it must not be
// empty by then. A run keeps a pointer to one element, so nothing may be added while a run is
// alive.
std::vector<FirmwareRun::Image>& FirmwareRun::images()
{
    static std::vector<Image> written;
    return written;
}

const HandshakeSecrets& FirmwareRun::secrets()
{
    static const auto made = []
    {
        juce::String tableHex, keyText;
        return makeSecrets (tableHex, keyText);
    }();
    return made;
}

void FirmwareRun::prepare (const juce::File& folder)
{
    juce::String tableHex, keyText;
    makeSecrets (tableHex, keyText);
    auto settings = openSettings();
    settings->getUserSettings()->setValue (SharedKeys::firmwareHandshakeTable, tableHex);
    settings->getUserSettings()->setValue (SharedKeys::firmwareHandshakeKey, keyText);
    // Written out now, so that settings opened later find the secrets.
    settings->saveIfNeeded();

    // Section lengths in the loader's order (0, 1, 2, 16); a refused file last.
    const std::vector<std::array<size_t, 4>> layouts {
        { 150, 0, 129, 70 }, { 10, 0, 0, 0 }, { 40, 33, 20, 64 }, { 0, 90, 0, 200 }
    };
    for (size_t k = 0; k < layouts.size(); ++k)
    {
        FirmwareImageBuilder builder;
        Image image;
        for (size_t position = 0; position < 4; ++position)
        {
            const auto bytes = pattern (layouts[k][position], (int) (k * 4 + position));
            // The builder is told of an empty section too, but the expected list leaves it out:
            // lengths 150, 0, 129, 70 give three expected sections.
            builder.withSection (loaderOrder[position], bytes);
            if (! bytes.empty())
                image.sections.push_back (bytes);
        }
        image.file = builder.writeTo (folder.getChildFile ("image-" + juce::String ((int) k) + ".bin"));
        images().push_back (image);
    }
    // The fifth image is cut to 90 bytes and expects no sections.
    images().push_back (
        { FirmwareImageBuilder().truncatedTo (90).writeTo (folder.getChildFile ("truncated.bin")), {} });
}

FirmwareRun::FirmwareRun (TransferWorld& w, FuzzInput& input)
    : TransferRun (w, input, firmwareRole)
    , owner (std::make_unique<EndingOwner> ([this] (int id) { updateEnded (id); }))
{
    // The observer calls into this object, so sent() sees each message the traffic reports while
    // the run lives.
    traffic.observe ([this] (const juce::MidiMessage& message) { sent (message); });
}

FirmwareRun::~FirmwareRun()
{
    // The update was built on the owner, so it goes first.
    update.reset();
    owner.reset();
}

void FirmwareRun::start()
{
    // The order of these reads decides what a saved input means. With first bytes 7 and 6, image 7
    // % 5 = 2 and packet size 64 (6 % 4 = 2) are taken.
    const int a = in.byte();
    const int b = in.byte();
    image = &images()[(size_t) a % images().size()];
    world.loader->setPacketSize (packetSizes[(size_t) b % std::size (packetSizes)]);
    // Behaviours for the query too: the loader answers it as it arrives.
    for (int behaviours = in.byte() % 4; --behaviours >= 0;)
        setBehaviour();
    update = std::make_unique<FirmwareUpdate> (*owner);
    // Attached before the start, so the owner knows the update when its first messages come.
    owner->attach (*update);
    update->start (image->file);
    runLoop();
}

void FirmwareRun::step()
{
    const int op = in.byte() % 16;
    trace ("step", nullptr, op);
    // Operations shared by the transfer runs are tried first; a number that neither they nor the
    // cases below use delivers and runs the loop.
    if (sharedStep (op))
        return;
    switch (op)
    {
    case 5:
        fireWatchdog();
        runLoop();
        break;
    case 6:
        fireWatchdog(); // while the message loop is busy
        // No loop run follows here, so the rules are checked directly.
        checkAll();
        break;
    case 7:
        setBehaviour();
        break;
    case 8:
        world.loader->releaseLateReplies();
        break;
    case 9:
        injectReply();
        break;
    case 12:
        injectLoaderBytes();
        break;
    case 13:
        // One byte value in eight abandons the update; an exhausted input reads as 0 and does so
        // too.
        if (in.byte() % 8 == 0)
            abandon();
        runLoop();
        break;
    default:
        deliverAndRunLoop();
        break;
    }
}

void FirmwareRun::releaseAllHeld()
{
    world.loader->releaseLateReplies();
}

void FirmwareRun::fireWatchdog()
{
    // A stopped timer could not fire, so calling its callback would test something that cannot
    // happen.
    if (! update->isTimerRunning (FirmwareUpdate::watchdogTimer))
        return;
    timerFired();
    update->timerCallback (FirmwareUpdate::watchdogTimer);
}

void FirmwareRun::abandon()
{
    if (traffic.hasEnded())
        return;
    // The end is marked before the reset, so anything sent from the reset on counts as sent after
    // the end.
    endTransfer();
    update->reset();
}

void FirmwareRun::endTransfer()
{
    traffic.check();
    traffic.markEnd();
}

void FirmwareRun::setBehaviour()
{
    const auto step = (Step) (in.byte() % 7);
    const auto behaviour = (Behaviour) (in.byte() % 6);
    const int count = in.byte();
    // A count byte with its top bit set gives -1, any other 1 to 3: 5 gives 1 + 5 % 3 = 3.
    world.loader->setBehaviour (step, behaviour, (count & 0x80) != 0 ? -1 : 1 + count % 3);
}

/** A loader reply of any kind the loader gives: its acknowledgement (of a packet by number), refusal,
    negative answer, query reply with a packet size, challenge. */
void FirmwareRun::injectReply()
{
    const int kind = in.byte() % 5;
    Bytes reply { 0xF0, 0x7E, 0x48 };
    switch (kind)
    {
    case 0:
        reply.insert (reply.end(), { 0x03, 0x7F, (juce::uint8) (in.byte() & 0x7F) });
        break;
    case 1:
        reply.insert (reply.end(), { 0x03, 0x00, 0x7F });
        break;
    case 2:
        reply.insert (reply.end(), { 0x03, 0x7E, 0x00 });
        break;
    case 3:
    {
        reply.push_back (0x01);
        reply.insert (reply.end(), 18, 0x01);
        // The size travels as two half bytes, high one first, which keeps each below 0x80: 100
        // (0x64) becomes 0x06, 0x04.
        const int size = in.byte();
        reply.insert (reply.end(), { (juce::uint8) ((size >> 4) & 0x0F), (juce::uint8) (size & 0x0F) });
        break;
    }
    default:
        reply.push_back (0x07);
        for (int i = 0; i < 16; ++i)
            reply.push_back ((juce::uint8) (in.byte() & 0x0F));
        break;
    }
    reply.push_back (0xF7);
    inject (messageOf (reply));
}

void FirmwareRun::injectLoaderBytes()
{
    Bytes message { 0xF0, 0x7E, 0x48 };
    // At most 39 bytes, fewer near the end of the input. Masking to 7 bits keeps a stray 0xF7 or
    // other status byte from ending the message early.
    for (auto b : in.bytes ((size_t) in.byte() % 40))
        message.push_back ((juce::uint8) (b & 0x7F));
    message.push_back (0xF7);
    inject (messageOf (message));
}

void FirmwareRun::updateEnded (int id)
{
    trace ("owner gets", nullptr, id);
    // Each end message counts, so a second one aborts even though the first has already reset the
    // update.
    fuzzExpect (++results == 1, "a firmware update tells its owner one end");
    traffic.check();
    if (id == MSG_TRANSFER_DONE)
        fuzzExpect (restarted, "a firmware update reported done has restarted the device");
    endTransfer();
    // Calls the update's own reset; the object itself stays until the destructor, so later steps
    // can still use the pointer.
    update->reset();
}

/** What the update sends, in order: the restart only after the whole image, and nothing after it. */
void FirmwareRun::sent (const juce::MidiMessage& message)
{
    // Tested before anything else, so a second restart is caught as well.
    fuzzExpect (! restarted, "nothing goes to the device after its restart");
    if (isLoaderMessage (message) && message.getRawData()[3] == handshakeKind)
        handshakeSent = true;
    if (! isRestart (message))
        return;
    fuzzExpect (handshakeSent, "the device is restarted only after the handshake went out");
    // An injected acknowledgement may have moved the update past packets the loader never took, so
    // its record proves nothing then.
    if (onlyTheLoaderAcknowledged)
        checkFlashed();
    restarted = true;
}

void FirmwareRun::injecting (const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    // The handshake or any other reply leaves the flag alone; only 0x03 0x7F clears it, for the
    // rest of the run. The size test matters because injectLoaderBytes() can make a message of
    // just four bytes.
    if (isLoaderMessage (message) && message.getRawDataSize() > 4 && raw[3] == 0x03 && raw[4] == 0x7F)
        onlyTheLoaderAcknowledged = false;
}

void FirmwareRun::checkFlashed() const
{
    fuzzExpect (world.loader->isHandshakeAccepted(), "the device restarts only after the handshake");
    const auto taken = world.loader->getSections();
    // Aborts on a different count, which keeps the index into the image's sections in range below.
    fuzzExpect (taken.size() == image->sections.size(),
                "the device restarts after each section was sent once");
    for (size_t k = 0; k < taken.size(); ++k)
        fuzzExpect (taken[k].ended && taken[k].packetsTaken == (int) taken[k].announcedPackets &&
                        taken[k].bytes == image->sections[k],
                    "the device restarts after every packet of every section was taken once, in order");
}

void FirmwareRun::checkAll()
{
    traffic.check();
    // There is no update before start().
    fuzzExpect (update == nullptr || update->progress() <= 1.0,
                "a firmware update's progress never passes 1.0");
    for (const auto& shown : owner->progress)
        fuzzExpect (shown.fraction <= 1.0 && shown.done <= shown.total,
                    "a firmware update's progress never passes 1.0");
}
