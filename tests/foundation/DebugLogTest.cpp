/*
 * Tests the log file from the text of one entry up to the folder it is kept in. The DebugLogTime
 * tests check time and entry formatting without a file. The LogFolder tests build a cache folder
 * under a scratch base, open a DebugLog there and read back logfile.txt, or prepare a folder, link
 * or permission that must leave the log not writing. The CacheFolder tests check which base folder
 * is chosen and where the process-wide log ends up.
 */
#include "foundation/DebugLog.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One time stamp as logInfo writes it, e.g. "5 Mar 2025 9:07:03pm".
const std::string timePattern = "[0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} [0-9]{1,2}:[0-9]{2}:[0-9]{2}[ap]m";

struct LogFolder : ::testing::Test
{
    // Clears only what lies under base; a test that makes a second scratch folder has to delete
    // that one itself.
    void TearDown() override { base.deleteRecursively(); }

    std::string logText() const
    {
        return folder.getChildFile ("logfile.txt").loadFileAsString().toStdString();
    }

    juce::File base = TestPaths::makeScratchFolder ("log");
    // Has to be declared after base, from which it is initialised. The call also creates the
    // DVCache folder, so tests can put files into it at once.
    juce::File folder = juce::File (getCacheDirectoryIn (base));
};

// The start time is matched as any run of characters up to the carriage return, so the result does
// not depend on when the test runs.
std::string welcomeBlockPattern()
{
    return "\r\n\\*{58}\r\ndravik log\r\nLog started: [^\r]+\r\n\r\n";
}

// The message goes into the regular expression unescaped, so it must hold no special characters
// such as dots or brackets. After the two newlines that formatEntry adds, the file has a further
// CR LF.
std::string entryPattern (const std::string& message)
{
    return timePattern + "     Mask:DBGL_INFO:\n" + message + "\n\n\r\n";
}
} // namespace

TEST (DebugLogTime, TwelveHourClockWithEnglishMonth)
{
    struct Case
    {
        int hours, minutes, seconds;
        const char* expected;
    };
    // Covers both ends of the twelve-hour clock: hour 0 becomes 12am, 12 stays 12pm and 13 becomes
    // 1pm. Hours have no leading zero, minutes and seconds do.
    const Case cases[] = {
        { 0, 5, 9, "5 Mar 2025 12:05:09am" },    { 13, 0, 0, "5 Mar 2025 1:00:00pm" },
        { 21, 7, 3, "5 Mar 2025 9:07:03pm" },    { 12, 0, 0, "5 Mar 2025 12:00:00pm" },
        { 11, 59, 59, "5 Mar 2025 11:59:59am" },
    };
    for (const auto& c : cases)
    {
        // juce::Time counts months from 0, so 2 is March here and 11 below is December.
        const juce::Time time (2025, 2, 5, c.hours, c.minutes, c.seconds, 0, true);
        EXPECT_EQ (DebugLog::formatTime (time), c.expected) << c.hours << ":" << c.minutes;
    }
    EXPECT_EQ (DebugLog::formatTime (juce::Time (2024, 11, 31, 23, 0, 0, 0, true)), "31 Dec 2024 11:00:00pm");
}

TEST (DebugLogTime, MonthIsNotTranslated)
{
    // Installs a translation for both the short and the long month name, so a formatter that went
    // through the translated names would give "Maerz". setCurrentMappings takes ownership of the
    // new object.
    juce::LocalisedStrings::setCurrentMappings (
        new juce::LocalisedStrings ("language: Test\n\"Mar\" = \"Maerz\"\n\"March\" = \"Maerz\"\n", false));
    const auto text = DebugLog::formatTime (juce::Time (2025, 2, 5, 9, 7, 3, 0, true));
    // The mappings are global to the process, so they are removed before the check and later tests
    // run without them.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    EXPECT_EQ (text, "5 Mar 2025 9:07:03am");
}

TEST (DebugLogTime, EntryLayout)
{
    const juce::Time time (2025, 2, 5, 21, 7, 3, 0, true);
    EXPECT_EQ (DebugLog::formatEntry (time, "step 1"),
               "5 Mar 2025 9:07:03pm     Mask:DBGL_INFO:\nstep 1\n\n");
    // An empty message still gives a full entry: one newline ends the tag line and two close the
    // entry, hence three in a row.
    EXPECT_EQ (DebugLog::formatEntry (time, {}), "5 Mar 2025 9:07:03pm     Mask:DBGL_INFO:\n\n\n");
    EXPECT_EQ (DebugLog::getInfoTag(), "DBGL_INFO:");
}

