/*
 * Drives the whole link against an emulated device on an in-memory backend, with ticks called by
 * hand. A tick in Searching finds and opens the ports, reports Connected and sends a probe; a
 * message from the held input then moves Opened to Idle. From Idle, sends and deliveries pass
 * through Active and return, while a lost device or a close request leads to BackOff and, after a
 * fixed number of ticks, back to Searching. Replies wait in the emulated device until a test pumps
 * them, so the test chooses when, and on which thread, the link receives.
 */
#include "device/link/MIDIManager.h"
#include "foundation/ConstVar.h"
#include "support/LinkFixture.h"
#include "support/MessageBytes.h"
#include "wire/DeviceCommands.h"
#include "wire/SysExFrame.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The probe sent while no device variant is set: the short form F0 12 00 00 00 F7 with eight more
// bytes after F0.
const Bytes fullProbe { 0xF0, 0x21, 0x25, 0x7F, 'V', 'Z', 'L', '2', 0x11, 0x12, 0x00, 0x00, 0x00, 0xF7 };

using LinkTest = LinkFixture;
} // namespace

TEST_F (LinkTest, WithoutADeviceTheLinkSearchesQuietlyAndDropsEverySend)
{
    device->plug(); // plugged, but no tick has searched yet
    manager().sendWrite (CMD_DRUM_VOLUME, { 0x64, 0 }, 2);
    manager().sendRequest (CMD_GLOBAL_STATE, {}, 0);
    manager().sendControlChange (48, 0);
    manager().sendProgramChange (3);
    manager().sendMessage (DeviceCommands::restart());
    EXPECT_TRUE (device->getReceived().empty());
    EXPECT_EQ (state(), LinkState::Searching);

    device->unplug();
    tick (40);
    EXPECT_EQ (state(), LinkState::Searching);
    EXPECT_TRUE (listener.events.empty());
    EXPECT_EQ (backend->getOpenPortCount(), 0);
}

TEST_F (LinkTest, FoundAndOpenedOnOneTickAndProbedUntilTheDeviceAnswers)
{
    // Silence stops only the replies: the probes still arrive and are counted.
    device->setSilent (CMD_PROBE, true);
    device->plug();

    tick();
    EXPECT_EQ (state(), LinkState::Opened);
    EXPECT_EQ (listener.events, (std::vector<int> { (int) ConnectionEvent::Connected }));
    EXPECT_TRUE (backend->isOutputOpen (device->getConfig().outputIdentifier));
    EXPECT_TRUE (backend->isInputStarted (device->getConfig().inputIdentifier));
    ASSERT_EQ (device->getReceived().size(), 1u);
    EXPECT_EQ (bytesOf (device->getReceived()[0]), fullProbe);

    // One probe from the connecting tick and one from each of these three make four.
    tick (3);
    EXPECT_EQ (state(), LinkState::Opened);
    EXPECT_EQ (device->countReceived (CMD_PROBE), 4);

    device->setSilent (CMD_PROBE, false);
    tick();
    EXPECT_EQ (device->countReceived (CMD_PROBE), 5);
    EXPECT_EQ (device->pumpReplies(), 1);
    EXPECT_EQ (state(), LinkState::Idle);
    ASSERT_EQ (listener.messages.size(), 1u);
    EXPECT_EQ (readFrameCommand (listener.messages[0]), (juce::uint32) CMD_PROBE);

    tick (5);
    EXPECT_EQ (device->countReceived (CMD_PROBE), 5);
    EXPECT_EQ (state(), LinkState::Idle);
}

TEST_F (LinkTest, RepliesDeliveredOnAnInputThreadReachTheListeners)
{
    device->plug();
    tick();
    EXPECT_EQ (device->pumpRepliesOnInputThread(), 1);
    EXPECT_EQ (state(), LinkState::Idle);
    EXPECT_EQ (listener.messages.size(), 1u);
}

TEST_F (LinkTest, ProbeIsHeaderLessOnceTheVariantIsSet)
{
    ConstVar::getInstance()->setDeviceVariant (2);
    device->plug();
    tick();
    ASSERT_EQ (device->getReceived().size(), 1u);
    EXPECT_EQ (bytesOf (device->getReceived()[0]), (Bytes { 0xF0, 0x12, 0x00, 0x00, 0x00, 0xF7 }));
    EXPECT_EQ (device->pumpReplies(), 1);
    EXPECT_EQ (state(), LinkState::Idle);
}

