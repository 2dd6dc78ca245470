#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The program's cache folder: "DVCache" in the common application-data folder, or in the
    per-user one where the common folder is not writable (as /opt is on Linux). Created (owner-only)
    when nothing is there or a file is in the way; the path is returned whether or not that worked.
    No trailing separator. Any thread. */
juce::String getCacheDirectory();

/** "DVCache" inside the given application-data folder, created as getCacheDirectory does. */
juce::String getCacheDirectoryIn (const juce::File& applicationDataFolder);

/** The application-data folder getCacheDirectory uses: the one given to useCacheBaseFolder, or
    else the system's (systemCacheBaseFolder). */
juce::File cacheBaseFolder();

/** The common application-data folder when it is writable, else the per-user one. */
juce::File systemCacheBaseFolder();

/** Puts the cache folder (and so the log) in this folder from now on. For a test process, before
    the log's first use and before other threads start: parallel runs must not share one log. */
void useCacheBaseFolder (const juce::File& folder);

/** The diagnostic log "logfile.txt" in the cache folder, emptied when a run first uses it. */
class DebugLog
{
public:
    /** The one instance, created on the first call in the cache folder; it lives until the process ends. */
    static DebugLog& getInstance();

    /** A log in the given folder; replaces an earlier file there. Writes nothing when the folder
        or the file is a link, or the folder is not the user's own. */
    explicit DebugLog (const juce::File& folder);
    ~DebugLog();

    /** Appends one information entry (time, mask, tag, the message), when the mask enables them. */
    void logInfo (juce::String message);

    static juce::String getInfoTag() { return "DBGL_INFO:"; }

    /** The entry logInfo writes for a message at a time (the file logger adds its line end). */
    static juce::String formatEntry (const juce::Time& time, const juce::String& message);

    /** "5 Mar 2025 9:07:03pm": day, English month, year, 12-hour clock, am or pm. */
    static juce::String formatTime (const juce::Time& time);

    /** The log file, whether or not it could be opened. */
    juce::File getLogFile() const { return logFile; }

    /** False when the file could not be prepared safely; logInfo then writes nothing. */
    bool isWriting() const noexcept { return logger != nullptr; }

    static constexpr int infoBit = 0x40;

private:
    int mask = 127;
    juce::File logFile;
    std::unique_ptr<juce::FileLogger> logger;

    JUCE_DECLARE_NON_COPYABLE (DebugLog)
};
