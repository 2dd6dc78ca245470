/*
 * Checks how MIDI coming from a device is sorted by command and length, then handed to registered
 * listeners. The first test calls the routing function directly with numbers. The others push
 * messages through an emulated device and read back what a recording listener noted: the
 * operation, the bytes, the thread and whether the message lock was held. That recorder is shared
 * by the steps of a test, so it is cleared wherever earlier calls would blur the next count. The
 * last tests cover the printed trace, listener order while the list changes, and connection
 * events.
 */
#include "device/dispatch/MIDIMSGProcess.h"
#include "foundation/Trace.h"
#include "support/DispatcherFixture.h"
#include "support/ExpectedJuceAssertions.h"
#include "support/MessageBytes.h"
#include "support/MessageLoop.h"
#include "wire/DeviceCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using R = InboundRoute;

/** A write frame from the device, `size` bytes long in all. */
juce::MidiMessage frameOfSize (juce::uint32 command, int size)
{
    // Fourteen bytes are fixed: nine of header, four of command and the closing F7. A size of 18
    // therefore carries four data bytes of 0x05. Below 14 the data is clamped to none and the
    // frame still comes out 14 bytes long, so callers that need an exact length must ask for at
    // least 14.
    return EmulatedDevice::makeReply (command, Bytes ((size_t) juce::jmax (0, size - 14), 0x05));
}

constexpr juce::uint32 moduleCode (int command, int moduleNumber)
{
    // The module number sits in bits 16 and up, so number 3 with 0x10000003 gives 0x10030003. The
    // parts are joined with OR, which only works while the command has those bits clear.
    return (juce::uint32) command | (juce::uint32) (moduleNumber << 16);
}

constexpr juce::uint32 xfer (int target, int stage)
{
    return (juce::uint32) DeviceCommands::presetXferCode (target, stage);
}

// One expectation for the routing function. The rows marked ignored are also sent as real frames
// by a later test, so such a row needs a size of at least 14 to arrive at the length it states.
struct RouteCase
{
    juce::uint32 command;
    // Length of the whole frame, F0 and F7 included. It decides the route where a command is
    // listed with two outcomes: 0x12001002 is an acknowledgement at 18 bytes and a sync reply at
    // 19.
    int size;
    InboundRoute route;
};

