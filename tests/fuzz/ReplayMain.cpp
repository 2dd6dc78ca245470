// Without libFuzzer: runs the fuzz target over inputs, as a regression test of the committed corpus (or
// to look at one input). A file given is run here, in this process; the files of a folder given each
// run in a process of their own (this program, given that file), several at a time, so that an input
// breaking an invariant (which aborts) is named and the other inputs still run. Fails when any input
// fails, after naming each.

#include <juce_core/juce_core.h>

#include <cstdio>
#include <deque>
#include <memory>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size);

namespace
{
constexpr int processesAtOnce = 8;
const char* const passedLine = "replayed 1 inputs, 0 failed";

bool replayHere (const juce::File& file)
{
    juce::MemoryBlock contents;
    if (! file.loadFileAsData (contents))
        return false;
    LLVMFuzzerTestOneInput (static_cast<const juce::uint8*> (contents.getData()), contents.getSize());
    return true;
}

struct Replay
{
    juce::File input;
    std::unique_ptr<juce::ChildProcess> process;
};

/** Replays every file of the folder in a process of its own; returns how many failed, naming each. */
int replayEachApart (const juce::String& self, const juce::File& folder, int& count)
{
    juce::Array<juce::File> inputs;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false))
        inputs.add (entry.getFile());
    inputs.sort();

    int failed = 0;
    std::deque<Replay> running;
    auto finishOldest = [&]
    {
        auto replay = std::move (running.front());
        running.pop_front();
        const auto output = replay.process->readAllProcessOutput();
        replay.process->waitForProcessToFinish (-1);
        // An input that aborts ends its process by a signal, which the framework reports as exit code
        // 0: only a replay that reached its own last line passed.
        if (replay.process->getExitCode() != 0 || ! output.contains (passedLine))
        {
            ++failed;
            std::fprintf (stderr, "FAILED %s\n%s\n", replay.input.getFullPathName().toRawUTF8(),
                          output.trim().toRawUTF8());
        }
    };
    for (const auto& input : inputs)
    {
        if ((int) running.size() == processesAtOnce)
            finishOldest();
        Replay replay { input, std::make_unique<juce::ChildProcess>() };
        if (! replay.process->start (juce::StringArray { self, input.getFullPathName() }))
        {
            ++failed;
            std::fprintf (stderr, "cannot start a replay of %s\n", input.getFullPathName().toRawUTF8());
            continue;
        }
        running.push_back (std::move (replay));
        ++count;
    }
    while (! running.empty())
        finishOldest();
    return failed;
}
} // namespace

int main (int argc, char** argv)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    bool initialised = false;
    int count = 0;
    int failed = 0;
    for (int i = 1; i < argc; ++i)
    {
        const auto given = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[i]));
        if (given.isDirectory())
        {
            failed += replayEachApart (self, given, count);
            continue;
        }
        if (! initialised && LLVMFuzzerInitialize (&argc, &argv) != 0)
            return 1;
        initialised = true;
        if (! replayHere (given))
            return 1;
        ++count;
    }
    std::fprintf (stderr, "replayed %d inputs, %d failed\n", count, failed);
    return count > 0 && failed == 0 ? 0 : 1;
}
