#include "foundation/DebugLog.h"
#include "foundation/FreshFile.h"

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
const char* const cacheFolderName = "DVCache";
const char* const logFileName = "logfile.txt";
const char* const welcomeText = "dravik log";

#if JUCE_WINDOWS
void createPrivateFolder (const juce::File& folder)
{
    folder.createDirectory();
}

bool prepareFreshLogFile (const juce::File& folder, const juce::File& file)
{
    if (folder.isSymbolicLink() || ! folder.isDirectory())
        return false;
    return FreshFile::create (file);
}
#else
void createPrivateFolder (const juce::File& folder)
{
    folder.getParentDirectory().createDirectory();
    ::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU);
}

// Only a real folder of this user that nobody else may write to: in a shared parent anyone
// could have made "DVCache" first and put a link to another file in it.
bool isPrivateFolder (const juce::File& folder)
{
    struct stat info;
    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool prepareFreshLogFile (const juce::File& folder, const juce::File& file)
{
    return isPrivateFolder (folder) && FreshFile::create (file);
}
#endif
} // namespace

juce::File& chosenCacheBaseFolder()
{
    static juce::File folder;
    return folder;
}

void useCacheBaseFolder (const juce::File& folder)
{
    chosenCacheBaseFolder() = folder;
}

juce::File cacheBaseFolder()
{
    const auto& chosen = chosenCacheBaseFolder();
    return chosen == juce::File() ? systemCacheBaseFolder() : chosen;
}

juce::File systemCacheBaseFolder()
{
    const auto common = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    if (common.isDirectory() && common.hasWriteAccess())
        return common;
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::String getCacheDirectoryIn (const juce::File& applicationDataFolder)
{
    const auto folder = applicationDataFolder.getChildFile (cacheFolderName);
    if (! folder.isDirectory())
        createPrivateFolder (folder);
    return folder.getFullPathName();
}

juce::String getCacheDirectory()
{
    return getCacheDirectoryIn (cacheBaseFolder());
}

DebugLog& DebugLog::getInstance()
{
    // A function-local static: a late writer on another thread still finds it, and the file
    // logger is closed only after main has returned.
    static DebugLog instance { juce::File (getCacheDirectory()) };
    return instance;
}

DebugLog::DebugLog (const juce::File& folder)
    : logFile (folder.getChildFile (logFileName))
{
    // The file is freshly made above, so the logger must not trim (a limit of 0 would delete it).
    if (prepareFreshLogFile (folder, logFile))
        logger = std::make_unique<juce::FileLogger> (logFile, welcomeText, -1);
}

DebugLog::~DebugLog() = default;

void DebugLog::logInfo (juce::String message)
{
    if ((mask & infoBit) != 0 && logger != nullptr)
        logger->logMessage (formatEntry (juce::Time::getCurrentTime(), message));
}

juce::String DebugLog::formatEntry (const juce::Time& time, const juce::String& message)
{
    return formatTime (time) + "     Mask:" + getInfoTag() + "\n" + message + "\n\n";
}

juce::String DebugLog::formatTime (const juce::Time& time)
{
    // Not Time::getMonthName: that one passes the name through the current translation.
    static const char* const monthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    juce::String text;
    text << time.getDayOfMonth() << ' ' << monthNames[time.getMonth()] << ' ' << time.getYear() << ' '
         << time.getHoursInAmPmFormat() << ':' << juce::String (time.getMinutes()).paddedLeft ('0', 2) << ':'
         << juce::String (time.getSeconds()).paddedLeft ('0', 2) << (time.isAfternoon() ? "pm" : "am");
    return text;
}