// Every row of the routing table, with the neighbours just outside each range.
const RouteCase routeCases[] = {
    { 0x0, 14, R::ctrlCommand },
    { 0x5, 16, R::ctrlCommand },
    { 0x6, 16, R::ignored },
    { 0xFFF, 16, R::ignored },
    { 0x1000, 30, R::expCommand },
    { 0x1005, 22, R::expCommand },
    { 0x100A, 22, R::expCommand },
    { 0x100B, 22, R::ignored },
    { 0x100C, 22, R::ignored },
    { 0x100D, 18, R::expCommand },
    { 0x100E, 18, R::expCommand },
    { 0x100F, 18, R::ignored },
    { 0x10200, 18, R::ignored },
    { 0x10201, 18, R::drumCommand },
    { 0x10202, 18, R::ignored },
    { 0x10203, 18, R::drumCommand },
    { 0x10204, 18, R::drumCommand },
    { 0x10205, 18, R::drumCommand },
    { 0x10206, 18, R::ignored },
    { 0x20000, 22, R::globalCommand },
    { 0x20001, 18, R::globalCommand },
    { 0x20002, 18, R::ignored },
    { 0x20003, 18, R::globalCommand },
    { 0x20008, 18, R::globalCommand },
    { 0x20009, 18, R::globalCommand },
    { 0x2000A, 18, R::globalCommand },
    { 0x2000B, 18, R::globalCommand },
    { 0x2000C, 18, R::ignored },
    { moduleCode (CMD_MODULE_STATE, 0), 18, R::ignored },
    { moduleCode (CMD_MODULE_STATE, 1), 18, R::moduleState },
    { moduleCode (CMD_MODULE_STATE, 9), 18, R::moduleState },
    { moduleCode (CMD_MODULE_STATE, 0x0A), 18, R::ignored },
    { moduleCode (CMD_MODULE_EFFECT, 0), 22, R::ignored },
    { moduleCode (CMD_MODULE_EFFECT, 1), 22, R::moduleEffect },
    { moduleCode (CMD_MODULE_EFFECT, 9), 22, R::moduleEffect },
    { moduleCode (CMD_MODULE_EFFECT, 0x0A), 22, R::ignored },
    { moduleCode (CMD_MODULE_PARAM, 0), 34, R::ignored },
    { moduleCode (CMD_MODULE_PARAM, 3), 34, R::moduleParams },
    { moduleCode (CMD_MODULE_PARAM, 9), 34, R::moduleParams },
    { moduleCode (CMD_MODULE_PARAM, 0x0A), 34, R::ignored },
    { moduleCode (0x10000003, 3), 34, R::ignored },
    { 0x10030100, 18, R::ignored },
    { 0x11000000, 40, R::presetIdentity },
    { 0x11000001, 50, R::presetInfo },
    { 0x11000002, 18, R::presetInfo },
    { 0x11000003, 18, R::globalCommand },
    { 0x11000004, 30, R::presetInfo },
    { 0x11000005, 18, R::presetInfo },
    { 0x11000006, 30, R::presetInfo },
    { 0x11000007, 30, R::presetInfo },
    { 0x11000008, 40, R::syncReply },
    { 0x11000009, 40, R::ignored },
    { 0x12000000, 16, R::systemCommand },
    { 0x12000001, 15, R::systemCommand },
    { 0x12000002, 20, R::systemCommand },
    { 0x12000003, 18, R::systemCommand },
    { 0x12000004, 18, R::ignored },
    { 0x12001000, 30, R::userIRCommand },
    { 0x12001001, 18, R::userIRCommand },
    { 0x12001002, 18, R::irAck },
    { 0x12001002, 19, R::syncReply },
    { 0x12001002, 13, R::irAck },
    { 0x12001012, 18, R::cloneAck },
    { 0x12001012, 19, R::syncReply },
    { 0x12001013, 18, R::cloneAck },
    { 0x12001013, 19, R::syncReply },
    { 0x12001014, 18, R::ignored },
    { 0x12001015, 30, R::ignored },
    { 0x12002000, 14, R::firmwareReply },
    { 0x12002001, 14, R::firmwareReply },
    { 0x12002002, 14, R::firmwareReply },
    { 0x12002003, 14, R::ignored },
    { 0x13000000, 90, R::globalState },
    { 0x13000001, 14, R::systemCommand },
    { 0x13000002, 14, R::ignored },
    { xfer (XFER_STORED, XFER_REQUEST), 30, R::syncReply },
    { xfer (XFER_CURRENT, XFER_REQUEST), 30, R::ignored },
    { CMD_CURRENT_STATE, 30, R::syncReply },
    { xfer (XFER_STORED, 8), 30, R::ignored },
    { 0xFFFFFFFF, 30, R::ignored },
};
} // namespace

// Routing needs only the command and the size, so no device or frame is built here. That is why
// the table can hold a length of 13, which the frame helper could not produce.
TEST (DispatcherRoutingTest, EveryCommandOfTheTableGoesWhereItBelongsAndNoOtherDoes)
{
    for (const auto& c : routeCases)
        EXPECT_EQ (MIDIMSGProcess::routeOf (c.command, c.size), c.route)
            << "command 0x" << std::hex << c.command << std::dec << ", " << c.size << " bytes";

    // Headers, data and tails, and their acknowledgements, route alike for both targets, so they
    // are looped over here. The request stage differs by target (a sync reply for stored, ignored
    // for current) and is therefore spelled out in the table.
    for (int target : { XFER_STORED, XFER_CURRENT })
    {
        for (int stage : { XFER_HEADER, XFER_DATA, XFER_TAIL })
            EXPECT_EQ (MIDIMSGProcess::routeOf (xfer (target, stage), 90), R::presetPacket)
                << target << stage;
        for (int stage : { XFER_HEADER_ACK, XFER_DATA_ACK, XFER_TAIL_ACK })
            EXPECT_EQ (MIDIMSGProcess::routeOf (xfer (target, stage), 18), R::presetUploadAck)
                << target << stage;
    }
}

namespace
{
// Starts each test with a connected device and an empty recorder.
class DispatcherTest : public DispatcherFixture
{
protected:
    void SetUp() override
    {
        DispatcherFixture::SetUp();
        connectDevice();
        // Drops anything recorded while connecting, so that the call counts in the tests cover
        // only their own messages.
        recorder.clear();
    }

