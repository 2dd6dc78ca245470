/*
 * Checks how web pages and documents are handed to the desktop, from the rules that accept or
 * refuse a target, through the arguments given to the launcher, to what is logged and returned.
 * The Documents fixture builds a scratch folder and the rules that go with it. Several cases use
 * it with a desktop opener whose process start is replaced by a recorder, so nothing is launched.
 * One case starts real programs to check the path search and that arguments stay whole. The last
 * follows which opener is current as nested recorders come and go.
 */
#include "foundation/Opener.h"
#include "foundation/DebugLog.h"
#include "foundation/DesktopOpener.h"

#include "support/RecordingOpener.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// The desktop's opener with its process start recorded and rules of the test's own.
class DesktopOpenerUnderTest : public DesktopOpener
{
public:
    // The base is built before starts and ownRules, so the function handed to it may capture this
    // but must not run until construction is over. The object must also stay where it was built,
    // because the function keeps pointing at it.
    DesktopOpenerUnderTest (OpenRules testRules, bool startSucceeds = true)
        : DesktopOpener (
              [this, startSucceeds] (const juce::StringArray& arguments)
              {
                  starts.push_back (arguments);
                  return startSucceeds;
              })
        , ownRules (std::move (testRules))
    {
    }

    // Filled on every attempted start, even one told to fail, so a refusal (no entry) can be told
    // from a launcher that did not start (one entry).
    std::vector<juce::StringArray> starts;

protected:
    OpenRules rules() const override { return ownRules; }

private:
    OpenRules ownRules;
};

// Two files with the same extension, one plain and one executable, so a test that accepts
// guide.pdf and refuses tool.pdf shows that the permission decides and not the name.
struct Documents : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (files.getChildFile ("guide.pdf").replaceWithText ("document"));
        files.getChildFile ("guide.pdf").setExecutePermission (false);
        ASSERT_TRUE (files.getChildFile ("tool.pdf").replaceWithText ("#!/bin/sh\n"));
        files.getChildFile ("tool.pdf").setExecutePermission (true);
    }
    void TearDown() override { root.deleteRecursively(); }

    // Resolves symbolic links, as the expected target is the canonical path; a scratch folder
    // reached through a link would otherwise compare unequal. The file must exist, or canonical
    // throws.
    juce::String realPath (const juce::String& name) const
    {
        return juce::String (
            std::filesystem::canonical (files.getChildFile (name).getFullPathName().toStdString()).string());
    }

    OpenRules rules() const { return { { "www.strovane.invalid" }, files }; }

    juce::File root = TestPaths::makeScratchFolder ("opener");
    // Reads root in its initialiser, so root has to stay declared above it.
    juce::File files = [this]
    {
        auto folder = root.getChildFile ("File");
        folder.createDirectory();
        return folder;
    }();
};
} // namespace

TEST_F (Documents, TheDesktopGetsXdgOpenAndTheTargetAsTwoArguments)
{
    DesktopOpenerUnderTest desktop (rules());

    // Shell-special characters that are URL characters reach the launcher verbatim, unquoted.
    const juce::String page ("https://www.strovane.invalid/p?a=1&b=(2);c=*#x");
    EXPECT_TRUE (desktop.openWebPage (page).wasOpened());
    EXPECT_TRUE (desktop.openDocument ("guide.pdf").wasOpened());
    EXPECT_TRUE (desktop.open ("guide.pdf").wasOpened());
    // The scheme is recognised in capitals too, and the address goes on as typed, not lowered.
    EXPECT_TRUE (desktop.open ("HTTPS://www.strovane.invalid/").wasOpened());

    // Stops the test here on a wrong count, since the lines below index into starts.
    ASSERT_EQ (desktop.starts.size(), 4u);
    EXPECT_EQ (desktop.starts[0], (juce::StringArray { "xdg-open", page }));
    EXPECT_EQ (desktop.starts[1], (juce::StringArray { "xdg-open", realPath ("guide.pdf") }));
    EXPECT_EQ (desktop.starts[2], desktop.starts[1]);
    EXPECT_EQ (desktop.starts[3], (juce::StringArray { "xdg-open", "HTTPS://www.strovane.invalid/" }));
    EXPECT_TRUE (desktop.starts[1][1].startsWithChar ('/')) << "never read as an option";
}

TEST_F (Documents, RefusedTargetsStartNothingAreLoggedAndReported)
{
    DesktopOpenerUnderTest desktop (rules());
    const auto log = DebugLog::getInstance().getLogFile();

    // Each text fails in its own way: a host not listed, a listed host with $(reboot) in the path,
    // an executable file, a path that climbs out with "..", and a file that does not exist.
    // "../File/guide.pdf" leads straight back to the accepted guide.pdf, because the folder is
    // itself called File, so it is the form of the path that is refused and not where it ends.
    for (const auto& text :
         { juce::String ("https://elsewhere.invalid/"),
           juce::String ("https://www.strovane.invalid/$(reboot)"), juce::String ("tool.pdf"),
           juce::String ("../File/guide.pdf"), juce::String ("missing.pdf") })
    {
        const auto outcome = desktop.open (text);
        EXPECT_EQ (outcome.kind, Opener::Outcome::Kind::refused) << text;
        EXPECT_FALSE (outcome.wasOpened());
        EXPECT_TRUE (outcome.reason.isNotEmpty()) << text;
        // The file is read again for each text, so the entry must have reached the disk by the
        // time open returns.
        EXPECT_TRUE (log.loadFileAsString().contains ("Not opened: \"" + text + "\": " + outcome.reason))
            << text;
    }
    EXPECT_TRUE (desktop.starts.empty());

    // A control character in the asked text stays on the log's one line.
    EXPECT_FALSE (desktop.openWebPage ("https://www.strovane.invalid/\nforged line").wasOpened());
    // The line feed is logged as a question mark, while the plain space after it is kept.
    EXPECT_TRUE (
        log.loadFileAsString().contains ("Not opened: \"https://www.strovane.invalid/?forged line\""));
}