TEST_F (LinkTest, MessagesFromAnyOtherInputAreDropped)
{
    device->plug();
    tick();
    link().handleIncomingMidiMessage (juce::String ("some-other-input"), juce::MidiMessage (0xC1, 2));
    EXPECT_TRUE (listener.messages.empty());
    EXPECT_EQ (state(), LinkState::Opened);

    // A plain program change from the held input is enough to reach Idle; no probe reply is
    // needed.
    link().handleIncomingMidiMessage (device->getConfig().inputIdentifier, juce::MidiMessage (0xC1, 2));
    EXPECT_EQ (listener.messages.size(), 1u);
    EXPECT_EQ (state(), LinkState::Idle);
}

TEST_F (LinkTest, SendsGoOutWhileOpenWithTheExactBytes)
{
    connectDevice();
    // Forgets the probe from connecting, so that the five sends start at index 0.
    device->clearReceived();

    manager().sendControlChange (50, 127);
    manager().sendProgramChange (5);
    manager().sendWrite (CMD_DRUM_VOLUME, { 0x64, 0x00 }, 2);
    manager().sendRequest (CMD_NAME_ENTRY, { 60, 0 }, 2);
    manager().sendMessage (DeviceCommands::userIrClear (3));
    EXPECT_EQ (state(), LinkState::Idle);

    const auto received = device->getReceived();
    ASSERT_EQ (received.size(), 5u);
    // 50 is 0x32 and 127 is 0x7F; the low digit 1 of the status byte means MIDI channel 2.
    EXPECT_EQ (bytesOf (received[0]), (Bytes { 0xB1, 0x32, 0x7F }));
    EXPECT_EQ (bytesOf (received[1]), (Bytes { 0xC1, 0x05 }));
    EXPECT_EQ (bytesOf (received[2]), bytesOf (createWriteMsg (CMD_DRUM_VOLUME, { 0x64, 0x00 }, 2)));
    EXPECT_EQ (bytesOf (received[3]), bytesOf (DeviceCommands::nameEntryRequest (60)));
    EXPECT_EQ (bytesOf (received[4]), bytesOf (DeviceCommands::userIrClear (3)));
}

TEST_F (LinkTest, UnpluggingBacksOffFor25TicksThenSearchesAgain)
{
    connectDevice();
    const auto& config = device->getConfig();

    device->unplug();
    tick();
    EXPECT_EQ (state(), LinkState::BackOff);
    EXPECT_EQ (listener.countEvents (ConnectionEvent::Disconnected), 1);
    EXPECT_EQ (backend->getOpenPortCount(), 0);

    // Back at once: the ports stay closed all through the back-off.
    device->plug();
    for (int i = 1; i <= MIDIUSBFsm::backOffTicks; ++i)
    {
        tick();
        ASSERT_EQ (state(), LinkState::BackOff) << "tick " << i;
        ASSERT_EQ (backend->getOpenPortCount(), 0) << "tick " << i;
    }
    EXPECT_EQ (backend->getOpenCount (config.inputIdentifier), 1);

    // This tick only changes the state; opening is left to the next one, which makes 27 in all
    // after the closing tick.
    tick(); // the 26th
    EXPECT_EQ (state(), LinkState::Searching);
    EXPECT_EQ (backend->getOpenPortCount(), 0);

    device->clearReceived();
    tick(); // the 27th searches, opens and probes
    EXPECT_EQ (state(), LinkState::Opened);
    EXPECT_EQ (backend->getOpenCount (config.inputIdentifier), 2);
    EXPECT_EQ (listener.countEvents (ConnectionEvent::Connected), 2);
    EXPECT_EQ (device->countReceived (CMD_PROBE), 1);
}