    /** The device sends the message; it is delivered on a separate input thread. */
    void receiveOnInputThread (const juce::MidiMessage& message)
    {
        // The message is captured by value, so the input thread works on its own copy. Tests read
        // the recorder as soon as this returns and so depend on the delivery being over by then.
        MessageLoop::runOnInputThread ([this, message] { EXPECT_TRUE (device->send (message)); });
    }
};

// Pairs a frame with the name of the listener operation that must receive it whole.
struct RawCase
{
    juce::uint32 command;
    int size;
    const char* operation;
};

// Sizes here must be 14 or more, because the test asserts that the built frame has exactly the
// listed length. The pairs at 18 and 19 bytes repeat the acknowledgement limit end to end, through
// a listener instead of the routing function.
const RawCase rawCases[] = {
    { CMD_NAME_ENTRY, 40, "syncReplyReceived" },
    { CMD_USER_IR_DATA, 18, "irAckReceived" },
    { CMD_USER_IR_DATA, 19, "syncReplyReceived" },
    { CMD_CLONE_INFO, 18, "cloneAckReceived" },
    { CMD_CLONE_INFO, 19, "syncReplyReceived" },
    { CMD_CLONE_DATA, 18, "cloneAckReceived" },
    { CMD_CLONE_DATA, 60, "syncReplyReceived" },
    { 0x12002000, 14, "firmwareReplyReceived" },
    { 0x12002001, 16, "firmwareReplyReceived" },
    { 0x12002002, 16, "firmwareReplyReceived" },
    { CMD_GLOBAL_STATE, 90, "globalStateReceived" },
    { xfer (XFER_STORED, XFER_REQUEST), 30, "syncReplyReceived" },
    { CMD_CURRENT_STATE, 30, "syncReplyReceived" },
    { xfer (XFER_STORED, XFER_HEADER), 30, "presetPacketReceived" },
    { xfer (XFER_STORED, XFER_DATA), 90, "presetPacketReceived" },
    { xfer (XFER_STORED, XFER_TAIL), 30, "presetPacketReceived" },
    { xfer (XFER_CURRENT, XFER_HEADER), 30, "presetPacketReceived" },
    { xfer (XFER_CURRENT, XFER_DATA), 90, "presetPacketReceived" },
    { xfer (XFER_CURRENT, XFER_TAIL), 30, "presetPacketReceived" },
    { xfer (XFER_STORED, XFER_HEADER_ACK), 18, "presetUploadAckReceived" },
    { xfer (XFER_STORED, XFER_DATA_ACK), 18, "presetUploadAckReceived" },
    { xfer (XFER_STORED, XFER_TAIL_ACK), 18, "presetUploadAckReceived" },
    { xfer (XFER_CURRENT, XFER_HEADER_ACK), 18, "presetUploadAckReceived" },
    { xfer (XFER_CURRENT, XFER_DATA_ACK), 18, "presetUploadAckReceived" },
    { xfer (XFER_CURRENT, XFER_TAIL_ACK), 18, "presetUploadAckReceived" },
};
} // namespace

TEST_F (DispatcherTest, RawRepliesReachTheirOperationUnchangedUnderTheMessageThreadLock)
{
    for (const auto& c : rawCases)
    {
        // Adds the command and size to any failure inside the loop, since all rows share the same
        // assertions.
        SCOPED_TRACE (testing::Message()
                      << "command 0x" << std::hex << c.command << std::dec << ", " << c.size << " bytes");
        recorder.clear();
        const auto message = frameOfSize (c.command, c.size);
        ASSERT_EQ (message.getRawDataSize(), c.size);
        receiveOnInputThread (message);

        const auto calls = recorder.getCalls();
        // Must be a fatal check: the lines below index the first call, which does not exist if
        // nothing was delivered.
        ASSERT_EQ (calls.size(), 1u);
        EXPECT_EQ (calls[0].operation, c.operation);
        EXPECT_EQ (calls[0].message, bytesOf (message));
        // The two checks belong together: the listener runs on the input thread, yet holds the
        // message thread's lock while it does.
        EXPECT_FALSE (calls[0].onMessageThread);
        EXPECT_TRUE (calls[0].holdsMessageLock);
    }
    // None of these replies, acknowledgements included, may move the link out of Idle when no
    // exchange was started.
    EXPECT_EQ (state(), LinkState::Idle);
}

// Messages beginning F0 7E 48 lack the nine-byte header and command, so they are recognised by
// their opening bytes alone. They end in the same operation as the 0x12002000 replies, but those
// are delivered with the lock held and these without it.
TEST_F (DispatcherTest, FirmwareLoaderMessagesOfAnyLengthBypassTheLock)
{
    // Lengths of 6, 4 and 21 bytes: the shortest has nothing between the prefix and F7, and the
    // longest exceeds the 14 bytes of an empty ordinary frame.
    const Bytes loaderMessages[] = {
        { 0xF0, 0x7E, 0x48, 0x03, 0x7F, 0xF7 },
        { 0xF0, 0x7E, 0x48, 0xF7 },
        { 0xF0, 0x7E, 0x48, 0x07, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 0xF7 },
    };
    for (const auto& bytes : loaderMessages)
    {
        recorder.clear();
        receiveOnInputThread (messageOf (bytes));
        const auto calls = recorder.getCalls();
        ASSERT_EQ (calls.size(), 1u) << bytes.size() << " bytes";
        EXPECT_EQ (calls[0].operation, "firmwareReplyReceived");
        EXPECT_EQ (calls[0].message, bytes);
        EXPECT_FALSE (calls[0].onMessageThread);
        EXPECT_FALSE (calls[0].holdsMessageLock);
    }
}

