/*
 * Simulates a system's MIDI ports by keeping them, and the ports opened on them, in one State
 * behind a single mutex. Opening goes through claim(), which finds the port and counts the
 * opening; a port object is then built that registers itself in State and takes itself out again
 * when destroyed. Messages run two ways: deliver() looks up a started input and calls its
 * receiver, and sendNow() on an output calls the sink given to addOutput(). Both make that call
 * with the mutex released, so the called code may use the backend again. The port objects share
 * ownership of State and so may outlive the backend.
 */
#include "support/InMemoryMidiBackend.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// A listed port. Opened ports share it, so after a removal they can still read the name, the
// identifier and the cleared `present` flag.
struct PortRecord
{
    juce::String name, identifier;
    // May be empty, as it is for inputs; sendNow() then drops the message.
    InMemoryMidiBackend::Sink sink;
    bool present = true;
};

struct OpenInputRecord
{
    std::shared_ptr<PortRecord> port;
    // Not owned. deliver() calls through it with the lock released, so the receiver must outlive a
    // callback that is still running.
    MidiPortBackend::Receiver* receiver = nullptr;
    bool started = false;
    std::vector<std::thread::id> callbackThreads; // threads inside a callback of this input
};

// Lives inside its InMemoryOutputPort. State holds a plain pointer to it, which the port's
// destructor takes out.
struct OpenOutputRecord
{
    std::shared_ptr<PortRecord> port;
};
} // namespace

struct InMemoryMidiBackend::State
{
    // Guards the members below and the changing fields of the records. It is not recursive, so
    // code that runs under it must not call a public method of the backend.
    mutable std::mutex lock;
    std::vector<std::shared_ptr<PortRecord>> inputs, outputs;
    std::vector<std::shared_ptr<OpenInputRecord>> openInputs;
    // Shared by the callbacks of all inputs. A wake-up may concern another input, so a waiter
    // checks its own record again.
    std::condition_variable callbackEnded;
    bool stopWaitsForCallbacks = false;
    int stuckStops = 0;

    /** With the lock held: waits until no thread but the caller is inside a callback of the record. */
    void waitForCallbacks (std::unique_lock<std::mutex>& held, const OpenInputRecord& record)
    {
        // Read once at the start: switching the setting off does not end a wait that is already
        // running.
        if (! stopWaitsForCallbacks)
            return;
        // A receiver may stop its port from inside its own callback. If that thread counted too,
        // it would wait for itself until the time limit.
        const auto self = std::this_thread::get_id();
        auto othersInside = [&record, self]
        {
            return std::any_of (record.callbackThreads.begin(), record.callbackThreads.end(),
                                [self] (auto id) { return id != self; });
        };
        // wait_for releases the mutex while it sleeps, and deliver() needs that mutex to take its
        // thread out of callbackThreads. If another thread is still inside after 5 seconds the
        // result is false, the stop is counted, and the caller goes on with the lock held again.
        if (! callbackEnded.wait_for (held, std::chrono::seconds (5), [&] { return ! othersInside(); }))
            ++stuckStops;
    }
    std::vector<OpenOutputRecord*> openOutputs;
    // Both maps are keyed by the identifier alone, so an input and an output with the same
    // identifier share one refusal and one count.
    std::map<juce::String, bool> refused;
    std::map<juce::String, int> openCounts;

    static std::shared_ptr<PortRecord> find (const std::vector<std::shared_ptr<PortRecord>>& ports,
                                             const juce::String& identifier)
    {
        // With duplicate identifiers the port added first wins.
        for (const auto& port : ports)
            if (port->identifier == identifier)
                return port;
        return nullptr;
    }

    /** The port to open, counted as opened; null when it is missing or refuses to open. */
    std::shared_ptr<PortRecord> claim (const std::vector<std::shared_ptr<PortRecord>>& ports,
                                       const juce::String& identifier)
    {
        // `ports` is a vector of this State passed by reference, so it is read under the lock,
        // which the caller does not hold. The lock must be free again on return, because the
        // constructor of the port object takes it.
        const std::lock_guard<std::mutex> guard (lock);
        auto port = find (ports, identifier);
        // A missing port is tested first, so operator[] adds an entry (false) just for listed
        // identifiers. A refused attempt leaves the count as it was.
        if (port == nullptr || refused[identifier])
            return nullptr;
        ++openCounts[identifier];
        return port;
    }

