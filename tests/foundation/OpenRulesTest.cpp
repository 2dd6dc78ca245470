/*
 * Tests the rules that decide which web addresses and documents may be opened. An OpenRules object
 * holds a list of hosts and a document folder; its two check functions return a verdict that
 * carries either a target to open or a reason for refusing. Web addresses run through a table of
 * literals, with further tests for length, empty host lists and the static helpers. Documents run
 * through a table of names against a real folder tree with links and execute bits, built anew for
 * each test. The last test checks the rules made from the install itself.
 */
#include "foundation/OpenRules.h"
#include "foundation/Resources.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
// One host has capitals on purpose: the table expects the lower-case address of that host to
// match.
const juce::StringArray makerHosts { "www.strovane.invalid", "Update.Strovane.invalid" };

struct WebAddressCase
{
    const char* address;
    bool allowed;
};

const WebAddressCase webAddressCases[] = {
    { "https://www.strovane.invalid/pages/firmware", true },
    { "http://www.strovane.invalid/", true },
    { "https://update.strovane.invalid", true },
    { "HTTPS://WWW.Strovane.INVALID/Pages", true }, // scheme and host ignore case
    { "https://www.strovane.invalid:8443/a?b=c&d=e#top", true },
    { "https://www.strovane.invalid/%E4%B8%AD%e6%96%87", true },
    { "https://www.strovane.invalid/a(b)*+,;=!~_-.[x]:", true },
    { "https://www.strovane.invalid?s=/x", true },
    { "https://www.strovane.invalid#frag", true },

    // Hosts that are not exactly the maker's.
    { "https://elsewhere.invalid/", false },
    { "https://sub.www.strovane.invalid/", false },
    { "https://www.strovane.invalid.elsewhere.invalid/", false },
    { "https://strovane.invalid/", false },
    { "https://www.strovane.invalid./", false },
    { "https://www.strovane.invalid@elsewhere.invalid/", false },
    { "https://user:pw@www.strovane.invalid/", false },
    { "https://elsewhere.invalid/?www.strovane.invalid", false },
    { "https://elsewhere.invalid/#https://www.strovane.invalid/", false },
    { "https://[::1]/", false },
    { "https://127.0.0.1/", false },
    { "https:///www.strovane.invalid/", false },
    { "https://", false },

    // Characters outside the URL set: a shell or a launcher script could read them.
    { "https://www.strovane.invalid/a'b", false },
    { "https://www.strovane.invalid/a\"b", false },
    { "https://www.strovane.invalid/$(reboot)", false },
    { "https://www.strovane.invalid/${HOME}", false },
    { "https://www.strovane.invalid/`id`", false },
    { "https://www.strovane.invalid/a\\b", false },
    { "https://www.strovane.invalid\\@elsewhere.invalid/", false },
    { "https://www.strovane.invalid/a b", false },
    { " https://www.strovane.invalid/", false },
    { "https://www.strovane.invalid/\t", false },
    { "https://www.strovane.invalid/\n", false },
    { "https://www.strovane.invalid/\r", false },
    { "https://www.strovane.invalid/\x01", false },
    { "https://www.strovane.invalid/\x7f", false },
    { "https://www.strovane.invalid/a<b>", false },
    { "https://www.strovane.invalid/a|b", false },
    { "https://www.strovane.invalid/a^b{c}", false },
    { "https://www.strovane.invalid/\xc3\xbc", false }, // u-umlaut: not escaped
    { "https://www.strovane.invalid/\xe4\xb8\xad", false },

    // Malformed escapes and ports.
    { "https://www.strovane.invalid/%zz", false },
    { "https://www.strovane.invalid/%4", false },
    { "https://www.strovane.invalid/%", false },
    { "https://www.strovane.invalid:99999/", false },
    { "https://www.strovane.invalid:123456/", false },
    { "https://www.strovane.invalid:/", false },
    { "https://www.strovane.invalid:8o/", false },
    { "https://www.strovane.invalid:-1/", false },

    // Other schemes and no scheme.
    { "", false },
    { "www.strovane.invalid/pages", false },
    { "//www.strovane.invalid/", false },
    { "ftp://www.strovane.invalid/", false },
    { "file:///etc/passwd", false },
    { "javascript:alert(1)", false },
    { "mailto:support@strovane.invalid", false },
    { "-https://www.strovane.invalid/", false },
    { "httpx://www.strovane.invalid/", false },
    { "https:www.strovane.invalid/", false },
};
} // namespace