TEST_F (LinkTest, CloseInIdleBacksOffAndDropsSends)
{
    connectDevice();
    // Idle has no action under way, so the close is carried out inside this call and no tick is
    // needed.
    manager().requestClose();
    EXPECT_EQ (state(), LinkState::BackOff);
    EXPECT_EQ (backend->getOpenPortCount(), 0);

    device->clearReceived();
    manager().sendWrite (CMD_PRESET_BPM, { 120, 0 }, 2);
    manager().sendRequest (CMD_UPDATE_STATE, {}, 0);
    EXPECT_TRUE (device->getReceived().empty());
    EXPECT_EQ (state(), LinkState::BackOff);

    link().requestClose(); // ignored while backing off
    EXPECT_EQ (listener.countEvents (ConnectionEvent::Disconnected), 1);

    tick (MIDIUSBFsm::backOffTicks);
    EXPECT_EQ (state(), LinkState::BackOff);
    tick();
    EXPECT_EQ (state(), LinkState::Searching);
}

TEST_F (LinkTest, CloseInOpenedBacksOffWithoutFurtherProbes)
{
    device->setSilent (CMD_PROBE, true);
    device->plug();
    tick();
    link().requestClose();
    EXPECT_EQ (state(), LinkState::BackOff);
    tick();
    EXPECT_EQ (device->countReceived (CMD_PROBE), 1);
}

TEST_F (LinkTest, InputAndOutputNamesThatDifferCountAsRemovedOnTheFirstPresenceTest)
{
    device.reset();
    EmulatedDevice::Config config;
    config.inputName = "VZL50 In";
    config.outputName = "VZL50 Out";
    device = std::make_unique<EmulatedDevice> (*backend, config);
    device->setSilent (CMD_PROBE, true);
    device->plug();

    tick();
    EXPECT_EQ (state(), LinkState::Opened);
    EXPECT_EQ (link().getPorts().getInputName(), "VZL50 In");
    EXPECT_EQ (link().getPorts().getOutputName(), "VZL50 Out");

    // The presence test looks for the input's name among the outputs. VZL50 In is not there, so a
    // device that is still plugged in counts as gone.
    tick();
    EXPECT_EQ (state(), LinkState::BackOff);
    EXPECT_EQ (listener.events,
               (std::vector<int> { (int) ConnectionEvent::Connected, (int) ConnectionEvent::Disconnected }));
    EXPECT_EQ (device->countReceived (CMD_PROBE), 1); // no probe after the closing tick
}

TEST_F (LinkTest, TheFirstOfTwoMatchingOutputsIsUsed)
{
    std::vector<juce::MidiMessage> firstOutputGot;
    // Added before the device is plugged in, so it stands at index 0 and wins. The input is still
    // the device's own, so the link ends up with ports of two different owners.
    backend->addOutput ("Strovane Pedal", "first-out",
                        [&] (const juce::MidiMessage& m) { firstOutputGot.push_back (m); });
    device->plug();

    tick();
    EXPECT_EQ (state(), LinkState::Opened);
    EXPECT_EQ (link().getPorts().getOutputName(), "Strovane Pedal");
    EXPECT_EQ (link().getPorts().getOutputIndex(), 0);
    ASSERT_EQ (firstOutputGot.size(), 1u);
    EXPECT_EQ (bytesOf (firstOutputGot[0]), fullProbe);
    EXPECT_TRUE (device->getReceived().empty());
}

TEST_F (LinkTest, PortNamesMatchInAnyCaseButNotWithABlankForTheHyphen)
{
    struct Case
    {
        const char* name;
        bool found;
    };
    for (const auto& c : { Case { "usb vzl-50 midi", true }, Case { "USB VZL 50 MIDI", false } })
    {
        // Each case needs a fresh link: without this the second would start from the Idle state
        // the first one reached.
        MIDIManager::deleteInstance();
        device.reset();
        EmulatedDevice::Config config;
        config.inputName = config.outputName = c.name;
        device = std::make_unique<EmulatedDevice> (*backend, config);
        device->plug();
        tick();
        EXPECT_EQ (state(), c.found ? LinkState::Opened : LinkState::Searching) << c.name;
        EXPECT_EQ (device->getPendingReplyCount(), c.found ? 1 : 0) << c.name;
        device->pumpReplies();
        EXPECT_EQ (state(), c.found ? LinkState::Idle : LinkState::Searching) << c.name;
    }
}

