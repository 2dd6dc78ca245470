/*
 * Sets up a connected device with a catalogue and a preset manager for each test, and hands out
 * what the device received. TearDown releases them in the reverse order. The mark sentSeen divides
 * received messages already taken from new ones: it is set once connecting is done and moved to
 * the end by each takeSent. The chain helpers work on the current preset's module values.
 */
#include "support/TransferFixture.h"

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/transfers/TransferMessages.h"
#include "foundation/SharedKeys.h"
#include "model/PresetDump.h"
#include "support/ExpectedFrames.h"
#include "support/MessageBytes.h"
#include "support/MessageLoop.h"
#include "support/ModelFixtures.h"
#include "support/TransferOwners.h"

void TransferFixture::SetUp()
{
    // Deleting an instance left by an earlier test makes the getInstance below build a new one on
    // this test's device fixture.
    MIDIMSGProcess::deleteInstance();
    DeviceFixture::SetUp();
    MIDIMSGProcess::getInstance();
    catalogue = std::make_unique<ScopedCatalogue>();
    presets = std::make_unique<ScopedPresetManager>();
    connectDevice();
    // Pending messages run before the mark is set, so what they send while connecting is not
    // handed to the test.
    MessageLoop::dispatchPending();
    sentSeen = device->getReceived().size();
}

void TransferFixture::TearDown()
{
    MessageLoop::dispatchPending();
    presets.reset();
    catalogue.reset();
    MIDIMSGProcess::deleteInstance();
    DeviceFixture::TearDown();
}

int TransferFixture::dispatch()
{
    return MessageLoop::dispatchPending();
}

void TransferFixture::syncModelFromDevice()
{
    SyncOwner owner;
    owner.beginSync();
    exchange();
    // A failed ASSERT returns from this helper only; the calling test carries on, with the sync's
    // messages not yet taken.
    ASSERT_EQ (owner.results, (std::vector<int> { MSG_TRANSFER_DONE }));
    takeSent();
}

std::vector<Bytes> TransferFixture::takeSent()
{
    const auto received = device->getReceived();
    std::vector<Bytes> sent;
    // With a mark of 3 and 5 messages received, this returns those at 3 and 4; a second call
    // straight after returns none.
    for (auto i = sentSeen; i < received.size(); ++i)
        sent.push_back (bytesOf (received[i]));
    sentSeen = received.size();
    return sent;
}

std::vector<Bytes> TransferFixture::takeSentWith (juce::uint32 command)
{
    std::vector<Bytes> matching;
    for (auto& bytes : takeSent())
        if (ExpectedFrames::commandOf (bytes) == command)
            matching.push_back (std::move (bytes));
    return matching;
}

Bytes TransferFixture::recordOf (PresetModel& preset)
{
    return ModelFixtures::recordOf (preset);
}

juce::String TransferFixture::stored (int module, const juce::String& key)
{
    return preset().getSectionValue (moduleNameAt (module), key);
}

void TransferFixture::setStored (int module, const juce::String& key, const juce::String& value)
{
    // Written straight into the tree without an undo manager, so the change cannot be undone.
    preset().getModuleTree (moduleNameAt (module)).setProperty (key, value, nullptr);
}

void TransferFixture::setChain (const ChainPositions& positions)
{
    for (int m = 0; m < ModuleIndex::count; ++m)
        setStored (m, SharedKeys::x, juce::String (positions[(size_t) m]));
}

TransferFixture::ChainPositions TransferFixture::storedChain()
{
    ChainPositions positions {};
    for (int m = 0; m < ModuleIndex::count; ++m)
        positions[(size_t) m] = stored (m, SharedKeys::x).getIntValue();
    return positions;
}
