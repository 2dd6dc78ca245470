#pragma once

#include "foundation/Opener.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/**
    Opens through the desktop's own "xdg-open", started with an argument list and never through a
    shell, so nothing in an address or a path is ever read as a command. (The framework's Linux
    launchers pass their text to a shell and run executable files, so they are not used.)
*/
class DesktopOpener : public Opener
{
public:
    /** Starts a program from an argument list (the program first); false when it could not start. */
    using StartProcess = std::function<bool (const juce::StringArray& arguments)>;

    /** Starts processes with startDetached. */
    DesktopOpener();
    /** Starts processes through the given function instead (a test's seam). */
    explicit DesktopOpener (StartProcess start);
    ~DesktopOpener() override;

    /** The argument list that opens a checked target. */
    static juce::StringArray launcherArguments (const juce::String& target);

    /** Starts the program found on PATH (or named by its full path) with the arguments, its output
        thrown away, and returns without waiting; false when there is no such executable program or
        it could not be started. Finished programs are reaped on later starts. */
    bool startDetached (const juce::StringArray& arguments);

    /** The program's full path: as given when it contains a "/", else the first executable file of
        that name on PATH; empty when there is none. */
    static juce::String findProgram (const juce::String& name);

protected:
    bool launch (const juce::String& target) override;

private:
    StartProcess start;
    std::mutex startedLock;
    std::vector<std::unique_ptr<juce::ChildProcess>> started;

    JUCE_DECLARE_NON_COPYABLE (DesktopOpener)
};