TEST_F (LinkTest, ARefusedOutputLeavesTheLinkOpenedAndDropsSends)
{
    // Finding the ports is enough for Opened and Connected; the refused opening only means that
    // probes and sends have nowhere to go.
    backend->setRefuseOpen (device->getConfig().outputIdentifier, true);
    device->plug();
    tick (4);
    EXPECT_EQ (state(), LinkState::Opened);
    EXPECT_EQ (listener.countEvents (ConnectionEvent::Connected), 1);
    EXPECT_TRUE (device->getReceived().empty());

    device->unplug();
    // The presence test goes by port names, so the removal is noticed although the output was
    // refused.
    tick();
    EXPECT_EQ (state(), LinkState::BackOff);
}

TEST_F (LinkTest, DeletingTheManagerClosesThePortsWithoutNotice)
{
    connectDevice();
    link().removeMessageListener (&listener);
    RecordingMessageListener late;
    // Added after connecting, so anything it records could come only from the deletion. It is
    // declared before the deletion and so outlives the manager that was given its address.
    link().addMessageListener (&late);
    MIDIManager::deleteInstance();
    EXPECT_EQ (backend->getOpenPortCount(), 0);
    EXPECT_TRUE (late.events.empty());
}

namespace
{
/** Answers Interrupted as the main component does: by requesting a close again, at once. */
class ReclosingListener : public MIDIMessageListener
{
public:
    explicit ReclosingListener (MIDIUSBFsm& l)
        : link (l)
    {
    }

    void messageReceived (const juce::MidiMessage&) override
    {
        if (closeOnNextMessage)
        {
            // Cleared first, so that the request is made once and later messages, such as a probe
            // reply on the next connection, pass without closing.
            closeOnNextMessage = false;
            link.requestClose();
        }
    }

    void connectEvent (int event) override
    {
        if (event != (int) ConnectionEvent::Interrupted)
            return;
        ++interruptions;
        // Sampled before the request below, to show that listeners are told while the link is
        // still Active and its ports are open.
        stateWhenInterrupted = link.getState();
        portsOpenWhenInterrupted = link.getPorts().hasInput() && link.getPorts().hasOutput();
        if (interruptions < 100) // a guard against a request that repeats itself
            link.requestClose();
    }