TEST (OpenRulesWebAddresses, OnlyUrlCharactersOnTheMakersHosts)
{
    // The document folder stays empty because only addresses are checked here.
    const OpenRules rules (makerHosts, {});
    for (const auto& row : webAddressCases)
    {
        // Some rows hold raw UTF-8 bytes, so they are decoded explicitly rather than passed as
        // plain literals.
        const auto verdict = rules.checkWebAddress (juce::String::fromUTF8 (row.address));
        EXPECT_EQ (verdict.allowed, row.allowed) << row.address << ": " << verdict.reason;
        if (verdict.allowed)
        {
            // The target keeps the spelling of the input, capitals included, although hosts are
            // compared without regard to case.
            EXPECT_EQ (verdict.target, juce::String::fromUTF8 (row.address)) << "handed on unchanged";
            EXPECT_TRUE (verdict.reason.isEmpty());
        }
        else
        {
            // A refused verdict carries no target, so a caller that overlooked the flag would have
            // nothing to open.
            EXPECT_TRUE (verdict.target.isEmpty()) << row.address;
            EXPECT_TRUE (verdict.reason.isNotEmpty()) << row.address;
        }
    }
}

TEST (OpenRulesWebAddresses, LengthIsCapped)
{
    const OpenRules rules (makerHosts, {});
    const juce::String start ("https://www.strovane.invalid/");
    // Fills the address up to exactly the maximum: the start has 29 characters, so maximum - 29
    // letters follow. One more letter must then tip it over.
    const auto longest =
        start + juce::String::repeatedString ("a", OpenRules::maximumAddressLength - start.length());
    EXPECT_TRUE (rules.checkWebAddress (longest).allowed);
    EXPECT_FALSE (rules.checkWebAddress (longest + "a").allowed);
}

TEST (OpenRulesWebAddresses, NoHostsOpenNothing)
{
    const OpenRules rules ({}, {});
    EXPECT_FALSE (rules.checkWebAddress ("https://www.strovane.invalid/").allowed);
    EXPECT_FALSE (OpenRules ({ "" }, {}).checkWebAddress ("https:///").allowed);
}

TEST (OpenRulesWebAddresses, HostOfWellFormedAddressesOnly)
{
    EXPECT_EQ (OpenRules::hostOf ("https://Update.Strovane.invalid:443/x?y"), "update.strovane.invalid");
    EXPECT_EQ (OpenRules::hostOf ("http://127.0.0.1:8080"), "127.0.0.1");
    // An empty result stands for text that is not a well-formed http or https address, including
    // one with a space or with user information.
    for (const char* text : { "support@strovane.invalid", "Firmware Update Guide.pdf", "",
                              "https://a.invalid/ b", "ftp://a.invalid/", "https://u@a.invalid/" })
        EXPECT_TRUE (OpenRules::hostOf (text).isEmpty()) << text;

    // Only the beginning counts here, in either case, but both slashes are needed: "https:x" does
    // not qualify.
    EXPECT_TRUE (OpenRules::looksLikeWebAddress ("HTTP://x"));
    EXPECT_TRUE (OpenRules::looksLikeWebAddress ("https://x"));
    EXPECT_FALSE (OpenRules::looksLikeWebAddress ("guide.pdf"));
    EXPECT_FALSE (OpenRules::looksLikeWebAddress ("https:x"));
}

namespace
{
// An install folder of documents, some of them traps, beside a folder outside it.
struct DocumentFolder : ::testing::Test
{
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // write makes missing parent folders, so outside and File come into being with their first
        // file, before the links below need them.
        write (outside.getChildFile ("outside.pdf"));
        write (files.getChildFile ("guide.pdf"));
        write (files.getChildFile ("Release Note.rtf"));
        write (files.getChildFile ("readme.TXT"));
        write (files.getChildFile ("page.html"));
        write (files.getChildFile ("sub/inner.pdf"));
        write (files.getChildFile (juce::String::fromUTF8 ("\xe8\xaf\xb4\xe6\x98\x8e.pdf")));
        write (files.getChildFile ("run.pdf"));
        // Has to follow write, which clears the execute permission.
        files.getChildFile ("run.pdf").setExecutePermission (true);
        write (files.getChildFile ("others-run.pdf"));
        // Adds the execute bit for others only and keeps the rest. The owner still cannot run this
        // file, so a check of the current user's own rights would miss it.
        fs::permissions (path (files.getChildFile ("others-run.pdf")), fs::perms::others_exec,
                         fs::perm_options::add);
        write (files.getChildFile ("script.sh"));
        write (files.getChildFile ("launcher.desktop"));
        write (files.getChildFile ("noextension"));
        // A folder whose name ends like a document, so the extension alone must not be enough.
        files.getChildFile ("folder.pdf").createDirectory();
        fs::create_symlink (path (outside.getChildFile ("outside.pdf")),
                            path (files.getChildFile ("out.pdf")));
        fs::create_symlink (path (outside), path (files.getChildFile ("outdir")));
        // A relative target is resolved from the folder of the link, so this one leads to
        // guide.pdf beside it and stays inside.
        fs::create_symlink ("guide.pdf", path (files.getChildFile ("in.pdf")));
        fs::create_symlink ("missing-target.pdf", path (files.getChildFile ("dangling.pdf")));
    }