TEST_F (Documents, ALauncherThatDoesNotStartIsReportedToo)
{
    DesktopOpenerUnderTest desktop (rules(), false);
    const auto outcome = desktop.openWebPage ("https://www.strovane.invalid/");
    EXPECT_EQ (outcome.kind, Opener::Outcome::Kind::notStarted);
    EXPECT_TRUE (outcome.reason.isNotEmpty());
    // The target passed the rules and the start was tried once, without a second attempt.
    EXPECT_EQ (desktop.starts.size(), 1u);
    EXPECT_TRUE (DebugLog::getInstance().getLogFile().loadFileAsString().contains (
        "Could not start the desktop's opener for \"https://www.strovane.invalid/\""));
}

TEST (DesktopOpenerStart, FindsProgramsOnThePathAndStartsThemWithoutAShell)
{
    EXPECT_TRUE (DesktopOpener::findProgram ("sh").endsWith ("/sh"));
    EXPECT_TRUE (DesktopOpener::findProgram ("strovane-no-such-program").isEmpty());
    EXPECT_TRUE (DesktopOpener::findProgram ("").isEmpty());
    EXPECT_TRUE (DesktopOpener::findProgram ("bin/sh").isEmpty()) << "relative paths are not searched";
    EXPECT_EQ (DesktopOpener::findProgram ("/bin/sh"), "/bin/sh");
    EXPECT_TRUE (DesktopOpener::findProgram ("/etc/passwd").isEmpty()) << "not executable";

    DesktopOpener desktop;
    // A program that cannot be found is reported by the return value.
    EXPECT_FALSE (desktop.startDetached ({ "strovane-no-such-program", "x" }));

    // The argument reaches the program as one piece: no shell splits it or runs what it names.
    const auto scratch = TestPaths::makeScratchFolder ("no-shell");
    // Were a shell to read this name, it would cut it at the spaces and semicolon and run the
    // touch commands inside, leaving other files behind.
    const auto named = scratch.getChildFile ("a b; touch made-by-a-shell $(touch too) 'q' `x`");
    EXPECT_TRUE (desktop.startDetached ({ "touch", named.getFullPathName() }));
    // The start does not wait for the program to finish, so the file is polled for, up to 500
    // times 20 ms, about ten seconds.
    for (int i = 0; i < 500 && ! named.exists(); ++i)
        juce::Thread::sleep (20);
    EXPECT_TRUE (named.existsAsFile());
    // Exactly one entry proves that the name was neither split nor run.
    EXPECT_EQ (scratch.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (desktop.startDetached ({ "true" })); // the finished one is reaped on the way
    scratch.deleteRecursively();
}

TEST_F (Documents, ARecorderStandsInWhileItLivesAndChecksByTheSameRules)
{
    EXPECT_NE (dynamic_cast<DesktopOpener*> (&Opener::current()), nullptr);
    {
        RecordingOpener outer;
        EXPECT_EQ (&Opener::current(), &outer);
        {
            // Constructing a recorder makes it current at once; the innermost living one wins.
            RecordingOpener inner (rules());
            EXPECT_EQ (&Opener::current(), &inner);

            EXPECT_TRUE (Opener::current().open ("guide.pdf").wasOpened());
            EXPECT_FALSE (Opener::current().open ("tool.pdf").wasOpened());
            EXPECT_TRUE (Opener::current().openWebPage ("https://www.strovane.invalid/a").wasOpened());
            EXPECT_FALSE (Opener::current().openWebPage ("https://update.strovane.invalid/").wasOpened());
            inner.failLaunches (true);
            EXPECT_EQ (Opener::current().openWebPage ("https://www.strovane.invalid/b").kind,
                       Opener::Outcome::Kind::notStarted);

            // Accepted requests are listed by resolved target, refused ones by the text asked for.
            // The failed launch of page b appears in neither list.
            EXPECT_EQ (inner.opened(),
                       (juce::StringArray { realPath ("guide.pdf"), "https://www.strovane.invalid/a" }));
            EXPECT_EQ (inner.refused(),
                       (juce::StringArray { "tool.pdf", "https://update.strovane.invalid/" }));
            // Holds all five requests in the order made: two opened, two refused and the failed
            // launch, whose target stays empty.
            const auto requests = inner.requests();
            ASSERT_EQ (requests.size(), 5u);
            EXPECT_EQ (requests[0].asked, "guide.pdf");
            EXPECT_EQ (requests[4].asked, "https://www.strovane.invalid/b");
            EXPECT_TRUE (requests[4].target.isEmpty());
        }
        // The end of inner's scope hands the place back to outer, and the end of outer's to the
        // desktop opener.
        EXPECT_EQ (&Opener::current(), &outer);

        // Without rules of its own it goes by the install's: the default hosts, the resource folder.
        EXPECT_TRUE (outer.openWebPage ("https://update.strovane.invalid/x").wasOpened());
        EXPECT_FALSE (outer.openWebPage ("https://elsewhere.invalid/").wasOpened());
        EXPECT_FALSE (outer.openDocument ("no-such-guide.pdf").wasOpened());
        EXPECT_TRUE (outer.requests().size() == 3u);
    }
    EXPECT_NE (dynamic_cast<DesktopOpener*> (&Opener::current()), nullptr);
}