    // Takes out every port with the identifier, not just the first. Clearing `present` is what
    // cuts off ports already opened on the record; a port added later gets a new record, so the
    // old ones stay dead.
    static void remove (std::vector<std::shared_ptr<PortRecord>>& ports, const juce::String& identifier)
    {
        for (auto it = ports.begin(); it != ports.end();)
        {
            if ((*it)->identifier == identifier)
            {
                (*it)->present = false;
                it = ports.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    static juce::Array<juce::MidiDeviceInfo> list (const std::vector<std::shared_ptr<PortRecord>>& ports)
    {
        juce::Array<juce::MidiDeviceInfo> devices;
        for (const auto& port : ports)
            devices.add ({ port->name, port->identifier });
        return devices;
    }
};

namespace
{
using State = InMemoryMidiBackend::State;

class InMemoryInputPort : public MidiPortBackend::InputPort
{
public:
    InMemoryInputPort (std::shared_ptr<State> s, std::shared_ptr<PortRecord> port,
                       MidiPortBackend::Receiver& receiver)
        : state (std::move (s))
        , record (std::make_shared<OpenInputRecord>())
    {
        record->port = std::move (port);
        record->receiver = &receiver;
        // The port may have been removed since claim() released the lock. It is registered all the
        // same, but with `present` false it gets no messages.
        const std::lock_guard<std::mutex> guard (state->lock);
        state->openInputs.push_back (record);
    }

    ~InMemoryInputPort() override
    {
        std::unique_lock<std::mutex> held (state->lock);
        // Cleared before the wait, which releases the mutex: deliver() could otherwise pick this
        // input for a new callback meanwhile.
        record->started = false;
        state->waitForCallbacks (held, *record);
        auto& open = state->openInputs;
        // The input counts as open up to here, also during the wait. If the wait gave up, the
        // record is still taken out; a running deliver() keeps it alive through its own
        // shared_ptr.
        open.erase (std::remove (open.begin(), open.end(), record), open.end());
    }

    juce::String getName() const override { return record->port->name; }
    juce::String getIdentifier() const override { return record->port->identifier; }

    void start() override
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        record->started = true;
    }

    // The record stays registered, so the input still counts as open and start() can resume
    // delivery.
    void stop() override
    {
        std::unique_lock<std::mutex> held (state->lock);
        record->started = false;
        state->waitForCallbacks (held, *record);
    }

private:
    std::shared_ptr<State> state;
    std::shared_ptr<OpenInputRecord> record;
};

class InMemoryOutputPort : public MidiPortBackend::OutputPort
{
public:
    InMemoryOutputPort (std::shared_ptr<State> s, std::shared_ptr<PortRecord> port)
        : state (std::move (s))
    {
        record.port = std::move (port);
        const std::lock_guard<std::mutex> guard (state->lock);
        // State now holds the address of a member, so this object must stay where it is while it
        // is open.
        state->openOutputs.push_back (&record);
    }

    ~InMemoryOutputPort() override
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        auto& open = state->openOutputs;
        open.erase (std::remove (open.begin(), open.end(), &record), open.end());
    }

    juce::String getName() const override { return record.port->name; }
    juce::String getIdentifier() const override { return record.port->identifier; }

    void sendNow (const juce::MidiMessage& message) override
    {
        // The sink is copied under the lock and called after its release, so it may call the
        // backend without a deadlock. A removed port leaves the copy empty and the message is
        // dropped silently.
        InMemoryMidiBackend::Sink sink;
        {
            const std::lock_guard<std::mutex> guard (state->lock);
            if (record.port->present)
                sink = record.port->sink;
        }
        if (sink)
            sink (message);
    }

    void stopBackgroundThread() override {}

private:
    std::shared_ptr<State> state;
    OpenOutputRecord record;
};
} // namespace

InMemoryMidiBackend::InMemoryMidiBackend()
    : state (std::make_shared<State>())
{
}

InMemoryMidiBackend::~InMemoryMidiBackend() = default;

void InMemoryMidiBackend::addInput (const juce::String& name, const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    state->inputs.push_back (std::make_shared<PortRecord> (PortRecord { name, identifier, {}, true }));
}

void InMemoryMidiBackend::addOutput (const juce::String& name, const juce::String& identifier, Sink sink)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    state->outputs.push_back (
        std::make_shared<PortRecord> (PortRecord { name, identifier, std::move (sink), true }));
}