    MIDIUSBFsm& link;
    bool closeOnNextMessage = false;
    int interruptions = 0;
    LinkState stateWhenInterrupted = LinkState::Searching;
    bool portsOpenWhenInterrupted = false;
};

// Runs the message loop in steps of 10 ms, at most 200 of them, so about 2 seconds. It returns
// silently when the time is up, so callers must check the condition themselves.
void pumpMessageLoopUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

TEST_F (LinkTest, ACloseRequestWhileActiveIsToldOnceAndCarriedOutWhenTheActionEnds)
{
    connectDevice();
    ReclosingListener closer (link());
    link().addMessageListener (&closer);

    closer.closeOnNextMessage = true;
    device->queueReply (EmulatedDevice::makeReply (CMD_DEVICE_NOTICE, { 1 }));
    // During this delivery the listener asks for a close, is told Interrupted, and asks again from
    // inside that call. The second request is not told again, which is why one interruption is
    // counted. The ports close once the delivery has ended.
    EXPECT_EQ (device->pumpReplies(), 1);

    EXPECT_EQ (closer.interruptions, 1);
    EXPECT_EQ (closer.stateWhenInterrupted, LinkState::Active);
    EXPECT_TRUE (closer.portsOpenWhenInterrupted);
    EXPECT_EQ (state(), LinkState::BackOff);
    EXPECT_EQ (backend->getOpenPortCount(), 0);
    EXPECT_EQ (listener.countEvents (ConnectionEvent::Interrupted), 1);
    EXPECT_EQ (listener.countEvents (ConnectionEvent::Disconnected), 1);

    tick (MIDIUSBFsm::backOffTicks);
    EXPECT_EQ (state(), LinkState::BackOff);
    tick();
    EXPECT_EQ (state(), LinkState::Searching);
    tick();
    EXPECT_EQ (state(), LinkState::Opened);

    // A new connection, a new Active period: a close is told again, once.
    device->pumpReplies();
    // Set only after the probe reply has been delivered, or that reply would use up the flag.
    closer.closeOnNextMessage = true;
    device->queueReply (EmulatedDevice::makeReply (CMD_DEVICE_NOTICE, { 1 }));
    device->pumpReplies();
    EXPECT_EQ (closer.interruptions, 2);
    EXPECT_EQ (state(), LinkState::BackOff);
    // The listener was added by address, so it must be taken off before it goes out of scope.
    link().removeMessageListener (&closer);
}

TEST_F (LinkTest, AnActionEndingAfterACloseKeepsTheBackOff)
{
    // While one delivery runs, a send starts and ends (Active to Idle) and the link is closed from
    // Idle; the delivery's own end then arrives in BackOff and must not cut the back-off short.
    connectDevice();
    struct SendAndCloseListener : MIDIMessageListener
    {
        explicit SendAndCloseListener (MIDIManager& m)
            : manager (m)
        {
        }
        void messageReceived (const juce::MidiMessage&) override
        {
            // The send ends in Idle although the outer delivery is still running, so the close
            // request after it acts at once instead of waiting.
            manager.sendMessage (juce::MidiMessage::controllerEvent (2, 1, 1));
            manager.getLink().requestClose();
        }
        void connectEvent (int) override {}
        MIDIManager& manager;
    } listenerThatCloses (manager());
    link().addMessageListener (&listenerThatCloses);

    device->queueReply (EmulatedDevice::makeReply (CMD_DEVICE_NOTICE, { 1 }));
    EXPECT_EQ (device->pumpReplies(), 1);
    link().removeMessageListener (&listenerThatCloses);

    EXPECT_EQ (state(), LinkState::BackOff);
    // The full 25 ticks pass here, which they would not if the delivery's end had put the state
    // back to Idle.
    tick (MIDIUSBFsm::backOffTicks);
    EXPECT_EQ (state(), LinkState::BackOff);
    tick();
    EXPECT_EQ (state(), LinkState::Searching);
}

TEST_F (LinkTest, ACloseRequestedWhileTheInputThreadDeliversClosesOnTheMessageThread)
{
    connectDevice();
    ReclosingListener closer (link());
    link().addMessageListener (&closer);

    // Holds the input thread inside a delivery: entered tells the test that the link is Active,
    // and release lets the delivery end. The 5000 ms limit keeps a failed test from hanging.
    struct BlockingListener : MIDIMessageListener
    {
        void messageReceived (const juce::MidiMessage&) override
        {
            entered.signal();
            release.wait (5000);
        }
        void connectEvent (int) override {}
        juce::WaitableEvent entered, release;
    } blocker;
    link().addMessageListener (&blocker);

    device->queueReply (EmulatedDevice::makeReply (CMD_DEVICE_NOTICE, { 1 }));
    std::thread inputThread ([this] { device->pumpReplies(); });
    // Without this wait the request could come before the delivery began and close from Idle at
    // once.
    ASSERT_TRUE (blocker.entered.wait (5000));

    manager().requestClose(); // from the message thread, while the delivery runs
    EXPECT_EQ (closer.interruptions, 1);
    EXPECT_EQ (state(), LinkState::Active);
    // The closer's repeated request adds no second interruption, and both ports stay open because
    // the delivery is not over.
    EXPECT_EQ (backend->getOpenPortCount(), 2);

    blocker.release.signal();
    inputThread.join();
    // The input thread never closes its own input: the close waits for the message thread.
    EXPECT_EQ (backend->getOpenPortCount(), 2);
    // The close is handed to the message loop, which has to run before the state can change.
    pumpMessageLoopUntil ([this] { return state() == LinkState::BackOff; });

    EXPECT_EQ (state(), LinkState::BackOff);
    EXPECT_EQ (backend->getOpenPortCount(), 0);
    EXPECT_EQ (closer.interruptions, 1);
    EXPECT_EQ (listener.countEvents (ConnectionEvent::Disconnected), 1);
    link().removeMessageListener (&blocker);
    link().removeMessageListener (&closer);
}

TEST (LinkWithSystemPortsTest, IdlesQuietlyWithoutMidiPorts)
{
    // Removed before the backend is changed, so that the next instance is built with the new
    // setting.
    MIDIManager::deleteInstance();
    MidiPortBackend::install (nullptr);
    auto& manager = *MIDIManager::getInstance();
    // The timer callback is called directly, so 30 ticks pass at once. Searching remains only if
    // no port has a matching name.
    for (int i = 0; i < 30; ++i)
        manager.timerCallback();
    manager.sendWrite (CMD_DRUM_STATE, { 1, 0 }, 2);
    EXPECT_EQ (manager.getLink().getState(), LinkState::Searching);
    MIDIManager::deleteInstance();
}
