// The transfers in flight: each input runs one transfer against the emulated device, the rest of the
// input being what happens while it runs (replies delivered, the device's faults, messages from
// outside, timers, the transfer abandoned). Each run checks its transfer's invariants after every
// delivery and every run of the message loop and aborts when one fails (see PresetTransferRun,
// UploadRun, FirmwareRun and TransferTraffic).
//
// The input's first byte chooses the run:
//   0 a stored preset's download   1 the current preset's download   (kind "download")
//   2 the sync from a chosen step  3 the whole sync                  (kind "sync")
//   4 a preset upload                                                (kind "upload")
//   5 a firmware update                                              (kind "firmware")
// With STROVANE_FUZZ_TRANSFER set to a kind every input runs that kind, the first byte choosing among
// its runs, so that one kind can be fuzzed on its own.

#include "device/dispatch/MIDIMSGProcess.h"
#include "device/link/MIDIManager.h"
#include "fuzz/FirmwareRun.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/PresetTransferRun.h"
#include "fuzz/UploadRun.h"
#include "fuzz/WatchedPresets.h"
#include "support/MessageLoop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
enum class Kind
{
    download,
    sync,
    upload,
    firmware
};

struct Choice
{
    Kind kind;
    const char* kindName;
    PresetTransferRun::Scenario scenario; ///< for the download and the sync; the others have one run
};

using Scenario = PresetTransferRun::Scenario;

const Choice everyChoice[] = {
    { Kind::download, "download", Scenario::storedDownload },
    { Kind::download, "download", Scenario::currentDownload },
    { Kind::sync, "sync", Scenario::syncAtStep },
    { Kind::sync, "sync", Scenario::wholeSync },
    { Kind::upload, "upload", Scenario::storedDownload },
    { Kind::firmware, "firmware", Scenario::storedDownload },
};

/** The steps fire the transfers' timers; the framework's timer thread would fire them too, unasked, once
    a second of real time has passed (the shortest period): an input's steps stop well before. */
constexpr double stepTimeLimitMs = 600.0;

std::vector<Choice> choices;
std::unique_ptr<WatchedPresets> presets;

/** Every run, or those of the kind STROVANE_FUZZ_TRANSFER names. */
std::vector<Choice> choicesFromEnvironment()
{
    const char* wanted = std::getenv ("STROVANE_FUZZ_TRANSFER");
    std::vector<Choice> chosen;
    for (const auto& choice : everyChoice)
        if (wanted == nullptr || *wanted == 0 || std::strcmp (wanted, choice.kindName) == 0)
            chosen.push_back (choice);
    if (chosen.empty())
    {
        std::fprintf (stderr,
                      "STROVANE_FUZZ_TRANSFER is one of download, sync, upload, firmware (or unset)\n");
        std::exit (1);
    }
    return chosen;
}

/** The settings store (where the firmware update finds its handshake secrets) and the firmware images
    in a folder of their own: the developer's own settings stay untouched. Every process of the target
    writes the same files there (each write replaces a file whole), and the folder is kept, since a
    process that finds a fault ends without cleaning up. */
juce::File usePrivateHome()
{
    auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("strovane-transfer-fuzz");
    folder.createDirectory();
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    return folder;
}

std::unique_ptr<TransferRun> makeRun (const Choice& choice, TransferWorld& world, FuzzInput& in)
{
    switch (choice.kind)
    {
    case Kind::upload:
        return std::make_unique<UploadRun> (*presets, world, in);
    case Kind::firmware:
        return std::make_unique<FirmwareRun> (world, in);
    case Kind::download:
    case Kind::sync:
        break;
    }
    return std::make_unique<PresetTransferRun> (*presets, world, in, choice.scenario);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    prepareFuzzProcess();
    choices = choicesFromEnvironment();
    const auto home = usePrivateHome();
    presets = std::make_unique<WatchedPresets>();
    FirmwareRun::prepare (home);
    std::atexit (
        []
        {
            presets.reset();
            MIDIMSGProcess::deleteInstance();
            MIDIManager::deleteInstance();
            shutDownFramework();
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size > 8192)
        return 0;
    FuzzInput in (data, size);
    const auto& choice = choices[(size_t) in.byte() % choices.size()];
    const auto began = juce::Time::getMillisecondCounterHiRes();
    {
        TransferWorld world (choice.kind == Kind::firmware ? &FirmwareRun::secrets() : nullptr);
        presets->watchAll();
        {
            auto run = makeRun (choice, world, in);
            run->start();
            while (! in.atEnd() && juce::Time::getMillisecondCounterHiRes() - began < stepTimeLimitMs)
                run->step();
            run->finish();
        }
        MessageLoop::dispatchPending();
    }
    presets->restore();
    return 0;
}