void InMemoryMidiBackend::removeInput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    State::remove (state->inputs, identifier);
}

void InMemoryMidiBackend::removeOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    State::remove (state->outputs, identifier);
}

// Ports that are already open are not affected, and the refusal may be set before the port is
// added.
void InMemoryMidiBackend::setRefuseOpen (const juce::String& identifier, bool refuse)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    state->refused[identifier] = refuse;
}

bool InMemoryMidiBackend::deliver (const juce::String& inputIdentifier, const juce::MidiMessage& message)
{
    std::shared_ptr<OpenInputRecord> target;
    const auto self = std::this_thread::get_id();
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        // The loop does not stop at a match: of several started inputs with this identifier, the
        // one registered last gets the message.
        for (const auto& open : state->openInputs)
            if (open->started && open->port->present && open->port->identifier == inputIdentifier)
                target = open;
        if (target == nullptr)
            return false;
        // Noted under the same lock that checked `started`, so a stop that comes later sees this
        // thread and can wait for it.
        target->callbackThreads.push_back (self);
    }
    // Called unlocked, as a platform input thread would: the receiver may close the port meanwhile.
    target->receiver->handleIncomingMidiMessage (inputIdentifier, message);
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        // Takes out one entry. If the receiver itself calls deliver() for the same input, the
        // thread is listed twice and stays listed until the outer call ends.
        auto& threads = target->callbackThreads;
        threads.erase (std::find (threads.begin(), threads.end(), self));
    }
    state->callbackEnded.notify_all();
    return true;
}

void InMemoryMidiBackend::setStopWaitsForCallbacks (bool shouldWait)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    state->stopWaitsForCallbacks = shouldWait;
}

int InMemoryMidiBackend::getStuckStopCount() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return state->stuckStops;
}

// `present` is not looked at, so a removed input counts as open until its port object is
// destroyed.
bool InMemoryMidiBackend::isInputOpen (const juce::String& identifier) const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return std::any_of (state->openInputs.begin(), state->openInputs.end(),
                        [&] (const auto& open) { return open->port->identifier == identifier; });
}

bool InMemoryMidiBackend::isInputStarted (const juce::String& identifier) const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return std::any_of (state->openInputs.begin(), state->openInputs.end(),
                        [&] (const auto& open)
                        { return open->started && open->port->identifier == identifier; });
}

bool InMemoryMidiBackend::isOutputOpen (const juce::String& identifier) const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return std::any_of (state->openOutputs.begin(), state->openOutputs.end(),
                        [&] (auto* open) { return open->port->identifier == identifier; });
}

int InMemoryMidiBackend::getOpenPortCount() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return (int) (state->openInputs.size() + state->openOutputs.size());
}

// Closing or removing a port does not lower the count; an identifier that was not opened yet gives
// 0.
int InMemoryMidiBackend::getOpenCount (const juce::String& identifier) const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    auto found = state->openCounts.find (identifier);
    return found != state->openCounts.end() ? found->second : 0;
}

juce::Array<juce::MidiDeviceInfo> InMemoryMidiBackend::getInputs()
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return State::list (state->inputs);
}

juce::Array<juce::MidiDeviceInfo> InMemoryMidiBackend::getOutputs()
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return State::list (state->outputs);
}

std::unique_ptr<MidiPortBackend::InputPort> InMemoryMidiBackend::openInput (const juce::String& identifier,
                                                                            Receiver& receiver)
{
    auto port = state->claim (state->inputs, identifier);
    if (port == nullptr)
        return nullptr;
    return std::make_unique<InMemoryInputPort> (state, std::move (port), receiver);
}

std::unique_ptr<MidiPortBackend::OutputPort> InMemoryMidiBackend::openOutput (const juce::String& identifier)
{
    auto port = state->claim (state->outputs, identifier);
    if (port == nullptr)
        return nullptr;
    return std::make_unique<InMemoryOutputPort> (state, std::move (port));
}
