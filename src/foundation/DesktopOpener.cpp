/*
 * Opens a target by running a launcher program directly with an argument list. launch builds the
 * list and hands it to the injected start function, or to startDetached when there is none.
 * startDetached resolves the program to a full path, then keeps the child process object so a
 * later start can collect it. The list of children is the shared state, guarded by a mutex.
 */
#include "foundation/DesktopOpener.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

DesktopOpener::DesktopOpener()
    : DesktopOpener (StartProcess())
{
}

DesktopOpener::DesktopOpener (StartProcess startProcess)
    : start (std::move (startProcess))
{
}

DesktopOpener::~DesktopOpener() = default;

juce::StringArray DesktopOpener::launcherArguments (const juce::String& target)
{
    return { "xdg-open", target };
}

bool DesktopOpener::launch (const juce::String& target)
{
    const auto arguments = launcherArguments (target);
    return start ? start (arguments) : startDetached (arguments);
}

juce::String DesktopOpener::findProgram (const juce::String& name)
{
    if (name.isEmpty())
        return {};
    auto isProgram = [] (const juce::File& file)
    {
        namespace fs = std::filesystem;
        std::error_code error;
        // The error_code overload reports a missing file without throwing. status follows links,
        // so a link to an executable counts.
        const auto status = fs::status (file.getFullPathName().toStdString(), error);
        return ! error && fs::is_regular_file (status) &&
               (status.permissions() &
                (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) != fs::perms::none;
    };
    // A relative path with a slash, such as "bin/tool", gives an empty result.
    if (name.containsChar ('/'))
        return juce::File::isAbsolutePath (name) && isProgram (juce::File (name)) ? name : juce::String();

    const auto* path = std::getenv ("PATH");
    // Relative PATH entries, such as ".", are skipped, so the result does not depend on the
    // working directory.
    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "", ":", {}))
        if (juce::File::isAbsolutePath (folder))
            if (auto file = juce::File (folder).getChildFile (name); isProgram (file))
                return file.getFullPathName();
    return {};
}

bool DesktopOpener::startDetached (const juce::StringArray& arguments)
{
    // An empty list yields an empty name here, and so false.
    auto program = findProgram (arguments[0]);
    if (program.isEmpty())
        return false;
    auto resolved = arguments;
    resolved.set (0, program);

    std::lock_guard<std::mutex> lock (startedLock);
    // isRunning collects a finished child, so none stays a zombie for long.
    started.erase (std::remove_if (started.begin(), started.end(), [] (auto& p) { return ! p->isRunning(); }),
                   started.end());
    auto process = std::make_unique<juce::ChildProcess>();
    // Flags of 0 capture neither stdout nor stderr, so no pipe has to be read.
    if (! process->start (resolved, 0))
        return false;
    started.push_back (std::move (process));
    return true;
}