    void TearDown() override { root.deleteRecursively(); }

    static void write (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("document"));
        // Clears the execute permission so that a plain document is never refused on that ground;
        // the tests that want it set add it afterwards.
        file.setExecutePermission (false);
    }

    static std::filesystem::path path (const juce::File& file)
    {
        return std::filesystem::path (file.getFullPathName().toStdString());
    }

    // canonical follows links and gives the absolute path, also when the scratch folder itself is
    // reached through one. It throws if the file does not exist, so it is meant for names that
    // should open.
    juce::String realPath (const juce::String& name) const
    {
        return juce::String (std::filesystem::canonical (path (files.getChildFile (name))).string());
    }

    // The two folders below are derived from root, so it must stay the first of the three members.
    juce::File root = TestPaths::makeScratchFolder ("open-rules");
    juce::File files = root.getChildFile ("File");
    juce::File outside = root.getChildFile ("outside");
};

struct DocumentCase
{
    const char* name;
    const char* opens; // the file of the folder handed on; null when refused
};

// Names such as "./guide.pdf" and "sub/../guide.pdf" would lead to a file inside the folder and
// are refused all the same, so the form of the name counts as well as where it ends.
// "outdir/outside.pdf" is the reverse: its form is plain, but a linked folder takes it outside.
const DocumentCase documentCases[] = {
    { "guide.pdf", "guide.pdf" },
    { "Release Note.rtf", "Release Note.rtf" },
    { "readme.TXT", "readme.TXT" },
    { "page.html", "page.html" },
    { "sub/inner.pdf", "sub/inner.pdf" },
    { "\xe8\xaf\xb4\xe6\x98\x8e.pdf", "\xe8\xaf\xb4\xe6\x98\x8e.pdf" },
    { "in.pdf", "guide.pdf" }, // a link that stays inside opens its target

    { "", nullptr },
    { "missing.pdf", nullptr },
    { "run.pdf", nullptr },        // the owner may execute it
    { "others-run.pdf", nullptr }, // anyone may
    { "script.sh", nullptr },
    { "launcher.desktop", nullptr },
    { "noextension", nullptr },
    { "folder.pdf", nullptr },
    { "out.pdf", nullptr },            // a link out of the folder
    { "outdir/outside.pdf", nullptr }, // through a linked folder
    { "dangling.pdf", nullptr },
    { "../outside/outside.pdf", nullptr },
    { "sub/../guide.pdf", nullptr },
    { "./guide.pdf", nullptr },
    { "sub//inner.pdf", nullptr },
    { "sub/", nullptr },
    { "/etc/passwd.txt", nullptr },
    { "sub\\inner.pdf", nullptr },
    { "guide.pdf\n", nullptr },
    { "\x01guide.pdf", nullptr },
    { "File/guide.pdf", nullptr }, // names are relative to "File/" itself
};
} // namespace

TEST_F (DocumentFolder, ExistingDocumentsInsideTheFolderThatNoOneRuns)
{
    const OpenRules rules ({}, files);
    for (const auto& row : documentCases)
    {
        const auto verdict = rules.checkDocument (juce::String::fromUTF8 (row.name));
        if (row.opens == nullptr)
        {
            EXPECT_FALSE (verdict.allowed) << row.name << " gives " << verdict.target;
            EXPECT_TRUE (verdict.reason.isNotEmpty()) << row.name;
            EXPECT_TRUE (verdict.target.isEmpty()) << row.name;
        }
        else
        {
            EXPECT_TRUE (verdict.allowed) << row.name << ": " << verdict.reason;
            // The target is the resolved path and not the name asked for: "in.pdf" must give the
            // path of guide.pdf.
            EXPECT_EQ (verdict.target, realPath (juce::String::fromUTF8 (row.opens))) << row.name;
        }
    }
}

TEST_F (DocumentFolder, NoFolderOpensNothing)
{
    // The first folder is named but was never created, the second is an empty File. Both must
    // refuse a name that opens when the real folder is set.
    EXPECT_FALSE (OpenRules ({}, root.getChildFile ("nothing")).checkDocument ("guide.pdf").allowed);
    EXPECT_FALSE (OpenRules ({}, juce::File()).checkDocument ("guide.pdf").allowed);
}

TEST (OpenRulesOfTheInstall, DefaultHostsAndTheResourceFolder)
{
    const auto rules = OpenRules::fromInstall();
    // "File" is appended without a separator, so the resource path has to end in one for this to
    // name a folder inside it.
    EXPECT_EQ (rules.getDocumentFolder(), juce::File (getResourcePath() + "File"));
    // StringArray compares element by element and with case, so the order and the lower-case
    // spelling of the hosts are part of the check.
    EXPECT_EQ (rules.getMakerHosts(),
               (juce::StringArray { "update.strovane.invalid", "www.strovane.invalid" }));
}