TEST_F (DispatcherTest, RequestsShortFramesAndChannelMessagesAreNotDispatched)
{
    // The kind byte of a request, as the editor itself sends.
    Bytes requestBytes = bytesOf (frameOfSize (CMD_GLOBAL_STATE, 90));
    // Index 8 is the last header byte, which is 0x12 in a frame from the device. Everything else
    // stays a valid global state frame, so this byte alone must cause the message to be dropped.
    requestBytes[8] = 0x11;

    Bytes twelve = bytesOf (frameOfSize (CMD_GLOBAL_STATE, 14));
    // Removes the last two of the four command bytes (indexes 9 to 12), leaving a 12-byte frame
    // with a correct header and half a command.
    twelve.erase (twelve.begin() + 11, twelve.begin() + 13);
    twelve.back() = 0xF7;

    const Bytes wellFormed[] = {
        requestBytes,         twelve,
        { 0xF0, 0x7E, 0xF7 }, { 0xF0, 0xF7 },
        { 0xB1, 0x30, 0x7F }, { 0xBF, 0x10, 0x00 },
        { 0x90, 0x40, 0x7F }, { 0xE0, 0x00, 0x40 },
    };
    std::vector<juce::MidiMessage> ignored;
    for (const auto& bytes : wellFormed)
        ignored.push_back (messageOf (bytes));
    {
        // The framework builds these only with a complaint about their length.
        const ExpectedJuceAssertions malformed ("juce_MidiMessage.cpp");
        ignored.push_back (messageOf ({ 0xC1 })); // a program change without its program
        ignored.push_back (messageOf ({ 0x42 })); // a data byte with no status
    }
    for (const auto& message : ignored)
        receiveOnInputThread (message);
    // Checked before the table rows are sent, so a failure shows which of the two groups got
    // through.
    EXPECT_TRUE (recorder.getCalls().empty());

    // Commands the table does not list, module numbers 00 and 0A among them, reach no listener.
    for (const auto& c : routeCases)
        if (c.route == R::ignored)
            receiveOnInputThread (frameOfSize (c.command, c.size));
    EXPECT_TRUE (recorder.getCalls().empty());
    EXPECT_EQ (state(), LinkState::Idle);
}

TEST_F (DispatcherTest, AProgramChangeOnAnyChannelSelectsAPresetUnderTheLock)
{
    // The low four bits of the status are the channel, so these are the first, second and last of
    // the sixteen.
    for (int status : { 0xC0, 0xC1, 0xCF })
        receiveOnInputThread (juce::MidiMessage (status, 7));
    const auto calls = recorder.getCalls();
    ASSERT_EQ (calls.size(), 3u);
    for (const auto& call : calls)
    {
        EXPECT_EQ (call.operation, "presetSelectedByDevice");
        EXPECT_TRUE (call.holdsMessageLock);
        EXPECT_FALSE (call.onMessageThread);
    }
}

TEST_F (DispatcherTest, TheTraceShowsEveryIncomingMessageWithTheHeaderAndCommandSetApart)
{
    // Captures the text printed from here on; the sends below run directly on the test's own
    // thread.
    const Trace::Capture trace;
    device->send (EmulatedDevice::makeReply (CMD_DEVICE_NOTICE, { 0x01, 0x0A }));
    device->send (juce::MidiMessage (0xB1, 0x30, 0x7F));
    device->send (messageOf ({ 0xF0, 0x7E, 0x48, 0x03, 0x7F, 0xF7 }));
    const auto printed = trace.getText();

    // The comparison is exact, down to the space before each newline. Three spaces set off the
    // nine header bytes and the four command bytes, while a channel message or a loader message is
    // printed as one run.
    EXPECT_EQ (printed, "recived:f0 21 25 7f 56 5a 4c 32 12   13 00 00 01   01 0a f7 \n"
                        "recived:b1 30 7f \n"
                        "recived:f0 7e 48 03 7f f7 \n");
}