TEST_F (LogFolder, WelcomeBlockThenOneEntryPerCall)
{
    {
        // The inner scope destroys the log before the file is read, so nothing is still waiting in
        // an open stream.
        DebugLog log (folder);
        ASSERT_TRUE (log.isWriting());
        EXPECT_EQ (log.getLogFile(), folder.getChildFile ("logfile.txt"));
        log.logInfo ("loading model");
        log.logInfo ({});
    }
    const std::regex layout (welcomeBlockPattern() + entryPattern ("loading model") + entryPattern (""));
    EXPECT_TRUE (std::regex_match (logText(), layout)) << logText();
}

TEST_F (LogFolder, SecondRunHoldsOnlyItsOwnLines)
{
    {
        DebugLog first (folder);
        first.logInfo ("first run");
    }
    {
        DebugLog second (folder);
        second.logInfo ("second run");
    }
    const std::regex layout (welcomeBlockPattern() + entryPattern ("second run"));
    // regex_match has to cover the whole text, so a line left over from the first run would make
    // it fail.
    EXPECT_TRUE (std::regex_match (logText(), layout)) << logText();
}

TEST_F (LogFolder, CacheFolderIsPrivateAndHasNoTrailingSeparator)
{
    EXPECT_EQ (folder, base.getChildFile ("DVCache"));
    EXPECT_FALSE (getCacheDirectoryIn (base).endsWithChar ('/'));
    struct stat info;
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: 0700 gives access to the owner
    // alone.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
}

TEST_F (LogFolder, MissingParentsAreCreated)
{
    // Neither "a" nor "a/b" exists yet, so two levels have to be made before DVCache itself.
    const auto deep = base.getChildFile ("a/b");
    EXPECT_EQ (juce::File (getCacheDirectoryIn (deep)), deep.getChildFile ("DVCache"));
    EXPECT_TRUE (deep.getChildFile ("DVCache").isDirectory());
}

TEST_F (LogFolder, PlainFileInTheWayGivesThePathAndNoLog)
{
    // The fixture's own base already holds DVCache as a real folder, so the plain file needs a
    // base of its own.
    const auto other = TestPaths::makeScratchFolder ("log-file");
    const auto blocker = other.getChildFile ("DVCache");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    // The path comes back even though no folder could be made there; it is the DebugLog
    // constructed on it that ends up not writing.
    EXPECT_EQ (juce::File (getCacheDirectoryIn (other)), blocker);
    EXPECT_TRUE (blocker.existsAsFile());

    DebugLog log (blocker);
    EXPECT_FALSE (log.isWriting());
    log.logInfo ("goes nowhere");
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
    other.deleteRecursively();
}

TEST_F (LogFolder, LinkAsTheLogFileIsNeitherDeletedNorFollowed)
{
    // The link is in place before the log opens. The unchanged victim shows that nothing was
    // written through it, and the link still being there shows that it was not deleted to make
    // room.
    const auto victim = base.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    const auto link = folder.getChildFile ("logfile.txt");
    ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    DebugLog log (folder);
    EXPECT_FALSE (log.isWriting());
    log.logInfo ("must not reach the victim");
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_TRUE (link.isSymbolicLink());
}

TEST_F (LogFolder, LinkAsTheFolderIsNotFollowed)
{
    const auto elsewhere = base.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    // A second base is needed because DVCache must be a link from the start, and the fixture has
    // already created the real one.
    const auto linkedBase = base.getChildFile ("shared");
    ASSERT_TRUE (linkedBase.createDirectory());
    const auto linkedFolder = linkedBase.getChildFile ("DVCache");
    ASSERT_EQ (
        ::symlink (elsewhere.getFullPathName().toRawUTF8(), linkedFolder.getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (juce::File (getCacheDirectoryIn (linkedBase)), linkedFolder);
    DebugLog log (linkedFolder);
    EXPECT_FALSE (log.isWriting());
    log.logInfo ("must not be written");
    EXPECT_FALSE (elsewhere.getChildFile ("logfile.txt").exists());
}

TEST_F (LogFolder, FolderOthersMayWriteToIsRefused)
{
    // chmod is not narrowed by the umask, so group and others really get write access to the
    // folder made with 0700.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);
    DebugLog log (folder);
    EXPECT_FALSE (log.isWriting());
    EXPECT_FALSE (folder.getChildFile ("logfile.txt").exists());
}

TEST (CacheFolder, CommonFolderOnlyWhenWritable)
{
    const auto common = juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
    // Works out the expected folder by the same rule on the machine at hand, so the test holds
    // whether or not the common folder can be written to.
    const auto expected = common.isDirectory() && common.hasWriteAccess()
                              ? common
                              : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    EXPECT_EQ (systemCacheBaseFolder(), expected);
}

TEST (CacheFolder, ATestProcessKeepsItsLogInItsOwnHome)
{
    // Parallel test processes emptying one shared log would lose each other's lines.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_TRUE (juce::File (getCacheDirectory()).isAChildOf (home));
    // getInstance takes no folder, unlike the logs built above, so the place of its file is
    // checked separately.
    EXPECT_TRUE (DebugLog::getInstance().getLogFile().isAChildOf (home));
}
