/*
 * Checks how the link picks, opens and forgets its MIDI ports, using an in-memory backend in place
 * of real ports. Each test adds named ports to the backend, lets the ports object search them by
 * name, and then compares its indexes, names and open state with what the backend itself reports.
 * Searching comes before opening, because the open calls take no port of their own.
 */
#include "device/link/DevicePorts.h"
#include "support/InMemoryMidiBackend.h"

#include <gtest/gtest.h>

namespace
{
// The using-declaration keeps the base's other overloads visible, since the override here would
// otherwise hide them by name.
struct CountingReceiver : MidiPortBackend::Receiver
{
    using MidiPortBackend::Receiver::handleIncomingMidiMessage;
    void handleIncomingMidiMessage (const juce::String&, const juce::MidiMessage&) override { ++count; }
    int count = 0;
};

struct PortsTest : ::testing::Test
{
    // Declared before the ports, because members are built in order and the ports take both the
    // backend and the receiver.
    std::shared_ptr<InMemoryMidiBackend> backend = std::make_shared<InMemoryMidiBackend>();
    CountingReceiver receiver;
    DevicePorts ports { receiver, backend };
};
} // namespace

TEST (DeviceNameTest, NameMatchRules)
{
    struct Case
    {
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        { "VZL50", true },
        { "USB VZL50 MIDI 1", true },
        { "vzl-50 usb", true },
        { "VzL-50", true },
        { "STROVANE Pedal", true },
        { "strovane", true },
        { "VZL 50", false }, // a blank in place of the hyphen
        { "VZL_50", false },
        { "VZL5", false },
        { "Midi Through Port-0", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DevicePorts::isDeviceName (c.name), c.matches) << c.name;
}

TEST_F (PortsTest, EachListIsSearchedByItselfAndTheFirstMatchWins)
{
    backend->addOutput ("Synth", "o0");
    backend->addOutput ("Strovane A", "o1");
    backend->addOutput ("VZL50 B", "o2");
    // False until both directions have a match; the output found is kept all the same.
    EXPECT_FALSE (ports.findPorts());
    // Synth at 0 does not match, so the first hit is index 1; the later match at 2 is passed over.
    EXPECT_EQ (ports.getOutputIndex(), 1);
    EXPECT_EQ (ports.getOutputName(), "Strovane A");
    EXPECT_EQ (ports.getInputIndex(), -1);
    EXPECT_TRUE (ports.getInputName().isEmpty());

    backend->addInput ("vzl-50 in", "i0");
    EXPECT_TRUE (ports.findPorts());
    EXPECT_EQ (ports.getInputIndex(), 0);
    EXPECT_EQ (ports.getInputName(), "vzl-50 in");

    // With both matches gone, a new search resets the index to -1 and empties the name instead of
    // keeping the old result.
    backend->removeOutput ("o1");
    backend->removeOutput ("o2");
    ports.findOutput();
    EXPECT_EQ (ports.getOutputIndex(), -1);
    EXPECT_TRUE (ports.getOutputName().isEmpty());
}

TEST_F (PortsTest, OpenKeepsAnOutputOfTheSameNameAndCloseForgetsThePorts)
{
    backend->addOutput ("VZL50", "out");
    backend->addInput ("VZL50", "in");
    ASSERT_TRUE (ports.findPorts());
    ports.openOutput();
    ports.openInput();
    EXPECT_TRUE (backend->isOutputOpen ("out"));
    EXPECT_TRUE (backend->isInputStarted ("in"));
    EXPECT_TRUE (ports.isHeldInput ("in"));
    EXPECT_FALSE (ports.isHeldInput ("out"));

    // The output of that name is already open, so the count stays at 1.
    ports.openOutput();
    EXPECT_EQ (backend->getOpenCount ("out"), 1);

    ports.closeOutput();
    ports.closeInput();
    EXPECT_EQ (backend->getOpenPortCount(), 0);
    EXPECT_EQ (ports.getOutputIndex(), -1);
    EXPECT_EQ (ports.getInputIndex(), -1);
    EXPECT_TRUE (ports.getInputName().isEmpty());
    EXPECT_FALSE (ports.isHeldInput ("in"));
    EXPECT_FALSE (backend->deliver ("in", juce::MidiMessage (0xB1, 1, 2)));
}

TEST_F (PortsTest, PresenceLooksForTheInputNameAmongTheOutputs)
{
    EXPECT_FALSE (ports.isPresent());
    backend->addOutput ("VZL50 Out", "out");
    backend->addInput ("VZL50 In", "in");
    ASSERT_TRUE (ports.findPorts());
    EXPECT_FALSE (ports.isPresent());

    // An output bearing the input's name is enough, even though the held output is VZL50 Out.
    backend->addOutput ("VZL50 In", "other");
    EXPECT_TRUE (ports.isPresent());
}

TEST_F (PortsTest, ARefusedInputIsNotStarted)
{
    backend->addOutput ("VZL50", "out");
    backend->addInput ("VZL50", "in");
    backend->setRefuseOpen ("in", true);
    ASSERT_TRUE (ports.findPorts());
    ports.openOutput();
    ports.openInput();
    EXPECT_TRUE (ports.hasOutput());
    EXPECT_FALSE (ports.hasInput());
    EXPECT_FALSE (ports.isHeldInput ("in"));
    EXPECT_FALSE (backend->isInputOpen ("in"));
}
