#include "support/DesktopTurn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace
{
constexpr int waitMilliseconds = 480 * 1000;

juce::String lockName()
{
    const auto* display = std::getenv ("DISPLAY");
    const auto name = display != nullptr ? juce::String (display) : juce::String ("none");
    return "strovane-test-desktop-" + name.retainCharacters ("0123456789abcdefghijklmnopqrstuvwxyz");
}
} // namespace

// One lock file per display. A process holds it once however many turns it hands out: closing a
// second descriptor of a locked file would drop the process's lock.
struct DesktopTurn::Lock
{
    Lock()
        : file (lockName())
    {
        held = file.enter (waitMilliseconds);
        if (! held)
            ADD_FAILURE() << "another test held the desktop for " << waitMilliseconds / 1000 << " s";
    }

    ~Lock()
    {
        if (held)
            file.exit();
    }

    juce::InterProcessLock file;
    bool held = false;
};

DesktopTurn::DesktopTurn()
{
    // Kept until the process ends once taken: a test process is one test, and a test that made
    // several worlds in turn would otherwise queue behind the other processes once for each.
    static std::mutex guardOfShared;
    static std::shared_ptr<Lock> kept;
    const std::lock_guard<std::mutex> guard (guardOfShared);
    if (kept == nullptr)
        kept = std::make_shared<Lock>();
    lock = kept;
}

DesktopTurn::~DesktopTurn() = default;

bool DesktopTurn::isHeld() const noexcept
{
    return lock != nullptr && lock->held;
}