namespace
{
// Logs its number on each call and then runs an optional action, which lets a test change the
// listener list in the middle of a walk.
class OrderedListener : public RecordingMIDIListener
{
public:
    OrderedListener (std::vector<int>& log, int listenerId)
    {
        // The callback keeps references to the log and to this object, so the log must outlive the
        // listener and the listener must not be copied or moved. The number is logged before the
        // action runs, so a listener that removes itself still appears.
        onCall = [&log, listenerId, this] (const ListenerCall&)
        {
            log.push_back (listenerId);
            if (action)
                action();
        };
    }
    // Looked up at the time of each call, so a test can set it after registering the listener;
    // while empty, the call is only logged.
    std::function<void()> action;
};
} // namespace

TEST_F (DispatcherTest, ListenersAreToldLastRegisteredFirstAndMayLeaveOrJoinDuringTheWalk)
{
    // Takes out the fixture's recorder so that only the four local listeners take part.
    dispatcher().removeListener (&recorder);
    std::vector<int> log;
    OrderedListener first (log, 1), second (log, 2), third (log, 3), late (log, 4);

    dispatcher().addListener (&first);
    dispatcher().addListener (nullptr);
    dispatcher().addListener (&second);
    // A second registration neither adds a call nor changes the place: had it moved the first
    // listener behind the second, the walk would give 3, 1, 2.
    dispatcher().addListener (&first);
    dispatcher().addListener (&third);
    dispatcher().removeListener (&late); // never registered: nothing changes

    const auto notice = frameOfSize (CMD_GLOBAL_STATE, 90);
    device->send (notice);
    EXPECT_EQ (log, (std::vector<int> { 3, 2, 1 }));

    // The third leaves and registers the late one; the walk goes on, the late one waits for the next.
    third.action = [&]
    {
        dispatcher().removeListener (&third);
        dispatcher().addListener (&late);
    };
    log.clear();
    device->send (notice);
    EXPECT_EQ (log, (std::vector<int> { 3, 2, 1 }));

    // The late one removes the second, which is not told; the first still is, and nobody twice.
    late.action = [&] { dispatcher().removeListener (&second); };
    // The list is now first, second, late. Walking from the end reaches the late one, which
    // removes the second before its turn, leaving 4, 1.
    log.clear();
    receiveOnInputThread (notice);
    EXPECT_EQ (log, (std::vector<int> { 4, 1 }));

    // These listeners are locals, and the dispatcher was given their addresses, so they must be
    // off its list before they go out of scope. Removing the second and third again is harmless.
    for (auto* l : { &first, &second, &third, &late })
        dispatcher().removeListener (l);
}

TEST_F (DispatcherTest, ConnectionEventsBecomeListenerOperationsOnTheMessageThread)
{
    const Trace::Capture trace;
    device->unplug();
    tick();
    EXPECT_EQ (state(), LinkState::BackOff);
    // Waits out the back-off with one tick to spare, so that the tick after plugging in can open
    // the link.
    tick (MIDIUSBFsm::backOffTicks + 1);
    device->plug();
    tick();
    EXPECT_EQ (state(), LinkState::Opened);
    // A close requested while a delivery runs is told as Interrupted, from the message thread.
    recorder.onCall = [this] (const ListenerCall& call)
    {
        // Reacts to this one operation only; the close itself produces further calls to the
        // recorder, and those must not ask for another close.
        if (call.operation == "globalStateReceived")
            link().requestClose();
    };
    device->send (frameOfSize (CMD_GLOBAL_STATE, 90));
    const auto printed = trace.getText();

    // The closing pair comes after the delivery that asked for it: first the interruption, then
    // the disconnection.
    EXPECT_EQ (recorder.getOperations(),
               (std::vector<std::string> { "deviceDisconnected", "deviceConnected", "globalStateReceived",
                                           "linkInterrupted", "deviceDisconnected" }));
    // The global state call counts as well, because here the device sends from the test's own
    // thread, not from an input thread.
    for (const auto& call : recorder.getCalls())
        EXPECT_TRUE (call.onMessageThread) << call.operation;
    EXPECT_NE (printed.find ("conectevent event :1\n"), std::string::npos);
    EXPECT_NE (printed.find ("conectevent event :0\n"), std::string::npos);
    EXPECT_NE (printed.find ("conectevent event :2\n"), std::string::npos);
    EXPECT_EQ (state(), LinkState::BackOff);

    // Values outside the three events do nothing.
    recorder.clear();
    // One value just above and one just below the accepted range of 0 to 2.
    dispatcher().connectEvent (3);
    dispatcher().connectEvent (-1);
    EXPECT_TRUE (recorder.getCalls().empty());
}
